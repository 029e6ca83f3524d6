// The rules of the income view and its booking dialog that do not depend on
// React: the local income status of an invoice, its label and tone, the
// income filters, the row action, the checks made before a booking is sent
// and the account impact of the revenue and the payment.
import type { ImpactLine, Tone } from '../kit';
import { bookingImpactLine } from '../kit';
import type {
  WbsAccountOptionRecord,
  WbsBookingStateRecord,
  WbsPaymentDraftRecord,
  WbsPostedInvoiceRecord,
  WbsRevenueDraftRecord,
} from '../repositories/commandContract';
import { errorText } from '../errorText';
import { withYearHint } from '../expenses/activeYear';
import type { ActivePeriod } from '../expenses/activeYear';
import { compareText, documentTypeOf, filterDocuments, formatWbsAmount, parseWbsMoney } from './wbsDocuments';
import type { WbsDocument, WbsDocumentFilter } from './wbsDocuments';

export const WBS_INCOME_TEXTS = {
  heading: 'Einnahmen',
  dialogTitle: 'WBS-Einnahme bearbeiten',
  noDraftLeft: 'Für diese Rechnung ist kein lokaler Erlösentwurf mehr vorhanden.',
  postFailed: 'Die WBS-Rechnung konnte nicht definitiv lokal gebucht werden.',
  saveDraftFailed: 'Der lokale Rechnungsentwurf konnte nicht gespeichert werden.',
  savePaymentFailed: 'Der lokale Zahlungsentwurf konnte nicht gespeichert werden.',
  paymentFailed: 'Die lokale Zahlung konnte nicht definitiv erfasst werden.',
  revenueCheck: 'Der Rechnungsbetrag und das Buchungsdatum müssen unverändert und gültig sein.',
  paymentAmountCheck: 'Der Zahlungsbetrag muss positiv sein und darf den offenen Betrag nicht übersteigen.',
  paymentFormatCheck:
    "Der Zahlungsbetrag ist kein gültiger CHF-Betrag: Ziffern mit höchstens zwei Nachkommastellen, z. B. 1'234.50.",
  paymentDateCheck: 'Bitte ein gültiges Zahlungsdatum angeben.',
  assign: 'Erlöskonto zuweisen',
  preparePayment: 'Zahlung vorbereiten',
  finalize: 'Definitiv buchen',
  finalizing: 'Wird gebucht …',
  saveDraft: 'Als Entwurf speichern',
  postDraft: 'Rechnung definitiv lokal buchen',
  postPaymentDraft: 'Zahlung definitiv lokal erfassen',
  bookPayment: 'Zahlung definitiv erfassen',
  bookingHeading: 'Lokale Buchung',
  bookingIntro:
    'WBS bleibt unverändert. «Definitiv buchen» ist der Standard; «Als Entwurf speichern» hält die Buchung ausdrücklich zur späteren Bearbeitung zurück.',
  draftPresent:
    'Lokaler Rechnungsentwurf vorhanden. Er wird erst nach Ihrer ausdrücklichen Bestätigung definitiv lokal gebucht.',
  correctDraft: 'Kontierung ändern',
  correctingDraft: 'Die hier gewählte Kontierung ersetzt die des Entwurfs, sobald Sie definitiv buchen.',
  postedNotice: 'Die Rechnung ist definitiv lokal gebucht. Korrekturen erfolgen ausschliesslich über Storno-Gegenbuchungen.',
  paymentLater: 'Die Zahlung folgt nach der definitiven lokalen Buchung der Rechnung.',
  openAmount: 'Lokal gebucht. Offener Betrag: ',
  takeSuggestion: 'Vorschlag übernehmen',
  noRecords: 'Keine lokalen Belege oder Verknüpfungen vorhanden.',
  viewDocument: 'WBS-Dokument ansehen',
  viewInAccounting: 'In Buchhaltung ansehen',
  noReceivableRevenue: 'Bei dieser Buchhaltungsart entsteht beim Rechnungsbuchen keine separate Debitorenbuchung.',
  noReceivablePayment: 'Bei dieser Buchhaltungsart wird der Rechnungseingang ohne separates Debitorenkonto verarbeitet.',
  revenueBooked: 'Die Rechnung wurde definitiv lokal gebucht.',
  changed: 'WBS-Änderung prüfen',
  reviewChange: 'Änderung prüfen',
  changedRoad:
    'WBS hat diese Rechnung nach der lokalen Buchung geändert. Die lokale Buchung bleibt bestehen, bis sie storniert ist: Buchung im Journal öffnen («In Buchhaltung ansehen» oder «Buchhaltung» › Journal) und «Storno buchen» wählen; danach die geänderte Rechnung hier neu buchen. WBS wird dabei nicht verändert.',
  noPaymentSources:
    'Kein Konto ist als Zahlungsquelle eingerichtet: Eine Zahlung wird über ein Konto mit der Rolle «Bank», «Kasse» oder einer Verrechnungsrolle (Inhaber-, Gesellschafter- oder Mitarbeitenden-Verrechnung) erfasst. Die Rollen werden in den Einstellungen unter «Kontenplan & Kontorollen» zugewiesen.',
  noCashSource:
    'Für das Kassenbuch fehlt das Standardkonto «Kasse» mit der Rolle «Kasse»: Die Zahlung wird nur über dieses Konto erfasst. Es wird in den Einstellungen unter «Kontenplan & Kontorollen» festgelegt.',
  openChartRoles: 'Kontenplan & Kontorollen öffnen',
  confirmTitle: 'Entwurf definitiv buchen?',
  confirmIntro: (number: string, amount: string) =>
    `Der lokale Rechnungsentwurf zu ${number} über ${amount} wird mit seiner gespeicherten Kontierung definitiv gebucht. Soll ein anderes Erlöskonto gelten, wählen Sie «Kontierung ändern».`,
  cancel: 'Abbrechen',
  revenueDraftSaved: 'Der lokale Rechnungsentwurf wurde gespeichert.',
  paymentDraftSaved: 'Der lokale Zahlungsentwurf wurde gespeichert.',
  paymentDraftPresent:
    'Lokaler Zahlungsentwurf vorhanden. «Zahlung definitiv lokal erfassen» bucht ihn mit diesen Angaben. Stimmen sie nicht oder lässt er sich nicht buchen, verwerfen Sie ihn; danach kann die Zahlung neu erfasst werden.',
  discardPaymentDraft: 'Zahlungsentwurf verwerfen',
  draftSourceGone: 'Das Konto des Entwurfs ist keine Zahlungsquelle mehr.',
  paymentDraftDiscarded: 'Der lokale Zahlungsentwurf wurde verworfen. Die Zahlung kann neu erfasst werden.',
  discardPaymentFailed: 'Der lokale Zahlungsentwurf konnte nicht verworfen werden.',
};

