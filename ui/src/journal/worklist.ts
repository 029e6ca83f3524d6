// The rows of the work list ("Arbeitsliste"): manual drafts from the
// listing, and what the page frame hands over from the expense area.
import { formatMoney } from '../kit';
import type { JournalEntry } from './journalLogic';

export interface ExpenseDraft {
  documentId: string;
  documentType: string;
  reference: string | null;
  supplierDisplayName: string | null;
  documentDate: string;
  totalMinor: number;
}

export interface ExpenseOpenItem {
  openItemId: string;
  documentId: string | null;
  invoiceNumber: string;
  supplierName: string;
  dueDate: string | null;
  openMinor: number;
  status: string;
  archivedAt: string | null;
}

export interface PrivateExpense {
  documentId: string;
  reference: string;
  documentDate: string;
  totalMinor: number;
  outstandingMinor: number;
  archivedAt: string | null;
}

export interface WbsWorklistItem {
  documentId: string;
  workflowStatus: string;
  documentNumber: string;
  customerName?: string | null;
  documentDate?: string | null;
  amountCents: number;
  currency?: string | null;
}

function currencyText(minor: number, currency: string): string {
  if (currency === 'CHF') return formatMoney(minor);
  return new Intl.NumberFormat('de-CH', { style: 'currency', currency, minimumFractionDigits: 2 }).format(minor / 100);
}

export type WorklistStatus = 'Zu bearbeiten' | 'Entwurf' | 'Offen' | 'Teilbezahlt' | 'Gebucht – WBS-Änderung prüfen';

export interface WorklistRow {
  key: string;
  kind: string;
  reference: string;
  counterparty: string;
  date: string;
  amountMinor: number;
  amountText: string;
  status: WorklistStatus;
  source:
    | { type: 'wbs'; item: WbsWorklistItem }
    | { type: 'draft'; entry: JournalEntry }
    | { type: 'expense'; draft: ExpenseDraft }
    | { type: 'openItem'; item: ExpenseOpenItem }
    | { type: 'private'; expense: PrivateExpense };
}

/** The frame hands lists either bare or inside an object's `items`. */
export function listOf<T>(value: unknown): T[] {
  if (Array.isArray(value)) return value as T[];
  if (value && typeof value === 'object') {
    const items = (value as { items?: unknown }).items;
    if (Array.isArray(items)) return items as T[];
  }
  return [];
}

export function worklistRows(
  drafts: JournalEntry[],
  expenseDrafts: ExpenseDraft[],
  openItems: ExpenseOpenItem[],
  privateExpenses: PrivateExpense[],
  wbsItems: WbsWorklistItem[] = [],
): WorklistRow[] {
  const rows: WorklistRow[] = [];
  for (const item of wbsItems) {
    rows.push({
      key: `wbs:${item.documentId}`,
      kind: 'WBS-Rechnung',
      reference: item.documentNumber,
      counterparty: item.customerName || '—',
      date: item.documentDate || '—',
      amountMinor: item.amountCents,
      amountText: currencyText(item.amountCents, item.currency || 'CHF'),
      status:
        item.workflowStatus === 'revenue_draft'
          ? 'Entwurf'
          : item.workflowStatus === 'wbs_change_review'
            ? 'Gebucht – WBS-Änderung prüfen'
            : 'Zu bearbeiten',
      source: { type: 'wbs', item },
    });
  }
  for (const entry of drafts) {
    rows.push({
      key: `draft:${entry.id}`,
      kind: 'Manuelle Buchung',
      reference: entry.reference ?? '—',
      counterparty: entry.description,
      date: entry.bookedOn,
      amountMinor: entry.totalMinor,
      amountText: formatMoney(entry.totalMinor),
      status: 'Entwurf',
      source: { type: 'draft', entry },
    });
  }
  for (const draft of expenseDrafts) {
    rows.push({
      key: `expense:${draft.documentId}`,
      kind: 'Ausgabe – Entwurf',
      reference: draft.reference ?? '—',
      counterparty: draft.supplierDisplayName ?? '—',
      date: draft.documentDate,
      amountMinor: draft.totalMinor,
      amountText: formatMoney(draft.totalMinor),
      status: 'Entwurf',
      source: { type: 'expense', draft },
    });
  }
  for (const item of openItems) {
    if (!(item.openMinor > 0) || item.archivedAt) continue;
    rows.push({
      key: `open:${item.openItemId}`,
      kind: 'Lieferantenrechnung',
      reference: item.invoiceNumber,
      counterparty: item.supplierName,
      date: item.dueDate ?? '—',
      amountMinor: item.openMinor,
      amountText: formatMoney(item.openMinor),
      status: item.status === 'partial' ? 'Teilbezahlt' : 'Offen',
      source: { type: 'openItem', item },
    });
  }
  for (const expense of privateExpenses) {
    if (!(expense.outstandingMinor > 0) || expense.archivedAt) continue;
    rows.push({
      key: `private:${expense.documentId}`,
      kind: 'Private Auslage',
      reference: expense.reference,
      counterparty: 'Privat bezahlt',
      date: expense.documentDate,
      amountMinor: expense.outstandingMinor,
      amountText: formatMoney(expense.outstandingMinor),
      status: expense.outstandingMinor < expense.totalMinor ? 'Teilbezahlt' : 'Offen',
      source: { type: 'private', expense },
    });
  }
  return rows;
}

export type WorklistSort = 'date-desc' | 'date-asc' | 'amount-desc' | 'amount-asc';

export function visibleWorklist(rows: WorklistRow[], search: string, status: string, sort: WorklistSort): WorklistRow[] {
  const needle = search.trim().toLocaleLowerCase('de-CH');
  const kept = rows.filter(
    (r) =>
      (status === '' || r.status === status) &&
      (needle === '' ||
        [r.kind, r.reference, r.counterparty, r.status].some((t) => t.toLocaleLowerCase('de-CH').includes(needle))),
  );
  const compare = (a: WorklistRow, b: WorklistRow) => {
    switch (sort) {
      case 'date-asc':
        return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
      case 'amount-desc':
        return b.amountMinor - a.amountMinor;
      case 'amount-asc':
        return a.amountMinor - b.amountMinor;
      default:
        return a.date < b.date ? 1 : a.date > b.date ? -1 : 0;
    }
  };
  return kept
    .map((row, index) => ({ row, index }))
    .sort((a, b) => compare(a.row, b.row) || a.index - b.index)
    .map((x) => x.row);
}
