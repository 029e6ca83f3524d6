// The page of the chart browser test: the chart settings section alone,
// with the page frame's accounting repository and the template calls over
// the HTTP transport, so that every call goes through the test bridge to the
// real back end.
import { createRoot } from 'react-dom/client';
import { invoke } from '../../ui/src/bridge';
import { ChartSettings } from '../../ui/src/chart/ChartSettings';
import { createChartTemplateCalls } from '../../ui/src/chart/chartRepository';
import type { ChartRepository } from '../../ui/src/chart/chartRepository';
import { createAccountingRepository } from '../../ui/src/repositories/accountingRepository';
import type { Invoke } from '../../ui/src/repositories/types';

const call = invoke as unknown as Invoke;
const repository = {
  ...createAccountingRepository(call),
  ...createChartTemplateCalls(call),
} as unknown as ChartRepository;
const params = new URLSearchParams(window.location.search);
const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <ChartSettings
      repository={repository}
      accountingPermissions={(params.get('permissions') ?? 'read,review').split(',')}
      generation={1}
      tenantId={params.get('tenant') ?? ''}
    />,
  );
}
