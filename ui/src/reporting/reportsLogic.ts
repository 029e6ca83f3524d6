// What the reports screen computes itself: it computes no balance (every
// figure is the snapshot's); it groups, sorts, filters and formats, reads
// typed budget amounts, and adds up an account's monthly budgets for the
// year column.
import type {
  AccountLedgerRecord,
  JournalEntryRecord,
  LocalReportingSnapshotRecord,
  MonthlyBudgetAmountRecord,
  ReportingAccountBalanceRecord,
} from '../repositories/commandContract';
import { formatMoney, moneyInputError, parseMoneyInput } from '../kit';

export type Snapshot = LocalReportingSnapshotRecord;
export type AccountRow = ReportingAccountBalanceRecord;
export type Period = { from: string; to: string };

export const REPORT_TEXTS = {
  title: 'Auswertungen',
  loading: 'Geschäftsjahr wird nativ geladen …',
  loadFailed: 'Auswertungen konnten nicht geladen werden.',
  saveFailed: 'Budget konnte nicht gespeichert werden.',
  saved: 'Das Budget wurde gespeichert. Gespeichert sind jetzt:',
  savedNotShown: 'Das Budget wurde gespeichert. Die Auswertungen konnten danach nicht neu geladen werden; bitte laden Sie sie neu.',
  invalidBudgets:
    'Das Budget wurde nicht gespeichert. Bitte geben Sie die Beträge als CHF-Betrag ein (z. B. 24\'000 oder 1500.50) bei:',
  nothingToSave: 'Es wurde kein Budgetbetrag geändert.',
  unavailable: 'Auswertungen sind nicht verfügbar.',
  budgetHint:
    'Pro Konto kannst du den Monats- oder Jahresbetrag eintragen. Ein Jahresbetrag wird exakt auf zwölf Monate verteilt; spätere Monatswerte überschreiben nur den gewählten Monat.',
  noJournal: 'Keine Journalbuchungen im ausgewählten Zeitraum.',
  noLedgerLines: 'Keine Kontoblattzeilen im ausgewählten Zeitraum.',
} as const;

export type TabId =
  | 'budget'
  | 'journal'
  | 'ledgers'
  | 'chart'
  | 'trialBalance'
  | 'balanceSheet'
  | 'balance'
  | 'incomeStatement';

export const TABS: readonly { id: TabId; label: string }[] = [
  { id: 'budget', label: 'Budget' },
  { id: 'journal', label: 'Journal' },
  { id: 'ledgers', label: 'Kontoblätter' },
  { id: 'chart', label: 'Kontenplan' },
  { id: 'trialBalance', label: 'Summen- und Saldenliste' },
  { id: 'balanceSheet', label: 'Saldenbilanz' },
  { id: 'balance', label: 'Bilanz' },
  { id: 'incomeStatement', label: 'Erfolgsrechnung' },
];

export type Kind = 'asset' | 'liability' | 'equity' | 'revenue' | 'expense';

export const KIND_GROUPS: readonly { kind: Kind; label: string }[] = [
  { kind: 'asset', label: 'Aktiven' },
  { kind: 'liability', label: 'Passiven' },
  { kind: 'equity', label: 'Eigenkapital' },
  { kind: 'revenue', label: 'Ertrag' },
  { kind: 'expense', label: 'Aufwand' },
];

export const ALL_KINDS: readonly Kind[] = ['asset', 'liability', 'equity', 'revenue', 'expense'];
export const BALANCE_KINDS: readonly Kind[] = ['asset', 'liability', 'equity'];
export const RESULT_KINDS: readonly Kind[] = ['revenue', 'expense'];

export function tabLabel(id: TabId | null | undefined): string {
  return TABS.find((t) => t.id === id)?.label ?? 'Auswertung';
}

export function accountLabel(account: { number: string; name: string }): string {
  return `${account.number} – ${account.name}`;
}

// Digit runs compare as numbers (200 before 1020), case and accents are ignored.
const collator = new Intl.Collator('de-CH', { numeric: true, sensitivity: 'base' });

export function compareAccounts(a: AccountRow, b: AccountRow): number {
  return collator.compare(a.number, b.number) || collator.compare(a.name, b.name);
}

