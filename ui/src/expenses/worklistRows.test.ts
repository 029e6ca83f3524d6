import { describe, expect, it } from 'vitest';
import { offeredTools } from './pageActions';
import {
  NO_FILTER,
  activeFilterChips,
  buildRows,
  filterRows,
  openTarget,
  rowActions,
  rowMenuActions,
  sortRows,
  statusTone,
} from './worklistRows';
import type { ExpenseLists } from './worklistRows';

const lists = (): ExpenseLists => ({
  creditorDrafts: [
    { documentId: 'd-inv', documentType: 'supplier_invoice', supplierDisplayName: 'Alpha AG', reference: 'R-1', documentDate: '2025-03-01', totalMinor: 10_000 },
    { documentId: 'd-priv', documentType: 'private_expense', supplierDisplayName: null, reference: 'Taxi', documentDate: '2025-03-02', totalMinor: 4_500 },
    { documentId: 'd-cred', documentType: 'supplier_credit', supplierDisplayName: 'Alpha AG', reference: '', documentDate: '2025-03-03', totalMinor: 900 },
    { documentId: 'd-dir', documentType: 'direct_expense', supplierDisplayName: 'Alpha AG', reference: '', description: 'Toner', documentDate: '2025-03-04', totalMinor: 300 },
  ],
  openItems: [
    { openItemId: 'oi-1', documentId: 'inv-1', supplierName: 'Beta GmbH', invoiceNumber: 'B-7', dueDate: '2025-04-30', openMinor: 3_000, status: 'partial' },
    { openItemId: 'oi-2', documentId: 'inv-2', supplierName: 'Beta GmbH', invoiceNumber: 'B-8', dueDate: null, openMinor: 0, status: 'settled' },
    { openItemId: 'oi-3', documentId: 'inv-3', supplierName: 'Gamma SA', invoiceNumber: 'G-1', dueDate: '2025-02-01', openMinor: 5_000, status: 'reversed' },
    { openItemId: 'oi-4', documentId: 'inv-4', supplierName: 'Gamma SA', invoiceNumber: 'G-2', dueDate: '2025-02-02', openMinor: 5_000, status: 'open' },
  ],
  directExpenses: [
    { documentId: 'dir-1', documentDate: '2025-01-10', description: 'Druckerpapier', totalMinor: 2_500, status: 'posted' },
    { documentId: 'dir-2', documentDate: '2025-01-11', description: 'Porto', totalMinor: 800, status: 'reversed' },
  ],
  privateExpenses: [
    { documentId: 'p-open', documentDate: '2025-05-01', reference: 'Zug', totalMinor: 12_000, outstandingMinor: 12_000 },
    { documentId: 'p-part', documentDate: '2025-05-02', reference: 'Hotel', totalMinor: 20_000, outstandingMinor: 5_000 },
    { documentId: 'p-paid', documentDate: '2025-05-03', reference: 'Parkhaus', totalMinor: 1_500, outstandingMinor: 0 },
  ],
  supplierCredits: [
    { supplierCreditId: 'sc-1', documentId: 'cr-1', supplierName: 'Alpha AG', creditNumber: 'GS-1', creditDate: '2025-06-01', totalMinor: 700, remainingSupplierCreditMinor: 700 },
    { supplierCreditId: 'sc-2', documentId: 'cr-2', supplierName: 'Alpha AG', creditNumber: 'GS-2', creditDate: '2025-06-02', totalMinor: 700, remainingSupplierCreditMinor: 0 },
  ],
});

const byReference = (reference: string) => buildRows(lists()).find((row) => row.reference === reference)!;

