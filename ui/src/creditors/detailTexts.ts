// What the details dialog says of a document's payments and credits and of
// their reversal: the labels, statuses and actions of each settlement and
// the confirmation texts.
import { formatFullDate } from '../kit';
import type { Tone } from '../kit';

/** A payment, refund, reimbursement or credit allocation resting on a document (as the detail lists it). */
export interface CreditorSettlement {
  kind: string;
  id: string;
  relatedDocumentId: string | null;
  reference: string | null;
  date: string;
  amountMinor: number;
  paymentAmountMinor: number | null;
  status: string;
  live: boolean;
}

export const TYPE_LABELS: Record<string, string> = {
  supplier_invoice: 'Lieferantenrechnung',
  direct_expense: 'Direkt bezahlt',
  supplier_credit: 'Lieferantengutschrift',
  private_expense: 'Private Auslage',
  reimbursement: 'Rückerstattung',
};

export const DETAIL_TEXTS = {
  settlementsTitle: 'Zahlungen und Gutschriften',
  settlementsFailed: 'Zahlungen und Gutschriften des Belegs konnten nicht geladen werden.',
  blocked:
    'Auf diesem Beleg ruhen noch Zahlungen oder Gutschriften. Stornieren Sie zuerst diese; danach kann der Beleg selbst storniert werden.',
  documentIntro:
    'Der Beleg wird mit einer Gegenbuchung storniert. Die ursprüngliche Buchung bleibt unverändert und nachvollziehbar.',
  paymentIntro: 'Die Zahlung wird mit einer Gegenbuchung storniert; ihr Betrag ist auf dem Beleg danach wieder offen.',
  batchIntro:
    'Es wird die ganze Sammelzahlung storniert: Jeder Beleg, den sie bezahlt hat, ist danach wieder um seinen Anteil offen.',
  batchReimbursementIntro:
    'Es wird die ganze Sammelrückerstattung storniert: Jede private Auslage, die sie erstattet hat, ist danach wieder um ihren Anteil offen.',
  reverseFailed: 'Beleg konnte nicht storniert werden.',
  paymentReverseFailed: 'Zahlung konnte nicht storniert werden.',
} as const;

const isBatch = (s: CreditorSettlement) => s.paymentAmountMinor !== null && s.paymentAmountMinor !== s.amountMinor;

/** The settlement's name in the list and in its reversal dialog. */
export function settlementLabel(settlement: CreditorSettlement, documentType?: string): string {
  switch (settlement.kind) {
    case 'supplier_payment':
      return isBatch(settlement) ? 'Sammelzahlung' : 'Zahlung';
    case 'supplier_refund':
      return 'Rückerstattung des Lieferanten';
    case 'reimbursement':
      return isBatch(settlement) ? 'Sammelrückerstattung' : 'Rückzahlung';
    case 'credit_allocation':
      return documentType === 'supplier_credit' ? 'Verrechnet mit Rechnung' : 'Gutschrift';
    default:
      return 'Zahlung';
  }
}

export function settlementStatus(settlement: CreditorSettlement): { label: string; tone: Tone } {
  if (settlement.status === 'reversed' || !settlement.live) return { label: 'Storniert', tone: 'danger' };
  if (settlement.status === 'draft') return { label: 'Nicht gebucht', tone: 'warning' };
  return { label: 'Gebucht', tone: 'success' };
}

export interface SettlementAction {
  kind: 'reverse' | 'open';
  label: string;
}

/**
 * What a settlement offers: a booked payment or refund its reversal, a
 * booked reimbursement its own, a credit allocation the other document.
 */
export function settlementActions(
  settlement: CreditorSettlement,
  documentType: string,
  handlers: { supplierPayment: boolean; reimbursement: boolean; open: boolean },
): SettlementAction[] {
  const booked = settlement.live && settlement.status === 'posted';
  switch (settlement.kind) {
    case 'supplier_payment':
    case 'supplier_refund':
      return booked && handlers.supplierPayment ? [{ kind: 'reverse', label: 'Zahlung stornieren' }] : [];
    case 'reimbursement':
      return booked && handlers.reimbursement ? [{ kind: 'reverse', label: 'Rückzahlung stornieren' }] : [];
    case 'credit_allocation':
      return settlement.relatedDocumentId && handlers.open
        ? [{ kind: 'open', label: documentType === 'supplier_credit' ? 'Rechnung öffnen' : 'Gutschrift öffnen' }]
        : [];
    default:
      return [];
  }
}

/** The confirmation of a reversal, with the date its counter-entry carries. */
export function reversedText(kind: string, today: string): string {
  const dated = `Die Gegenbuchung trägt das Datum ${formatFullDate(today)}.`;
  switch (kind) {
    case 'document':
      return `Beleg wurde storniert. ${dated}`;
    case 'supplier_refund':
      return `Rückerstattung des Lieferanten wurde storniert. ${dated}`;
    case 'reimbursement':
      return `Rückzahlung wurde storniert. ${dated}`;
    default:
      return `Zahlung wurde storniert. ${dated}`;
  }
}
