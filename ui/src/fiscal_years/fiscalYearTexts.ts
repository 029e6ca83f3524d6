// How fiscal years are shown: labels, dates, status, accounting methods and
// the readiness reasons of the management view, all in German.
import type { FiscalYearManagementRecord } from '../repositories/commandContract';

export interface CloseRunSummary {
  closeRunId: string;
  status: string;
  archiveVersion: number;
  archiveStatus: string | null;
}

/** One item of the management view, as the back end answers it. */
export type FiscalYearManagementItem = FiscalYearManagementRecord;

export interface FiscalYearChartOption {
  chartVersionId: string;
  label: string;
}

/** "Geschäftsjahr 2025": the start year, also for a year that ends in the next one. */
export function yearLabel(startsOn: string): string {
  return `Geschäftsjahr ${String(startsOn).slice(0, 4)}`;
}

export function yearStart(startsOn: string): string {
  return String(startsOn).slice(0, 4);
}

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const SWISS_DATE = new Intl.DateTimeFormat('de-CH', {
  day: '2-digit',
  month: '2-digit',
  year: '2-digit',
  timeZone: 'Europe/Zurich',
});

/**
 * "2025-03-07" → "07.03.25" by rearranging the text (no time zone can move the
 * day); another text that reads as a date is formatted for de-CH in Zurich
 * time; anything else is shown as it is.
 */
export function formatFiscalYearDate(value: string): string {
  const match = ISO_DATE.exec(value);
  if (match) return `${match[3]}.${match[2]}.${match[1].slice(2)}`;
  const parsed = new Date(value);
  if (value.trim() !== '' && !Number.isNaN(parsed.getTime())) return SWISS_DATE.format(parsed);
  return value;
}

export function periodText(startsOn: string, endsOn: string): string {
  return `${formatFiscalYearDate(startsOn)} – ${formatFiscalYearDate(endsOn)}`;
}

export function statusText(status: string): string {
  switch (status) {
    case 'closed':
      return 'Geschlossen';
    case 'closing':
      return 'Abschluss wird vorbereitet';
    case 'reopening':
      return 'Wiedereröffnung wird vorbereitet';
    default:
      return 'Offen';
  }
}

/** The four accounting methods in the order the select offers them. */
export const ACCOUNTING_METHODS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'accrual', label: 'Doppelte Buchhaltung – periodengerecht' },
  { value: 'cash', label: 'Zahlungsgesteuerte doppelte Buchhaltung' },
  { value: 'income_expense', label: 'Einnahmen-Ausgaben-Rechnung' },
  { value: 'cash_book', label: 'Kassenbuch' },
];

export function methodText(method: string): string {
  return ACCOUNTING_METHODS.find((m) => m.value === method)?.label ?? method;
}

const REASONS: Record<string, string> = {
  fiscal_year_not_open: 'Das Geschäftsjahr ist geschlossen.',
  fiscal_year_invalid: 'Der Zeitraum des Geschäftsjahres ist ungültig.',
  accounting_method_missing: 'Buchhaltungsart bestätigen.',
  chart_context_missing: 'Kontenplanversion bestätigen.',
  account_roles_missing: 'Erforderliche Kontorollen fehlen.',
  standard_accounts_missing: 'Standardkonten fehlen.',
};

/** What a year's chart needs: its default keys, each with the role its account carries. */
export interface ChartRequirement {
  defaultKey: string;
  roleKey: string;
}

/** The needs of a chart without stored template: accounts payable, cash, bank, owner clearing. */
export const FALLBACK_REQUIREMENTS: readonly ChartRequirement[] = [
  { defaultKey: 'accounts_payable', roleKey: 'accounts_payable' },
  { defaultKey: 'cash', roleKey: 'cash' },
  { defaultKey: 'bank', roleKey: 'bank' },
  { defaultKey: 'owner_clearing', roleKey: 'owner_clearing' },
];