export interface AccountGroup {
  kind: Kind;
  label: string;
  accounts: AccountRow[];
}

/** The kind groups of `kinds` that hold at least one of the accounts, each sorted by number, then name. */
export function groupAccounts(accounts: readonly AccountRow[], kinds: readonly Kind[]): AccountGroup[] {
  return KIND_GROUPS.filter((g) => kinds.includes(g.kind))
    .map((g) => ({ ...g, accounts: accounts.filter((a) => a.kind === g.kind).sort(compareAccounts) }))
    .filter((g) => g.accounts.length > 0);
}

/**
 * A typed budget amount in minor units, read as every amount field reads it
 * ("24'000", "1500.50", "0"); any other text (a negative amount among them)
 * and a value beyond 2^53 − 1 minor units have no value, so no negative
 * budget is ever sent.
 */
export function parseBudgetAmount(text: string): number | null {
  const parsed = parseMoneyInput(text, { allowZero: true });
  return parsed.ok ? parsed.value : null;
}

/** The refusal beside a typed budget, empty when it has a value or nothing was typed. */
export function budgetFieldError(text: string | undefined): string {
  return text === undefined ? '' : moneyInputError(text, { allowZero: true });
}

/** A stored amount in an entry field: "-" when negative, the whole part, ".", two decimals; exact for any size. */
export function storedAmountText(minor: number | bigint): string {
  const value = typeof minor === 'bigint' ? minor : BigInt(Math.trunc(minor));
  const negative = value < 0n;
  const magnitude = negative ? -value : value;
  return `${negative ? '-' : ''}${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, '0')}`;
}

/** Money for a sum that may lie beyond the safe integers. */
export function formatBigMoney(minor: bigint): string {
  return formatMoney(minor);
}

export function monthOf(date: string): string {
  return date.slice(0, 7);
}

/** The month moved into the fiscal year (compared as text). */
export function monthInYear(month: string, startsOn: string, endsOn: string): string {
  const first = monthOf(startsOn);
  const last = monthOf(endsOn);
  if (month < first) return first;
  if (month > last) return last;
  return month;
}

export function storedMonthBudget(snapshot: Snapshot, accountId: string, month: string): number | null {
  const row = snapshot.monthlyBudgets.find((b) => b.accountId === accountId && b.monthKey === month);
  return row ? row.amountMinor : null;
}

/** The sum of the account's monthly budgets of the whole year; null when it has none. */
export function yearBudget(annual: Snapshot | null, accountId: string): bigint | null {
  if (!annual) return null;
  const rows = annual.monthlyBudgets.filter((b: MonthlyBudgetAmountRecord) => b.accountId === accountId);
  if (rows.length === 0) return null;
  return rows.reduce((sum, b) => sum + BigInt(Math.trunc(b.amountMinor)), 0n);
}

/** The budget tab's accounts: with a budget in the period or any month budget in the year, or all. */
export function budgetAccounts(snapshot: Snapshot, annual: Snapshot | null, showAll: boolean): AccountRow[] {
  if (showAll) return snapshot.accounts;
  const budgeted = new Set((annual?.monthlyBudgets ?? []).map((b) => b.accountId));
  return snapshot.accounts.filter((a) => a.hasBudget || budgeted.has(a.accountId));
}

/** Typed texts: monthly by month key, then account id; annual by account id. */
export type MonthlyEdits = Record<string, Record<string, string>>;
export type AnnualEdits = Record<string, string>;

export function typeMonthly(
  edits: { monthly: MonthlyEdits; annual: AnnualEdits },
  month: string,
  accountId: string,
  text: string,
): { monthly: MonthlyEdits; annual: AnnualEdits } {
  const { [accountId]: _dropped, ...annual } = edits.annual;
  return { monthly: { ...edits.monthly, [month]: { ...(edits.monthly[month] ?? {}), [accountId]: text } }, annual };
}

export function typeAnnual(
  edits: { monthly: MonthlyEdits; annual: AnnualEdits },
  accountId: string,
  text: string,
): { monthly: MonthlyEdits; annual: AnnualEdits } {
  const monthly: MonthlyEdits = {};
  for (const [month, byAccount] of Object.entries(edits.monthly)) {
    const { [accountId]: _dropped, ...rest } = byAccount;
    monthly[month] = rest;
  }
  return { monthly, annual: { ...edits.annual, [accountId]: text } };
}

