// What the expenses page says after a booking, what it keeps of a new
// private expense while the user leaves the page (to assign a role, for
// one), and the request of another screen to open a document's details.
import type { PrivateMemory } from './PrivateExpenseDialog';
import { formatCount } from '../kit';

/** The confirmations in the page once a booking's dialog has closed. */
export const EXPENSE_STATUS = {
  payment: (amount: string, invoice: string) =>
    `Zahlung über ${amount} für Rechnung ${invoice} wurde definitiv gebucht. Der offene Posten ist entsprechend reduziert.`,
  batchPayment: (amount: string, supplier: string, count: number) =>
    `Sammelzahlung über ${amount} an ${supplier} für ${formatCount(count, 'Rechnung', 'Rechnungen')} wurde definitiv gebucht.`,
  refund: (amount: string, credit: string) => `Rückerstattung des Lieferanten über ${amount} zur Gutschrift ${credit} wurde definitiv gebucht.`,
  invoiceCredit: (credit: string, amount: string, invoice: string) =>
    `Gutschrift ${credit} wurde definitiv erfasst und mit ${amount} mit der Rechnung ${invoice} verrechnet.`,
  batchReimbursement: (amount: string, count: number) =>
    `Sammelrückerstattung über ${amount} für ${formatCount(count, 'private Auslage', 'private Auslagen')} wurde definitiv gebucht.`,
  directExpense: 'Direkt bezahlte Ausgabe wurde definitiv gebucht. Betrag, Datum und Kontierung bleiben unveränderbar.',
  finalized: 'Ausgabenentwurf wurde definitiv lokal gebucht.',
  otherSupplier: 'Eine Sammelzahlung umfasst nur Rechnungen desselben Lieferanten.',
} as const;

// A new private expense's values, kept per tenant while the user follows a
// hint's link to the chart settings, and taken back once when the page is
// shown again (the page itself is rebuilt each time it is shown): the page
// reads it when it is built and forgets it once it is shown.
const keptMemories = new Map<string, PrivateMemory>();

export function keepPrivateMemory(tenantKey: string, memory: PrivateMemory | null) {
  if (memory) keptMemories.set(tenantKey, memory);
  else keptMemories.delete(tenantKey);
}

export function keptPrivateMemory(tenantKey: string): PrivateMemory | null {
  return keptMemories.get(tenantKey) ?? null;
}

const DETAILS_FOCUS = 'details:';

/** The focus request that opens a document's details rather than the dialog "Öffnen" leads to. */
export function detailsFocus(documentId: string): string {
  return `${DETAILS_FOCUS}${documentId}`;
}

/** The document whose details a focus request asks for, or null for an ordinary focus. */
export function detailsFocusTarget(focus: string): string | null {
  return focus.startsWith(DETAILS_FOCUS) ? focus.slice(DETAILS_FOCUS.length) : null;
}

/** The focus request that only shows the page (the journal's road when it cannot tell the document). */
export const EXPENSES_PAGE_FOCUS = 'page:';
