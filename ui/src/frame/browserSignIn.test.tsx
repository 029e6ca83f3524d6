import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Invoke, Subscribe } from '../repositories/types';
import type { DesktopSignInScreenProps, LoginRoundContext, SignInIntegration } from './browserSignIn';
import { DesktopApp, FRAME_TEXTS } from './DesktopApp';

function SignInScreen({ loginRunning, error, onLogin, onCancel }: DesktopSignInScreenProps) {
  return (
    <div>
      <p>{loginRunning ? 'läuft' : 'abgemeldet'}</p>
      {error ? <p role="alert">{error}</p> : null}
      <button type="button" onClick={onLogin}>
        Anmelden
      </button>
      <button type="button" onClick={onCancel}>
        Abbrechen
      </button>
    </div>
  );
}

function integration(round: (context: LoginRoundContext) => Promise<boolean>) {
  let current = 0;
  const contexts: LoginRoundContext[] = [];
  const value: SignInIntegration = {
    Screen: SignInScreen,
    createSession: () => ({
      beginLogin: () => ++current,
      isCurrent: (id) => id === current,
      logout: () => {
        current += 1;
      },
    }),
    runRound: (context) => {
      contexts.push(context);
      return round(context);
    },
  };
  return { value, contexts };
}

function backEnd(signedIn: { value: boolean }, overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_desktop_authorization_status: () => ({ valid: signedIn.value, role: 'admin' }),
    get_local_workspace_status: () => ({ tenantId: 't1', displayName: 'Muster GmbH', role: 'admin', accountingPermissions: [] }),
    list_local_workspace_choices: () => [],
    get_local_tenant_setup_status: () => ({ setupStatus: 'ready' }),
    get_local_creditors_profile: () => ({ method: 'accrual' }),
    take_local_startup_migration_safety_notice: () => null,
    begin_desktop_login: () => null,
    cancel_desktop_login: () => null,
    store_desktop_authorization: () => {
      signedIn.value = true;
      return null;
    },
    ...overrides,
  };
  const invoke: Invoke = async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    const handler = handlers[cmd];
    if (!handler) throw 'unbekannt';
    return (await handler(args)) as T;
  };
  const subscribe: Subscribe = async () => () => undefined;
  return { invoke, subscribe, calls, count: (cmd: string) => calls.filter((c) => c.cmd === cmd).length };
}

const tick = (ms: number) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('browser sign-in glue', () => {
  it('polls every 500 ms, stores the delivered authorization through the queue and signs in', async () => {
    const signedIn = { value: false };
    const api = backEnd(signedIn);
    let rounds = 0;
    const flow = integration(async (context) => {
      rounds += 1;
      if (rounds < 3) return false;
      await context.storeAuthorization({ entitlement: 'signed-token', tenantId: 't1' });
      const status = await context.refreshAuthorization();
      expect(status.valid).toBe(true);
      context.onFinished();
      return true;
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} signIn={flow.value} />);
    await tick(0);
    fireEvent.click(screen.getByRole('button', { name: 'Anmelden' }));
    await tick(0);
    expect(screen.getByText('läuft')).toBeTruthy();
    expect(api.count('begin_desktop_login')).toBe(1);
    await tick(1000);
    expect(rounds).toBe(2);
    await tick(500);
    expect(api.calls.find((c) => c.cmd === 'store_desktop_authorization')?.args).toEqual({
      input: { entitlement: 'signed-token', tenantId: 't1' },
    });
    expect(screen.getByRole('navigation')).toBeTruthy();
    await tick(5000);
    expect(rounds).toBe(3);
  });

  it('gives up after 120 seconds with its notice and cancels the login', async () => {
    const api = backEnd({ value: false });
    const flow = integration(async () => false);
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} signIn={flow.value} />);
    await tick(0);
    fireEvent.click(screen.getByRole('button', { name: 'Anmelden' }));
    await tick(119_000);
    expect(screen.queryByRole('alert')).toBeNull();
    await tick(1_500);
    expect(screen.getByRole('alert').textContent).toBe(FRAME_TEXTS.signInTimedOut);
    expect(screen.getByText('abgemeldet')).toBeTruthy();
    expect(api.count('cancel_desktop_login')).toBe(1);
    const rounds = flow.contexts.length;
    await tick(5_000);
    expect(flow.contexts.length).toBe(rounds);
  });

  it('refuses to store the authorization of a cancelled sign-in', async () => {
    const api = backEnd({ value: false });
    const flow = integration(async () => false);
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} signIn={flow.value} />);
    await tick(0);
    fireEvent.click(screen.getByRole('button', { name: 'Anmelden' }));
    await tick(500);
    const context = flow.contexts[0];
    fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    await tick(0);
    expect(screen.getByRole('alert').textContent).toBe(FRAME_TEXTS.signInCancelled);
    await expect(context.storeAuthorization({ entitlement: 'x', tenantId: 't1' })).rejects.toThrow(FRAME_TEXTS.signInSuperseded);
    expect(api.count('store_desktop_authorization')).toBe(0);
  });

  it('shows the start failure and stops running', async () => {
    const api = backEnd({ value: false }, {
      begin_desktop_login: () => {
        throw '';
      },
    });
    const flow = integration(async () => false);
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} signIn={flow.value} />);
    await tick(0);
    fireEvent.click(screen.getByRole('button', { name: 'Anmelden' }));
    await tick(0);
    expect(screen.getByRole('alert').textContent).toBe(FRAME_TEXTS.signInStartFailed);
    expect(screen.getByText('abgemeldet')).toBeTruthy();
    await tick(2_000);
    expect(flow.contexts).toHaveLength(0);
  });

  it('shows a flow error with its fallback', async () => {
    const api = backEnd({ value: false });
    const flow = integration(async (context) => {
      context.onError({ message: 'kein Error-Objekt' });
      context.onFinished();
      return true;
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} signIn={flow.value} />);
    await tick(0);
    fireEvent.click(screen.getByRole('button', { name: 'Anmelden' }));
    await tick(500);
    expect(screen.getByRole('alert').textContent).toBe(FRAME_TEXTS.signInFlowFailed);
    expect(screen.getByText('abgemeldet')).toBeTruthy();
  });
});
