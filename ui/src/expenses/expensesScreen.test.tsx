import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ExpensesScreenProps } from '../frame/moduleSlots';
import type { CreditorDraftSummaryRecord, LocalAccount, SupplierOpenItemRecord } from '../repositories/commandContract';
import { ExpensesScreen } from './ExpensesScreen';

afterEach(cleanup);

const accounts: LocalAccount[] = [
  { id: 'a6000', chartVersionId: 'cv', number: '6000', name: 'Büromaterial', kind: 'expense', isActive: true, isDirectlyBookable: true, isStandard: false },
  { id: 'a1020', chartVersionId: 'cv', number: '1020', name: 'Bank', kind: 'asset', isActive: true, isDirectlyBookable: true, isStandard: false },
];

const draft = (patch: Partial<CreditorDraftSummaryRecord>): CreditorDraftSummaryRecord => ({
  documentId: '',
  documentType: '',
  supplierId: null,
  supplierDisplayName: null,
  reference: '',
  description: null,
  note: null,
  documentDate: '',
  totalMinor: 0,
  clearingAccountId: null,
  paymentAccountId: null,
  lines: [],
  ...patch,
});

const drafts = [
  draft({ documentId: 'd-inv', documentType: 'supplier_invoice', supplierDisplayName: 'Alpha AG', reference: 'R-1', documentDate: '2025-03-01', totalMinor: 10_000 }),
  draft({ documentId: 'd-dir', documentType: 'direct_expense', supplierDisplayName: 'Alpha AG', reference: 'Porto', documentDate: '2025-03-02', totalMinor: 800 }),
  draft({ documentId: 'd-priv', documentType: 'private_expense', supplierDisplayName: null, reference: 'Taxi', documentDate: '2025-03-03', totalMinor: 4_500 }),
];
const openItem: SupplierOpenItemRecord = {
  openItemId: 'oi-1', documentId: 'inv-1', supplierContactId: '', supplierName: 'Beta GmbH', internalNumber: null, invoiceNumber: 'B-7',
  archivedAt: null, dueDate: '2025-04-30', plannedPaymentDate: null, dueIndicator: '', totalMinor: 5_000, paidMinor: 2_000, openMinor: 3_000,
  status: 'partial',
};
const SUMMARY = { openMinor: 0, overdueMinor: 0, dueWithin7DaysMinor: 0, dueWithin30DaysMinor: 0 };

function actionsWith(names: string[]) {
  return Object.fromEntries(names.map((name) => [name, vi.fn().mockResolvedValue({})]));
}

const ALL = [
  'updateSupplier', 'archiveSupplier', 'deleteUnusedSupplier', 'createSupplier', 'createDraft', 'updateSupplierInvoiceDraft',
  'confirmDuplicateOverride', 'bookSupplierInvoiceDirect', 'finalizeSupplierInvoice', 'deleteDraft', 'importDraftAttachment',
  'createDirectExpenseDraft', 'updateDirectExpenseDraft', 'bookDirectExpenseDirect', 'finalizeDirectExpense',
  'createPrivateExpenseDraft', 'updatePrivateExpenseDraft', 'bookPrivateExpenseDirect', 'finalizePrivateExpense',
  'recordPrivateExpenseReimbursement', 'createSupplierCreditDraft', 'finalizeSupplierCredit', 'recordSupplierPayment',
  'listDocumentAttachments', 'getDocumentDetail', 'getDocumentSettlements', 'readDocumentAttachment', 'exportDocumentAttachment',
];