/** The confirmation of a booked payment: its amount and what is still open. */
export function paymentBookedText(amountCents: number, remainingCents: number, currency: string | null | undefined): string {
  const open = remainingCents > 0 ? `Offener Betrag: ${formatWbsAmount(remainingCents, currency)}.` : 'Die Rechnung ist vollständig bezahlt.';
  return `Die Zahlung über ${formatWbsAmount(amountCents, currency)} wurde definitiv lokal erfasst. ${open}`;
}

/**
 * A refused booking as the dialog shows it: its own sentence, then the
 * command's reason when it gave one (not the general refusal, which names
 * none), and for a date outside the active year which date it was.
 */
export function refusalText(fixed: string, failure: unknown, request: unknown, period: ActivePeriod | null | undefined): string {
  const reason = errorText(withYearHint(failure, request, period), '');
  return reason === '' || reason === fixed || reason === GENERAL_REFUSAL ? fixed : `${fixed} ${reason}`;
}

/** The back end's general refusal names no reason; the dialog's own sentence says as much. */
const GENERAL_REFUSAL = 'Die Kreditorenaktion konnte nicht ausgeführt werden.';

export type IncomeStatus =
  | 'needs_account'
  | 'revenue_draft'
  | 'open'
  | 'payment_draft'
  | 'partial'
  | 'paid'
  | 'reversed';

