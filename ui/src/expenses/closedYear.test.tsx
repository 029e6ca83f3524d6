import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ExpenseActions, ExpensesScreenProps } from '../frame/moduleSlots';
import { ClosedYearExpenses, activationRefusalText } from '../frame/closedYearView';
import type { FiscalYearExpenseDocumentsRecord } from '../repositories/commandContract';
import { ExpensesScreen } from './ExpensesScreen';

afterEach(cleanup);

const SUMMARY = { openMinor: 138_000, overdueMinor: 0, dueWithin7DaysMinor: 0, dueWithin30DaysMinor: 0 };

const DOCUMENTS: FiscalYearExpenseDocumentsRecord = {
  fiscalYearId: 'y25',
  startsOn: '2025-01-01',
  endsOn: '2025-12-31',
  status: 'closed',
  worklist: {
    items: [
      {
        openItemId: 'oi-1', documentId: 'inv-1', supplierContactId: 's1', supplierName: 'Beta GmbH', internalNumber: null,
        invoiceNumber: 'R-77', archivedAt: null, dueDate: '2025-03-31', plannedPaymentDate: null, dueIndicator: 'overdue',
        totalMinor: 138_000, paidMinor: 0, openMinor: 138_000, status: 'open',
      },
      {
        openItemId: 'oi-2', documentId: 'inv-2', supplierContactId: 's1', supplierName: 'Beta GmbH', internalNumber: null,
        invoiceNumber: 'R-78', archivedAt: null, dueDate: '2025-04-30', plannedPaymentDate: null, dueIndicator: 'none',
        totalMinor: 22_000, paidMinor: 0, openMinor: 0, status: 'reversed',
      },
    ],
    summary: SUMMARY,
  },
  supplierCredits: [],
  privateExpenses: [
    { documentId: 'pe-1', reference: 'Q-1', documentDate: '2025-04-02', totalMinor: 8_950, outstandingMinor: 8_950, clearingAccountId: 'a2100', archivedAt: null },
  ],
  directExpenses: [
    { documentId: 'de-1', description: 'Papier', documentDate: '2025-05-06', totalMinor: 3_890, status: 'posted', archivedAt: null },
  ],
  directExpenseSuppliers: [{ documentId: 'de-1', supplierDisplayName: 'Papeterie Muster', reference: null }],
  cashBook: null,
};

const CLOSED = 'Das Geschäftsjahr ist geschlossen.';
const movement = (id: string, description: string, direction: 'in' | 'out', amountMinor: number, balanceAfterMinor: number, status = 'erfasst') => ({
  movementId: id, documentId: `doc-${id}`, occurredOn: '2025-03-10', description, direction, amountMinor, balanceAfterMinor,
  receiptReference: `K-${id}`, status, canReverse: false,
  reversalBlockReason: status === 'storniert' ? 'Die Kassenbewegung wurde bereits storniert.' : CLOSED,
});

/** A year kept on the cash book: its cash book comes with its documents. */
const CASH_DOCUMENTS: FiscalYearExpenseDocumentsRecord = {
  ...DOCUMENTS,
  cashBook: {
    cashAccountLabel: '1000 – Kasse',
    balanceMinor: 121_720,
    openingBalanceConfigured: true,
    movements: [
      movement('m1', 'Papier', 'out', 4_280, 120_720),
      movement('m2', 'Bar-Rückerstattung zu Papier', 'in', 1_000, 121_720),
      movement('m3', 'Toner', 'out', 700, 121_020, 'storniert'),
      movement('m4', 'Storno zu Toner', 'in', 700, 121_720),
    ],
    refundCandidates: [],
  },
};

/** Every action the page may call, each a mock. */
function everyAction(): Required<ExpenseActions> {
  return new Proxy({} as Record<string, ReturnType<typeof vi.fn>>, {
    get: (target, name: string) => (target[name] ??= vi.fn().mockResolvedValue({})),
  }) as unknown as Required<ExpenseActions>;
}

function slot(overrides: { load?: () => Promise<FiscalYearExpenseDocumentsRecord>; actions?: Required<ExpenseActions> } = {}) {
  const load = vi.fn(overrides.load ?? (async () => DOCUMENTS));
  const actions = overrides.actions ?? everyAction();
  const onLeave = vi.fn();
  render(
    <ClosedYearExpenses
      Screen={ExpensesScreen as React.ComponentType<ExpensesScreenProps>}
      creditors={{ getFiscalYearExpenseDocuments: load }}
      year={{ fiscalYearId: 'y25', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'closed', isActiveWorkingYear: false }}
      workingYearLabel="2026"
      actions={actions}
      onLeave={onLeave}
      moduleId="expenses-receipts"
      profile={{ method: 'accrual' }}
      suppliers={[]}
      supplierManagement={[]}
      accounts={[]}
      supplierInvoiceAccounts={[]}
      focusExpenseDocumentId={null}
      globalCreateRequest={null}
      onFocusConsumed={vi.fn()}
      onCreateRequestConsumed={vi.fn()}
    />,
  );
  return { load, actions, onLeave };
}

const row = (text: string) => screen.getByText(text).closest('tr')!;

