import { describe, expect, it } from 'vitest';
import { createActionQueue } from './actionQueue';
import { createSessionGenerations } from './generations';
import { availableModules, buildAlerts, canBook, createActionsFor, effectiveModule } from './modules';
import {
  NO_ACTIVE_TENANT_TEXT,
  TENANT_CHANGED_NOT_APPLIED_TEXT,
  TENANT_CHANGED_NOT_SENT_TEXT,
  runGuardedTenantAction,
} from './tenantAction';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('session generations', () => {
  it('starts at 0 without tenant and counts up with each begin', () => {
    const generations = createSessionGenerations();
    expect(generations.current()).toEqual({ value: 0 });
    expect(generations.begin('t1')).toEqual({ value: 1, tenantId: 't1' });
    expect(generations.begin()).toEqual({ value: 2 });
  });

  it('treats a token of an older generation or another tenant as passed', () => {
    const generations = createSessionGenerations();
    const first = generations.begin('t1');
    expect(generations.isCurrent(first)).toBe(true);
    expect(generations.isCurrent(first, 't1')).toBe(true);
    expect(generations.isCurrent(first, 't2')).toBe(false);
    expect(generations.isCurrent({ value: first.value }, 't1')).toBe(false);
    const second = generations.begin('t1');
    expect(generations.isCurrent(first, 't1')).toBe(false);
    expect(generations.isCurrent(second, 't1')).toBe(true);
    const unbound = generations.begin();
    expect(generations.isCurrent(unbound)).toBe(true);
    expect(generations.isCurrent(unbound, 't1')).toBe(false);
  });
});

describe('action queue', () => {
  it('starts each operation only after the previous one settled, in request order', async () => {
    const queue = createActionQueue();
    const log: string[] = [];
    const first = deferred<string>();
    const second = deferred<string>();
    const a = queue.enqueue(() => {
      log.push('start a');
      return first.promise;
    });
    const b = queue.enqueue(() => {
      log.push('start b');
      return second.promise;
    });
    const c = queue.enqueue(async () => {
      log.push('start c');
      return 'c';
    });
    await settle();
    expect(log).toEqual(['start a']);
    first.reject(new Error('a failed'));
    await expect(a).rejects.toThrow('a failed');
    await settle();
    expect(log).toEqual(['start a', 'start b']);
    second.resolve('b');
    expect(await b).toBe('b');
    expect(await c).toBe('c');
    expect(log).toEqual(['start a', 'start b', 'start c']);
  });

  it('does not let a synchronous throw block the queue', async () => {
    const queue = createActionQueue();
    const failing = queue.enqueue(() => {
      throw 'Lokale Datenbank ist gesperrt.';
    });
    await expect(failing).rejects.toBe('Lokale Datenbank ist gesperrt.');
    expect(await queue.enqueue(async () => 42)).toBe(42);
  });
});

describe('guarded tenant action', () => {
  it('fails at once without a workspace', async () => {
    const queue = createActionQueue();
    const generations = createSessionGenerations();
    let called = false;
    await expect(
      runGuardedTenantAction(queue, generations, 0, undefined, async () => {
        called = true;
      }),
    ).rejects.toThrow(NO_ACTIVE_TENANT_TEXT);
    expect(called).toBe(false);
  });

  it('is not sent when a fiscal-year switch passed the generation while it waited', async () => {
    const queue = createActionQueue();
    const generations = createSessionGenerations();
    const view = generations.begin('t1');
    const blocker = deferred<void>();
    void queue.enqueue(() => blocker.promise);
    let sent = false;
    const waiting = runGuardedTenantAction(queue, generations, view.value, 't1', async () => {
      sent = true;
      return 'ok';
    });
    generations.begin('t1');
    blocker.resolve();
    await expect(waiting).rejects.toThrow(TENANT_CHANGED_NOT_SENT_TEXT);
    expect(sent).toBe(false);
  });

  it('is carried out but not handed back when the generation passed while under way', async () => {
    const queue = createActionQueue();
    const generations = createSessionGenerations();
    const view = generations.begin('t1');
    const answer = deferred<string>();
    let sent = false;
    const running = runGuardedTenantAction(queue, generations, view.value, 't1', () => {
      sent = true;
      return answer.promise;
    });
    await settle();
    expect(sent).toBe(true);
    generations.begin('t2');
    answer.resolve('done');
    await expect(running).rejects.toThrow(TENANT_CHANGED_NOT_APPLIED_TEXT);
  });

  it('hands back the answer or the back end error unchanged while current', async () => {
    const queue = createActionQueue();
    const generations = createSessionGenerations();
    const view = generations.begin('t1');
    expect(await runGuardedTenantAction(queue, generations, view.value, 't1', async () => ({ id: 'x' }))).toEqual({ id: 'x' });
    await expect(
      runGuardedTenantAction(queue, generations, view.value, 't1', () => Promise.reject('Beleg fehlt.')),
    ).rejects.toBe('Beleg fehlt.');
  });
});

