import { describe, expect, it } from 'vitest';
import {
  MONEY_FORMAT_TEXT,
  MONEY_POSITIVE_TEXT,
  MONEY_RANGE_TEXT,
  STORED_AMOUNT_INVALID_TEXT,
  amountFieldError,
  formatMoney,
  minorToDecimalText,
  moneyInputError,
  parseMoneyInput,
  readAmountInput,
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
    ["24'000", 2400000],
    ['24’000.50', 2400050],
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
    '1.234,50',
    '24.000,00',
    '-21900.50',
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

describe('zero and the field refusal', () => {
  it.each<[string, boolean, string]>([
    ['0', true, ''],
    ["24'000", true, ''],
    ['', false, ''],
    ['   ', false, ''],
    ['0', false, MONEY_RANGE_TEXT],
    ['abc', false, MONEY_FORMAT_TEXT],
    ['-5', true, MONEY_FORMAT_TEXT],
    ['1.234,50', true, MONEY_FORMAT_TEXT],
  ])('%j (zero allowed: %s) gives %j', (text, allowZero, error) => {
    expect(moneyInputError(text, { allowZero })).toBe(error);
  });

  it('reads a budget of nothing as 0', () => {
    expect(parseMoneyInput('0.00', { allowZero: true })).toEqual({ ok: true, value: 0 });
  });
});

describe('formatMoney', () => {
  const plain = (text: string) => text.replace(/[\u2019\u00a0\u202f]/g, (c) => (c === '\u2019' ? "'" : ' '));
  it.each<[number | bigint | string, string]>([
    [123450, "CHF 1'234.50"],
    [5, 'CHF 0.05'],
    [0, 'CHF 0.00'],
    [-5, 'CHF -0.05'],
    [-2190050, "CHF -21'900.50"],
    [4277500, "CHF 42'775.00"],
    [Number.MAX_SAFE_INTEGER, "CHF 90'071'992'547'409.91"],
    [-Number.MAX_SAFE_INTEGER, "CHF -90'071'992'547'409.91"],
    // Beyond 2^53 every digit comes from the integer, none from a float.
    [9007199254740993n, "CHF 90'071'992'547'409.93"],
    [-123456789012345678901n, "CHF -1'234'567'890'123'456'789.01"],
    ['9007199254740993', "CHF 90'071'992'547'409.93"],
    ['-100', 'CHF -1.00'],
  ])('shows %s as %j', (minor, text) => {
    expect(plain(formatMoney(minor))).toBe(text);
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

describe('an amount field that takes positive amounts', () => {
  it.each<[string, string]>([
    ['', ''],
    ['0', MONEY_POSITIVE_TEXT],
    ['0.00', MONEY_POSITIVE_TEXT],
    ['0,0', MONEY_POSITIVE_TEXT],
    ['0.01', ''],
    ["1'234.50", ''],
    ['12.', MONEY_FORMAT_TEXT],
    ['-5', MONEY_FORMAT_TEXT],
    ['90071992547409.92', MONEY_RANGE_TEXT],
  ])('%j says %j at the field', (text, hint) => {
    expect(amountFieldError(text)).toBe(hint);
    const read = readAmountInput(text);
    if (hint !== '') expect(read).toEqual({ ok: false, error: hint });
  });
});