describe('a closed year on the expenses page', () => {
  it('lists the year\'s documents read-only: each row only opens, no tool, no booking, and says why', async () => {
    const actions = everyAction();
    // The details stay loading: what the dialog shows is its own test's concern.
    (actions as Record<string, unknown>).getDocumentDetail = vi.fn(() => new Promise(() => undefined));
    const { load, onLeave } = slot({ actions });
    await screen.findByText('R-77');
    expect(load).toHaveBeenCalledWith('y25');
    const panel = screen.getByRole('status', { name: 'Geschäftsjahr 2025 – geschlossen' });
    expect(panel.textContent).toContain(
      'Das Geschäftsjahr 2025 ist abgeschlossen. Seine Belege stehen hier nur zur Ansicht; es kann darin nichts mehr erfasst, bezahlt oder storniert werden.',
    );
    expect(screen.getByText('Papier')).toBeTruthy();
    expect(screen.getByText('Q-1')).toBeTruthy();
    // The reversed invoice only when asked for.
    expect(screen.queryByText('R-78')).toBeNull();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Stornierte Belege anzeigen' }));
    expect(await screen.findByText('R-78')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);

    for (const label of ['Zahlung erfassen', 'Rückerstattung erfassen', 'Definitiv buchen', 'Sammelzahlung erfassen'])
      expect(screen.queryByRole('button', { name: label })).toBeNull();
    expect(screen.queryByRole('complementary', { name: 'Werkzeuge' })).toBeNull();
    expect(screen.queryByRole('button', { name: /Weitere Aktionen/ })).toBeNull();
    expect(document.body.textContent).not.toMatch(/fiscal_year_not_open|nicht vollständig konfiguriert/);

    fireEvent.click(screen.getByRole('button', { name: 'Zum Arbeitsjahr 2026' }));
    expect(onLeave).toHaveBeenCalled();

    // Opening a row reads its details; nothing else is called.
    fireEvent.click(within(row('R-77')).getByRole('button', { name: 'Öffnen' }));
    await waitFor(() => expect(actions.getDocumentDetail).toHaveBeenCalledWith('inv-1'));
    const called = Object.keys(actions).filter((name) => (actions as unknown as Record<string, ReturnType<typeof vi.fn>>)[name].mock.calls.length > 0);
    expect(called.every((name) => ['getDocumentDetail', 'getDocumentSettlements', 'listDocumentAttachments', 'readDocumentAttachment'].includes(name))).toBe(true);
  });

  it('shows a cash-book year\'s cash book as it stands, with nothing that writes', async () => {
    const actions = everyAction();
    slot({ load: async () => CASH_DOCUMENTS, actions });
    const panel = await screen.findByRole('region', { name: 'Kassenbuch' });
    const book = within(panel);
    expect(book.getByText('1000 – Kasse')).toBeTruthy();
    expect(book.getByText('Bar-Rückerstattung zu Papier')).toBeTruthy();
    expect(book.getByText('Storno zu Toner')).toBeTruthy();
    expect(book.getByText('Storniert')).toBeTruthy();
    expect(panel.textContent).toContain('Das Geschäftsjahr ist abgeschlossen. Das Kassenbuch wird nur angezeigt.');
    // No recording, no reversal, no road to the opening balance.
    for (const name of [/Kassenausgabe/, /Barzahlung/, /Rückerstattung/, /zurückerstatten/, /Eröffnungsbestand/])
      expect(book.queryByRole('button', { name })).toBeNull();
    expect(book.queryByRole('toolbar')).toBeNull();
    for (const menu of book.queryAllByRole('button', { name: /Aktionen/ })) fireEvent.click(menu);
    // A movement's menu offers its receipts only.
    expect(screen.getAllByRole('menuitem', { name: 'Belege' }).length).toBeGreaterThan(0);
    expect(screen.queryByRole('menuitem', { name: /Stornieren/ })).toBeNull();
    expect(panel.textContent).not.toMatch(/CB-0|storniert\b|erfasst\b/);
    const called = Object.keys(actions).filter((name) => (actions as unknown as Record<string, ReturnType<typeof vi.fn>>)[name].mock.calls.length > 0);
    expect(called.every((name) => ['listDocumentAttachments', 'readDocumentAttachment', 'getDocumentDetail', 'getDocumentSettlements'].includes(name))).toBe(true);
  });

  it('shows no cash book for a year kept on another method', async () => {
    slot();
    await screen.findByText('R-77');
    expect(screen.queryByRole('region', { name: 'Kassenbuch' })).toBeNull();
  });

  it('names a failed read in German, never with a raw code', async () => {
    slot({
      load: async () => {
        throw 'Das Geschäftsjahr ist nicht vollständig konfiguriert: fiscal_year_not_open.';
      },
    });
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Das Geschäftsjahr ist nicht vollständig konfiguriert: Das Geschäftsjahr ist geschlossen.');
    expect(alert.textContent).not.toMatch(/fiscal_year_not_open/);
  });
});

describe('activationRefusalText', () => {
  it.each([
    [' Das Geschäftsjahr ist nicht vollständig konfiguriert: fiscal_year_not_open. ', 'Das Geschäftsjahr ist nicht vollständig konfiguriert: Das Geschäftsjahr ist geschlossen.'],
    [
      'Das Geschäftsjahr ist nicht vollständig konfiguriert: fiscal_year_overlap, chart_context_missing.',
      'Das Geschäftsjahr ist nicht vollständig konfiguriert: Die Konfiguration ist noch unvollständig. Kontenplanversion bestätigen.',
    ],
    ['Das Geschäftsjahr gehört nicht zum aktiven Mandanten.', 'Das Geschäftsjahr gehört nicht zum aktiven Mandanten.'],
  ])('%s', (text, shown) => {
    expect(activationRefusalText(text)).toBe(shown);
  });
});
