// The data a module screen of the page frame shows, loaded by its slot while
// the module is shown (the screens are keyed by generation and tenant, so a
// slot mounts afresh for each). A list that cannot be loaded is handed on
// empty, as the screens have always received it.
import { useCallback } from 'react';
import type { ComponentType } from 'react';
import type { CreditorsRepository } from '../repositories/creditorsRepository';
import type { AccountingJournalScreenProps, DashboardScreenProps } from './moduleSlots';
import { useModuleData } from './useModuleData';

type ListSources = Pick<CreditorsRepository, 'getOpenItems' | 'getCreditorDrafts' | 'getPrivateExpenses'>;

const orNull = <T,>(answer: Promise<T>): Promise<T | null> => answer.catch(() => null);

export function DashboardSlot({
  Screen,
  creditors,
  ...props
}: Omit<DashboardScreenProps, 'openSupplierItems' | 'creditorDraftCount'> & {
  Screen: ComponentType<DashboardScreenProps>;
  creditors: ListSources;
}) {
  const { data } = useModuleData(
    async () => {
      const [worklist, drafts] = await Promise.all([orNull(creditors.getOpenItems()), orNull(creditors.getCreditorDrafts())]);
      return { openItems: worklist?.items ?? [], draftCount: drafts?.length ?? 0 };
    },
    '',
    [props.refreshKey],
  );
  return <Screen {...props} openSupplierItems={data?.openItems ?? []} creditorDraftCount={data?.draftCount ?? 0} />;
}

export function AccountingSlot({
  Screen,
  creditors,
  ...props
}: Omit<AccountingJournalScreenProps, 'expenseDrafts' | 'worklistItems' | 'privateExpenses'> & {
  Screen: ComponentType<AccountingJournalScreenProps>;
  creditors: ListSources;
}) {
  const lists = useModuleData(
    async () => {
      const [drafts, worklist, privateExpenses] = await Promise.all([
        orNull(creditors.getCreditorDrafts()),
        orNull(creditors.getOpenItems()),
        orNull(creditors.getPrivateExpenses()),
      ]);
      return { drafts, worklistItems: worklist?.items ?? [], privateExpenses };
    },
    '',
    [],
  );
  const { reload } = lists;
  const { onJournalChanged, onFinalizeExpenseDraft } = props;
  // Bookings and finalized drafts change the worklist's expense rows.
  const journalChanged = useCallback(() => {
    onJournalChanged();
    void reload();
  }, [onJournalChanged, reload]);
  const finalizeExpenseDraft = useCallback(
    async (draft: { documentId: string; documentType: string }) => {
      const answer = await onFinalizeExpenseDraft(draft);
      // The frame answers nothing for a document type it does not finalize.
      if (answer !== undefined) await reload();
      return answer;
    },
    [onFinalizeExpenseDraft, reload],
  );
  return (
    <Screen
      {...props}
      expenseDrafts={lists.data?.drafts ?? null}
      worklistItems={lists.data?.worklistItems ?? []}
      privateExpenses={lists.data?.privateExpenses ?? null}
      onJournalChanged={journalChanged}
      onFinalizeExpenseDraft={finalizeExpenseDraft}
    />
  );
}
