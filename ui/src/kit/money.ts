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

/** Typed francs (optional cents) to minor units, or the German refusal. */
export function parseMoneyInput(text: string): MoneyParse {
  const compact = String(text ?? '').trim().replace(/\s+/gu, '');
  const match = MONEY_PATTERN.exec(compact);
  if (!match) return { ok: false, error: MONEY_FORMAT_TEXT };
  const francs = BigInt(match[1].replace(/'/g, ''));
  const cents = BigInt((match[2] ?? '').padEnd(2, '0'));
  const value = francs * 100n + cents;
  if (value <= 0n || value > MAX_MINOR) return { ok: false, error: MONEY_RANGE_TEXT };
  return { ok: true, value: Number(value) };
}

function signedDecimalText(minor: number): string {
  const negative = minor < 0;
  const magnitude = negative ? -BigInt(minor) : BigInt(minor);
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

/** The one CHF display of minor units ("CHF 1'234.50"). */
export function formatMoney(minor: number): string {
  if (!Number.isSafeInteger(minor)) {
    // Not a stored amount; show what the formatter makes of it rather than throw.
    return moneyFormat.format(Number.isFinite(minor) ? minor / 100 : 0);
  }
  // A decimal string keeps every digit exact, also beyond 2^53 / 100.
  return moneyFormat.format(signedDecimalText(minor) as unknown as number);
}

export type DecimalText = { ok: true; value: string } | { ok: false; error: string };

/** Minor units to the plain decimal prefill of an amount field ("1234.50"). */
export function minorToDecimalText(minor: number): DecimalText {
  if (typeof minor !== 'number' || !Number.isSafeInteger(minor) || minor <= 0) {
    return { ok: false, error: STORED_AMOUNT_INVALID_TEXT };
  }
  return { ok: true, value: signedDecimalText(minor) };
}
