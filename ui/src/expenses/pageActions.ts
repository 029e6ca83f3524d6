import type { ExpenseActionName, ExpenseActions } from '../frame/moduleSlots';

// Which tools the expenses page offers: each only when the frame hands in the
// handlers its dialog calls, the expense dialogs only under a method that
// books them, and under the cash-book method none that books.

export type RailTool =
  | 'suppliers'
  | 'supplier-invoice'
  | 'new-expense'
  | 'direct-expense'
  | 'private-expense'
  | 'credit'
  | 'batch-payment'
  | 'batch-reimbursement';

const DIRECT_EXPENSE_HANDLERS: readonly ExpenseActionName[] = [
  'createSupplier',
  'createDirectExpenseDraft',
  'updateDirectExpenseDraft',
  'bookDirectExpenseDirect',
  'importDraftAttachment',
  'finalizeDirectExpense',
  'deleteDraft',
];

/** The handlers (names of the frame's actions) each tool's dialog needs. */
export const TOOL_HANDLERS: Record<RailTool, readonly ExpenseActionName[]> = {
  suppliers: ['updateSupplier', 'archiveSupplier', 'deleteUnusedSupplier'],
  'supplier-invoice': [
    'createDraft',
    'updateSupplierInvoiceDraft',
    'confirmDuplicateOverride',
    'bookSupplierInvoiceDirect',
    'finalizeSupplierInvoice',
    'deleteDraft',
    'importDraftAttachment',
  ],
  'new-expense': DIRECT_EXPENSE_HANDLERS,
  'direct-expense': DIRECT_EXPENSE_HANDLERS,
  'private-expense': [
    'createPrivateExpenseDraft',
    'updatePrivateExpenseDraft',
    'bookPrivateExpenseDirect',
    'importDraftAttachment',
    'finalizePrivateExpense',
    'deleteDraft',
    'recordPrivateExpenseReimbursement',
  ],
  credit: ['createSupplierCreditDraft', 'finalizeSupplierCredit', 'importDraftAttachment'],
  'batch-payment': ['recordSupplierBatchPayment'],
  'batch-reimbursement': ['recordPrivateExpenseBatchReimbursement'],
};

export const RAIL_ORDER: readonly RailTool[] = [
  'suppliers',
  'supplier-invoice',
  'new-expense',
  'direct-expense',
  'private-expense',
  'credit',
  'batch-payment',
  'batch-reimbursement',
];

const EXPENSE_METHODS = new Set(['accrual', 'cash', 'income_expense']);

export function hasHandlers(actions: ExpenseActions, names: readonly ExpenseActionName[]): boolean {
  return names.every((name) => typeof actions[name] === 'function');
}

/** Whether a tool's dialog may be shown at all. */
export function toolOffered(tool: RailTool, actions: ExpenseActions, method: string | null | undefined): boolean {
  if (!hasHandlers(actions, TOOL_HANDLERS[tool])) return false;
  if (method === 'cash_book') return tool === 'suppliers';
  if (
    tool === 'new-expense' ||
    tool === 'direct-expense' ||
    tool === 'private-expense' ||
    tool === 'batch-payment' ||
    tool === 'batch-reimbursement'
  )
    return EXPENSE_METHODS.has(method ?? '');
  return true;
}

export function offeredTools(actions: ExpenseActions, method: string | null | undefined): RailTool[] {
  return RAIL_ORDER.filter((tool) => toolOffered(tool, actions, method));
}

/** The frame's handler of the worklist's "Definitiv buchen" by draft type, with its fallback text. */
export const FINALIZERS: Record<string, { action: 'finalizeSupplierInvoice' | 'finalizeDirectExpense' | 'finalizePrivateExpense'; fallback: string }> = {
  supplier_invoice: { action: 'finalizeSupplierInvoice', fallback: 'Der Ausgabenentwurf konnte nicht definitiv gebucht werden.' },
  direct_expense: { action: 'finalizeDirectExpense', fallback: 'Direkt bezahlte Ausgabe konnte nicht definitiv gebucht werden.' },
  private_expense: { action: 'finalizePrivateExpense', fallback: 'Private Auslage konnte nicht definitiv erfasst werden.' },
};
