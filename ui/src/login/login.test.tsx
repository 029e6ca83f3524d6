import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LoginRoundContext } from '../frame/browserSignIn';
import type { Invoke } from '../repositories/types';
import {
  DesktopSignInScreen,
  LOGIN_ROUND_TEXTS,
  createDesktopLoginSession,
  desktopSignIn,
  runDesktopLoginRound,
} from './index';
import type { DesktopLoginCallback, FetchLike } from './index';

afterEach(cleanup);

describe('DesktopSignInScreen', () => {
  it('offers sign-in while signed out', () => {
    const onLogin = vi.fn();
    const onOtherAccount = vi.fn();
    render(
      <DesktopSignInScreen loginRunning={false} error="" onLogin={onLogin} onOtherAccount={onOtherAccount} onCancel={vi.fn()} />,
    );
    expect(screen.getByRole('heading', { name: 'Vantorine' })).toBeTruthy();
    expect(screen.getByText('Sie sind abgemeldet')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Abbrechen' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Anmelden' }));
    fireEvent.click(screen.getByRole('button', { name: 'Anderes Konto verwenden' }));
    expect(onLogin).toHaveBeenCalledTimes(1);
    expect(onOtherAccount).toHaveBeenCalledTimes(1);
  });

  it('shows the running login with retry, cancel and the error notice', () => {
    const onLogin = vi.fn();
    const onCancel = vi.fn();
    render(
      <DesktopSignInScreen
        loginRunning
        error="Die Anmeldung wurde abgebrochen."
        onLogin={onLogin}
        onOtherAccount={vi.fn()}
        onCancel={onCancel}
      />,
    );
    expect(screen.getByText('Browser-Anmeldung läuft …')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('Die Anmeldung wurde abgebrochen.');
    expect(screen.queryByRole('button', { name: 'Anmelden' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Erneut versuchen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    expect(onLogin).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Anderes Konto verwenden' })).toBeTruthy();
  });

  it('is the screen the frame plugs in', () => {
    expect(desktopSignIn.Screen).toBe(DesktopSignInScreen);
  });
});

describe('createDesktopLoginSession', () => {
  it('keeps only the running login current', () => {
    const session = createDesktopLoginSession();
    const first = session.beginLogin();
    expect(session.isCurrent(first)).toBe(true);
    const second = session.beginLogin();
    expect(second).not.toBe(first);
    expect(session.isCurrent(first)).toBe(false);
    session.acceptAuthorized(first, 'OLD');
    expect(session.authorizedEntitlement()).toBeNull();
    session.acceptAuthorized(second, 'T');
    expect(session.authorizedEntitlement()).toBe('T');
    session.clearOnlineAccess();
    expect(session.authorizedEntitlement()).toBeNull();
    session.logout();
    expect(session.isCurrent(second)).toBe(false);
  });
});

const CALLBACK: DesktopLoginCallback = {
  code: 'CODE-123',
  codeVerifier: 'VERIFIER-456',
  redirectUri: 'http://127.0.0.1:5555/callback',
  tokenEndpoint: 'http://127.0.0.1:47615/api/desktop/token',
  error: null,
};

function harness(options: {
  callback?: DesktopLoginCallback | null;
  status?: Record<string, unknown>;
  response?: () => Response;
}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const errors: unknown[] = [];
  let finished = 0;
  const stored: unknown[] = [];
  const invoke: Invoke = async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    if (cmd === 'take_desktop_login_callback') return (options.callback === undefined ? CALLBACK : options.callback) as T;
    if (cmd === 'store_desktop_authorization') return null as T;
    return null as T;
  };
  const session = createDesktopLoginSession();
  const loginId = session.beginLogin();
  const context: LoginRoundContext = {
    loginId,
    session,
    invoke,
    storeAuthorization: async (authorization) => {
      stored.push(authorization);
      await invoke('store_desktop_authorization', { input: authorization });
    },
    refreshAuthorization: async () => {
      await invoke('get_desktop_authorization_status');
      return (options.status ?? { valid: true, role: 'bookkeeper' }) as { valid: boolean };
    },
    onError: (error) => errors.push(error),
    onFinished: () => {
      finished += 1;
    },
  };
  const requests: { url: string; init: RequestInit }[] = [];
  const fetchImpl: FetchLike = async (url, init) => {
    requests.push({ url, init });
    return options.response
      ? options.response()
      : new Response(JSON.stringify({ entitlement: 'T', tenantId: 't1' }), { status: 200 });
  };
  const errorTexts = () => errors.map((e) => (e instanceof Error ? e.message : String(e)));
  const markers = () => calls.filter((c) => c.cmd === 'desktop_login_trace').map((c) => String(c.args.marker));
  return { context, calls, requests, fetchImpl, stored, errorTexts, markers, finished: () => finished, session };
}

async function flushTraces() {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe('runDesktopLoginRound', () => {
  it('waits while no callback has arrived', async () => {
    const h = harness({ callback: null });
    expect(await runDesktopLoginRound(h.context, h.fetchImpl)).toBe(false);
    expect(h.requests).toHaveLength(0);
    expect(h.finished()).toBe(0);
  });

  it('exchanges the code, stores the authorization and checks the status', async () => {
    const h = harness({});
    expect(await runDesktopLoginRound(h.context, h.fetchImpl)).toBe(true);
    expect(h.requests).toHaveLength(1);
    expect(h.requests[0].url).toBe(CALLBACK.tokenEndpoint);
    expect(h.requests[0].init.method).toBe('POST');
    expect((h.requests[0].init.headers as Record<string, string>)['Content-Type']).toBe('application/json');
    expect(JSON.parse(String(h.requests[0].init.body))).toEqual({
      grant_type: 'authorization_code',
      code: 'CODE-123',
      code_verifier: 'VERIFIER-456',
      redirect_uri: 'http://127.0.0.1:5555/callback',
      client_id: 'vantorine-desktop',
    });
    const store = h.calls.find((c) => c.cmd === 'store_desktop_authorization');
    expect(store?.args).toEqual({ input: { entitlement: 'T', tenantId: 't1' } });
    const order = h.calls.filter((c) => c.cmd !== 'desktop_login_trace').map((c) => c.cmd);
    expect(order).toEqual(['take_desktop_login_callback', 'store_desktop_authorization', 'get_desktop_authorization_status']);
    expect(h.errorTexts()).toEqual([]);
    expect(h.finished()).toBe(1);
    expect(h.session.authorizedEntitlement()).toBe('T');
    await flushTraces();
    expect(h.markers().every((m) => m.startsWith('LOGIN'))).toBe(true);
    for (const secret of ['CODE-123', 'VERIFIER-456', 'T"', '5555']) {
      expect(h.markers().some((m) => m.includes(secret))).toBe(false);
    }
    expect(h.markers()).toContain('LOGIN status valid');
  });

  it.each([
    [503, '', 'Desktop-Berechtigung konnte nicht geladen werden (HTTP 503).'],
    [400, '{"message":"Der Code ist abgelaufen."}', 'Der Code ist abgelaufen (HTTP 400).'],
    [403, '{"message":"  "}', 'Desktop-Berechtigung konnte nicht geladen werden (HTTP 403).'],
    [500, 'not json', 'Desktop-Berechtigung konnte nicht geladen werden (HTTP 500).'],
  ])('fails on HTTP %i with the service message or the generic text', async (status, body, text) => {
    const h = harness({ response: () => new Response(body, { status }) });
    expect(await runDesktopLoginRound(h.context, h.fetchImpl)).toBe(true);
    expect(h.errorTexts()).toEqual([text]);
    expect(h.stored).toHaveLength(0);
    expect(h.finished()).toBe(1);
    await flushTraces();
    expect(h.markers()).toContain(`LOGIN token exchange failed HTTP ${status}`);
  });

  it('fails when the refreshed status is not valid', async () => {
    const h = harness({ status: { valid: false, message: null } });
    await runDesktopLoginRound(h.context, h.fetchImpl);
    expect(h.errorTexts()).toEqual([LOGIN_ROUND_TEXTS.localCheckFailed]);
    expect(h.session.authorizedEntitlement()).toBeNull();
    const withMessage = harness({ status: { valid: false, message: 'Die Desktop-Berechtigung ist abgelaufen.' } });
    await runDesktopLoginRound(withMessage.context, withMessage.fetchImpl);
    expect(withMessage.errorTexts()).toEqual(['Die Desktop-Berechtigung ist abgelaufen.']);
  });

  it('ends with the terminal error of the callback without any exchange', async () => {
    const h = harness({
      callback: { code: null, codeVerifier: null, redirectUri: null, tokenEndpoint: null, error: 'Die Browser-Anmeldung wurde nicht rechtzeitig abgeschlossen.' },
    });
    expect(await runDesktopLoginRound(h.context, h.fetchImpl)).toBe(true);
    expect(h.requests).toHaveLength(0);
    expect(h.errorTexts()).toEqual(['Die Browser-Anmeldung wurde nicht rechtzeitig abgeschlossen.']);
    expect(h.finished()).toBe(1);
  });

  it('reports an unreachable service in German', async () => {
    const h = harness({});
    const failing: FetchLike = async () => {
      throw new TypeError('Failed to fetch');
    };
    await runDesktopLoginRound(h.context, failing);
    expect(h.errorTexts()).toEqual([LOGIN_ROUND_TEXTS.serviceUnreachable]);
  });

  it('stores nothing for a login that is no longer current', async () => {
    const h = harness({});
    h.session.beginLogin();
    expect(await runDesktopLoginRound(h.context, h.fetchImpl)).toBe(true);
    expect(h.calls).toHaveLength(0);
    expect(h.stored).toHaveLength(0);
  });
});