describe('worklist rows', () => {
  it('gives each source its kind, supplier, reference, date, amount, status and badge tone', () => {
    const table = buildRows(lists()).map((row) => [row.reference, row.kind, row.supplier, row.date, row.amountMinor, row.status, statusTone(row.status)]);
    expect(table).toEqual(
      expect.arrayContaining([
        ['R-1', 'Lieferantenrechnung', 'Alpha AG', '2025-03-01', 10_000, 'Entwurf', 'warning'],
        ['Taxi', 'Privat bezahlt', '—', '2025-03-02', 4_500, 'Entwurf', 'warning'],
        ['—', 'Lieferantengutschrift', 'Alpha AG', '2025-03-03', 900, 'Entwurf', 'warning'],
        ['Toner', 'Direkt bezahlt', 'Alpha AG', '2025-03-04', 300, 'Entwurf', 'warning'],
        ['B-7', 'Lieferantenrechnung', 'Beta GmbH', '2025-04-30', 3_000, 'Teilbezahlt', 'warning'],
        ['B-8', 'Lieferantenrechnung', 'Beta GmbH', '—', 0, 'Bezahlt', 'success'],
        ['G-1', 'Lieferantenrechnung', 'Gamma SA', '2025-02-01', 5_000, 'Storniert', 'danger'],
        ['G-2', 'Lieferantenrechnung', 'Gamma SA', '2025-02-02', 5_000, 'Offen', 'info'],
        ['Druckerpapier', 'Direkt bezahlt', '—', '2025-01-10', 2_500, 'Bezahlt', 'success'],
        ['Porto', 'Direkt bezahlt', '—', '2025-01-11', 800, 'Storniert', 'danger'],
        ['Zug', 'Privat bezahlt', '—', '2025-05-01', 12_000, 'Offen', 'info'],
        ['Hotel', 'Privat bezahlt', '—', '2025-05-02', 20_000, 'Teilbezahlt', 'warning'],
        ['Parkhaus', 'Privat bezahlt', '—', '2025-05-03', 1_500, 'Bezahlt', 'success'],
        ['GS-1', 'Lieferantengutschrift', 'Alpha AG', '2025-06-01', 700, 'Offen', 'info'],
        ['GS-2', 'Lieferantengutschrift', 'Alpha AG', '2025-06-02', 700, 'Bezahlt', 'success'],
      ]),
    );
    expect(table).toHaveLength(15);
  });

  it('shows a dash as a direct expense\'s supplier, an invoice amount beside a differing open amount, the archived mark and the reversed documents only the reversed list carries', () => {
    const base = lists();
    const rows = buildRows({
      ...base,
      openItems: [
        { ...base.openItems[0], totalMinor: 10_000, archivedAt: null },
        { ...base.openItems[3], totalMinor: 5_000, archivedAt: '2025-07-01T10:00:00Z' },
      ],
      directExpenses: [{ ...base.directExpenses[0], archivedAt: '2025-07-02T10:00:00Z' }],
      privateExpenses: [],
      supplierCredits: [],
      creditorDrafts: [],
      reversedDocuments: [
        { documentId: 'p-rev', documentType: 'private_expense', reference: 'Taxi doppelt', documentDate: '2025-05-04', totalMinor: 4_000, supplierDisplayName: null, archivedAt: null },
        { documentId: 'cr-rev', documentType: 'supplier_credit', reference: 'GS-9', documentDate: '2025-06-03', totalMinor: 900, supplierDisplayName: 'Alpha AG', supplierCreditId: 'sc-9', archivedAt: '2025-07-03T10:00:00Z' },
        // Reversed invoices and direct expenses arrive with their own lists.
        { documentId: 'inv-3', documentType: 'supplier_invoice', reference: 'G-1', documentDate: '2025-02-01', totalMinor: 5_000 },
        { documentId: 'dir-2', documentType: 'direct_expense', reference: 'Porto', documentDate: '2025-01-11', totalMinor: 800 },
      ],
    });
    const shown = rows.map((row) => [row.reference, row.kind, row.supplier, row.amountMinor, row.invoiceMinor, row.status, row.archived]);
    expect(shown).toEqual([
      ['GS-9', 'Lieferantengutschrift', 'Alpha AG', 900, null, 'Storniert', true],
      ['Taxi doppelt', 'Privat bezahlt', '—', 4_000, null, 'Storniert', false],
      ['B-7', 'Lieferantenrechnung', 'Beta GmbH', 3_000, 10_000, 'Teilbezahlt', false],
      ['G-2', 'Lieferantenrechnung', 'Gamma SA', 5_000, null, 'Offen', true],
      ['Druckerpapier', 'Direkt bezahlt', '—', 2_500, null, 'Bezahlt', true],
    ]);
    // A reversed document is opened in its details and offers nothing else.
    const reversed = rows.find((row) => row.reference === 'Taxi doppelt')!;
    expect(rowActions(reversed, 'accrual')).toEqual(['open']);
    expect(openTarget('p-rev', { ...base, privateExpenses: [], supplierInvoiceDraftIds: [] }, 'accrual')).toEqual({ dialog: 'details', documentId: 'p-rev' });
  });

  it('sorts by date descending at first, an item without due date by its dash, ties by reference', () => {
    const rows = buildRows(lists());
    expect(rows.slice(0, 2).map((row) => row.reference)).toEqual(['GS-2', 'GS-1']);
    // The dash sorts before the digits in de-CH.
    expect(rows[rows.length - 1].reference).toBe('B-8');
    expect(sortRows(rows, 'date-asc')[0].reference).toBe('B-8');
    const tied = sortRows(
      [
        { ...byReference('Zug'), reference: 'b', date: '2025-01-01' },
        { ...byReference('Zug'), reference: 'a', date: '2025-01-01' },
      ],
      'amount-desc',
    );
    expect(tied.map((row) => row.reference)).toEqual(['a', 'b']);
    expect(sortRows(rows, 'supplier-desc')[0].supplier).toBe('Gamma SA');
  });

  it('finds every row of a kind by part of its label in any case, and filters amounts as typed', () => {
    const rows = buildRows(lists());
    expect(filterRows(rows, { ...NO_FILTER, search: '  PRIVAT ' }).map((row) => row.reference).sort()).toEqual(
      ['Hotel', 'Parkhaus', 'Taxi', 'Zug'],
    );
    const range = filterRows(rows, { ...NO_FILTER, amountFrom: '100', amountTo: '200.00' });
    expect(range.map((row) => row.reference).sort()).toEqual(['Hotel', 'R-1', 'Zug']);
    // An unreadable amount is ignored.
    expect(filterRows(rows, { ...NO_FILTER, amountFrom: '12x' })).toHaveLength(rows.length);
    expect(filterRows(rows, { ...NO_FILTER, amountFrom: "1'000" })).toHaveLength(0);
    expect(filterRows(rows, { ...NO_FILTER, from: '2025-05-02', to: '2025-05-03' }).map((row) => row.reference)).toEqual(['Parkhaus', 'Hotel']);
    expect(activeFilterChips({ ...NO_FILTER, search: 'x', kind: 'Direkt bezahlt', from: '2025-05-02', amountTo: "1'000" })).toEqual([
      'Art: Direkt bezahlt',
      'Ab: 02.05.2025',
      "Bis CHF 1'000",
    ]);
  });
});

