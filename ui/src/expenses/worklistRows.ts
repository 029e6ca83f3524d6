// The combined worklist "Ausgaben" of the expenses page: one row per creditor
// draft, open item, direct expense, private expense and supplier credit,
// with the page's own filters and sort orders. Everything here works on the
// lists as the back end answers them; no amount is computed but compared.
import { formatFullDate, parseMoneyInput } from '../kit';
import type { Tone } from '../kit';
import type { OpenItemRow } from '../payments/paymentForms';

export interface CreditorDraftItem {
  documentId: string;
  documentType: string;
  supplierId?: string | null;
  supplierDisplayName?: string | null;
  reference?: string | null;
  description?: string | null;
  note?: string | null;
  documentDate?: string | null;
  totalMinor: number;
  clearingAccountId?: string | null;
  paymentAccountId?: string | null;
  lines?: { accountId: string; amountMinor: number }[];
}

/** An open item of the supplier worklist: the payment dialog's row with its document and status. */
export interface OpenItem extends OpenItemRow {
  documentId: string;
  status: string;
  supplierContactId?: string;
  archivedAt?: string | null;
}

export interface DirectExpenseItem {
  documentId: string;
  documentDate?: string | null;
  description?: string | null;
  totalMinor: number;
  status: string;
  archivedAt?: string | null;
}

/** Who a direct expense was paid to and its reference (what the direct expense list leaves out). */
export interface DirectExpenseSupplierItem {
  documentId: string;
  supplierDisplayName?: string | null;
  reference?: string | null;
}

export interface PrivateExpenseItem {
  documentId: string;
  documentDate?: string | null;
  reference?: string | null;
  totalMinor: number;
  outstandingMinor: number;
  clearingAccountId?: string | null;
  archivedAt?: string | null;
}

export interface SupplierCreditItem {
  supplierCreditId: string;
  documentId: string;
  supplierName?: string | null;
  creditNumber?: string | null;
  creditDate?: string | null;
  totalMinor: number;
  remainingSupplierCreditMinor: number;
  isStandalone?: boolean;
  canRefund?: boolean;
  refundBlockReason?: string | null;
  refundOrigins?: { documentId: string; label: string }[];
  archivedAt?: string | null;
}

/** A reversed creditor document of the year, for the types whose live lists leave it out. */
export interface ReversedDocumentItem {
  documentId: string;
  documentType: string;
  reference?: string | null;
  description?: string | null;
  documentDate?: string | null;
  totalMinor: number;
  supplierDisplayName?: string | null;
  supplierCreditId?: string | null;
  reversalReason?: string | null;
  archivedAt?: string | null;
}

export type RowSource =
  | { type: 'draft'; draft: CreditorDraftItem }
  | { type: 'open-item'; item: OpenItem }
  | { type: 'direct'; expense: DirectExpenseItem }
  | { type: 'private'; expense: PrivateExpenseItem }
  | { type: 'credit'; credit: SupplierCreditItem }
  | { type: 'reversed'; document: ReversedDocumentItem };

export interface ExpenseRow {
  key: string;
  documentId: string | null;
  kind: string;
  supplier: string;
  reference: string;
  /** A direct expense's description beside its reference: searched, and shown where its reference is. */
  detail?: string;
  date: string;
  amountMinor: number;
  /** The invoice amount, shown beside an open amount that differs from it. */
  invoiceMinor: number | null;
  status: string;
  /** The document is archived (it stays listed, marked). */
  archived: boolean;
  source: RowSource;
}

export interface ExpenseLists {
  creditorDrafts: CreditorDraftItem[];
  openItems: OpenItem[];
  directExpenses: DirectExpenseItem[];
  privateExpenses: PrivateExpenseItem[];
  supplierCredits: SupplierCreditItem[];
  /** Reversed documents of the year; only the types no other list carries become rows. */
  reversedDocuments?: ReversedDocumentItem[];
  /** The suppliers and references of the direct expenses, by document. */
  directSuppliers?: DirectExpenseSupplierItem[];
}

/** A list out of an answer that is either the list itself or a record holding it under `items`. */
export function listFrom<T>(value: unknown): T[] {
  if (Array.isArray(value)) return value as T[];
  if (value && typeof value === 'object' && Array.isArray((value as { items?: unknown }).items)) {
    return (value as { items: T[] }).items;
  }
  return [];
}

const DASH = '—';
const DRAFT_KINDS: Record<string, string> = {
  supplier_invoice: 'Lieferantenrechnung',
  direct_expense: 'Direkt bezahlt',
  supplier_credit: 'Lieferantengutschrift',
  private_expense: 'Privat bezahlt',
};
export const OPEN_ITEM_STATUSES: Record<string, string> = {
  open: 'Offen',
  partial: 'Teilbezahlt',
  settled: 'Bezahlt',
  reversed: 'Storniert',
};

