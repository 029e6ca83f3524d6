import type { AccountingRepository } from '../repositories/accountingRepository';
import type { Invoke } from '../repositories/types';
import type { ChartSelection } from './chartTexts';

/** The accounting repository methods the chart section calls. */
export type ChartRepository = Pick<
  AccountingRepository,
  | 'getChartTemplates'
  | 'previewChartTemplate'
  | 'getChartProvenance'
  | 'compareChartTemplate'
  | 'adoptChartTemplate'
  | 'getAccountConfiguration'
  | 'getAccountUsage'
  | 'createAccount'
  | 'updateAccount'
  | 'deleteOrReplaceAccount'
  | 'setAccountDirectlyBookable'
  | 'assignAccountRole'
  | 'removeAccountRole'
  | 'setFiscalYearAccountDefault'
>;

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
