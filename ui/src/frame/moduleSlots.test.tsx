import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { SupplierInvoiceForm } from '../repositories/creditorRequests';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Invoke, Subscribe } from '../repositories/types';
import { DesktopApp, FRAME_TEXTS } from './DesktopApp';
import type { AccountingJournalScreenProps, DashboardScreenProps, ExpensesScreenProps, ModuleScreens } from './moduleSlots';
import { TENANT_CHANGED_NOT_SENT_TEXT } from './tenantAction';

// A loaded machine gets more time before a wait gives up.

type Handler = (args: Record<string, unknown>) => unknown;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

function backEnd(overrides: Record<string, Handler> = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const handlers: Record<string, Handler> = {
    get_desktop_authorization_status: () => ({ valid: true, role: 'admin' }),
    get_local_workspace_status: () => ({ tenantId: 't1', displayName: 'Muster GmbH', role: 'admin', accountingPermissions: ['read'] }),
    list_local_workspace_choices: () => [],
    get_local_tenant_setup_status: () => ({ setupStatus: 'ready' }),
    get_local_creditors_profile: () => ({ method: 'accrual' }),
    get_local_fiscal_year_management: () => ({
      items: [
        { fiscalYearId: 'y24', startsOn: '2024-01-01', endsOn: '2024-12-31', status: 'open', isActiveWorkingYear: false },
        { fiscalYearId: 'y25', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open', isActiveWorkingYear: true },
      ],
    }),
    take_local_startup_migration_safety_notice: () => null,
    get_local_supplier_open_items: () => ({ items: [{ documentId: 'o1', status: 'open', dueIndicator: 'overdue' }] }),
    get_local_supplier_contacts: () => [{ contactId: 'c1' }],
    get_local_supplier_management: () => ({}),
    get_local_chart_accounts: () => [],
    get_local_supplier_invoice_coding_accounts: () => [],
    get_local_supplier_credits: () => [],
    get_local_private_expense_worklist: () => [],
    get_local_direct_expense_worklist: () => [],
    get_local_finalized_creditor_attachment_owners: () => [],
    get_local_creditor_reversal_targets: () => [],
    get_local_supplier_invoice_drafts: () => [],
    get_local_creditor_drafts: () => [{ documentId: 'd1', documentType: 'supplier_invoice' }],
    get_local_journal: () => [],
    get_local_wbs_documents: () => [],
    activate_configured_local_fiscal_year: () => null,
    ...overrides,
  };
  const invoke: Invoke = async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    const handler = handlers[cmd];
    if (!handler) throw `Befehl ${cmd} ist nicht verfügbar.`;
    return (await handler(args)) as T;
  };
  const subscribe: Subscribe = async () => () => undefined;
  return { invoke, subscribe, calls, handlers, count: (cmd: string) => calls.filter((c) => c.cmd === cmd).length };
}

