// The page of the fiscal-year browser test: the settings section alone,
// with the page frame's accounting repository over the HTTP transport, so
// that every call goes through the test bridge to the real back end. The
// settings page of the frame places the same component.
import { createRoot } from 'react-dom/client';
import { invoke } from '../../ui/src/bridge';
import { FiscalYearSettings } from '../../ui/src/fiscal_years/FiscalYearSettings';
import { createAccountingRepository } from '../../ui/src/repositories/accountingRepository';
import type { Invoke } from '../../ui/src/repositories/types';

const repository = createAccountingRepository(invoke as unknown as Invoke);
const params = new URLSearchParams(window.location.search);
const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <FiscalYearSettings
      repository={repository}
      accountingPermissions={(params.get('permissions') ?? 'read,review').split(',')}
      generation={1}
      tenantId={params.get('tenant') ?? ''}
    />,
  );
}
