import { describe, expect, it } from 'vitest';
import { outsideYearText, requestDate, withYearHint } from './activeYear';

const YEAR = { startsOn: '2026-01-01', endsOn: '2026-12-31' };
const REFUSAL = 'Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.';

describe('a refusal for want of a fitting fiscal year', () => {
  it.each([
    ['a payment in the next year', { openItemId: 'o', paymentDate: '2027-01-04' }, `Das Zahlungsdatum 04.01.2027 liegt ausserhalb des aktiven Geschäftsjahres (01.01.2026 – 31.12.2026).`],
    ['a booking date before the year', { bookingDate: '2025-12-31' }, `Das Buchungsdatum 31.12.2025 liegt ausserhalb des aktiven Geschäftsjahres (01.01.2026 – 31.12.2026).`],
    ['a draft input of the year before', { input: { documentDate: '2025-06-30' } }, `Das Belegdatum 30.06.2025 liegt ausserhalb des aktiven Geschäftsjahres (01.01.2026 – 31.12.2026).`],
    ['a date inside the year', { paymentDate: '2026-12-31' }, REFUSAL],
    ['a request without a date', 'payment-id', REFUSAL],
  ])('%s', (_case, request, shown) => {
    expect(withYearHint(REFUSAL, request, YEAR)).toBe(shown);
    expect(withYearHint(new Error(REFUSAL), request, YEAR)).toEqual(shown === REFUSAL ? new Error(REFUSAL) : shown);
  });

  it('leaves every other refusal, and a screen without the period, as they are', () => {
    const other = 'Der Zahlungsbetrag übersteigt den offenen Betrag.';
    expect(withYearHint(other, { paymentDate: '2027-01-04' }, YEAR)).toBe(other);
    expect(withYearHint(REFUSAL, { paymentDate: '2027-01-04' }, null)).toBe(REFUSAL);
    expect(withYearHint({ code: 1 }, { paymentDate: '2027-01-04' }, YEAR)).toEqual({ code: 1 });
  });

  it('reads the first date field of the request, and only real dates', () => {
    expect(requestDate({ paymentDate: '2026-02-01', documentDate: '2026-01-01' })).toEqual(['Zahlungsdatum', '2026-02-01']);
    expect(requestDate({ occurredOn: '2026-02-01' })).toEqual(['Datum', '2026-02-01']);
    expect(requestDate(null)).toBeNull();
    expect(outsideYearText('Datum', '31.12.2027', YEAR)).toBeNull();
    expect(outsideYearText('Datum', '2027-01-01', { startsOn: '', endsOn: '' })).toBeNull();
  });
});
