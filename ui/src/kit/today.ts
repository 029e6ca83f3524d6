const pad = (value: number) => String(value).padStart(2, '0');

/** The computer's local calendar date as "%Y-%m-%d" (today as the user sees it). */
export function localDateText(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** Today's calendar date in UTC as "%Y-%m-%d" (the journal and the cash book date their reversals by it). */
export function utcDateText(now: Date = new Date()): string {
  return `${now.getUTCFullYear()}-${pad(now.getUTCMonth() + 1)}-${pad(now.getUTCDate())}`;
}

/** A fiscal year's period ("%Y-%m-%d", both days included) and, where known, its status ("open", "closing", …). */
export interface YearPeriod {
  startsOn: string;
  endsOn: string;
  status?: string;
}

/**
 * The date a counter-booking takes, as the back end gives it: today, but
 * never before the booking it reverses and never after the last day of that
 * booking's fiscal year. A year closed after its end takes its corrections on
 * its last day; a booking of a year opened before it began is reversed on its
 * own date. Without the year's end (none known) only the original's date
 * holds today back. ISO dates order as their text does.
 */
export function reversalDate(today: string, originalDate: string, yearEndDate: string | null): string {
  const later = today < originalDate ? originalDate : today;
  return yearEndDate !== null && yearEndDate < later ? yearEndDate : later;
}

/** The year among `years` whose period holds `date`; null when none does. */
export function yearOf<Y extends YearPeriod>(years: readonly Y[] | null | undefined, date: string): Y | null {
  return (years ?? []).find((year) => year.startsOn <= date && date <= year.endsOn) ?? null;
}

/** The last day of the year among `years` whose period holds `date`; null when none does. */
export function yearEndOf(years: readonly YearPeriod[] | null | undefined, date: string): string | null {
  return yearOf(years, date)?.endsOn ?? null;
}

/** reversalDate for an original of one of `years` (its own year found by its date). */
export function counterBookingDate(originalDate: string, years: readonly YearPeriod[] | null | undefined, today: string): string {
  return reversalDate(today, originalDate, yearEndOf(years, originalDate));
}
