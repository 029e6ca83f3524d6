import type { SupplierInvoiceForm } from '../repositories/creditorRequests';
import { formatFullDate, minorToDecimalText, readAmountInput } from '../kit';

/** A supplier invoice draft as the drafts list gives it. */
export interface SupplierInvoiceDraftRow {
  documentId: string;
  supplierId?: string | null;
  supplierDisplayName?: string | null;
  invoiceNumber?: string | null;
  invoiceDate?: string | null;
  dueDate?: string | null;
  plannedPaymentDate?: string | null;
  totalMinor?: number | null;
  lines?: { accountId: string; amountMinor: number }[];
}

export interface InvoiceFields {
  supplierId: string;
  invoiceNumber: string;
  invoiceDate: string;
  dueDate: string;
  plannedPaymentDate: string;
  amount: string;
  accountId: string;
}

export const DUPLICATE_MARK = 'möglicherweise bereits vorhanden';

export function emptyInvoiceFields(): InvoiceFields {
  return { supplierId: '', invoiceNumber: '', invoiceDate: '', dueDate: '', plannedPaymentDate: '', amount: '', accountId: '' };
}

export function fieldsFromDraft(draft: SupplierInvoiceDraftRow): InvoiceFields {
  const amount = typeof draft.totalMinor === 'number' ? minorToDecimalText(draft.totalMinor) : null;
  return {
    supplierId: draft.supplierId ?? '',
    invoiceNumber: draft.invoiceNumber ?? '',
    invoiceDate: draft.invoiceDate ?? '',
    dueDate: draft.dueDate ?? '',
    plannedPaymentDate: draft.plannedPaymentDate ?? '',
    amount: amount && amount.ok ? amount.value : '',
    accountId: draft.lines?.[0]?.accountId ?? '',
  };
}

/**
 * The form the creditor repository's invoice builders read: the supplier as
 * chosen (a created one is chosen like any other), one coding line of the
 * whole amount, and the planned payment date only when typed (the builder
 * then falls back to the due date). An unreadable amount gives its message.
 */
export function invoiceForm(fields: InvoiceFields): SupplierInvoiceForm | string {
  const amount = readAmountInput(fields.amount);
  if (!amount.ok) return amount.error;
  if (fields.supplierId === '' || fields.accountId === '') return 'Lieferant und Aufwandskonto sind erforderlich.';
  const form: SupplierInvoiceForm = {
    supplier: { kind: 'existing', contactId: fields.supplierId },
    invoiceNumber: fields.invoiceNumber,
    invoiceDate: fields.invoiceDate,
    dueDate: fields.dueDate,
    totalMinor: amount.value,
    lines: [{ accountId: fields.accountId, amountMinor: amount.value }],
  };
  if (fields.plannedPaymentDate.trim() !== '') form.plannedPaymentDate = fields.plannedPaymentDate;
  return form;
}

export function isDuplicateRefusal(text: string): boolean {
  return text.includes(DUPLICATE_MARK);
}

/** The warning for an invoice due before it was issued (a date typed wrong, as a rule); null when the dates agree. */
export function dueBeforeInvoiceText(fields: Pick<InvoiceFields, 'invoiceDate' | 'dueDate'>): string | null {
  const { invoiceDate, dueDate } = fields;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(invoiceDate) || !/^\d{4}-\d{2}-\d{2}$/.test(dueDate) || dueDate >= invoiceDate) return null;
  return `Das Fälligkeitsdatum ${formatFullDate(dueDate)} liegt vor dem Rechnungsdatum ${formatFullDate(invoiceDate)}. Bitte prüfen Sie die Daten.`;
}

/** The second half of the warning when it stops a booking. */
export const DUE_BEFORE_INVOICE_CONFIRM = 'Klicken Sie erneut auf «Definitiv buchen», um die Rechnung trotzdem so zu buchen.';
