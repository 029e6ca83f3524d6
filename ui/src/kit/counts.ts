const countFormat = new Intl.NumberFormat('de-CH', { maximumFractionDigits: 0 });

/**
 * A count with its noun: the singular only for exactly one ("1 Eintrag",
 * "0 Einträge", "2 Einträge"), the number grouped as de-CH writes it.
 */
export function formatCount(count: number, singular: string, plural: string): string {
  return `${countFormat.format(count)} ${count === 1 ? singular : plural}`;
}