const text = (value: string | null | undefined) => (value === null || value === undefined || value === '' ? DASH : value);
const archived = (value: string | null | undefined) => typeof value === 'string' && value !== '';

/** The reversed types that only the list of reversed documents carries, with their kind. */
const REVERSED_ONLY_KINDS: Record<string, string> = {
  private_expense: 'Privat bezahlt',
  supplier_credit: 'Lieferantengutschrift',
};

/** The status of a private expense by what is still owed. */
export function privateExpenseStatus(expense: Pick<PrivateExpenseItem, 'totalMinor' | 'outstandingMinor'>): {
  label: string;
  tone: Tone;
} {
  if (expense.outstandingMinor === 0) return { label: 'Bezahlt', tone: 'success' };
  if (expense.outstandingMinor < expense.totalMinor) return { label: 'Teilbezahlt', tone: 'warning' };
  return { label: 'Offen', tone: 'warning' };
}

/** The worklist's badge tone of a status label. */
export function statusTone(status: string): Tone {
  if (status === 'Storniert') return 'danger';
  if (status === 'Bezahlt') return 'success';
  if (status === 'Teilbezahlt' || status === 'Entwurf') return 'warning';
  return 'info';
}

export function buildRows(lists: ExpenseLists): ExpenseRow[] {
  const rows: ExpenseRow[] = [];
  for (const draft of lists.creditorDrafts) {
    rows.push({
      key: `draft:${draft.documentId}`,
      documentId: draft.documentId,
      kind: DRAFT_KINDS[draft.documentType] ?? 'Beleg',
      supplier: text(draft.supplierDisplayName),
      // A direct expense draft without a reference is known by its description.
      reference: text(draft.reference || draft.description),
      date: text(draft.documentDate),
      amountMinor: draft.totalMinor,
      invoiceMinor: null,
      status: 'Entwurf',
      archived: false,
      source: { type: 'draft', draft },
    });
  }
  for (const item of lists.openItems) {
    rows.push({
      key: `open-item:${item.openItemId}`,
      documentId: item.documentId || null,
      kind: 'Lieferantenrechnung',
      supplier: text(item.supplierName),
      reference: text(item.invoiceNumber),
      date: text(item.dueDate),
      amountMinor: item.openMinor,
      invoiceMinor: typeof item.totalMinor === 'number' && item.totalMinor !== item.openMinor ? item.totalMinor : null,
      status: OPEN_ITEM_STATUSES[item.status] ?? DASH,
      archived: archived(item.archivedAt),
      source: { type: 'open-item', item },
    });
  }
  const paidTo = new Map((lists.directSuppliers ?? []).map((s) => [s.documentId, s]));
  for (const expense of lists.directExpenses) {
    // The supplier and the reference come with their own list; a direct
    // expense without a reference is known by its description.
    const party = paidTo.get(expense.documentId);
    rows.push({
      key: `direct:${expense.documentId}`,
      documentId: expense.documentId,
      kind: 'Direkt bezahlt',
      supplier: text(party?.supplierDisplayName),
      reference: text(party?.reference || expense.description),
      detail: party?.reference && expense.description ? expense.description : undefined,
      date: text(expense.documentDate),
      amountMinor: expense.totalMinor,
      invoiceMinor: null,
      status: expense.status === 'reversed' ? 'Storniert' : 'Bezahlt',
      archived: archived(expense.archivedAt),
      source: { type: 'direct', expense },
    });
  }
  for (const expense of lists.privateExpenses) {
    rows.push({
      key: `private:${expense.documentId}`,
      documentId: expense.documentId,
      kind: 'Privat bezahlt',
      supplier: DASH,
      reference: text(expense.reference),
      date: text(expense.documentDate),
      amountMinor: expense.totalMinor,
      invoiceMinor: null,
      status: privateExpenseStatus(expense).label,
      archived: archived(expense.archivedAt),
      source: { type: 'private', expense },
    });
  }
  for (const credit of lists.supplierCredits) {
    rows.push({
      key: `credit:${credit.supplierCreditId}`,
      documentId: credit.documentId || null,
      kind: 'Lieferantengutschrift',
      supplier: text(credit.supplierName),
      reference: text(credit.creditNumber),
      date: text(credit.creditDate),
      amountMinor: credit.totalMinor,
      invoiceMinor: null,
      status: credit.remainingSupplierCreditMinor > 0 ? 'Offen' : 'Bezahlt',
      archived: archived(credit.archivedAt),
      source: { type: 'credit', credit },
    });
  }
  // Reversed invoices come with the open items and reversed direct expenses
  // with their own list; the others only from the reversed documents.
  for (const document of lists.reversedDocuments ?? []) {
    const kind = REVERSED_ONLY_KINDS[document.documentType];
    if (!kind) continue;
    rows.push({
      key: `reversed:${document.documentId}`,
      documentId: document.documentId,
      kind,
      supplier: document.documentType === 'private_expense' ? DASH : text(document.supplierDisplayName),
      reference: text(document.reference || document.description),
      date: text(document.documentDate),
      amountMinor: document.totalMinor,
      invoiceMinor: null,
      status: 'Storniert',
      archived: archived(document.archivedAt),
      source: { type: 'reversed', document },
    });
  }
  return sortRows(rows, 'date-desc');
}

