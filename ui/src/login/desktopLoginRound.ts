import type { LoginRoundContext } from '../frame/browserSignIn';

export const LOGIN_ROUND_TEXTS = {
  localCheckFailed: 'Desktop-Berechtigung konnte lokal nicht geprüft werden.',
  serviceUnreachable: 'Der Anmeldedienst ist nicht erreichbar.',
  invalidAnswer: 'Der Anmeldedienst hat keine gültige Desktop-Berechtigung geliefert.',
} as const;

export const DESKTOP_CLIENT_ID = 'vantorine-desktop';

/** What take_desktop_login_callback answers once the browser came back. */
export interface DesktopLoginCallback {
  code: string | null;
  codeVerifier: string | null;
  redirectUri: string | null;
  tokenEndpoint: string | null;
  error: string | null;
}

export type FetchLike = (url: string, init: RequestInit) => Promise<Response>;

export function loadFailedText(status: number): string {
  return `Desktop-Berechtigung konnte nicht geladen werden (HTTP ${status}).`;
}

/** The service's own message with the status, or the generic text. */
async function exchangeFailure(response: Response): Promise<string> {
  try {
    const body: unknown = await response.json();
    if (body && typeof body === 'object' && 'message' in body) {
      const message = (body as { message: unknown }).message;
      if (typeof message === 'string' && message.trim() !== '') {
        return `${message.trim().replace(/\.+$/, '')} (HTTP ${response.status}).`;
      }
    }
  } catch {
    // Not JSON: the generic text below.
  }
  return loadFailedText(response.status);
}

function trace(context: LoginRoundContext, marker: string) {
  // Only step names and HTTP status: never a code, verifier, state or token.
  void Promise.resolve()
    .then(() => context.invoke('desktop_login_trace', { marker }))
    .catch(() => undefined);
}

/**
 * One polling round of the browser sign-in. False while no callback has
 * arrived; otherwise the flow ends here (with onFinished, after onError when
 * it failed) and the round answers true.
 */
export async function runDesktopLoginRound(
  context: LoginRoundContext,
  fetchImpl: FetchLike = (url, init) => fetch(url, init),
): Promise<boolean> {
  const { loginId, session } = context;
  if (!session.isCurrent(loginId)) return true;
  let callback: DesktopLoginCallback | null;
  try {
    callback = await context.invoke<DesktopLoginCallback | null>('take_desktop_login_callback');
  } catch (error) {
    trace(context, 'LOGIN callback failed');
    context.onError(error);
    context.onFinished();
    return true;
  }
  if (callback === null || callback === undefined) return false;
  try {
    if (callback.error !== null && callback.error !== undefined) {
      trace(context, 'LOGIN callback error');
      throw new Error(callback.error);
    }
    if (!callback.code || !callback.codeVerifier || !callback.redirectUri || !callback.tokenEndpoint) {
      throw new Error(LOGIN_ROUND_TEXTS.invalidAnswer);
    }
    trace(context, 'LOGIN callback received');
    let response: Response;
    try {
      response = await fetchImpl(callback.tokenEndpoint, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        body: JSON.stringify({
          grant_type: 'authorization_code',
          code: callback.code,
          code_verifier: callback.codeVerifier,
          redirect_uri: callback.redirectUri,
          client_id: DESKTOP_CLIENT_ID,
        }),
      });
    } catch {
      trace(context, 'LOGIN token exchange unreachable');
      throw new Error(LOGIN_ROUND_TEXTS.serviceUnreachable);
    }
    if (!response.ok) {
      trace(context, `LOGIN token exchange failed HTTP ${response.status}`);
      throw new Error(await exchangeFailure(response));
    }
    const answer: unknown = await response.json().catch(() => null);
    const entitlement =
      answer && typeof answer === 'object' ? (answer as { entitlement?: unknown }).entitlement : undefined;
    if (typeof entitlement !== 'string' || entitlement === '') throw new Error(LOGIN_ROUND_TEXTS.invalidAnswer);
    const tenant = (answer as { tenantId?: unknown }).tenantId;
    trace(context, `LOGIN token exchange HTTP ${response.status}`);
    if (!session.isCurrent(loginId)) return true;
    session.acceptAuthorized?.(loginId, entitlement);
    await context.storeAuthorization({ entitlement, tenantId: typeof tenant === 'string' ? tenant : '' });
    trace(context, 'LOGIN stored');
    const status = await context.refreshAuthorization();
    if (!status || status.valid !== true) {
      const message = (status as { message?: unknown } | null)?.message;
      trace(context, 'LOGIN status not valid');
      throw new Error(typeof message === 'string' && message.trim() !== '' ? message : LOGIN_ROUND_TEXTS.localCheckFailed);
    }
    trace(context, 'LOGIN status valid');
  } catch (error) {
    session.clearOnlineAccess?.();
    context.onError(error);
  }
  context.onFinished();
  return true;
}
