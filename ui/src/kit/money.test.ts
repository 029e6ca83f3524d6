import { describe, expect, it } from 'vitest';
import {
  MONEY_FORMAT_TEXT,
  MONEY_RANGE_TEXT,
  STORED_AMOUNT_INVALID_TEXT,
  formatMoney,
  minorToDecimalText,
  parseMoneyInput,
} from './money';

describe('parseMoneyInput', () => {
  it.each([
    ['0.5', 50],
    ['0.05', 5],
    ['1', 100],
    ['12,3', 1230],
    ["1'234.5", 123450],
    ['1 234,50', 123450],
    ['  42.00  ', 4200],
    ["12'345'678", 1234567800],
    ['1234567', 123456700],
    ['0.01', 1],
    ['90071992547409.91', Number.MAX_SAFE_INTEGER],
  ])('accepts %j as %d minor units', (input, minor) => {
    expect(parseMoneyInput(input)).toEqual({ ok: true, value: minor });
  });

  it.each([
    '01',
    "1'23",
    '1.234',
    "1000'000",
    '-5',
    '',
    '   ',
    'abc',
    '1.',
    '.5',
    "'123",
    '1e3',
    '+5',
    '1,2,3',
  ])('refuses %j with the format text', (input) => {
    expect(parseMoneyInput(input)).toEqual({ ok: false, error: MONEY_FORMAT_TEXT });
  });

  it.each(['0', '0.00', '0,0', '90071992547409.92', '99999999999999999999'])(
    'refuses %j with the range text',
    (input) => {
      expect(parseMoneyInput(input)).toEqual({ ok: false, error: MONEY_RANGE_TEXT });
    },
  );
});

describe('formatMoney', () => {
  it.each([
    [123450, "CHF 1'234.50"],
    [5, 'CHF 0.05'],
    [0, 'CHF 0.00'],
    [Number.MAX_SAFE_INTEGER, "CHF 90'071'992'547'409.91"],
  ])('shows %d as %j', (minor, text) => {
    expect(formatMoney(minor).replace(/[\u2019\u00a0]/g, (c) => (c === '\u00a0' ? ' ' : "'"))).toBe(text);
  });

  it('keeps the sign of negative amounts and all their digits', () => {
    const text = formatMoney(-123456);
    expect(text).toContain('-');
    expect(text.replace(/\D/g, '')).toBe('123456');
  });
});

describe('minorToDecimalText', () => {
  it.each([
    [5, '0.05'],
    [100, '1.00'],
    [123450, '1234.50'],
    [Number.MAX_SAFE_INTEGER, '90071992547409.91'],
  ])('writes %d as %j', (minor, text) => {
    expect(minorToDecimalText(minor)).toEqual({ ok: true, value: text });
  });

  it.each([0, -1, 1.5, Number.MAX_SAFE_INTEGER + 1, Number.NaN])('refuses %d', (minor) => {
    expect(minorToDecimalText(minor)).toEqual({ ok: false, error: STORED_AMOUNT_INVALID_TEXT });
  });
});
