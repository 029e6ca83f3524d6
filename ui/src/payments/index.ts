// The payment and credit dialogs of the expenses page.
export { SupplierPaymentDialog } from './SupplierPaymentDialog';
export type { SupplierPaymentDialogProps, SupplierPaymentValues } from './SupplierPaymentDialog';
export { StandaloneSupplierCreditDialog } from './StandaloneSupplierCreditDialog';
export type { StandaloneSupplierCreditDialogProps, SupplierCreditInput } from './StandaloneSupplierCreditDialog';
export { BatchPaymentDialog, BATCH_PAYMENT_TEXTS, supplierKey } from './BatchPaymentDialog';
export type { BatchOpenItem, BatchPaymentDialogProps, BatchPaymentValues } from './BatchPaymentDialog';
export { SupplierRefundDialog, REFUND_TEXTS, refundBlockText } from './SupplierRefundDialog';
export type { RefundableCredit, SupplierRefundDialogProps, SupplierRefundValues } from './SupplierRefundDialog';
export { InvoiceCreditDialog, INVOICE_CREDIT_TEXTS } from './InvoiceCreditDialog';
export type { InvoiceCreditDialogProps, InvoiceCreditDraftValues } from './InvoiceCreditDialog';
export type { OpenItemRow } from './paymentForms';
