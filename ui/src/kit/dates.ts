const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

// One rule for every screen: a list row (tables, worklists, search results)
// shows the short date, a detail view, a form's read-only text and a filter
// chip show the full date; a date field itself is the browser's date input.
// Both only rearrange the text, never read it as a point in time, so no time
// zone can move the day.

/** "2025-03-07" → "07.03.25", for list rows. */
export function formatShortDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '' || value === '—') return '—';
  const match = ISO_DATE.exec(value);
  if (!match) return value;
  return `${match[3]}.${match[2]}.${match[1].slice(2)}`;
}

/** "2025-03-07" → "07.03.2025", for details, forms and filter chips. */
export function formatFullDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '' || value === '—') return '—';
  const match = ISO_DATE.exec(value);
  if (!match) return value;
  return `${match[3]}.${match[2]}.${match[1]}`;
}
