// Money in the interface is always an integer count of minor units
// (hundredths of CHF). It is converted to text only at the edges, and every
// conversion works on digits or BigInt, never on a fraction of a franc.

export const MONEY_FORMAT_TEXT =
  'Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.';
export const MONEY_RANGE_TEXT = 'Betrag liegt ausserhalb des zulässigen Bereichs.';
export const STORED_AMOUNT_INVALID_TEXT = 'Gespeicherter Buchungsbetrag ist ungültig.';

export type MoneyParse = { ok: true; value: number } | { ok: false; error: string };

// Integer part: "0", a grouped number (1–3 leading digits, then groups of an
// apostrophe and three digits), or plain digits without a leading zero.
const MONEY_PATTERN = /^(0|[1-9]\d{0,2}(?:'\d{3})+|[1-9]\d*)(?:[.,](\d{1,2}))?$/;
const MAX_MINOR = BigInt(Number.MAX_SAFE_INTEGER);

/**
 * Typed francs (optional cents) to minor units, or the German refusal. The
 * grouping mark is read as the cash book and the opening booking read it
 * ("24'000"); any other text, a negative amount and "1.234,50" are refused.
 * `allowZero` admits "0" (a budget of nothing); by default the amount is positive.
 */
export function parseMoneyInput(text: string, options: { allowZero?: boolean } = {}): MoneyParse {
  const compact = String(text ?? '').trim().replace(/[\s\u00a0\u202f]+/gu, '').replace(/\u2019/gu, "'");
  const match = MONEY_PATTERN.exec(compact);
  if (!match) return { ok: false, error: MONEY_FORMAT_TEXT };
  const francs = BigInt(match[1].replace(/'/g, ''));
  const cents = BigInt((match[2] ?? '').padEnd(2, '0'));
  const value = francs * 100n + cents;
  const low = options.allowZero ? value < 0n : value <= 0n;
  if (low || value > MAX_MINOR) return { ok: false, error: MONEY_RANGE_TEXT };
  return { ok: true, value: Number(value) };
}

/** The refusal of zero in an amount field that takes positive amounts only. */
export const MONEY_POSITIVE_TEXT = 'Der Betrag muss grösser als 0 sein.';

/**
 * A typed amount of a field that takes positive amounts: as `parseMoneyInput`,
 * but zero is refused with the reason the user can act on (above 0) rather
 * than the range.
 */
export function readAmountInput(text: string): MoneyParse {
  const parsed = parseMoneyInput(text);
  if (parsed.ok || parsed.error !== MONEY_RANGE_TEXT) return parsed;
  return parseMoneyInput(text, { allowZero: true }).ok ? { ok: false, error: MONEY_POSITIVE_TEXT } : parsed;
}

/** What an amount field says beside itself while the user types: nothing for an empty or sound amount. */
export function amountFieldError(text: string): string {
  if (String(text ?? '').trim() === '') return '';
  const parsed = readAmountInput(text);
  return parsed.ok ? '' : parsed.error;
}

/** Whether a typed amount, shown next to its field, needs the refusal (an empty field needs none yet). */
export function moneyInputError(text: string, options: { allowZero?: boolean } = {}): string {
  if (String(text ?? '').trim() === '') return '';
  const parsed = parseMoneyInput(text, options);
  return parsed.ok ? '' : parsed.error;
}

/** An integer count of minor units, exact for any size; null for what is no integer. */
function minorOf(minor: number | bigint | string): bigint | null {
  if (typeof minor === 'bigint') return minor;
  if (typeof minor === 'number') return Number.isFinite(minor) && Number.isInteger(minor) ? BigInt(minor) : null;
  const text = String(minor).trim();
  return /^-?\d+$/.test(text) ? BigInt(text) : null;
}

function signedDecimalText(minor: number | bigint): string {
  const value = typeof minor === 'bigint' ? minor : BigInt(minor);
  const negative = value < 0n;
  const magnitude = negative ? -value : value;
  const whole = magnitude / 100n;
  const rest = magnitude % 100n;
  return `${negative ? '-' : ''}${whole}.${rest.toString().padStart(2, '0')}`;
}

const moneyFormat = new Intl.NumberFormat('de-CH', {
  style: 'currency',
  currency: 'CHF',
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

/**
 * The one CHF display of minor units ("CHF 1'234.50", "CHF -21'900.50"). It
 * works from the integer (a number, a BigInt or a string of digits), so no
 * amount loses a digit beyond 2^53; the sign stands with the number, not
 * against the currency.
 */
export function formatMoney(minor: number | bigint | string): string {
  const value = minorOf(minor);
  if (value === null) {
    // Not a stored amount; show what the formatter makes of it rather than throw.
    const n = Number(minor);
    return moneyFormat.format(Number.isFinite(n) ? n / 100 : 0);
  }
  const negative = value < 0n;
  // The formatter reads a decimal string exactly, every digit kept.
  const text = moneyFormat.format(signedDecimalText(negative ? -value : value) as Intl.StringNumericLiteral);
  if (!negative) return text;
  const firstDigit = text.search(/\d/u);
  return `${text.slice(0, firstDigit)}-${text.slice(firstDigit)}`;
}

export type DecimalText = { ok: true; value: string } | { ok: false; error: string };

/** Minor units to the plain decimal prefill of an amount field ("1234.50"). */
export function minorToDecimalText(minor: number): DecimalText {
  if (typeof minor !== 'number' || !Number.isSafeInteger(minor) || minor <= 0) {
    return { ok: false, error: STORED_AMOUNT_INVALID_TEXT };
  }
  return { ok: true, value: signedDecimalText(minor) };
}
