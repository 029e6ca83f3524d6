// The expenses page and the creditor documents' screens composed into it
// with the payment dialogs of ../payments and the expense parts of ../expenses.
export { ExpensesScreen } from './ExpensesScreen';
export { SupplierInvoiceDialog } from './SupplierInvoiceDialog';
export type { SupplierInvoiceDialogProps } from './SupplierInvoiceDialog';
export type { SupplierInvoiceDraftRow } from './supplierInvoiceForm';
export { SupplierManagement } from './SupplierManagement';
export type { SupplierManagementProps, SupplierManagementRow } from './SupplierManagement';
export { ExpenseDetailsDialog } from './ExpenseDetailsDialog';
export type { ExpenseDetailsDialogProps, CreditorDocumentDetail } from './ExpenseDetailsDialog';
export { SupplierChooser } from './SupplierChooser';
export { ReceiptFileChooser } from './ReceiptFileChooser';