describe('actions by method', () => {
  const actions = (reference: string, method: string) => rowActions(byReference(reference), method);

  it('offers booking, payment and reimbursement only where something is open, and none under the cash-book method', () => {
    expect(actions('R-1', 'accrual')).toEqual(['open', 'finalize']);
    expect(actions('—', 'accrual')).toEqual(['open']);
    expect(actions('B-7', 'cash')).toEqual(['open', 'pay']);
    expect(actions('B-8', 'accrual')).toEqual(['open']);
    expect(actions('Zug', 'accrual')).toEqual(['open', 'reimburse']);
    expect(actions('Parkhaus', 'accrual')).toEqual(['open']);
    for (const reference of ['R-1', 'B-7', 'Zug']) expect(actions(reference, 'cash_book')).toEqual(['open']);
  });

  it('opens drafts in their dialogs, open amounts in the payment, owed expenses in the reimbursement, else the details', () => {
    const all = { ...lists(), supplierInvoiceDraftIds: ['d-inv'] };
    expect(openTarget('d-inv', all, 'accrual')).toEqual({ dialog: 'supplier-invoice', documentId: 'd-inv' });
    expect(openTarget('d-priv', all, 'accrual').dialog).toBe('private-expense');
    expect(openTarget('d-cred', all, 'accrual').dialog).toBe('details');
    expect(openTarget('inv-1', all, 'accrual').dialog).toBe('payment');
    expect(openTarget('inv-2', all, 'accrual').dialog).toBe('details');
    expect(openTarget('p-part', all, 'accrual').dialog).toBe('reimbursement');
    expect(openTarget('p-paid', all, 'accrual').dialog).toBe('details');
    expect(openTarget('d-inv', all, 'cash_book')).toEqual({ dialog: 'details', documentId: 'd-inv' });
    expect(openTarget('inv-1', all, 'cash_book').dialog).toBe('details');
    expect(openTarget('d-dir', all, 'cash_book')).toEqual({ dialog: 'cash-expense', draft: all.creditorDrafts.find((d) => d.documentId === 'd-dir') });
  });

  it("opens a booked document from the worklist's \"Öffnen\" as itself, drafts still in their dialogs", () => {
    const all = { ...lists(), supplierInvoiceDraftIds: ['d-inv'] };
    const asDocument = (id: string) => openTarget(id, all, 'accrual', { booked: 'details' });
    expect(asDocument('inv-1')).toEqual({ dialog: 'details', documentId: 'inv-1' });
    expect(asDocument('p-part')).toEqual({ dialog: 'details', documentId: 'p-part' });
    expect(asDocument('d-inv').dialog).toBe('supplier-invoice');
    expect(asDocument('d-priv').dialog).toBe('private-expense');
    // The payment and the reimbursement stay a row action of their own, the menu keeps no second way to the details.
    expect(actions('B-7', 'cash')).toContain('pay');
    expect(rowMenuActions(byReference('B-7'), 'accrual')).toEqual(['batch-pay', 'credit']);
    expect(rowMenuActions(byReference('Zug'), 'accrual')).toEqual(['batch-reimburse']);
  });

  it('offers a tool only when its handlers are there, the expense dialogs only under a method that books them', () => {
    const everything = Object.fromEntries(
      [
        'updateSupplier', 'archiveSupplier', 'deleteUnusedSupplier', 'createSupplier',
        'createDraft', 'updateSupplierInvoiceDraft', 'confirmDuplicateOverride', 'bookSupplierInvoiceDirect',
        'finalizeSupplierInvoice', 'deleteDraft', 'importDraftAttachment',
        'createDirectExpenseDraft', 'updateDirectExpenseDraft', 'bookDirectExpenseDirect', 'finalizeDirectExpense',
        'createPrivateExpenseDraft', 'updatePrivateExpenseDraft', 'bookPrivateExpenseDirect', 'finalizePrivateExpense',
        'recordPrivateExpenseReimbursement', 'createSupplierCreditDraft', 'finalizeSupplierCredit',
      ].map((name) => [name, () => Promise.resolve()]),
    );
    const all = ['suppliers', 'supplier-invoice', 'new-expense', 'direct-expense', 'private-expense', 'credit'];
    expect(offeredTools(everything, 'accrual')).toEqual(all);
    expect(offeredTools(everything, 'income_expense')).toEqual(all);
    expect(offeredTools(everything, 'cash_book')).toEqual(['suppliers']);
    expect(offeredTools(everything, null)).toEqual(['suppliers', 'supplier-invoice', 'credit']);
    const { recordPrivateExpenseReimbursement: _gone, finalizeSupplierCredit: _too, ...fewer } = everything;
    expect(offeredTools(fewer, 'cash')).toEqual(['suppliers', 'supplier-invoice', 'new-expense', 'direct-expense']);
  });
});
