import type { AccountingRepository } from '../repositories/accountingRepository';
import type { CreditorsRepository } from '../repositories/creditorsRepository';
import type { WbsRepository } from '../repositories/smallRepositories';
import { listOf } from './listOf';
import { buildAlerts } from './modules';
import type { Alert } from './modules';
import { buildSearchRecords } from './search';
import type { SearchRecord } from './search';
import { useDataOnUse, useModuleData } from './useModuleData';

export interface FrameLookupSources {
  creditors: Pick<CreditorsRepository, 'getOpenItems' | 'getCreditorDrafts' | 'getDirectExpenses' | 'getPrivateExpenses'>;
  accounting: Pick<AccountingRepository, 'getJournal'>;
  wbs: Pick<WbsRepository, 'listDocuments'>;
}

export interface FrameLookups {
  searchRecords: SearchRecord[];
  alerts: Alert[];
  /** The search field was used: its records load (once per keys). */
  onSearchUsed: () => void;
  /** The task hints were opened. They load with the frame (their count is always shown); kept for the panel. */
  onHintsUsed: () => void;
}

// A list that cannot be loaded (not served, refused for the accounting
// method) is empty here, without a notice: the module's own screen says why.
const NO_RECORDS: SearchRecord[] = [];
const NO_ALERTS: Alert[] = [];

const NOTHING = () => undefined;

const orEmpty = (answer: Promise<unknown>): Promise<unknown> => answer.catch(() => []);

/**
 * The frame's search records and task hints. The hints (open items and
 * drafts, two short lists) load with the frame, because the bell shows their
 * count at all times; the search records load when the search field is used.
 * `keys` (generation, tenant, refresh counter) reload the hints and drop the
 * search records until the next use. Nothing loads while `ready` is false
 * (before set-up).
 */
export function useFrameLookups(sources: FrameLookupSources, ready: boolean, keys: readonly unknown[]): FrameLookups {
  const { creditors, accounting, wbs } = sources;
  const hints = useModuleData(
    ready
      ? async () => {
          const [worklist, drafts] = await Promise.all([orEmpty(creditors.getOpenItems()), orEmpty(creditors.getCreditorDrafts())]);
          return buildAlerts(listOf(worklist, 'items'), listOf(drafts, 'items', 'drafts').length);
        }
      : null,
    '',
    keys,
  );
  const search = useDataOnUse(
    ready
      ? async () => {
          const [documents, drafts, worklist, direct, privateExpenses, journal] = await Promise.all([
            orEmpty(wbs.listDocuments()),
            orEmpty(creditors.getCreditorDrafts()),
            orEmpty(creditors.getOpenItems()),
            orEmpty(creditors.getDirectExpenses()),
            orEmpty(creditors.getPrivateExpenses()),
            orEmpty(accounting.getJournal({})),
          ]);
          return buildSearchRecords({
            wbsDocuments: listOf(documents, 'documents', 'items') as never,
            creditorDrafts: listOf(drafts, 'items', 'drafts') as never,
            openItems: listOf(worklist, 'items') as never,
            directExpenses: listOf(direct, 'items', 'expenses') as never,
            privateExpenses: listOf(privateExpenses, 'items', 'expenses') as never,
            journalEntries: listOf(journal, 'entries', 'items') as never,
          });
        }
      : null,
    '',
    keys,
  );
  return {
    searchRecords: search.data ?? NO_RECORDS,
    alerts: hints.data ?? NO_ALERTS,
    onSearchUsed: search.use,
    onHintsUsed: NOTHING,
  };
}