export const INCOME_STATUSES: ReadonlyArray<{ value: IncomeStatus; label: string; tone: Tone }> = [
  { value: 'needs_account', label: 'Zu bearbeiten', tone: 'warning' },
  { value: 'revenue_draft', label: 'Entwurf', tone: 'neutral' },
  { value: 'open', label: 'Offen', tone: 'info' },
  { value: 'payment_draft', label: 'Zahlungsentwurf', tone: 'warning' },
  { value: 'partial', label: 'Teilbezahlt', tone: 'warning' },
  { value: 'paid', label: 'Bezahlt', tone: 'success' },
  { value: 'reversed', label: 'Storniert', tone: 'danger' },
];

export function incomeStatusOf(value: IncomeStatus | undefined) {
  return INCOME_STATUSES.find((s) => s.value === value) ?? INCOME_STATUSES[0];
}

/** The local income status from what the booking state holds; `reversed` is never derived. */
export function deriveIncomeStatus(state: {
  revenueDraft?: WbsRevenueDraftRecord | null;
  postedInvoice?: WbsPostedInvoiceRecord | null;
  paymentDraft?: WbsPaymentDraftRecord | null;
}): IncomeStatus {
  if (state.revenueDraft) return 'revenue_draft';
  const posted = state.postedInvoice;
  if (posted) {
    if (state.paymentDraft) return 'payment_draft';
    if (posted.remainingAmountCents <= 0) return 'paid';
    if (posted.remainingAmountCents < posted.amountCents) return 'partial';
    return 'open';
  }
  return 'needs_account';
}

export function isBookingState(answer: unknown): answer is WbsBookingStateRecord {
  return !!answer && typeof answer === 'object' && 'postedInvoice' in answer && 'revenueDraft' in answer;
}

/**
 * The income status of each listed invoice from the states read for all of
 * them in one call, in the order of `documents`; an answer of another length
 * gives no status at all, an item that is not a state none for its invoice.
 */
export function incomeStatuses(documents: readonly { documentId: string }[], states: unknown): Map<string, IncomeStatus> {
  const map = new Map<string, IncomeStatus>();
  if (!Array.isArray(states) || states.length !== documents.length) return map;
  documents.forEach((d, i) => {
    const state: unknown = states[i];
    if (isBookingState(state)) map.set(d.documentId, deriveIncomeStatus(state));
  });
  return map;
}

/** Invoices not marked historical: the documents the income view lists. */
export const incomeDocuments = (documents: readonly WbsDocument[]) =>
  documents.filter((d) => documentTypeOf(d.documentType).invoice && d.localStatus !== 'historical');

export interface WbsIncomeFilter extends WbsDocumentFilter {
  income: string;
  customer: string;
  amountFrom: string;
  amountTo: string;
}

export const NO_INCOME_FILTER: WbsIncomeFilter = {
  search: '',
  type: '',
  status: '',
  from: '',
  to: '',
  income: '',
  customer: '',
  amountFrom: '',
  amountTo: '',
};

export function filterIncome(
  documents: readonly WbsDocument[],
  filter: WbsIncomeFilter,
  statuses: ReadonlyMap<string, IncomeStatus>,
): WbsDocument[] {
  const low = parseWbsMoney(filter.amountFrom);
  const high = parseWbsMoney(filter.amountTo);
  return filterDocuments(documents, filter).filter((d) => {
    if (filter.income && (statuses.get(d.documentId) ?? 'needs_account') !== filter.income) return false;
    if (filter.customer && d.customerName !== filter.customer) return false;
    const amount = d.amountCents ?? 0;
    if (low !== null && amount < low) return false;
    if (high !== null && amount > high) return false;
    return true;
  });
}

export function customerOptions(documents: readonly WbsDocument[]): string[] {
  const names = new Set<string>();
  for (const d of documents) {
    const name = String(d.customerName ?? '').trim();
    if (name) names.add(name);
  }
  return [...names].sort(compareText);
}

