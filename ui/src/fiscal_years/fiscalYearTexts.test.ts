import { describe, expect, it } from 'vitest';
import { formatFiscalYearDate, methodText, periodText, reasonText, statusText, yearLabel } from './fiscalYearTexts';

describe('fiscal-year texts', () => {
  it('labels a year by the year it starts in', () => {
    expect(yearLabel('2025-07-01')).toBe('Geschäftsjahr 2025');
  });

  it.each([
    ['2025-03-07', '07.03.25'],
    ['1999-12-31', '31.12.99'],
    ['2025-03-07T23:30:00Z', '08.03.25'], // a time stamp, in Zurich time
    ['31.12.2025', '31.12.2025'], // not a date the browser reads: shown unchanged
    ['', ''],
  ])('shows %s as %s', (value, shown) => {
    expect(formatFiscalYearDate(value)).toBe(shown);
  });

  it('joins a period with a spaced dash', () => {
    expect(periodText('2025-01-01', '2025-12-31')).toBe('01.01.25 – 31.12.25');
  });

  it.each([
    ['closed', 'Geschlossen'],
    ['closing', 'Abschluss wird vorbereitet'],
    ['reopening', 'Wiedereröffnung wird vorbereitet'],
    ['open', 'Offen'],
    ['unexpected', 'Offen'],
  ])('status %s reads %s', (status, text) => {
    expect(statusText(status)).toBe(text);
  });

  it('names methods and reasons, with one text for the remaining reason codes', () => {
    expect(methodText('cash_book')).toBe('Kassenbuch');
    expect(reasonText('chart_context_missing')).toBe('Kontenplanversion bestätigen.');
    expect(reasonText('fiscal_year_overlap')).toBe('Die Konfiguration ist noch unvollständig.');
    expect(reasonText('accounting_method_invalid')).toBe('Die Konfiguration ist noch unvollständig.');
    expect(reasonText('toString')).toBe('Die Konfiguration ist noch unvollständig.');
  });
});
