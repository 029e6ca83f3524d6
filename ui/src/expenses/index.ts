// The parts of the expenses page (composed in ../creditors/ExpensesScreen).
export { ExpenseWorklist } from './ExpenseWorklist';
export { DirectExpenseDialog } from './DirectExpenseDialog';
export type { DirectExpenseDialogProps } from './DirectExpenseDialog';
export { PrivateExpenseDialog } from './PrivateExpenseDialog';
export type { PrivateExpenseDialogProps, PrivateMemory } from './PrivateExpenseDialog';
export { REIMBURSEMENT_TEXTS, ReimbursementDialog } from './ReimbursementDialog';
export type { ReimbursementDialogProps, ReimbursementValues } from './ReimbursementDialog';
export { FINALIZERS, offeredTools, toolOffered } from './pageActions';
export type { RailTool } from './pageActions';
export { buildRows, filterRows, listFrom, openTarget, privateExpenseStatus, rowActions, sortRows, statusTone } from './worklistRows';
export type {
  CreditorDraftItem,
  DirectExpenseItem,
  ExpenseLists,
  ExpenseRow,
  OpenItem,
  PrivateExpenseItem,
  RowAction,
  SupplierCreditItem,
} from './worklistRows';
