import { ChartConfigurationPanel } from './ChartConfigurationPanel';
import { ChartTemplatePanel } from './ChartTemplatePanel';
import type { ChartRepository } from './chartRepository';

// The settings section "Kontenplan & Kontorollen": the template panel above
// the configuration panel. The page frame places it in its accounting
// category and hands it the repository, the permissions, the generation,
// the tenant and the accounts-changed notification.

export const chartSettingsSection = {
  id: 'account-plan',
  category: 'accounting',
  title: 'Kontenplan & Kontorollen',
  description: 'Kontenplan, Standardkonten und direkt buchbare Konten',
} as const;

export interface ChartSettingsProps {
  repository?: ChartRepository | null;
  accountingPermissions?: readonly string[] | null;
  generation?: number | null;
  tenantId?: string | null;
  onAccountsChanged?: () => void;
}

export function ChartSettings({
  repository,
  accountingPermissions,
  generation,
  tenantId,
  onAccountsChanged,
}: ChartSettingsProps) {
  if (!repository || !accountingPermissions || generation === null || generation === undefined || !tenantId) {
    return <p>Kontenplan konfigurieren</p>;
  }
  return (
    <div className="chart-settings">
      <ChartTemplatePanel key={`${tenantId}:${generation}`} repository={repository} />
      <ChartConfigurationPanel
        repository={repository}
        accountingPermissions={accountingPermissions}
        generation={generation}
        tenantId={tenantId}
        onAccountsChanged={onAccountsChanged}
      />
    </div>
  );
}

/** What the settings page hands a section body (the fields this section reads). */
export interface ChartSettingsSectionProps {
  accountingRepository: ChartRepository | null;
  accountingPermissions: readonly string[];
  sessionGeneration: number;
  tenantId: string;
  onAccountsChanged?: () => void;
}

/** The section as a settings-page body, on the page's accounting repository. */
export function ChartSettingsSection(props: ChartSettingsSectionProps) {
  return (
    <ChartSettings
      repository={props.accountingRepository}
      accountingPermissions={props.accountingPermissions}
      generation={props.sessionGeneration}
      tenantId={props.tenantId}
      onAccountsChanged={props.onAccountsChanged}
    />
  );
}