function props(overrides: Partial<ExpensesScreenProps> = {}): ExpensesScreenProps {
  const reload = vi.fn().mockResolvedValue(undefined);
  return {
    moduleId: 'expenses-receipts',
    profile: { method: 'accrual' },
    worklist: { items: [openItem], summary: SUMMARY },
    supplierCredits: [],
    privateExpenses: [],
    directExpenses: [],
    finalizedAttachmentOwners: [],
    reversalTargets: [],
    incomeExpense: null,
    cashBook: null,
    incomeExpenseLoadError: '',
    cashBookLoadError: '',
    suppliers: [],
    supplierManagement: [],
    supplierInvoiceDrafts: [],
    creditorDrafts: drafts,
    accounts,
    supplierInvoiceAccounts: accounts,
    focusExpenseDocumentId: null,
    globalCreateRequest: null,
    actions: actionsWith(ALL),
    onSupplierManagementChanged: reload,
    onSupplierInvoiceCompleted: reload,
    onDocumentChanged: reload,
    onOpenItemFilterChange: vi.fn(),
    onReloadIncomeExpense: vi.fn(),
    onReloadCashBook: vi.fn(),
    onSubmitIncomeExpense: vi.fn(),
    onFocusConsumed: vi.fn(),
    onCreateRequestConsumed: vi.fn(),
    ...overrides,
  };
}

const row = (text: string) => screen.getByText(text).closest('tr')!;
const railLabels = () =>
  within(screen.getByRole('complementary', { name: 'Werkzeuge' }))
    .getAllByRole('button')
    .map((b) => b.getAttribute('aria-label'))
    .filter((label) => label !== 'Werkzeugleiste minimieren');

