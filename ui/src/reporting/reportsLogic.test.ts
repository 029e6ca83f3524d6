import { describe, expect, it } from 'vitest';
import {
  entryPosting,
  groupAccounts,
  monthInYear,
  parseBudgetAmount,
  printedBudget,
  saveLists,
  storedAmountText,
  typeAnnual,
  typeMonthly,
  yearBudget,
} from './reportsLogic';
import type { AccountRow, Snapshot } from './reportsLogic';

const account = (accountId: string, number: string, name: string, kind: string): AccountRow => ({
  accountId, number, name, kind, openingBalanceMinor: 0, debitMinor: 0, creditMinor: 0, closingBalanceMinor: 0,
  actualMinor: 0, budgetMinor: 0, varianceMinor: 0, hasBudget: false,
});

describe('typed budget amounts', () => {
  it.each([
    ['1,5', 150], ['1.5', 150], ['0', 0], [' 12.34 ', 1234], ['100', 10_000], ['7,05', 705],
    ['90071992547409.91', 9_007_199_254_740_991],
    ["24'000", 2_400_000], ['1 000', 100_000], ["1'000.50", 100_050],
  ])('%s has the value %d', (text, minor) => {
    expect(parseBudgetAmount(text)).toBe(minor);
  });
  it.each(['-5', '1.234', '01', '', ' ', '1,', '.5', '1.234,50', "1'00", 'CHF 5', '1e3', '90071992547409.92'])(
    '%j has no value',
    (text) => {
      expect(parseBudgetAmount(text)).toBeNull();
    },
  );
  it('writes stored amounts exactly, negative ones with a minus', () => {
    expect(storedAmountText(12_345)).toBe('123.45');
    expect(storedAmountText(-5)).toBe('-0.05');
    expect(storedAmountText(0)).toBe('0.00');
    expect(storedAmountText(-9_223_372_036_854_775_808n)).toBe('-92233720368547758.08');
  });
});

describe('edits', () => {
  const none = { monthly: {}, annual: {} };
  it('a monthly amount drops the annual one of that account and the other way round', () => {
    let edits = typeAnnual(none, 'a1', '1200');
    edits = typeAnnual(edits, 'a2', '50');
    edits = typeMonthly(edits, '2025-03', 'a1', '40');
    edits = typeMonthly(edits, '2025-04', 'a1', '45');
    expect(edits.annual).toEqual({ a2: '50' });
    edits = typeAnnual(edits, 'a1', '900');
    expect(edits.monthly).toEqual({ '2025-03': {}, '2025-04': {} });
    expect(edits.annual).toEqual({ a1: '900', a2: '50' });
  });
  it('a save sends the typed values that have one, monthly ones of the chosen month only', () => {
    let edits = typeAnnual(none, 'a1', '1,5');
    edits = typeAnnual(edits, 'a2', '-5');
    edits = typeMonthly(edits, '2025-03', 'a3', '0');
    edits = typeMonthly(edits, '2025-03', 'a4', '');
    edits = typeMonthly(edits, '2025-04', 'a5', '7');
    expect(saveLists(edits, '2025-03')).toEqual({
      annual: [{ accountId: 'a1', amountMinor: 150 }],
      monthly: [{ accountId: 'a3', monthKey: '2025-03', amountMinor: 0 }],
      invalid: ['a2'],
    });
    expect(saveLists(edits, '2025-04').monthly).toEqual([{ accountId: 'a5', monthKey: '2025-04', amountMinor: 700 }]);
  });
  it('prints the typed value, the typed text without one, or the stored amount', () => {
    expect(printedBudget('1,5', 900)).toBe(printedBudget(undefined, 150));
    expect(printedBudget('abc', 900)).toBe('abc');
    expect(printedBudget('', 900)).toBe('—');
    expect(printedBudget(undefined, null)).toBe('—');
  });
});

describe('grouping and months', () => {
  it('groups by kind in report order and sorts numbers as numbers', () => {
    const groups = groupAccounts(
      [account('x', '1020', 'Bank', 'asset'), account('y', '200', 'Kasse', 'asset'), account('z', '3000', 'Ertrag', 'revenue'),
       account('w', '200', 'ältere Kasse', 'asset')],
      ['asset', 'liability', 'revenue'],
    );
    expect(groups.map((g) => g.label)).toEqual(['Aktiven', 'Ertrag']);
    expect(groups[0].accounts.map((a) => a.accountId)).toEqual(['w', 'y', 'x']);
  });
  it('moves the budget month into the fiscal year', () => {
    expect(monthInYear('2025-03', '2025-07-01', '2026-06-30')).toBe('2025-07');
    expect(monthInYear('2026-09', '2025-07-01', '2026-06-30')).toBe('2026-06');
    expect(monthInYear('2025-10', '2025-07-01', '2026-06-30')).toBe('2025-10');
  });
  it('adds up the year column from the whole year, exactly', () => {
    const annual = { monthlyBudgets: [
      { accountId: 'a', monthKey: '2025-01', amountMinor: 9_007_199_254_740_991 },
      { accountId: 'a', monthKey: '2025-02', amountMinor: 9_007_199_254_740_991 },
      { accountId: 'b', monthKey: '2025-02', amountMinor: 5 },
    ] } as unknown as Snapshot;
    expect(yearBudget(annual, 'a')).toBe(18_014_398_509_481_982n);
    expect(yearBudget(annual, 'c')).toBeNull();
  });
  it("writes an entry's lines as debit and credit postings", () => {
    expect(entryPosting({
      lines: [
        { accountId: 'a', accountNumber: '1000', accountName: 'Kasse', debitMinor: 500, creditMinor: 0 },
        { accountId: 'b', accountNumber: '3000', accountName: 'Ertrag', debitMinor: 0, creditMinor: 500 },
      ],
    } as never)).toBe('Soll: 1000 – Kasse · Haben: 3000 – Ertrag');
  });
});
