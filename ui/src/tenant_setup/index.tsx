import type { ComponentType } from 'react';
import type { TenantSetupWizardProps } from '../frame/moduleSlots';
import type { Invoke } from '../repositories/types';
import { OpeningBookingScreen } from './OpeningBookingScreen';
import { SettingsScreen } from './SettingsScreen';
import { TenantSetupWizard } from './TenantSetupWizard';
import type { ChartCatalog } from './TenantSetupWizard';
import type { ChartSelection } from './useChartPreview';

/** The chart catalogue commands the set-up wizard reads. */
export function createChartCatalog(invoke: Invoke): ChartCatalog {
  return {
    getChartTemplates: () => invoke('get_local_chart_templates'),
    previewChartTemplate: (selection: ChartSelection) =>
      invoke('preview_local_chart_template', { request: selection }),
  };
}

/** The set-up wizard, the opening booking and the settings page for the frame's slots. */
export function createTenantSetupScreens(invoke: Invoke) {
  const catalog = createChartCatalog(invoke);
  const Wizard: ComponentType<TenantSetupWizardProps> = (props) => <TenantSetupWizard {...props} catalog={catalog} />;
  return { TenantSetupWizard: Wizard, OpeningBookingScreen, SettingsScreen };
}
