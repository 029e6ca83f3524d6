import type { BrowserLoginSession } from '../frame/browserSignIn';

export interface DesktopLoginSession extends BrowserLoginSession {
  acceptAuthorized(loginId: number, entitlement: string): void;
  clearOnlineAccess(): void;
  /** The desktop access token the current login delivered, if any. */
  authorizedEntitlement(): string | null;
}

/**
 * The login counter of the browser sign-in: every login gets a new id, and
 * only the running one may deliver an authorization. Signing out or starting
 * another login abandons the running one, so a late answer of an older login
 * is never taken.
 */
export function createDesktopLoginSession(): DesktopLoginSession {
  let lastId = 0;
  let running: number | null = null;
  let accepted: { loginId: number; entitlement: string } | null = null;
  return {
    beginLogin() {
      lastId += 1;
      running = lastId;
      accepted = null;
      return lastId;
    },
    isCurrent(loginId: number) {
      return running !== null && running === loginId;
    },
    acceptAuthorized(loginId: number, entitlement: string) {
      if (running === loginId) accepted = { loginId, entitlement };
    },
    clearOnlineAccess() {
      accepted = null;
    },
    logout() {
      running = null;
      accepted = null;
    },
    authorizedEntitlement() {
      return accepted && accepted.loginId === running ? accepted.entitlement : null;
    },
  };
}
