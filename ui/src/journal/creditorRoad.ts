// The journal's road to a creditor process: an entry that a supplier invoice,
// a payment, a credit or an expense booked is reversed on the expenses page.
// The entry does not name its document; what the journal is handed of the
// expense area finds it where the entry shows it: an invoice or a payment of
// one by the invoice number it displays, a private expense by its date and
// amount.
import type { JournalEntry } from './journalLogic';
import type { ExpenseOpenItem, PrivateExpense } from './worklist';

/** The back end's refusal of a journal reversal that belongs to the creditor road. */
export const CREDITOR_ROAD_REFUSAL = 'Dieser Kreditorenvorgang muss über seinen fachlichen Stornopfad korrigiert werden.';

export const CREDITOR_ROAD_TEXTS = {
  found: 'Stornieren Sie den Vorgang in den Details des Belegs auf der Seite «Ausgaben»: zuerst seine Zahlungen, dann den Beleg.',
  notFound: 'Stornieren Sie den Vorgang auf der Seite «Ausgaben» in den Details des Belegs, zu dem diese Buchung gehört.',
  openDocument: 'Beleg in den Ausgaben öffnen',
  openPage: 'Ausgaben öffnen',
  /** The row menu's road in place of "Storno buchen", which the back end refuses for these entries. */
  menu: 'Im Beleg stornieren (Ausgaben)',
  tool: 'Diese Buchung wird über ihren Beleg auf der Seite «Ausgaben» storniert.',
} as const;

/**
 * Whether the entry was booked by a creditor process (a supplier invoice, a
 * payment, a credit, a refund, an expense or its reimbursement): those carry
 * the process's case code as their reference, and their reversal belongs to
 * the document on the expenses page.
 */
export function isCreditorEntry(entry: Pick<JournalEntry, 'reference'>): boolean {
  return /^(AC|CA)-0[1-8]$/.test(entry.reference?.trim() ?? '');
}

const PRIVATE_EXPENSE_CASES = new Set(['AC-07', 'CA-07']);

/** The document of the expense area that a creditor entry books, when the handed lists show it unambiguously. */
export function creditorDocumentOf(
  entry: Pick<JournalEntry, 'description' | 'displayReference' | 'reference' | 'bookedOn' | 'totalMinor'>,
  openItems: readonly ExpenseOpenItem[],
  privateExpenses: readonly PrivateExpense[],
): string | null {
  const shown = entry.displayReference?.trim();
  if (shown) {
    const byNumber = openItems.filter((item) => item.documentId && item.invoiceNumber === shown);
    const bySupplier = byNumber.filter((item) => item.supplierName && entry.description.includes(item.supplierName));
    const candidates = bySupplier.length > 0 ? bySupplier : byNumber;
    if (candidates.length === 1) return candidates[0].documentId;
  }
  if (entry.reference && PRIVATE_EXPENSE_CASES.has(entry.reference)) {
    const matching = privateExpenses.filter((e) => e.documentDate === entry.bookedOn && e.totalMinor === entry.totalMinor);
    if (matching.length === 1) return matching[0].documentId;
  }
  return null;
}