/**
 * What a year without stored template needs, as the back end's check reads
 * it: the cash book books on its cash account alone; a company (GmbH, AG)
 * clears private expenses against its shareholders (the role
 * "Gesellschafter-Verrechnung", which has no default account; any clearing
 * role meets it, as its private expenses accept any) instead of an owner;
 * every other tenant needs the four keys.
 */
export function fallbackRequirements(
  method: string | null | undefined,
  organizationForm: string | null | undefined,
): ChartRequirement[] {
  if (method === 'cash_book') return [{ defaultKey: 'cash', roleKey: 'cash' }];
  const company = organizationForm === 'gmbh' || organizationForm === 'ag';
  return FALLBACK_REQUIREMENTS.map((r) =>
    r.roleKey === 'owner_clearing' && company ? { defaultKey: '', roleKey: 'shareholder_clearing' } : { ...r },
  );
}

/**
 * Whether the card reads "Konfiguration vollständig": nothing the year's
 * bookings need is missing. The status of a year being closed, or closed,
 * is shown on its own line and is no gap in its configuration.
 */
export function configurationCompleteForCard(reasons: readonly string[]): boolean {
  return reasons.every((code) => code === 'fiscal_year_not_open');
}

/**
 * What the method's own bookings test beyond the chart's defaults (a role
 * without default has the default key ''): the income/expense method books
 * only on accounts with the role "Aufwand" and pays through the default bank
 * account; the cash book records on the default cash account.
 */
export function methodRequirements(method: string | null | undefined): ChartRequirement[] {
  if (method === 'income_expense')
    return [
      { defaultKey: '', roleKey: 'expense' },
      { defaultKey: 'bank', roleKey: 'bank' },
    ];
  if (method === 'cash_book') return [{ defaultKey: 'cash', roleKey: 'cash' }];
  return [];
}

/** What one year lacks, named with the chart section's labels; null when not known. */
export interface MissingChartSetup {
  roles: string[];
  defaults: string[];
}

/**
 * The chart section's sentence naming what a reason code lacks, or empty:
 * "Fehlende Kontorollen: Kasse, Bank." and "Fehlende Standardkonten: …",
 * each pointing to the section "Kontenplan & Kontorollen".
 */
export function reasonDetail(code: string, missing: MissingChartSetup | null = null): string {
  const names = code === 'account_roles_missing' ? missing?.roles : code === 'standard_accounts_missing' ? missing?.defaults : undefined;
  if (code === 'account_roles_missing') {
    return names && names.length > 0
      ? `Fehlende Kontorollen: ${names.join(', ')} (im Bereich «Kontenplan & Kontorollen» zuordnen).`
      : 'Die Kontorollen werden im Bereich «Kontenplan & Kontorollen» zugeordnet.';
  }
  if (code === 'standard_accounts_missing') {
    return names && names.length > 0
      ? `Fehlende Standardkonten: ${names.join(', ')} (im Bereich «Kontenplan & Kontorollen» wählen).`
      : 'Die Standardkonten werden im Bereich «Kontenplan & Kontorollen» gewählt.';
  }
  return '';
}

/** Reasons that the chart section ("Kontenplan & Kontorollen") settles. */
export function isChartReason(code: string): boolean {
  return code === 'account_roles_missing' || code === 'standard_accounts_missing';
}

export function reasonText(code: string): string {
  return Object.prototype.hasOwnProperty.call(REASONS, code) ? REASONS[code] : 'Die Konfiguration ist noch unvollständig.';
}

const INCOMPLETE = /^(Das Geschäftsjahr ist nicht vollständig konfiguriert): ([a-z_, ]+)\.$/;

/**
 * A refusal as the user reads it: the activation's list of reason codes
 * ("… konfiguriert: chart_context_missing, account_roles_missing.") becomes
 * the German reasons; every other text stays as it is.
 */
export function refusalText(text: string, missing: MissingChartSetup | null = null): string {
  const match = INCOMPLETE.exec(text);
  if (!match) return text;
  const reasons = match[2]
    .split(',')
    .map((code) => [reasonText(code.trim()), reasonDetail(code.trim(), missing)].filter(Boolean).join(' '));
  return `${match[1]}: ${reasons.join(' ')}`;
}
