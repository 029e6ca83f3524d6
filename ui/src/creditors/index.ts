// The creditor documents' screens on the expenses page, composed there with
// the payment dialogs of ../payments.
export { SupplierInvoiceDialog } from './SupplierInvoiceDialog';
export type { SupplierInvoiceDialogProps } from './SupplierInvoiceDialog';
export type { SupplierInvoiceDraftRow } from './supplierInvoiceForm';
export { SupplierManagement } from './SupplierManagement';
export type { SupplierManagementProps, SupplierManagementRow } from './SupplierManagement';
export { ExpenseDetailsDialog } from './ExpenseDetailsDialog';
export type { ExpenseDetailsDialogProps, CreditorDocumentDetail } from './ExpenseDetailsDialog';
export { SupplierChooser } from './SupplierChooser';
export { ReceiptFileChooser } from './ReceiptFileChooser';
