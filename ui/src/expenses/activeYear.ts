// A booking refused because no valid fiscal year fits it: the back end names
// no field ("Für den aktiven Mandanten ist kein gültiges Geschäftsjahr
// ausgewählt."). Most often the date typed lies outside the active year, so
// the screen adds which date it was and the year's period beside the
// command's own text.
import { formatFullDate } from '../kit';

/** The active working year's period as the frame knows it ("YYYY-MM-DD"). */
export interface ActivePeriod {
  startsOn: string;
  endsOn: string;
}

/** The part of the back end's text that says no fiscal year fits. */
export const NO_VALID_YEAR = 'kein gültiges Geschäftsjahr ausgewählt';

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

/** The date fields of the requests, in the order they are looked for, with their labels. */
const DATE_FIELDS: ReadonlyArray<[string, string]> = [
  ['paymentDate', 'Zahlungsdatum'],
  ['bookingDate', 'Buchungsdatum'],
  ['invoiceDate', 'Rechnungsdatum'],
  ['creditDate', 'Gutschriftdatum'],
  ['documentDate', 'Belegdatum'],
  ['occurredOn', 'Datum'],
];

/** The sentence that names a date outside the period, or null when it lies inside (or is unknown). */
export function outsideYearText(label: string, date: unknown, period: ActivePeriod | null | undefined): string | null {
  if (!period || typeof date !== 'string' || !ISO_DATE.test(date)) return null;
  if (!ISO_DATE.test(period.startsOn) || !ISO_DATE.test(period.endsOn)) return null;
  if (date >= period.startsOn && date <= period.endsOn) return null;
  return `Das ${label} ${formatFullDate(date)} liegt ausserhalb des aktiven Geschäftsjahres (${formatFullDate(
    period.startsOn,
  )} – ${formatFullDate(period.endsOn)}).`;
}

/** The first date field of a request (or of its `input`), with its label. */
export function requestDate(request: unknown): [string, string] | null {
  const objects: unknown[] = [request];
  if (request && typeof request === 'object') objects.push((request as Record<string, unknown>).input);
  for (const [key, label] of DATE_FIELDS) {
    for (const object of objects) {
      if (!object || typeof object !== 'object') continue;
      const value = (object as Record<string, unknown>)[key];
      if (typeof value === 'string' && value !== '') return [label, value];
    }
  }
  return null;
}

function failureText(failure: unknown): string | null {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return null;
}

/** The back end's whole sentence for "no valid fiscal year". */
const NO_VALID_YEAR_SENTENCE = 'Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.';

/**
 * A failure as the user should read it: unchanged, unless it is the
 * no-valid-year refusal and the request's date lies outside the active year;
 * then the sentence naming the date stands in place of the general one (a
 * year is selected, the date lies outside it: one sentence, the true one).
 */
export function withYearHint(failure: unknown, request: unknown, period: ActivePeriod | null | undefined): unknown {
  const text = failureText(failure);
  if (text === null || !text.includes(NO_VALID_YEAR)) return failure;
  const date = requestDate(request);
  const hint = date ? outsideYearText(date[0], date[1], period) : null;
  if (!hint || text.includes(hint)) return failure;
  if (text.includes(NO_VALID_YEAR_SENTENCE)) return text.replace(NO_VALID_YEAR_SENTENCE, hint).trim();
  return `${text.trim()} ${hint}`;
}
