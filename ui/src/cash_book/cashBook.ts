// What the cash-book screens read and how they read typed amounts.
import { MONEY_FORMAT_TEXT, MONEY_RANGE_TEXT } from '../kit/money';

export interface CashBookMovementRow {
  movementId: string;
  documentId: string;
  occurredOn: string;
  description: string;
  direction: 'in' | 'out' | string;
  amountMinor: number;
  balanceAfterMinor: number;
  receiptReference: string;
  status: 'storniert' | 'erfasst' | string;
  canReverse: boolean;
  reversalBlockReason: string | null;
}

export interface CashBookRefundCandidate {
  movementId: string;
  label: string;
  remainingRefundableMinor: number;
}

export interface CashBookMovementViewModel {
  cashAccountLabel: string;
  balanceMinor: number;
  openingBalanceConfigured: boolean;
  movements: CashBookMovementRow[];
  refundCandidates: CashBookRefundCandidate[];
}

export interface CashBookOpeningBalanceSettings {
  cashAccountLabel: string;
  fiscalYearLabel: string;
  openingDate: string;
  openingBalanceMinor: number | null;
  canEdit: boolean;
  blockReason: string | null;
}

/** The view model the frame hands in, or null when it holds none. */
export function cashBookModel(value: unknown): CashBookMovementViewModel | null {
  if (!value || typeof value !== 'object') return null;
  const model = value as Partial<CashBookMovementViewModel>;
  if (typeof model.cashAccountLabel !== 'string' || !Array.isArray(model.movements)) return null;
  return {
    cashAccountLabel: model.cashAccountLabel,
    balanceMinor: typeof model.balanceMinor === 'number' ? model.balanceMinor : 0,
    openingBalanceConfigured: model.openingBalanceConfigured === true,
    movements: model.movements,
    refundCandidates: Array.isArray(model.refundCandidates) ? model.refundCandidates : [],
  };
}

export const CASH_TEXTS = {
  openingMissing: 'Eröffnungsbestand noch nicht erfasst.',
  noCandidate: 'Keine erstattungsfähige Kassenausgabe vorhanden.',
  noMovements: 'Noch keine Kassenbewegungen.',
  required: 'Lieferant, Datum, Betrag, Beschreibung und Kategorie sind erforderlich.',
  attachmentFailed: 'Anhang konnte nicht lokal verschlüsselt gespeichert werden.',
  saveFailed: 'Kassenausgabe konnte nicht als Entwurf gespeichert werden.',
  booked: 'Kassenausgabe definitiv erfasst.',
  saved: 'Kassenausgabe als lokaler Entwurf gespeichert.',
  newFiles: 'Neue Belege werden beim Speichern oder Buchen übernommen.',
  unsavedFiles: 'Es gibt noch ungespeicherte Belege. Bitte erneut speichern oder diese unter Belege bewusst entfernen.',
  deleted: 'Entwurf und seine zugehörigen Anhänge wurden kontrolliert gelöscht.',
  deleteFailed: 'Entwurf konnte nicht gelöscht werden.',
  receiptsHint: 'PDF, JPG oder PNG werden dem lokalen Entwurf verschlüsselt zugeordnet.',
} as const;

const OPENING_PATTERN = /^(0|[1-9]\d{0,2}(?:'\d{3})+|[1-9]\d*)(?:[.,](\d{1,2}))?$/;
const MAX_MINOR = BigInt(Number.MAX_SAFE_INTEGER);

export const OPENING_TEXTS = {
  format: 'Eröffnungsbestand muss als CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.',
  range: 'Eröffnungsbestand liegt ausserhalb des zulässigen Bereichs.',
} as const;

/**
 * The opening balance typed in the settings: the amount rules of every CHF
 * field, but 0 is a valid opening balance.
 */
export function parseOpeningBalance(text: string): { ok: true; value: number } | { ok: false; error: string } {
  const compact = String(text ?? '').trim().replace(/\s+/gu, '');
  const match = OPENING_PATTERN.exec(compact);
  if (!match) return { ok: false, error: OPENING_TEXTS.format };
  const value = BigInt(match[1].replace(/'/g, '')) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
  if (value > MAX_MINOR) return { ok: false, error: OPENING_TEXTS.range };
  return { ok: true, value: Number(value) };
}

/** A stored amount as the plain text of an amount field ("250.00", "0.00"). */
export function amountFieldText(minor: number): string {
  if (!Number.isSafeInteger(minor) || minor < 0) return '';
  const value = BigInt(minor);
  return `${value / 100n}.${(value % 100n).toString().padStart(2, '0')}`;
}

/** A chosen file's size as the cash dialogs show it: KiB rounded, at least 1. */
export function kibText(bytes: number): string {
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

// The amount readers' own texts, re-exported for the dialogs' tests.
export { MONEY_FORMAT_TEXT, MONEY_RANGE_TEXT };
