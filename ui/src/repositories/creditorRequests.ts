// Request builders: each copies only the keys it names, in this order, from a
// screen's form; any other property of the form is never sent.
import { isNotBlank, isNotEmpty } from './shared';
import type { Form } from './types';
import type {
  CashExpenseDraftRequest,
  CashPrivateReimbursementRequest,
  CashRefundRequest,
  CashReversalRequest,
  CashSupplierPaymentRequest,
} from './commandContract';

/** A supplier as a dialog chose it: an existing contact or one to create. */
export type SupplierChoice = { kind: 'existing'; contactId: string } | { kind: 'create'; displayName: string };

/** One coding line of a document: the account and its amount. */
export type CodingLine = { accountId: string; amountMinor: number };

/** A supplier invoice as its dialog hands it in; the planned payment date only when typed. */
export type SupplierInvoiceForm = {
  supplier: SupplierChoice;
  invoiceNumber: string;
  invoiceDate: string;
  dueDate: string;
  totalMinor: number;
  lines: CodingLine[];
  plannedPaymentDate?: string | null;
};

/** A direct expense as its dialog hands it in; reference and note only when typed. */
export type DirectExpenseForm = {
  supplier: SupplierChoice;
  documentDate: string;
  description: string;
  reference?: string;
  note?: string;
  totalMinor: number;
  paymentAccountId: string;
  lines: CodingLine[];
};

/** A private expense as its dialog hands it in. */
export type PrivateExpenseForm = {
  reference: string;
  documentDate: string;
  totalMinor: number;
  clearingAccountId: string;
  lines: CodingLine[];
};

function reduceLines(lines: readonly CodingLine[]): CodingLine[] {
  return lines.map((line) => ({ accountId: line.accountId, amountMinor: line.amountMinor }));
}

export function toSupplierReference(reference: SupplierChoice) {
  if (reference.kind === 'existing') {
    return { kind: 'existing', contact_id: reference.contactId };
  }
  return { kind: 'create', display_name: reference.displayName };
}

export function toSupplierInvoiceInput(form: SupplierInvoiceForm) {
  return {
    supplier: toSupplierReference(form.supplier),
    invoiceNumber: form.invoiceNumber,
    invoiceDate: form.invoiceDate,
    dueDate: form.dueDate,
    totalMinor: form.totalMinor,
    lines: reduceLines(form.lines),
  };
}

/** The form's planned payment date, or its due date when none is set (an empty text stays). */
export function plannedPaymentDate(form: SupplierInvoiceForm): string {
  return form.plannedPaymentDate ?? form.dueDate;
}

export function toPrivateExpenseInput(form: PrivateExpenseForm) {
  return {
    reference: form.reference,
    documentDate: form.documentDate,
    totalMinor: form.totalMinor,
    clearingAccountId: form.clearingAccountId,
    lines: reduceLines(form.lines),
  };
}

export function toDirectExpenseInput(form: DirectExpenseForm) {
  return {
    supplier: toSupplierReference(form.supplier),
    documentDate: form.documentDate,
    description: form.description,
    reference: form.reference,
    note: form.note,
    totalMinor: form.totalMinor,
    paymentAccountId: form.paymentAccountId,
    lines: reduceLines(form.lines),
  };
}

/** A payment of one open item as its dialog hands it in. */
export type SupplierPaymentForm = {
  openItemId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
  reference?: string;
};

/** One payment (or reimbursement) set against several items. */
export type BatchPaymentForm = {
  paymentDate: string;
  paymentAccountId: string;
  reference?: string;
  allocations: readonly { targetId: string; amountMinor: number }[];
};

/** A supplier credit draft: against an open item, or standalone with supplier and coding account. */
export type SupplierCreditDraftForm = {
  openItemId?: string;
  supplierId?: string;
  creditNumber: string;
  creditDate: string;
  amountMinor: number;
  codingAccountId?: string | null;
  note?: string;
};

