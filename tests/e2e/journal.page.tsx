// The page of the journal's browser test: the journal screen alone, with the
// page frame's accounting repository over the HTTP transport, so that every
// call goes through the test bridge to the real back end.
import { createRoot } from 'react-dom/client';
import { invoke } from '../../ui/src/bridge';
import { JournalScreen } from '../../ui/src/journal/JournalScreen';
import { createAccountingRepository } from '../../ui/src/repositories/accountingRepository';
import type { Invoke } from '../../ui/src/repositories/types';

const repository = createAccountingRepository(invoke as unknown as Invoke);
const params = new URLSearchParams(window.location.search);
const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <JournalScreen repository={repository} canBook sessionGeneration={1} tenantId={params.get('tenant') ?? ''} />,
  );
}
