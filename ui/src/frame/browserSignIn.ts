import type { ComponentType } from 'react';
import type { AuthorizationStatus } from './types';
import type { Invoke } from '../repositories/types';

export const SIGN_IN_POLL_INTERVAL_MS = 500;
export const SIGN_IN_TIME_LIMIT_MS = 120_000;

/** The login counter of the browser sign-in flow. */
export interface BrowserLoginSession {
  beginLogin(): number;
  isCurrent(loginId: number): boolean;
  logout(): void;
  acceptAuthorized?(...args: unknown[]): void;
  clearOnlineAccess?(): void;
}

export interface DeliveredAuthorization {
  entitlement: string;
  tenantId: string;
}

/** What one polling round of the flow gets from the frame. */
export interface LoginRoundContext {
  loginId: number;
  session: BrowserLoginSession;
  invoke: Invoke;
  storeAuthorization(authorization: DeliveredAuthorization): Promise<void>;
  refreshAuthorization(): Promise<AuthorizationStatus>;
  onError(error: unknown): void;
  onFinished(): void;
}

export interface DesktopSignInScreenProps {
  loginRunning: boolean;
  error: string;
  onLogin: () => void;
  onOtherAccount: () => void;
  onCancel: () => void;
}

/**
 * The browser sign-in as the frame drives it: the screen shown while signed
 * out, the login counter, and one polling round (false while no callback has
 * arrived, true once the flow has ended).
 */
export interface SignInIntegration {
  Screen?: ComponentType<DesktopSignInScreenProps>;
  createSession(): BrowserLoginSession;
  runRound(context: LoginRoundContext): Promise<boolean>;
}

export interface SignInPoller {
  stop(): void;
}

/**
 * Runs `round` every interval, never two at once, until it reports the end
 * (true) or fails, and calls `onTimeout` once when the limit passes first.
 */
export function startSignInPoller(
  round: () => Promise<boolean>,
  onTimeout: () => void,
  intervalMs = SIGN_IN_POLL_INTERVAL_MS,
  limitMs = SIGN_IN_TIME_LIMIT_MS,
): SignInPoller {
  let stopped = false;
  let busy = false;
  const stop = () => {
    stopped = true;
    clearInterval(interval);
    clearTimeout(limit);
  };
  const interval = setInterval(() => {
    if (stopped || busy) return;
    busy = true;
    round().then(
      (finished) => {
        busy = false;
        if (finished) stop();
      },
      () => {
        busy = false;
        stop();
      },
    );
  }, intervalMs);
  const limit = setTimeout(() => {
    if (stopped) return;
    stop();
    onTimeout();
  }, limitMs);
  return { stop };
}
