import type { Invoke } from '../repositories/types';
import type { ChartSelection } from './chartTexts';

/** The accounting repository methods the chart section calls. */
export interface ChartRepository {
  getChartTemplates: () => Promise<unknown>;
  previewChartTemplate: (selection: ChartSelection) => Promise<unknown>;
  getChartProvenance: () => Promise<unknown>;
  compareChartTemplate: (selection: ChartSelection) => Promise<unknown>;
  adoptChartTemplate: (selection: ChartSelection) => Promise<unknown>;
  getAccountConfiguration: () => Promise<unknown>;
  getAccountUsage: (accountId: string) => Promise<unknown>;
  createAccount: (input: Record<string, unknown>) => Promise<unknown>;
  updateAccount: (accountId: string, changes: Record<string, unknown>) => Promise<unknown>;
  deleteOrReplaceAccount: (accountId: string, choice: Record<string, unknown>) => Promise<unknown>;
  setAccountDirectlyBookable: (accountId: string, isDirectlyBookable: boolean) => Promise<unknown>;
  assignAccountRole: (accountId: string, roleKey: string) => Promise<unknown>;
  removeAccountRole: (accountId: string, roleKey: string) => Promise<unknown>;
  setFiscalYearAccountDefault: (defaultKey: string, accountId: string) => Promise<unknown>;
}

/** The template calls over the shell's invoke (one command each, the selection as `request`). */
export function createChartTemplateCalls(invoke: Invoke) {
  return {
    getChartTemplates: () => invoke('get_local_chart_templates'),
    previewChartTemplate: (selection: ChartSelection) =>
      invoke('preview_local_chart_template', { request: selection }),
    getChartProvenance: () => invoke('get_local_chart_provenance'),
    compareChartTemplate: (selection: ChartSelection) =>
      invoke('compare_local_chart_template', { request: selection }),
    adoptChartTemplate: (selection: ChartSelection) => invoke('adopt_local_chart_template', { request: selection }),
  };
}