export type ExpenseSort = 'date-desc' | 'date-asc' | 'amount-desc' | 'amount-asc' | 'supplier-asc' | 'supplier-desc';

export const SORT_OPTIONS: [ExpenseSort, string][] = [
  ['date-desc', 'Datum absteigend'],
  ['date-asc', 'Datum aufsteigend'],
  ['amount-desc', 'Betrag absteigend'],
  ['amount-asc', 'Betrag aufsteigend'],
  ['supplier-asc', 'Lieferant A–Z'],
  ['supplier-desc', 'Lieferant Z–A'],
];

const collate = (a: string, b: string) => a.localeCompare(b, 'de-CH');

/** Sorted by the chosen order; ties always by reference ascending. */
export function sortRows(rows: readonly ExpenseRow[], sort: ExpenseSort): ExpenseRow[] {
  const first = (a: ExpenseRow, b: ExpenseRow): number => {
    switch (sort) {
      case 'date-desc':
        return collate(b.date, a.date);
      case 'date-asc':
        return collate(a.date, b.date);
      case 'amount-desc':
        return b.amountMinor - a.amountMinor;
      case 'amount-asc':
        return a.amountMinor - b.amountMinor;
      case 'supplier-asc':
        return collate(a.supplier, b.supplier);
      case 'supplier-desc':
        return collate(b.supplier, a.supplier);
    }
  };
  return [...rows].sort((a, b) => first(a, b) || collate(a.reference, b.reference));
}

export interface ExpenseFilter {
  search: string;
  kind: string;
  status: string;
  supplier: string;
  from: string;
  to: string;
  amountFrom: string;
  amountTo: string;
}

export const NO_FILTER: ExpenseFilter = { search: '', kind: '', status: '', supplier: '', from: '', to: '', amountFrom: '', amountTo: '' };

const lower = (value: string) => value.toLocaleLowerCase('de-CH');
const readAmount = (typed: string): number | null => {
  if (typed.trim() === '') return null;
  const parsed = parseMoneyInput(typed);
  return parsed.ok ? parsed.value : null;
};

export function filterRows(rows: readonly ExpenseRow[], filter: ExpenseFilter): ExpenseRow[] {
  const needle = lower(filter.search.trim());
  const amountFrom = readAmount(filter.amountFrom);
  const amountTo = readAmount(filter.amountTo);
  return rows.filter((row) => {
    if (needle !== '' && ![row.kind, row.supplier, row.reference, row.detail ?? '', row.status].some((field) => lower(field).includes(needle))) {
      return false;
    }
    if (filter.kind !== '' && row.kind !== filter.kind) return false;
    if (filter.status !== '' && row.status !== filter.status) return false;
    if (filter.supplier !== '' && row.supplier !== filter.supplier) return false;
    if (filter.from !== '' && row.date < filter.from) return false;
    if (filter.to !== '' && row.date > filter.to) return false;
    if (amountFrom !== null && row.amountMinor < amountFrom) return false;
    if (amountTo !== null && row.amountMinor > amountTo) return false;
    return true;
  });
}

/** The distinct values of one column present in the rows, in de-CH order. */
export function optionsOf(rows: readonly ExpenseRow[], field: 'kind' | 'status' | 'supplier'): string[] {
  const values = new Set(rows.map((row) => row[field]).filter((value) => field !== 'supplier' || value !== DASH));
  return [...values].sort(collate);
}

