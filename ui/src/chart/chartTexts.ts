// Labels and records of the chart configuration section.
import type { AccountChangeRecord, AccountConfigurationRecord, AccountUsageRecord } from '../repositories/commandContract';

export interface ChartAccount {
  number: string;
  name: string;
  kind: string;
  group: string;
  directlyBookable: boolean;
}

export interface PartnerAccount {
  partnerName: string;
  role: string;
  accountNumber: string;
}

export interface ChartSelection {
  templateId: string;
  templateVersion: string;
  organizationForm: string;
  accountingMethod: string;
  vatMethod: string;
  vatTiming: string | null;
  partnerAccounts: PartnerAccount[];
}

export interface ResolvedChart {
  selection: ChartSelection;
  label: string;
  accounts: ChartAccount[];
  notices: string[];
  activationBlockers: string[];
}

export interface ChartTemplateSummary {
  id: string;
  version: string;
  label: string;
  organizationForm: string;
}

export interface ChartProvenance {
  selection: ChartSelection;
  label: string;
  customAccounts: ChartAccount[];
}

export interface ChartAccountConflict {
  number: string;
  existingName: string;
  proposedName: string;
  reason: string;
}

export interface ChartComparison {
  unchanged: string[];
  additions: ChartAccount[];
  conflicts: ChartAccountConflict[];
  retainedExisting: string[];
}

export type AccountConfigurationItem = AccountConfigurationRecord;

export type AccountUsage = AccountUsageRecord;

export type AccountChangeResult = AccountChangeRecord;

export const ACCOUNT_KINDS: ReadonlyArray<readonly [string, string]> = [
  ['asset', 'Aktiven'],
  ['liability', 'Fremdkapital'],
  ['equity', 'Eigenkapital'],
  ['revenue', 'Ertrag'],
  ['expense', 'Aufwand'],
];

export const ROLE_KEYS: ReadonlyArray<readonly [string, string]> = [
  ['cash', 'Kasse'],
  ['bank', 'Bank'],
  ['accounts_payable', 'Kreditoren'],
  ['accounts_receivable', 'Debitoren'],
  ['owner_clearing', 'Inhaber-Verrechnung'],
  ['shareholder_clearing', 'Gesellschafter-Verrechnung'],
  ['employee_clearing', 'Mitarbeitenden-Verrechnung'],
  ['private_equity', 'Privatkapital'],
  ['expense', 'Aufwand'],
];

export const DEFAULT_KEYS = ROLE_KEYS.slice(0, 5);

export function kindLabel(kind: string): string {
  return ACCOUNT_KINDS.find(([key]) => key === kind)?.[1] ?? 'Nicht zugeordnet';
}

export function roleLabel(key: string): string {
  return ROLE_KEYS.find(([k]) => k === key)?.[1] ?? key;
}

export function defaultKeyLabel(key: string): string {
  return DEFAULT_KEYS.find(([k]) => k === key)?.[1] ?? key;
}

export function accountLabel(account: { number: string; name: string }): string {
  return `${account.number} – ${account.name}`;
}

/**
 * A refused default account: the back end's text, and when the account lacks
 * the role of the default's key, which role to give it first.
 */
export function defaultRefusalText(
  text: string,
  defaultKey: string,
  account: { number: string; name: string; assignedRoleKeys: readonly string[] } | undefined,
): string {
  if (!account || account.assignedRoleKeys.includes(defaultKey)) return text;
  const role = roleLabel(defaultKey);
  return `${text} Das Konto ${accountLabel(account)} trägt die Rolle «${role}» nicht: Weisen Sie ihm zuerst unter «Erweiterte Kontorollen bearbeiten» die Rolle «${role}» zu und wählen Sie es dann als Standardkonto ${defaultKeyLabel(defaultKey)}.`;
}

/** The selection compared with (and adopted into) the tenant's chart. */
export function buildSelection(
  template: ChartTemplateSummary,
  provenance: ChartProvenance | null,
): ChartSelection {
  return {
    templateId: template.id,
    templateVersion: template.version,
    organizationForm: template.organizationForm,
    accountingMethod: provenance?.selection.accountingMethod ?? 'accrual',
    vatMethod: 'none',
    vatTiming: null,
    partnerAccounts:
      template.organizationForm === 'partnership' ? [...(provenance?.selection.partnerAccounts ?? [])] : [],
  };
}

const lower = (text: string) => text.trim().toLocaleLowerCase('de-CH');

/** Search and kind filter of the account list. */
export function filterAccounts(
  accounts: readonly AccountConfigurationItem[],
  query: string,
  kind: string,
): AccountConfigurationItem[] {
  const needle = lower(query);
  return accounts.filter(
    (a) =>
      (kind === '' || a.kind === kind) &&
      (needle === '' || a.number.includes(needle) || a.name.toLocaleLowerCase('de-CH').includes(needle)),
  );
}