describe('ExpensesScreen', () => {
  it('shows a failed "Definitiv buchen" in the page alert: the command text, else the fallback of the draft type', async () => {
    const p = props();
    const actions = p.actions as Record<string, ReturnType<typeof vi.fn>>;
    actions.finalizeDirectExpense.mockRejectedValueOnce('Das gewählte Konto ist nicht direkt buchbar.');
    actions.finalizePrivateExpense.mockRejectedValueOnce(new Error(' '));
    actions.finalizeSupplierInvoice.mockRejectedValueOnce({});
    render(<ExpensesScreen {...p} />);

    fireEvent.click(within(row('Porto')).getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Das gewählte Konto ist nicht direkt buchbar.'));
    expect(actions.finalizeDirectExpense).toHaveBeenCalledWith('d-dir');
    fireEvent.click(within(row('Taxi')).getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Private Auslage konnte nicht definitiv erfasst werden.'));
    fireEvent.click(within(row('R-1')).getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Der Ausgabenentwurf konnte nicht definitiv gebucht werden.'));
    expect(p.onDocumentChanged).not.toHaveBeenCalled();

    // A booking that goes through reloads the lists and clears the notice.
    fireEvent.click(within(row('R-1')).getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(p.onDocumentChanged).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('offers each tool only with its handlers, and under the cash-book method nothing that books', () => {
    const { rerender } = render(<ExpensesScreen {...props()} />);
    expect(railLabels()).toEqual([
      'Lieferanten verwalten', 'Neue Lieferantenrechnung', 'Neue Ausgabe', 'Direkt bezahlt', 'Privat bezahlt', 'Gutschrift',
    ]);
    const fewer = ALL.filter((name) => name !== 'recordPrivateExpenseReimbursement' && name !== 'archiveSupplier');
    rerender(<ExpensesScreen {...props({ actions: actionsWith(fewer) })} />);
    expect(railLabels()).toEqual(['Neue Lieferantenrechnung', 'Neue Ausgabe', 'Direkt bezahlt', 'Gutschrift']);

    rerender(<ExpensesScreen {...props({ profile: { method: 'cash_book' } })} />);
    expect(railLabels()).toEqual(['Lieferanten verwalten']);
    for (const label of ['Definitiv buchen', 'Zahlung erfassen', 'Rückerstattung erfassen']) {
      expect(screen.queryByRole('button', { name: label })).toBeNull();
    }
    expect(screen.getAllByRole('button', { name: 'Öffnen' })).toHaveLength(4);
    expect(screen.getByText('Nur tatsächliche Bargeldbewegungen gehören in das Kassenbuch; offene Posten bleiben davon getrennt.')).toBeTruthy();
  });

  it('pays an open item through the frame and reloads the lists after the payment', async () => {
    const p = props();
    render(<ExpensesScreen {...p} />);
    fireEvent.click(within(row('B-7')).getByRole('button', { name: 'Zahlung erfassen' }));
    const dialog = screen.getByRole('dialog', { name: 'Zahlung erfassen' });
    expect((within(dialog).getByLabelText('Zahlungsbetrag (CHF)') as HTMLInputElement).value).toBe('30.00');
    fireEvent.change(within(dialog).getByLabelText('Zahlungsdatum'), { target: { value: '2025-05-01' } });
    fireEvent.click(dialog.querySelector('.ui-account-picker-trigger')!);
    fireEvent.click(within(dialog).getByRole('option', { name: '1020 – Bank' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zahlung buchen' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect((p.actions as Record<string, ReturnType<typeof vi.fn>>).recordSupplierPayment).toHaveBeenCalledWith({
      openItemId: 'oi-1',
      paymentDate: '2025-05-01',
      amountMinor: 3_000,
      paymentAccountId: 'a1020',
      reference: undefined,
    });
    expect(p.onDocumentChanged).toHaveBeenCalled();
  });

  it('confirms a payment in the page, chooses a batch of one supplier and shows reversed invoices on request', async () => {
    const other = { ...openItem, openItemId: 'oi-2', documentId: 'inv-2', supplierName: 'Gamma AG', supplierContactId: 's3', invoiceNumber: 'G-1', status: 'open' };
    const p = props({
      worklist: { items: [{ ...openItem, supplierContactId: 's2' }, other], summary: SUMMARY },
      actions: actionsWith([...ALL, 'recordSupplierBatchPayment', 'recordPrivateExpenseBatchReimbursement', 'recordSupplierRefund']),
    });
    render(<ExpensesScreen {...p} />);
    fireEvent.click(within(row('B-7')).getByRole('button', { name: 'Zahlung erfassen' }));
    const dialog = screen.getByRole('dialog', { name: 'Zahlung erfassen' });
    fireEvent.change(within(dialog).getByLabelText('Zahlungsdatum'), { target: { value: '2025-05-01' } });
    fireEvent.click(dialog.querySelector('.ui-account-picker-trigger')!);
    fireEvent.click(within(dialog).getByRole('option', { name: '1020 – Bank' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zahlung buchen' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByRole('status').textContent).toMatch(/^Zahlung über CHF.30\.00 für Rechnung B-7 wurde definitiv gebucht\./);

    // One supplier's items only: choosing B-7 leaves G-1 out of the choice.
    fireEvent.click(within(row('B-7')).getByRole('checkbox', { name: 'Für Sammelzahlung' }));
    expect((within(row('G-1')).getByRole('checkbox', { name: 'Für Sammelzahlung' }) as HTMLInputElement).disabled).toBe(true);
    const bar = screen.getByRole('group', { name: 'Sammelzahlung' });
    expect(within(bar).getByText('1 Rechnung ausgewählt')).toBeTruthy();
    fireEvent.click(within(bar).getByRole('button', { name: 'Sammelzahlung erfassen' }));
    const batch = screen.getByRole('dialog', { name: 'Sammelzahlung erfassen' });
    expect((within(batch).getByLabelText('Lieferant') as HTMLSelectElement).value).toBe('s2');
    fireEvent.click(within(batch).getByRole('button', { name: 'Abbrechen' }));

    fireEvent.click(screen.getByLabelText('Stornierte Belege anzeigen'));
    expect(p.onOpenItemFilterChange).toHaveBeenLastCalledWith({ query: '', statuses: ['open', 'partial', 'settled', 'reversed'] });
  });

  it('finds reversed private expenses and credits with "Storniert" when asked for, reads them again after a change, and opens a row by keyboard', async () => {
    const actions = actionsWith(ALL);
    const reversed = [
      { documentId: 'p-rev', documentType: 'private_expense', reference: 'Taxi doppelt', description: null, documentDate: '2025-05-04', totalMinor: 4_000, supplierDisplayName: null, supplierCreditId: null, reversalReason: 'doppelt', archivedAt: null },
      { documentId: 'cr-rev', documentType: 'supplier_credit', reference: 'GS-9', description: null, documentDate: '2025-06-03', totalMinor: 900, supplierDisplayName: 'Alpha AG', supplierCreditId: 'sc-9', reversalReason: 'falsch', archivedAt: null },
    ];
    actions.getReversedDocuments = vi.fn().mockResolvedValue(reversed);
    actions.getDocumentDetail = vi.fn().mockReturnValue(new Promise(() => undefined));
    const p = props({ actions });
    const { rerender } = render(<ExpensesScreen {...p} />);
    expect(screen.getByText('4 Ausgaben')).toBeTruthy();
    expect(actions.getReversedDocuments).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText('Stornierte Belege anzeigen'));
    await screen.findByText('Taxi doppelt');
    expect(within(row('GS-9')).getByText('Storniert')).toBeTruthy();
    expect(within(row('Taxi doppelt')).getAllByRole('button').map((b) => b.textContent)).toEqual(['Öffnen']);
    expect(screen.getByText('6 Ausgaben')).toBeTruthy();
    // The lists reloaded after a change: the reversed documents are read again.
    rerender(<ExpensesScreen {...p} worklist={{ items: [openItem], summary: SUMMARY }} />);
    await waitFor(() => expect(actions.getReversedDocuments).toHaveBeenCalledTimes(2));
    // Enter on a row opens it; a reversed document in its details.
    const taxi = row('Taxi doppelt');
    taxi.focus();
    fireEvent.keyDown(taxi, { key: 'Enter' });
    const details = screen.getByRole('dialog', { name: 'Ausgabe – Details' });
    expect(actions.getDocumentDetail).toHaveBeenCalledWith('p-rev');
    fireEvent.click(within(details).getAllByRole('button', { name: 'Schliessen' }).at(-1)!);
    // Hidden again, they leave the worklist.
    fireEvent.click(screen.getByLabelText('Stornierte Belege anzeigen'));
    await waitFor(() => expect(screen.queryByText('Taxi doppelt')).toBeNull());
  });

  it('shows a refusal once: a dialog\'s own, not the page\'s again behind its backdrop', async () => {
    const actions = actionsWith(ALL);
    actions.finalizeSupplierInvoice = vi.fn().mockRejectedValue('Die Rechnung ist unvollständig.');
    actions.recordSupplierPayment = vi.fn().mockRejectedValue('Der Betrag übersteigt den offenen Betrag.');
    render(<ExpensesScreen {...props({ actions })} />);
    fireEvent.click(within(row('R-1')).getByRole('button', { name: 'Definitiv buchen' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Die Rechnung ist unvollständig.');
    // Opening another action leaves the old refusal behind.
    fireEvent.click(within(row('B-7')).getByRole('button', { name: 'Zahlung erfassen' }));
    const dialog = screen.getByRole('dialog', { name: 'Zahlung erfassen' });
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.change(within(dialog).getByLabelText('Zahlungsdatum'), { target: { value: '2025-05-01' } });
    fireEvent.click(dialog.querySelector('.ui-account-picker-trigger')!);
    fireEvent.click(within(dialog).getByRole('option', { name: '1020 – Bank' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zahlung buchen' }));
    await within(dialog).findByRole('alert');
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual(['Der Betrag übersteigt den offenen Betrag.']);
  });

  it('offers only clearing accounts for a private expense, and explains a role refusal with a way to the chart settings', async () => {
    const roles = [
      { id: 'a2210', number: '2210', name: 'Übrige Verbindlichkeiten', assignedRoleKeys: [], defaultKeys: [] },
      { id: 'a2100', number: '2100', name: 'Verrechnung Mitarbeitende', assignedRoleKeys: ['employee_clearing'], defaultKeys: [] },
    ];
    const withClearing = [
      ...accounts,
      { id: 'a2210', number: '2210', name: 'Übrige Verbindlichkeiten', kind: 'liability', isActive: true, isDirectlyBookable: true, chartVersionId: 'cv', isStandard: false },
      { id: 'a2100', number: '2100', name: 'Verrechnung Mitarbeitende', kind: 'liability', isActive: true, isDirectlyBookable: true, chartVersionId: 'cv', isStandard: false },
    ];
    const actions = actionsWith(ALL);
    actions.getAccountRoles = vi.fn().mockResolvedValue(roles);
    actions.bookPrivateExpenseDirect = vi.fn().mockRejectedValue('Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.');
    const onOpenSettingsSection = vi.fn();
    render(<ExpensesScreen {...props({ actions, accounts: withClearing, onOpenSettingsSection })} />);
    fireEvent.click(screen.getByRole('button', { name: 'Privat bezahlt' }));
    const dialog = screen.getByRole('dialog', { name: 'Private Auslage erfassen' });
    const clearing = within(dialog).getByRole('region', { name: 'Bezahlt durch / Verrechnung über' });
    fireEvent.click(within(clearing).getByRole('combobox'));
    // Only the account with a clearing role is offered, marked, and the dialog says why.
    await waitFor(() =>
      expect(within(clearing).getAllByRole('option').map((o) => o.textContent)).toEqual([
        '2100 – Verrechnung Mitarbeitende · Verrechnungsrolle',
      ]),
    );
    expect(within(dialog).getByText(/^Angeboten werden die Konten mit einer Verrechnungsrolle/)).toBeTruthy();
    fireEvent.click(within(clearing).getByRole('option', { name: '2100 – Verrechnung Mitarbeitende · Verrechnungsrolle' }));
    const expense = within(dialog).getByRole('region', { name: 'Aufwandskonto' });
    fireEvent.click(within(expense).getByRole('combobox'));
    fireEvent.click(within(expense).getByRole('option', { name: '6000 – Büromaterial' }));
    fireEvent.change(within(dialog).getByLabelText('Datum'), { target: { value: '2025-04-02' } });
    fireEvent.change(within(dialog).getByLabelText('Betrag (CHF)'), { target: { value: '45' } });
    fireEvent.change(within(dialog).getByLabelText('Beschreibung'), { target: { value: 'Taxi' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv buchen' }));
    // The chosen account looks right: the hint names what to check and where.
    const hint = await within(dialog).findByRole('note', { name: 'Kontorollen' });
    expect(hint.textContent).toMatch(/^Prüfen Sie die Kontorollen und Standardkonten/);
    fireEvent.click(within(hint).getByRole('button', { name: 'Kontenplan & Kontorollen öffnen' }));
    expect(onOpenSettingsSection).toHaveBeenCalledWith('account-plan');
  });

  it('opens the details a focus request asks for, even of an invoice with an open amount', async () => {
    const p = props({ focusExpenseDocumentId: 'details:inv-1' });
    (p.actions.getDocumentDetail as ReturnType<typeof vi.fn>).mockResolvedValue({ documentId: 'inv-1', documentType: 'supplier_invoice', documentStatus: 'posted', lines: [], totalMinor: 5_000 });
    render(<ExpensesScreen {...p} />);
    expect(await screen.findByRole('dialog', { name: 'Ausgabe – Details' })).toBeTruthy();
    expect(p.actions.getDocumentDetail).toHaveBeenCalledWith('inv-1');
    expect(p.onFocusConsumed).toHaveBeenCalled();
  });

  it('opens the dialog of a create request from the frame once, and a focused draft in its dialog', () => {
    const p = props({ globalCreateRequest: { action: 'private-expense', requestId: 1 } });
    const { rerender } = render(<ExpensesScreen {...p} />);
    expect(screen.getByRole('dialog', { name: 'Private Auslage erfassen' })).toBeTruthy();
    expect(p.onCreateRequestConsumed).toHaveBeenCalledTimes(1);
    rerender(<ExpensesScreen {...p} globalCreateRequest={null} focusExpenseDocumentId="d-dir" />);
    expect(screen.getByRole('dialog', { name: 'Direkt bezahlte Ausgabe' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Private Auslage erfassen' })).toBeNull();
    expect(p.onFocusConsumed).toHaveBeenCalledTimes(1);
  });
});

describe('direct and cash expenses in the list', () => {
  const directExpenses = [
    { documentId: 'dx-1', description: 'Kaffee fürs Team', documentDate: '2025-04-02', totalMinor: 4_280, status: 'posted', archivedAt: null },
    { documentId: 'dx-2', description: 'Blumen', documentDate: '2025-04-03', totalMinor: 2_500, status: 'reversed', archivedAt: null },
  ];
  const suppliers = [
    { documentId: 'dx-1', supplierDisplayName: 'Magnesia AG', reference: 'Q-17' },
    { documentId: 'dx-2', supplierDisplayName: 'Blumen Keller', reference: null },
  ];

  it.each(['accrual', 'cash_book'])('under %s: the supplier and the reference, a reversed one only when asked for', async (method) => {
    const p = props({ profile: { method }, directExpenses, worklist: { items: [], summary: SUMMARY }, creditorDrafts: [] });
    (p.actions as Record<string, unknown>).getDirectExpenseSuppliers = vi.fn().mockResolvedValue(suppliers);
    (p.actions as Record<string, unknown>).getReversedDocuments = vi.fn().mockResolvedValue([]);
    render(<ExpensesScreen {...p} />);
    const paid = (await screen.findByText('Magnesia AG')).closest('tr')!;
    expect(within(paid).getByText('Q-17')).toBeTruthy();
    expect(within(paid).queryByText('Kaffee fürs Team')).toBeNull();
    expect(screen.queryByText('Blumen Keller')).toBeNull();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Stornierte Belege anzeigen' }));
    const reversed = (await screen.findByText('Blumen Keller')).closest('tr')!;
    // Without a reference it is known by its description.
    expect(within(reversed).getByText('Blumen')).toBeTruthy();
    expect(within(reversed).getByText('Storniert')).toBeTruthy();
  });
});

describe('the worklist in a narrow panel', () => {
  it('shows each row as its text, date, amount and status, with "Öffnen" and the other actions in the menu', async () => {
    const spy = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(600);
    try {
      const p = props({ creditorDrafts: [] });
      render(<ExpensesScreen {...p} />);
      const table = await screen.findByRole('table', { name: 'Ausgaben' });
      expect(within(table).getAllByRole('columnheader').map((th) => th.textContent)).toEqual(['Beleg', 'Datum', 'Betrag', 'Status', 'Aktion']);
      const item = within(table).getByText('Beta GmbH').closest('tr')!;
      expect(within(item).getByText('B-7 · Lieferantenrechnung')).toBeTruthy();
      expect(within(item).getAllByRole('button').map((b) => b.textContent || b.getAttribute('aria-label'))).toEqual([
        'Weitere Aktionen B-7',
        'Öffnen',
      ]);
      fireEvent.click(within(item).getByRole('button', { name: 'Weitere Aktionen B-7' }));
      fireEvent.click(screen.getByRole('menuitem', { name: 'Zahlung erfassen' }));
      expect(await screen.findByRole('dialog', { name: 'Zahlung erfassen' })).toBeTruthy();
    } finally {
      spy.mockRestore();
    }
  });
});