/** The chips of the active filters (the search text is not one). */
export function activeFilterChips(filter: ExpenseFilter): string[] {
  const chips: string[] = [];
  if (filter.kind) chips.push(`Art: ${filter.kind}`);
  if (filter.status) chips.push(`Status: ${filter.status}`);
  if (filter.supplier) chips.push(`Lieferant: ${filter.supplier}`);
  if (filter.from) chips.push(`Ab: ${formatFullDate(filter.from)}`);
  if (filter.to) chips.push(`Bis: ${formatFullDate(filter.to)}`);
  if (filter.amountFrom.trim()) chips.push(`Ab CHF ${filter.amountFrom}`);
  if (filter.amountTo.trim()) chips.push(`Bis CHF ${filter.amountTo}`);
  return chips;
}

export type RowAction = 'open' | 'finalize' | 'pay' | 'reimburse' | 'refund';

/** What a row offers; under the cash-book method only opening. */
export function rowActions(row: ExpenseRow, method: string | null | undefined): RowAction[] {
  const actions: RowAction[] = [];
  if (row.documentId) actions.push('open');
  if (method === 'cash_book') return actions;
  const source = row.source;
  if (source.type === 'draft' && source.draft.documentType !== 'supplier_credit') actions.push('finalize');
  if (source.type === 'open-item' && source.item.openMinor > 0) actions.push('pay');
  if (source.type === 'private' && source.expense.outstandingMinor > 0) actions.push('reimburse');
  if (source.type === 'credit' && source.credit.remainingSupplierCreditMinor > 0) actions.push('refund');
  return actions;
}

export type MenuAction = 'details' | 'batch-pay' | 'credit' | 'batch-reimburse';

/**
 * The row's further actions: a batch of the supplier's invoices or of private
 * expenses, and a credit set against an open invoice.
 */
export function rowMenuActions(row: ExpenseRow, method: string | null | undefined): MenuAction[] {
  if (method === 'cash_book') return [];
  const source = row.source;
  if (source.type === 'open-item' && source.item.openMinor > 0) return ['batch-pay', 'credit'];
  if (source.type === 'private' && source.expense.outstandingMinor > 0) return ['batch-reimburse'];
  return [];
}

/** An open item that a batch payment may take: one with an open amount. */
export function batchPayable(row: ExpenseRow): OpenItem | null {
  return row.source.type === 'open-item' && row.source.item.openMinor > 0 && row.source.item.status !== 'reversed'
    ? row.source.item
    : null;
}

export type OpenTarget =
  | { dialog: 'supplier-invoice'; documentId: string }
  | { dialog: 'direct-expense'; draft: CreditorDraftItem }
  | { dialog: 'private-expense'; draft: CreditorDraftItem }
  | { dialog: 'cash-expense'; draft: CreditorDraftItem }
  | { dialog: 'payment'; item: OpenItem }
  | { dialog: 'reimbursement'; expense: PrivateExpenseItem }
  | { dialog: 'details'; documentId: string };

/**
 * Where "Öffnen" (or a focus request) takes a document, first match wins:
 * drafts into their dialogs; for a focus request an open amount into the
 * payment and an owed private expense into its reimbursement; anything else
 * (and every booked document the worklist opens) into the details.
 * Under the cash book only a direct expense draft has a dialog of its own.
 */
export function openTarget(
  documentId: string,
  lists: ExpenseLists & { supplierInvoiceDraftIds: readonly string[] },
  method: string | null | undefined,
  options: { booked?: 'details' | 'settle' } = {},
): OpenTarget {
  if (method === 'cash_book') {
    // A cash expense draft goes on in the cash expense dialog.
    const cashDraft = lists.creditorDrafts.find((d) => d.documentId === documentId && d.documentType === 'direct_expense');
    return cashDraft ? { dialog: 'cash-expense', draft: cashDraft } : { dialog: 'details', documentId };
  }
  if (lists.supplierInvoiceDraftIds.includes(documentId)) return { dialog: 'supplier-invoice', documentId };
  const draft = lists.creditorDrafts.find((d) => d.documentId === documentId);
  if (draft?.documentType === 'direct_expense') return { dialog: 'direct-expense', draft };
  if (draft?.documentType === 'private_expense') return { dialog: 'private-expense', draft };
  // The worklist's "Öffnen" opens a booked document as itself: its payment or
  // reimbursement has a row action of its own. Another screen's request to
  // record one (the journal's "Zahlung erfassen") goes on into that dialog.
  if (options.booked === 'details') return { dialog: 'details', documentId };
  const item = lists.openItems.find((i) => i.documentId === documentId && i.openMinor > 0);
  if (item) return { dialog: 'payment', item };
  const expense = lists.privateExpenses.find((e) => e.documentId === documentId && e.outstandingMinor > 0);
  if (expense) return { dialog: 'reimbursement', expense };
  return { dialog: 'details', documentId };
}
