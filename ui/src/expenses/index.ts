// The expenses page and its parts.
export { ExpensesScreen } from './ExpensesScreen';
export { ACTION_LABELS, ExpenseWorklist } from './ExpenseWorklist';
export { DirectExpenseDialog } from './DirectExpenseDialog';
export type { DirectExpenseDialogProps } from './DirectExpenseDialog';
export { PrivateExpenseDialog } from './PrivateExpenseDialog';
export type { PrivateExpenseDialogProps, PrivateMemory } from './PrivateExpenseDialog';
export { REIMBURSEMENT_TEXTS, ReimbursementDialog } from './ReimbursementDialog';
export type { ReimbursementDialogProps, ReimbursementValues } from './ReimbursementDialog';
export { FINALIZERS, offeredTools, toolOffered } from './pageActions';
export type { RailTool } from './pageActions';
export {
  batchPayable,
  buildRows,
  filterRows,
  listFrom,
  openTarget,
  privateExpenseStatus,
  rowActions,
  rowMenuActions,
  sortRows,
  statusTone,
} from './worklistRows';
export type {
  CreditorDraftItem,
  DirectExpenseItem,
  ExpenseLists,
  ExpenseRow,
  OpenItem,
  PrivateExpenseItem,
  ReversedDocumentItem,
  MenuAction,
  RowAction,
  SupplierCreditItem,
} from './worklistRows';
export { BatchReimbursementDialog, BATCH_REIMBURSEMENT_TEXTS } from './BatchReimbursementDialog';
export type { BatchReimbursementDialogProps, BatchReimbursementValues } from './BatchReimbursementDialog';
export { RoleHint, RoleHintContext } from './RoleHint';
export type { RoleHintSource } from './RoleHint';
export { ROLE_REFUSAL, clearingFirst, hasClearingRole, roleHint, rolesFrom } from './roleHints';
export type { AccountRoles, RoleNeed } from './roleHints';
