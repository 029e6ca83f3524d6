const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * "2025-03-07" → "07.03.25". The text is only rearranged, never read as a
 * point in time, so no time zone can move the day.
 */
export function formatShortDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '' || value === '—') return '—';
  const match = ISO_DATE.exec(value);
  if (!match) return value;
  return `${match[3]}.${match[2]}.${match[1].slice(2)}`;
}

/** "2025-03-07" → "07.03.2025", for dates a user typed (filters), rearranged the same way. */
export function formatFullDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '' || value === '—') return '—';
  const match = ISO_DATE.exec(value);
  if (!match) return value;
  return `${match[3]}.${match[2]}.${match[1]}`;
}