export type AnnualValue = { accountId: string; amountMinor: number };
export type MonthlyValue = { accountId: string; monthKey: string; amountMinor: number };

/**
 * What a save sends: the typed texts that have a value; monthly ones of the
 * budget month only. A field left empty is not sent; a text that is no
 * amount goes to `invalid` (its account id), and a save with any is refused.
 */
export function saveLists(
  edits: { monthly: MonthlyEdits; annual: AnnualEdits },
  month: string,
): { annual: AnnualValue[]; monthly: MonthlyValue[]; invalid: string[] } {
  const annual: AnnualValue[] = [];
  const invalid: string[] = [];
  for (const [accountId, text] of Object.entries(edits.annual)) {
    const value = parseBudgetAmount(text);
    if (value !== null) annual.push({ accountId, amountMinor: value });
    else if (text.trim() !== '') invalid.push(accountId);
  }
  const monthly: MonthlyValue[] = [];
  for (const [accountId, text] of Object.entries(edits.monthly[month] ?? {})) {
    const value = parseBudgetAmount(text);
    if (value !== null) monthly.push({ accountId, monthKey: month, amountMinor: value });
    else if (text.trim() !== '' && !invalid.includes(accountId)) invalid.push(accountId);
  }
  return { annual, monthly, invalid };
}

/** "Dezember 2026" for "2026-12". */
export function monthLabel(month: string): string {
  const match = /^(\d{4})-(\d{2})$/.exec(month);
  const names = ['Januar', 'Februar', 'März', 'April', 'Mai', 'Juni', 'Juli', 'August', 'September', 'Oktober', 'November', 'Dezember'];
  if (!match) return month;
  const index = Number(match[2]) - 1;
  return index >= 0 && index < 12 ? `${names[index]} ${match[1]}` : month;
}

/**
 * The confirmation after a save, from what the store holds after it: one
 * line per saved account with its year budget and, for a monthly save, the
 * budget month's amount.
 */
export function savedBudgetLines(
  saved: { annual: AnnualValue[]; monthly: MonthlyValue[] },
  month: string,
  snapshot: Snapshot,
  annualSnapshot: Snapshot | null,
): string[] {
  const ids = [...new Set([...saved.annual.map((v) => v.accountId), ...saved.monthly.map((v) => v.accountId)])];
  return ids.map((accountId) => {
    const account = snapshot.accounts.find((a) => a.accountId === accountId);
    const label = account ? accountLabel(account) : accountId;
    const parts: string[] = [];
    const year = yearBudget(annualSnapshot, accountId);
    parts.push(`Jahresbudget ${year === null ? '—' : formatMoney(year)}`);
    if (saved.monthly.some((v) => v.accountId === accountId)) {
      const stored = storedMonthBudget(snapshot, accountId, month);
      parts.push(`${monthLabel(month)} ${stored === null ? '—' : formatMoney(stored)}`);
    }
    return `${label}: ${parts.join(', ')}`;
  });
}

/** The value shown in print beside an entry field. */
export function printedBudget(typed: string | undefined, stored: number | bigint | null): string {
  if (typed !== undefined) {
    if (typed.trim() === '') return '—';
    const value = parseBudgetAmount(typed);
    return value === null ? typed : formatMoney(value);
  }
  if (stored === null) return '—';
  return typeof stored === 'bigint' ? formatBigMoney(stored) : formatMoney(stored);
}

/** "Soll: 1000 – Kasse · Haben: 1020 – Bank". */
export function entryPosting(entry: JournalEntryRecord): string {
  return entry.lines
    .map((line) => `${line.debitMinor !== 0 ? 'Soll: ' : 'Haben: '}${line.accountNumber} – ${line.accountName}`)
    .join(' · ');
}

export function ledgerOf(snapshot: Snapshot, accountId: string): AccountLedgerRecord | null {
  return snapshot.ledgers.find((l) => l.accountId === accountId) ?? null;
}

/** An error object's message, else the screen's own text (every refusal of the back end is a plain string). */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && typeof error.message === 'string' && error.message.trim() !== '') return error.message;
  return fallback;
}
