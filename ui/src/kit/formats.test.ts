import { describe, expect, it } from 'vitest';
import { formatFileSize, mediaTypeLabel } from './attachments';
import { bookingImpactLine } from './bookingImpact';
import { formatShortDate } from './dates';

describe('formatShortDate', () => {
  it.each([
    ['2025-03-07', '07.03.25'],
    ['1999-12-31', '31.12.99'],
    ['', '—'],
    ['—', '—'],
    [null, '—'],
    [undefined, '—'],
    ['2025-3-7', '2025-3-7'],
    ['2025-03-07T10:00:00Z', '2025-03-07T10:00:00Z'],
    ['07.03.2025', '07.03.2025'],
  ])('%j → %j', (input, shown) => {
    expect(formatShortDate(input)).toBe(shown);
  });
});

describe('attachment texts', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1535, '1 KB'],
    [1536, '2 KB'],
    [10 * 1024 * 1024, '10240 KB'],
  ])('%d bytes read %j', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it.each([
    ['application/pdf', 'PDF'],
    ['image/jpeg', 'JPEG'],
    ['image/png', 'PNG'],
    ['text/plain', 'PNG'],
  ])('%s is labelled %s', (type, label) => {
    expect(mediaTypeLabel(type)).toBe(label);
  });
});

describe('bookingImpactLine', () => {
  const account = (kind: string) => ({ accountId: 'a1', kind, number: '2000', name: 'Kreditoren' });

  it.each([
    ['asset', 'debit', 'increase'],
    ['expense', 'debit', 'increase'],
    ['liability', 'debit', 'decrease'],
    ['revenue', 'debit', 'decrease'],
    ['equity', 'debit', 'decrease'],
    ['liability', 'credit', 'increase'],
    ['revenue', 'credit', 'increase'],
    ['equity', 'credit', 'increase'],
    ['asset', 'credit', 'decrease'],
    ['expense', 'credit', 'decrease'],
  ] as const)('%s on the %s side: %s', (kind, side, direction) => {
    expect(bookingImpactLine(account(kind), side, 500)?.direction).toBe(direction);
  });

  it('labels the line with direction, number and name', () => {
    expect(bookingImpactLine(account('liability'), 'credit', 12345)).toEqual({
      accountId: 'a1',
      amountMinor: 12345,
      direction: 'increase',
      label: 'Zunahme 2000 – Kreditoren',
    });
  });

  it.each([0, -5, 1.5, Number.MAX_SAFE_INTEGER + 1, undefined, null, Number.NaN])(
    'gives nothing for the amount %s',
    (amount) => {
      expect(bookingImpactLine(account('asset'), 'debit', amount as number)).toBeNull();
    },
  );
});