export function incomeFilterChips(filter: WbsIncomeFilter, base: string[]): string[] {
  const chips = [...base];
  if (filter.income) chips.push(`Lokal: ${incomeStatusOf(filter.income as IncomeStatus).label}`);
  if (filter.customer) chips.push(`Kunde: ${filter.customer}`);
  if (filter.amountFrom) chips.push(`Ab CHF ${filter.amountFrom}`);
  if (filter.amountTo) chips.push(`Bis CHF ${filter.amountTo}`);
  return chips;
}

export type RowAction = 'assign' | 'prepare-payment' | 'finalize' | 'open';

export function rowActionOf(status: IncomeStatus): RowAction {
  switch (status) {
    case 'needs_account':
      return 'assign';
    case 'open':
    case 'payment_draft':
    case 'partial':
      return 'prepare-payment';
    case 'revenue_draft':
      return 'finalize';
    default:
      return 'open';
  }
}

/** The revenue check: exactly the document's amount and a booking date. */
export function revenueAmountOf(amountText: string, documentCents: number | null, bookingDate: string): number | null {
  const cents = parseWbsMoney(amountText);
  if (cents === null || documentCents === null || cents !== documentCents || !bookingDate) return null;
  return cents;
}

/** The invoices the accounting worklist lists for review: booked, then changed by WBS. */
export function changedDocumentIds(worklist: unknown): Set<string> {
  const ids = new Set<string>();
  if (!Array.isArray(worklist)) return ids;
  for (const item of worklist) {
    if (item && typeof item === 'object' && (item as { workflowStatus?: unknown }).workflowStatus === 'wbs_change_review') {
      const id = (item as { documentId?: unknown }).documentId;
      if (typeof id === 'string') ids.add(id);
    }
  }
  return ids;
}

/** The payment check: an amount of the money form, above 0 and not above the remaining amount, then a date. */
export function paymentCheck(amountText: string, remaining: number, paymentDate: string): { cents: number } | { error: string } {
  const cents = parseWbsMoney(amountText);
  if (cents === null) return { error: WBS_INCOME_TEXTS.paymentFormatCheck };
  if (cents <= 0 || cents > remaining) return { error: WBS_INCOME_TEXTS.paymentAmountCheck };
  if (!paymentDate) return { error: WBS_INCOME_TEXTS.paymentDateCheck };
  return { cents };
}

/** Number and name of an option label ("1020 – Bank"), split at the first " – ". */
export function splitOptionLabel(label: string): { number: string; name: string } {
  const at = label.indexOf(' – ');
  return at < 0 ? { number: label, name: '' } : { number: label.slice(0, at), name: label.slice(at + 3) };
}

function impactOf(option: WbsAccountOptionRecord | null | undefined, side: 'debit' | 'credit', cents: number | null) {
  if (!option) return null;
  const { number, name } = splitOptionLabel(option.label);
  return bookingImpactLine({ accountId: option.accountId, kind: option.kind, number, name }, side, cents);
}

/** Debit and credit impacts, leaving out entries without an account or a valid positive amount. */
export function impactLines(
  debit: WbsAccountOptionRecord | null | undefined,
  credit: WbsAccountOptionRecord | null | undefined,
  cents: number | null,
): ImpactLine[] {
  return [impactOf(debit, 'debit', cents), impactOf(credit, 'credit', cents)].filter((l): l is ImpactLine => l !== null);
}

/** "WBS meldet eine Teilzahlung über CHF 40.00. Dies ist nur ein Vorschlag: …" */
export function observationText(status: string, candidate: string | null): string {
  const kind = status === 'PARTIAL_PAID' ? 'Teilzahlung' : 'Vollzahlung';
  return `WBS meldet eine ${kind}${candidate ? ` über ${candidate}` : ''}. Dies ist nur ein Vorschlag: Zahlungsquelle, Datum und Betrag müssen lokal geprüft und ausdrücklich gespeichert werden.`;
}
