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

type Line = { accountId?: unknown; amountMinor?: unknown };

function reduceLines(lines: unknown): Array<{ accountId: unknown; amountMinor: unknown }> {
  return Array.isArray(lines)
    ? lines.map((line: Line) => ({ accountId: line.accountId, amountMinor: line.amountMinor }))
    : (lines as never);
}

export function toSupplierReference(reference: Form) {
  if (reference?.kind === 'existing') {
    return { kind: 'existing', contact_id: reference.contactId };
  }
  return { kind: 'create', display_name: reference?.displayName };
}

export function toSupplierInvoiceInput(form: Form) {
  return {
    supplier: toSupplierReference(form.supplier as Form),
    invoiceNumber: form.invoiceNumber,
    invoiceDate: form.invoiceDate,
    dueDate: form.dueDate,
    totalMinor: form.totalMinor,
    lines: reduceLines(form.lines),
  };
}

/** The form's planned payment date, or its due date when none is set (an empty text stays). */
export function plannedPaymentDate(form: Form): unknown {
  return form.plannedPaymentDate ?? form.dueDate;
}

export function toPrivateExpenseInput(form: Form) {
  return {
    reference: form.reference,
    documentDate: form.documentDate,
    totalMinor: form.totalMinor,
    clearingAccountId: form.clearingAccountId,
    lines: reduceLines(form.lines),
  };
}

export function toDirectExpenseInput(form: Form) {
  return {
    supplier: toSupplierReference(form.supplier as Form),
    documentDate: form.documentDate,
    description: form.description,
    reference: form.reference,
    note: form.note,
    totalMinor: form.totalMinor,
    paymentAccountId: form.paymentAccountId,
    lines: reduceLines(form.lines),
  };
}

export function toSupplierPaymentRequest(form: Form) {
  return {
    openItemId: form.openItemId,
    paymentDate: form.paymentDate,
    amountMinor: form.amountMinor,
    paymentAccountId: form.paymentAccountId,
    reference: form.reference,
  };
}

export function toBatchPaymentRequest(form: Form) {
  const allocations = form.allocations;
  return {
    paymentDate: form.paymentDate,
    paymentAccountId: form.paymentAccountId,
    reference: form.reference,
    allocations: Array.isArray(allocations)
      ? allocations.map((a: Form) => ({ targetId: a.targetId, amountMinor: a.amountMinor }))
      : allocations,
  };
}

export function toSupplierCreditDraftRequest(form: Form) {
  const request: Record<string, unknown> = {};
  if (isNotEmpty(form.openItemId)) request.openItemId = form.openItemId;
  if (isNotEmpty(form.supplierId)) request.supplierId = form.supplierId;
  request.creditNumber = form.creditNumber;
  request.creditDate = form.creditDate;
  request.amountMinor = form.amountMinor;
  if (isNotEmpty(form.codingAccountId)) request.codingAccountId = form.codingAccountId;
  if (isNotBlank(form.note)) request.note = form.note.trim();
  return request;
}

export function toSupplierRefundRequest(form: Form) {
  const request: Record<string, unknown> = {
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

export function toReimbursementRequest(form: Form) {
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