describe('module catalogue', () => {
  const ids = (role: string | undefined) => availableModules(role === undefined ? null : { role }).map((m) => m.id);

  it.each([
    [undefined, ['overview', 'sales-wbs', 'accounting', 'expenses-receipts', 'documents', 'reports', 'settings']],
    ['admin', ['overview', 'sales-wbs', 'accounting', 'expenses-receipts', 'documents', 'reports', 'settings']],
    ['bookkeeper', ['overview', 'sales-wbs', 'accounting', 'expenses-receipts', 'documents', 'reports', 'settings']],
    ['reader', ['overview', 'accounting', 'expenses-receipts', 'documents', 'reports']],
    ['owner', []],
    ['constructor', []],
    ['', []],
  ])('role %j offers %j', (role, expected) => {
    expect(ids(role)).toEqual(expected);
  });

  it('falls back to the overview for a module the role does not offer', () => {
    expect(effectiveModule('settings', availableModules({ role: 'reader' }))).toBe('overview');
    expect(effectiveModule('reports', availableModules({ role: 'reader' }))).toBe('reports');
    expect(effectiveModule('reports', [])).toBe('overview');
  });

  it.each([
    [{ valid: true, role: 'admin' }, true],
    [{ valid: true, role: 'administrator' }, true],
    [{ valid: true, role: 'accountant' }, true],
    [{ valid: true, role: 'buchhalter' }, true],
    [{ valid: true, role: 'bookkeeper' }, true],
    [{ valid: true, role: 'reader' }, false],
    [{ valid: false, role: 'admin' }, false],
    [null, false],
  ])('canBook(%j) is %s', (status, expected) => {
    expect(canBook(status)).toBe(expected);
  });

  it.each([
    [true, 'accrual', ['manual-booking', 'supplier-invoice', 'direct-expense', 'private-expense']],
    [true, 'cash', ['manual-booking', 'supplier-invoice', 'direct-expense', 'private-expense']],
    [true, 'income_expense', ['supplier-invoice', 'direct-expense', 'private-expense']],
    [true, 'cash_book', ['direct-expense']],
    [true, 'not set', []],
    [true, undefined, []],
    [false, 'accrual', []],
  ])('create actions with booking %s and method %j', (allowed, method, expected) => {
    expect(createActionsFor(allowed, method).map((a) => a.id)).toEqual(expected);
  });
});

describe('alerts', () => {
  it('counts only live open or partial items, in the fixed order', () => {
    const items = [
      { status: 'open', dueIndicator: 'overdue' },
      { status: 'partial', dueIndicator: 'overdue' },
      { status: 'settled', dueIndicator: 'overdue' },
      { status: 'open', dueIndicator: 'overdue', archivedAt: '2025-01-01' },
      { status: 'open', dueIndicator: 'within_7_days' },
    ];
    expect(buildAlerts(items, 1)).toEqual([
      { id: 'overdue-suppliers', label: '2 überfällige Rechnungen', detail: 'Lieferantenrechnungen prüfen', tone: 'danger', module: 'expenses-receipts' },
      { id: 'supplier-due-soon', label: '1 bald fällige Rechnung', detail: 'Fälligkeit innerhalb der nächsten 7 Tage', tone: 'warning', module: 'expenses-receipts' },
      { id: 'creditor-drafts', label: '1 offene Entwurf', detail: 'Ausgabenentwürfe prüfen', tone: 'info', module: 'accounting' },
    ]);
    expect(buildAlerts([], 3).map((a) => a.label)).toEqual(['3 offene Entwürfe']);
    expect(buildAlerts(undefined, 0)).toEqual([]);
  });
});

describe('landing after the set-up', () => {
  it('leads a method without journal of its own to the expenses, the others to the accounting', async () => {
    const { landingModule } = await import('./DesktopApp');
    expect(landingModule('income_expense')).toBe('expenses-receipts');
    expect(landingModule('cash_book')).toBe('expenses-receipts');
    expect(landingModule('accrual')).toBe('accounting');
    expect(landingModule('cash')).toBe('accounting');
    expect(landingModule(undefined)).toBe('accounting');
  });
});
