// The creditor documents' screens, composed into the expenses page (../expenses/ExpensesScreen).
export { SupplierInvoiceDialog } from './SupplierInvoiceDialog';
export type { SupplierInvoiceDialogProps } from './SupplierInvoiceDialog';
export type { SupplierInvoiceDraftRow } from './supplierInvoiceForm';
export { SupplierManagement } from './SupplierManagement';
export type { SupplierManagementProps, SupplierManagementRow } from './SupplierManagement';
export { ExpenseDetailsDialog } from './ExpenseDetailsDialog';
export type { ExpenseDetailsDialogProps, CreditorDocumentDetail, CreditorDocumentSettlements } from './ExpenseDetailsDialog';
export { SupplierChooser } from './SupplierChooser';
export { ReceiptFileChooser } from './ReceiptFileChooser';
