// The payment and credit dialogs of the expenses page.
export { SupplierPaymentDialog } from './SupplierPaymentDialog';
export type { SupplierPaymentDialogProps, SupplierPaymentValues } from './SupplierPaymentDialog';
export { StandaloneSupplierCreditDialog } from './StandaloneSupplierCreditDialog';
export type { StandaloneSupplierCreditDialogProps, SupplierCreditInput } from './StandaloneSupplierCreditDialog';
export type { OpenItemRow } from './paymentForms';
