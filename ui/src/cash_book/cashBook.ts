// What the cash-book screens read (the records of the command contract) and how they read typed amounts.
import { MONEY_FORMAT_TEXT, MONEY_RANGE_TEXT, formatMoney } from '../kit/money';
import { errorText } from '../errorText';
import type {
  CashBookMovementRowRecord,
  CashBookMovementViewModelRecord,
  CashBookOpeningBalanceSettingsRecord,
  CashBookRefundCandidateRecord,
} from '../repositories/commandContract';

export type CashBookMovementRow = CashBookMovementRowRecord;
export type CashBookRefundCandidate = CashBookRefundCandidateRecord;
export type CashBookMovementViewModel = CashBookMovementViewModelRecord;
export type CashBookOpeningBalanceSettings = CashBookOpeningBalanceSettingsRecord;

/**
 * The documents whose cash payment out of the box was reversed. For a cash
 * expense the movement is the payment itself, so its reversal undoes the
 * expense: the expense list shows it as reversed like the cash book does.
 */
export function reversedCashDocumentIds(model: CashBookMovementViewModel | null): Set<string> {
  const ids = new Set<string>();
  for (const movement of model?.movements ?? []) {
    if (movement.direction === 'out' && movement.status === 'storniert' && movement.documentId) ids.add(movement.documentId);
  }
  return ids;
}

const OVERDRAFT = /^Die Barausgabe über (-?\d+) Rappen würde den Kassensaldo von (-?\d+) auf (-?\d+) Rappen senken\./;

/** A whole number of Rappen from the refusal's text, when it is a safe integer. */
function rappen(text: string): number | null {
  const value = Number(text);
  return Number.isSafeInteger(value) ? value : null;
}

/**
 * A cash-book refusal as the dialog shows it. The overdraft refusal counts
 * in Rappen; its amounts follow in francs, as every amount of the screen is
 * written.
 */
export function cashRefusalText(failure: unknown, fallback: string): string {
  const text = errorText(failure, fallback);
  const match = OVERDRAFT.exec(text);
  if (!match) return text;
  const [amount, balance, after] = [rappen(match[1]), rappen(match[2]), rappen(match[3])];
  if (amount === null || balance === null || after === null) return text;
  return `${text} In Franken: Ausgabe ${formatMoney(amount)}, Kassenbestand ${formatMoney(balance)}, danach ${formatMoney(after)}.`;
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
  categoryHint: 'Ertragskonten und das Kassenkonto selbst stehen als Kategorie einer Kassenausgabe nicht zur Wahl.',
  openingRoad: 'Erfassen Sie zuerst den Eröffnungsbestand der Kasse; danach können Kassenbewegungen gebucht werden.',
  openingRoadButton: 'Eröffnungsbestand der Kasse erfassen',
  draftsTitle: 'Nicht gebuchte Kassenausgaben',
  draftsHint:
    'Diese Entwürfe sind noch nicht im Kassenbuch. Buchen Sie sie definitiv oder löschen Sie sie, damit keine offene Ausgabe zurückbleibt.',
  draftOpen: 'Öffnen',
  refundFirst: 'Zur Rückerstattung',
  readOnly: 'Das Geschäftsjahr ist abgeschlossen. Das Kassenbuch wird nur angezeigt.',
} as const;

/** The chart accounts a cash expense may name as its category: no revenue account and never the cash account. */
export function cashExpenseCategories<T extends { number: string; name: string; kind?: string }>(
  accounts: readonly T[],
  cashAccountLabel: string,
): T[] {
  return accounts.filter((a) => a.kind !== 'revenue' && `${a.number} – ${a.name}` !== cashAccountLabel);
}

const ISO_LEAD = /^(\d{4})-(\d{2})-(\d{2})(?= · |$)/u;

/** A refund candidate's label with its leading date written as the screens write dates ("02.04.2026 · Magnesia"). */
export function refundCandidateLabel(label: string): string {
  return label.replace(ISO_LEAD, (_all, y: string, m: string, d: string) => `${d}.${m}.${y}`);
}

const UUID_TAIL = /^(.*?)([0-9a-f]{8})-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/iu;

/**
 * A receipt reference as the table shows it: a generated reference ends in
 * a whole UUID, which is cut to its first eight digits (the whole text
 * stays in the cell's title).
 */
export function shortReceiptReference(reference: string): string {
  const match = UUID_TAIL.exec(reference);
  return match ? `${match[1]}${match[2]}…` : reference;
}

/**
 * The refund of a cash expense that stands, as the table lists it: the
 * expense's reversal waits for it. A refund row names the expense's
 * document, comes in and is not reversed.
 */
export function standingRefundOf(
  movements: readonly CashBookMovementRow[],
  expense: CashBookMovementRow,
): CashBookMovementRow | undefined {
  return movements.find(
    (m) =>
      m.movementId !== expense.movementId &&
      m.documentId === expense.documentId &&
      m.direction === 'in' &&
      m.status !== 'storniert' &&
      m.description.startsWith('Bar-Rückerstattung zu '),
  );
}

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