/** Shows the accounting module with a stand-in journal; answers the props it last received. */
async function showJournal(api: ReturnType<typeof backEnd>) {
  let props: AccountingJournalScreenProps | undefined;
  const screens: ModuleScreens = {
    AccountingJournalScreen: (p) => {
      props = p;
      return <p>Journal</p>;
    },
  };
  render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
  fireEvent.click(await screen.findByRole('button', { name: 'Buchhaltung' }));
  await screen.findByText('Journal');
  return () => props;
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

/** A supplier invoice as its dialog hands it in. */
const INVOICE: SupplierInvoiceForm = {
  supplier: { kind: 'existing', contactId: 'c1' },
  invoiceNumber: 'R-1',
  invoiceDate: '2026-03-01',
  dueDate: '2026-03-31',
  totalMinor: 1000,
  lines: [{ accountId: 'a6000', amountMinor: 1000 }],
};

describe('module slots', () => {
  it('creates a keyed screen afresh for each generation', async () => {
    const mounts: number[] = [];
    let last: DashboardScreenProps | undefined;
    function Dashboard(props: DashboardScreenProps) {
      last = props;
      useEffect(() => {
        mounts.push(props.sessionGeneration);
      }, []);
      return <p>Dashboard {props.displayName}</p>;
    }
    const api = backEnd();
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={{ DashboardScreen: Dashboard }} />);
    await screen.findByText('Dashboard Muster GmbH');
    await act(async () => undefined);
    expect(last?.creditorDraftCount).toBe(1);
    expect(last?.openSupplierItems).toHaveLength(1);
    expect(last?.createActions.map((a) => a.id)).toEqual(['manual-booking', 'supplier-invoice', 'direct-expense', 'private-expense']);
    const before = mounts.length;
    fireEvent.change(screen.getByRole('combobox', { name: 'Geschäftsjahr wählen' }), { target: { value: '0' } });
    await screen.findByText(FRAME_TEXTS.fiscalYearChanged);
    // Mounts are recorded by a passive effect, which may run after the paint.
    await waitFor(() => expect(mounts.length).toBeGreaterThan(before));
    expect(mounts.at(-1)).toBeGreaterThan(mounts[before - 1]);
  });

  it('shows the loading state of the expenses module until the worklist is there', async () => {
    const worklist = deferred<unknown>();
    const api = backEnd({ get_local_supplier_open_items: () => worklist.promise });
    let props: ExpensesScreenProps | undefined;
    const screens: ModuleScreens = {
      ExpensesScreen: (p) => {
        props = p;
        return <p>Ausgaben-Arbeitsliste</p>;
      },
    };
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Ausgaben' }));
    const waiting = screen.getByRole('status');
    expect(waiting.className).toBe('desktop-empty-state');
    expect(waiting.textContent).toBe('Offene Posten werden nativ geladen');
    await act(async () => worklist.resolve({ items: [] }));
    expect(screen.getByText('Ausgaben-Arbeitsliste')).toBeTruthy();
    expect(props?.moduleId).toBe('expenses-receipts');
  });

  it('runs expense actions as guarded tenant actions with their reloads', async () => {
    const api = backEnd({
      book_local_supplier_invoice_direct: () => ({ documentId: 'n1' }),
      create_local_creditor_contact: () => ({ contactId: 'c2' }),
    });
    let props: ExpensesScreenProps | undefined;
    const screens: ModuleScreens = {
      ExpensesScreen: (p) => {
        props = p;
        return <p>Ausgaben</p>;
      },
    };
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Ausgaben' }));
    await screen.findByText('Ausgaben', { selector: 'p' });
    const before = api.count('get_local_supplier_open_items');
    let answer: unknown;
    await act(async () => {
      answer = await props!.actions.bookSupplierInvoiceDirect!(INVOICE, []);
    });
    expect(answer).toEqual({ documentId: 'n1' });
    // The expense lists reload, and with them the bell's task hints.
    expect(api.count('get_local_supplier_open_items')).toBe(before + 2);
    await act(async () => {
      await props!.actions.createSupplier!('Neu AG');
    });
    expect(props!.suppliers).toEqual([{ contactId: 'c1' }, { contactId: 'c2' }]);
  });

  it('answers a booking with its command even when the reload after it fails, and names the stale list', async () => {
    let reloadFails = false;
    const api = backEnd({
      book_local_supplier_invoice_direct: () => {
        reloadFails = true;
        return { documentId: 'n1' };
      },
      get_local_supplier_open_items: () => {
        if (reloadFails) throw 'Lokale Datenbank ist gesperrt.';
        return { items: [] };
      },
    });
    let props: ExpensesScreenProps | undefined;
    const screens: ModuleScreens = {
      ExpensesScreen: (p) => {
        props = p;
        return <p>Ausgaben</p>;
      },
    };
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Ausgaben' }));
    await screen.findByText('Ausgaben', { selector: 'p' });
    let answer: unknown;
    await act(async () => {
      answer = await props!.actions.bookSupplierInvoiceDirect!(INVOICE, []);
    });
    expect(answer).toEqual({ documentId: 'n1' });
    expect((await screen.findByRole('alert')).textContent).toBe(
      `${FRAME_TEXTS.listNotRefreshed} (Lokale Datenbank ist gesperrt.)`,
    );
  });

  it('confirms the opening booking once the workspace is loaded again, and opens the journal', async () => {
    let setup = 'opening_booking_required';
    const api = backEnd({ get_local_tenant_setup_status: () => ({ setupStatus: setup }) });
    let complete: (() => Promise<void>) | undefined;
    const screens: ModuleScreens = {
      OpeningBookingScreen: (p) => {
        complete = p.onComplete;
        return <p>Eröffnungsbuchung</p>;
      },
      AccountingJournalScreen: () => <p>Journal</p>,
    };
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    await screen.findByText('Eröffnungsbuchung');
    setup = 'ready';
    await act(async () => {
      await complete!();
    });
    expect((await screen.findByRole('status')).textContent).toBe(FRAME_TEXTS.openingBooked);
    expect(screen.getByText('Journal')).toBeTruthy();
  });

  it('refuses an action of a passed generation without sending it', async () => {
    const api = backEnd({ finalize_local_supplier_invoice: () => null });
    const shown = await showJournal(api);
    const stale = shown()!;
    fireEvent.change(screen.getByRole('combobox', { name: 'Geschäftsjahr wählen' }), { target: { value: '0' } });
    await screen.findByText(FRAME_TEXTS.fiscalYearChanged);
    await expect(stale.onFinalizeExpenseDraft({ documentId: 'd1', documentType: 'supplier_invoice' })).rejects.toThrow(
      TENANT_CHANGED_NOT_SENT_TEXT,
    );
    expect(api.count('finalize_local_supplier_invoice')).toBe(0);
    await act(async () => {
      await shown()!.onFinalizeExpenseDraft({ documentId: 'd1', documentType: 'supplier_invoice' });
    });
    expect(api.calls.find((c) => c.cmd === 'finalize_local_supplier_invoice')?.args).toEqual({ request: { documentId: 'd1' } });
    // Other document types do nothing.
    const count = api.calls.length;
    await act(async () => {
      await shown()!.onFinalizeExpenseDraft({ documentId: 'd2', documentType: 'supplier_credit' });
    });
    expect(api.calls.length).toBe(count);
  });

  it('loads the journal worklist\'s expense lists when the accounting module is shown and after a finalized draft', async () => {
    let drafts = [{ documentId: 'd1', documentType: 'supplier_invoice' }];
    const api = backEnd({
      finalize_local_supplier_invoice: () => {
        drafts = [];
        return { referenceCaseId: 'AC-02', outcome: 'posted', journalEntryId: 'j1' };
      },
      get_local_creditor_drafts: () => drafts,
      get_local_private_expense_worklist: () => [{ documentId: 'p1' }],
    });
    const shown = await showJournal(api);
    await waitFor(() => expect(shown()?.expenseDrafts).toEqual([{ documentId: 'd1', documentType: 'supplier_invoice' }]));
    expect(shown()!.worklistItems).toHaveLength(1);
    expect(shown()!.privateExpenses).toEqual([{ documentId: 'p1' }]);
    await act(async () => {
      await shown()!.onFinalizeExpenseDraft({ documentId: 'd1', documentType: 'supplier_invoice' });
    });
    expect(shown()!.expenseDrafts).toEqual([]);
  });

  it('keeps the entry saved when only the income/expense reload fails', async () => {
    let viewModelCalls = 0;
    const api = backEnd({
      get_local_creditors_profile: () => ({ method: 'income_expense' }),
      submit_local_income_expense_entry: () => ({ saved: true }),
      get_local_income_expense_entry_view_model: () => {
        viewModelCalls += 1;
        if (viewModelCalls > 1) throw '';
        return { cases: [] };
      },
    });
    let props: ExpensesScreenProps | undefined;
    const screens: ModuleScreens = {
      ExpensesScreen: (p) => {
        props = p;
        return <p>Ausgaben</p>;
      },
    };
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Ausgaben' }));
    await screen.findByText('Ausgaben', { selector: 'p' });
    expect(props!.incomeExpense).toEqual({ cases: [] });
    let outcome: unknown;
    await act(async () => {
      outcome = await props!.onSubmitIncomeExpense({ referenceCaseId: 'IE-01', amountMinor: 100 });
    });
    expect(outcome).toEqual({ saved: { saved: true }, refreshed: false });
    expect(props!.incomeExpenseLoadError).toBe(FRAME_TEXTS.incomeExpenseSavedNotRefreshed);
  });
});