/** A supplier credit set against open items. */
export type SupplierCreditFinalizeForm = {
  supplierCreditId: string;
  allocations: readonly { openItemId: string; amountMinor: number }[];
};

/** A refund of a supplier credit. */
export type SupplierRefundForm = {
  supplierCreditId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
  reference?: string;
  realizedOriginDocumentId?: string;
};

/** A reimbursement of one private expense. */
export type ReimbursementForm = {
  privateExpenseDocumentId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
  reference?: string;
};

export function toSupplierPaymentRequest(form: SupplierPaymentForm): SupplierPaymentForm {
  return {
    openItemId: form.openItemId,
    paymentDate: form.paymentDate,
    amountMinor: form.amountMinor,
    paymentAccountId: form.paymentAccountId,
    reference: form.reference,
  };
}

export function toBatchPaymentRequest(form: BatchPaymentForm): BatchPaymentForm {
  return {
    paymentDate: form.paymentDate,
    paymentAccountId: form.paymentAccountId,
    reference: form.reference,
    allocations: form.allocations.map((a) => ({ targetId: a.targetId, amountMinor: a.amountMinor })),
  };
}

export function toSupplierCreditDraftRequest(form: SupplierCreditDraftForm): SupplierCreditDraftForm {
  return {
    ...(isNotEmpty(form.openItemId) ? { openItemId: form.openItemId } : {}),
    ...(isNotEmpty(form.supplierId) ? { supplierId: form.supplierId } : {}),
    creditNumber: form.creditNumber,
    creditDate: form.creditDate,
    amountMinor: form.amountMinor,
    ...(isNotEmpty(form.codingAccountId) ? { codingAccountId: form.codingAccountId } : {}),
    ...(isNotBlank(form.note) ? { note: form.note.trim() } : {}),
  };
}

export function toSupplierRefundRequest(form: SupplierRefundForm): SupplierRefundForm {
  const request: SupplierRefundForm = {
    supplierCreditId: form.supplierCreditId,
    paymentDate: form.paymentDate,
    amountMinor: form.amountMinor,
    paymentAccountId: form.paymentAccountId,
    reference: form.reference,
  };
  if (isNotBlank(form.realizedOriginDocumentId)) {
    request.realizedOriginDocumentId = form.realizedOriginDocumentId.trim();
  }
  return request;
}

export function toReimbursementRequest(form: ReimbursementForm): ReimbursementForm {
  return {
    privateExpenseDocumentId: form.privateExpenseDocumentId,
    paymentDate: form.paymentDate,
    amountMinor: form.amountMinor,
    paymentAccountId: form.paymentAccountId,
    reference: form.reference,
  };
}

export function toCashExpenseDraftRequest(form: CashExpenseDraftRequest): CashExpenseDraftRequest {
  return {
    supplierId: form.supplierId,
    receiptReference: form.receiptReference,
    occurredOn: form.occurredOn,
    description: form.description,
    amountMinor: form.amountMinor,
    categoryAccountId: form.categoryAccountId,
  };
}

export function toCashRefundRequest(form: CashRefundRequest): CashRefundRequest {
  return {
    originalMovementId: form.originalMovementId,
    occurredOn: form.occurredOn,
    amountMinor: form.amountMinor,
    receiptReference: form.receiptReference,
  };
}

export function toCashSupplierPaymentRequest(form: CashSupplierPaymentRequest): CashSupplierPaymentRequest {
  return {
    openItemId: form.openItemId,
    paymentDate: form.paymentDate,
    amountMinor: form.amountMinor,
    receiptReference: form.receiptReference,
  };
}

export function toCashPrivateReimbursementRequest(form: CashPrivateReimbursementRequest): CashPrivateReimbursementRequest {
  return {
    privateExpenseDocumentId: form.privateExpenseDocumentId,
    paymentDate: form.paymentDate,
    amountMinor: form.amountMinor,
    receiptReference: form.receiptReference,
  };
}

export function toCashReversalRequest(form: CashReversalRequest): CashReversalRequest {
  return { movementId: form.movementId, reason: form.reason };
}
