import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { NOT_SERVED_TEXT } from '../errorText';
import { DesktopApp } from '../frame/DesktopApp';
import type { Invoke, Subscribe } from '../repositories/types';
import { ExpensesScreen } from './ExpensesScreen';

function backEnd(method = 'accrual') {
  const calls: string[] = [];
  let privateExpenses = [{ documentId: 'p1', reference: 'Zug', documentDate: '2025-04-02', totalMinor: 12_000, outstandingMinor: 12_000, clearingAccountId: 'a2100' }];
  // A list whose next answer is held back until the test lets it go.
  let held: Promise<unknown> | null = null;
  const handlers: Record<string, () => unknown> = {
    get_desktop_authorization_status: () => ({ valid: true, role: 'admin' }),
    get_local_workspace_status: () => ({ tenantId: 't1', displayName: 'Muster GmbH', role: 'admin', accountingPermissions: ['read', 'book'] }),
    list_local_workspace_choices: () => [],
    get_local_tenant_setup_status: () => ({ setupStatus: 'ready' }),
    get_local_creditors_profile: () => ({ method }),
    get_local_fiscal_year_management: () => [],
    take_local_startup_migration_safety_notice: () => null,
    get_local_supplier_open_items: () => ({ items: [], summary: {} }),
    get_local_supplier_contacts: () => [],
    get_local_supplier_management: () => [],
    get_local_chart_accounts: () => [],
    get_local_supplier_invoice_coding_accounts: () => [],
    get_local_supplier_credits: () => [],
    get_local_private_expense_worklist: () => {
      const answer = privateExpenses;
      const wait = held;
      held = null;
      return wait ? wait.then(() => answer) : answer;
    },
    get_local_direct_expense_worklist: () => [],
    get_local_finalized_creditor_attachment_owners: () => [],
    get_local_creditor_reversal_targets: () => [],
    get_local_supplier_invoice_drafts: () => [],
    get_local_creditor_drafts: () => [],
    get_local_journal: () => [],
    get_local_wbs_documents: () => [],
  };
  const invoke: Invoke = async <T,>(cmd: string) => {
    calls.push(cmd);
    const handler = handlers[cmd];
    if (!handler) throw `Command ${cmd} not found`;
    return handler() as T;
  };
  const subscribe: Subscribe = async () => () => undefined;
  return {
    invoke,
    subscribe,
    count: (cmd: string) => calls.filter((c) => c === cmd).length,
    reimburse: () => {
      privateExpenses = [{ ...privateExpenses[0], outstandingMinor: 7_000 }];
    },
    holdNext: () => {
      let release = () => {};
      held = new Promise<void>((resolve) => {
        release = resolve;
      });
      return () => release();
    },
  };
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('the expenses page in the frame', () => {
  it('loads its lists only when it is shown, afresh each time, and shows them in the worklist', async () => {
    const api = backEnd();
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={{ ExpensesScreen }} />);
    // Role queries over the whole frame are slow in the DOM emulation; the navigation is found by its text.
    const nav = (await screen.findByText('Ausgaben', { selector: '.desktop-nav-item-label' })).closest('button')!;
    await act(async () => undefined);
    // Nothing of the page is loaded before it is shown.
    for (const cmd of ['get_local_private_expense_worklist', 'get_local_supplier_credits', 'get_local_creditor_reversal_targets']) {
      expect(api.count(cmd)).toBe(0);
    }

    fireEvent.click(nav);
    const row = (await screen.findByText('Zug', { selector: '.expense-worklist td .ui-table-line' })).closest('tr')!;
    expect(within(row).getByText('Offen')).toBeTruthy();
    expect(api.count('get_local_private_expense_worklist')).toBe(1);

    // Away and back: what changed meanwhile is shown.
    api.reimburse();
    fireEvent.click(screen.getByText('Übersicht', { selector: '.desktop-nav-item-label' }));
    fireEvent.click(screen.getByText('Ausgaben', { selector: '.desktop-nav-item-label' }));
    expect(await screen.findByText('Teilbezahlt', { selector: '.expense-worklist .ui-status-badge' })).toBeTruthy();
    expect(api.count('get_local_private_expense_worklist')).toBe(2);
    expect(document.querySelector('[role="alert"]')).toBeNull();
  });

  it('shows the lists of the latest showing of the page, not an answer of one that was left', async () => {
    const api = backEnd();
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={{ ExpensesScreen }} />);
    const nav = (await screen.findByText('Ausgaben', { selector: '.desktop-nav-item-label' })).closest('button')!;
    await act(async () => undefined);
    // The first showing's lists are still on their way when the page is left and shown again.
    const release = api.holdNext();
    fireEvent.click(nav);
    await act(async () => undefined);
    expect(api.count('get_local_private_expense_worklist')).toBe(1);
    api.reimburse();
    fireEvent.click(screen.getByText('Übersicht', { selector: '.desktop-nav-item-label' }));
    fireEvent.click(screen.getByText('Ausgaben', { selector: '.desktop-nav-item-label' }));
    expect(await screen.findByText('Teilbezahlt', { selector: '.expense-worklist .ui-status-badge' })).toBeTruthy();
    await act(async () => release());
    await act(async () => undefined);
    expect(screen.getByText('Teilbezahlt', { selector: '.expense-worklist .ui-status-badge' })).toBeTruthy();
    expect(screen.queryByText('Offen', { selector: '.expense-worklist .ui-status-badge' })).toBeNull();
  });

  it('names a view the back end does not serve yet in German, with the way to load it again', async () => {
    for (const [method, panel, button] of [
      ['cash_book', 'Kassenbuch prüfen', 'Kassenbuch erneut laden'],
      ['income_expense', 'Konfiguration oder Nachweise prüfen', 'Ansicht erneut laden'],
    ]) {
      const api = backEnd(method);
      render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={{ ExpensesScreen }} />);
      fireEvent.click((await screen.findByText('Ausgaben', { selector: '.desktop-nav-item-label' })).closest('button')!);
      const heading = await screen.findByText(panel, { selector: 'h2' });
      const section = heading.closest('section')!;
      expect(section.querySelector('[role="alert"]')?.textContent).toBe(NOT_SERVED_TEXT);
      expect(within(section).getByText(button, { selector: 'button' })).toBeTruthy();
      expect(document.body.textContent).not.toContain('not found');
      cleanup();
    }
  });
});
