// The journal screen in the page frame's accounting slot.
import type { ComponentType } from 'react';
import type { AccountingJournalScreenProps } from '../frame/moduleSlots';
import { JournalScreen } from './JournalScreen';
import { listOf, type ExpenseDraft, type ExpenseOpenItem, type PrivateExpense } from './worklist';

export const AccountingJournalScreen: ComponentType<AccountingJournalScreenProps> = (props) => (
  <JournalScreen
    repository={props.accountingRepository}
    wbsRepository={props.wbsRepository ?? null}
    onOpenWbsWorklistItem={props.onOpenWbsWorklistItem}
    canBook={props.canBook}
    sessionGeneration={props.sessionGeneration}
    tenantId={props.tenantId}
    onJournalChanged={props.onJournalChanged}
    expenseDrafts={listOf<ExpenseDraft>(props.expenseDrafts)}
    expenseOpenItems={listOf<ExpenseOpenItem>(props.worklistItems)}
    privateExpenses={listOf<PrivateExpense>(props.privateExpenses)}
    onOpenExpenseDraft={props.onOpenExpenseDraft}
    onFinalizeExpenseDraft={props.onFinalizeExpenseDraft}
    focusJournalEntryId={props.focusJournalEntryId}
    onFocusJournalEntryConsumed={props.onFocusConsumed}
    externalCreateRequest={props.externalCreateRequest}
    onExternalCreateRequestConsumed={props.onCreateRequestConsumed}
    fiscalYears={props.fiscalYears}
  />
);

export { JournalScreen };
export { BookingWorkflowModal } from './BookingWorkflowModal';
export type { BookingWorkflowModalProps, BookingWorkflowTab } from './BookingWorkflowModal';
