/**
 * The computer's local calendar date as "%Y-%m-%d": the date a reversal's
 * counter-entry carries, since the back end books it on today's date.
 */
export function localDateText(now: Date = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
