import * as build from './creditorRequests';
import type {
  BatchPaymentForm,
  DirectExpenseForm,
  PrivateExpenseForm,
  ReimbursementForm,
  SupplierCreditDraftForm,
  SupplierCreditFinalizeForm,
  SupplierInvoiceForm,
  SupplierPaymentForm,
  SupplierRefundForm,
} from './creditorRequests';
import { toByteList, toUploads } from './shared';
import type { ByteInput, Form, Invoke, UploadSource } from './types';
import { createCall } from './commandContract';
import type {
  CashExpenseDraftRequest,
  CashPrivateReimbursementRequest,
  CashRefundRequest,
  CashReversalRequest,
  CashSupplierPaymentRequest,
  UntypedCommand,
} from './commandContract';

export interface OpenItemFilter {
  query?: string;
  statuses?: Iterable<string>;
}

export function createCreditorsRepository(invoke: Invoke) {
  const call = createCall(invoke);
  const req = (cmd: UntypedCommand, request: unknown) => call(cmd, { request });
  const invoiceRequest = (form: SupplierInvoiceForm) => ({
    input: build.toSupplierInvoiceInput(form),
    plannedPaymentDate: build.plannedPaymentDate(form),
  });
  const archive = (documentId: string) => call('archive_local_creditor_document', { request: { documentId } });

  return {
    // Lists and views.
    getProfile: () => call('get_local_creditors_profile'),
    getIncomeExpenseEntryViewModel: () => call('get_local_income_expense_entry_view_model'),
    getCashBookMovementViewModel: () => call('get_local_cash_book_movement_view_model'),
    getSuppliers: () => call('get_local_supplier_contacts'),
    getSupplierInvoiceCodingAccounts: () => call('get_local_supplier_invoice_coding_accounts'),
    getSupplierManagement: () => call('get_local_supplier_management'),
    getOpenItems: (filter: OpenItemFilter = {}) =>
      call('get_local_supplier_open_items', {
        request: {
          query: filter.query,
          statuses: filter.statuses === undefined ? undefined : Array.from(filter.statuses),
        },
      }),
    getSupplierCredits: () => call('get_local_supplier_credits'),
    getPrivateExpenses: () => call('get_local_private_expense_worklist'),
    getDirectExpenses: () => call('get_local_direct_expense_worklist'),
    getDirectExpenseSuppliers: () => call('get_local_direct_expense_suppliers'),
    // One year's expense documents, read only: a closed year chosen in the year switch.
    getFiscalYearExpenseDocuments: (fiscalYearId: string) =>
      call('get_local_fiscal_year_expense_documents', { request: { fiscalYearId } }),
    getFinalizedAttachmentOwners: () => call('get_local_finalized_creditor_attachment_owners'),
    getCreditorDrafts: () => call('get_local_creditor_drafts'),
    getSupplierInvoiceDrafts: () => call('get_local_supplier_invoice_drafts'),
    getReversalTargets: () => call('get_local_creditor_reversal_targets'),
    getReversedDocuments: () => call('get_local_reversed_creditor_documents'),
    // The chart's accounts with their roles and the active year's default keys,
    // for the screens' reasons of a role refusal.
    getAccountRoles: () => call('get_local_account_configuration'),
    getDocumentDetail: (documentId: string) =>
      call('get_local_creditor_document_detail', { request: { documentId } }),
    // What rests on the document and why it cannot be reversed now, for its details.
    getDocumentSettlements: (documentId: string) =>
      call('get_local_creditor_document_settlements', { request: { documentId } }),

    // Income/expense entries and cash book.
    submitIncomeExpense: (entry: Form) => {
      if (entry.referenceCaseId === 'IE-04') {
        const allocations = Array.isArray(entry.allocations)
          ? entry.allocations.map((a: Form) => ({ documentId: a.documentId, amountMinor: a.amountMinor }))
          : entry.allocations;
        return req('submit_local_income_expense_entry', {
          referenceCaseId: entry.referenceCaseId,
          paymentId: entry.paymentId,
          allocations,
        });
      }
      return req('submit_local_income_expense_entry', entry);
    },
    createCashBookExpenseDraft: (form: CashExpenseDraftRequest) =>
      call('create_local_cash_book_expense_draft', { request: build.toCashExpenseDraftRequest(form) }),
    finalizeCashBookExpense: (documentId: string) =>
      call('finalize_local_cash_book_expense', { request: { documentId } }),
    recordCashBookRefund: (form: CashRefundRequest) =>
      call('record_local_cash_book_refund', { request: build.toCashRefundRequest(form) }),
    recordCashBookSupplierPayment: (form: CashSupplierPaymentRequest) =>
      call('record_local_cash_book_supplier_payment', { request: build.toCashSupplierPaymentRequest(form) }),
    recordCashBookPrivateReimbursement: (form: CashPrivateReimbursementRequest) =>
      call('record_local_cash_book_private_reimbursement', { request: build.toCashPrivateReimbursementRequest(form) }),
    reverseCashBookMovement: (form: CashReversalRequest) =>
      call('reverse_local_cash_book_movement', { request: build.toCashReversalRequest(form) }),

    // Payments, credits and expenses.
    recordSupplierPayment: (form: SupplierPaymentForm) =>
      call('record_local_supplier_payment', { request: build.toSupplierPaymentRequest(form) }),
    recordSupplierBatchPayment: (form: BatchPaymentForm) =>
      call('record_local_supplier_batch_payment', { request: build.toBatchPaymentRequest(form) }),
    createSupplierCreditDraft: (form: SupplierCreditDraftForm) =>
      call('create_local_supplier_credit_draft', { request: build.toSupplierCreditDraftRequest(form) }),
    finalizeSupplierCredit: (form: SupplierCreditFinalizeForm) =>
      call('finalize_local_supplier_credit', {
        request: {
          supplierCreditId: form.supplierCreditId,
          allocations: form.allocations.map((a) => ({ targetId: a.openItemId, amountMinor: a.amountMinor })),
        },
      }),
    recordSupplierRefund: (form: SupplierRefundForm) =>
      call('record_local_supplier_refund', { request: build.toSupplierRefundRequest(form) }),
    createPrivateExpenseDraft: (form: PrivateExpenseForm) =>
      call('create_local_private_expense_draft', { request: build.toPrivateExpenseInput(form) }),
    updatePrivateExpenseDraft: (documentId: string, form: PrivateExpenseForm) =>
      call('update_local_private_expense_draft', {
        request: { documentId, input: build.toPrivateExpenseInput(form) },
      }),
    bookPrivateExpenseDirect: async (form: PrivateExpenseForm, files: readonly UploadSource[] = []) =>
      call('book_local_private_expense_direct', {
        request: { input: build.toPrivateExpenseInput(form), attachments: await toUploads(files) },
      }),
    finalizePrivateExpense: (documentId: string) =>
      call('finalize_local_private_expense', { request: { documentId } }),
    createDirectExpenseDraft: (form: DirectExpenseForm) =>
      call('create_local_direct_expense_draft', { request: build.toDirectExpenseInput(form) }),
    updateDirectExpenseDraft: (documentId: string, form: DirectExpenseForm) =>
      call('update_local_direct_expense_draft', {
        request: { documentId, input: build.toDirectExpenseInput(form) },
      }),
    bookDirectExpenseDirect: async (form: DirectExpenseForm, files: readonly UploadSource[] = []) =>
      call('book_local_direct_expense_direct', {
        request: { input: build.toDirectExpenseInput(form), attachments: await toUploads(files) },
      }),
    finalizeDirectExpense: (documentId: string) =>
      call('finalize_local_direct_expense', { request: { documentId } }),
    recordPrivateExpenseReimbursement: (form: ReimbursementForm) =>
      call('record_local_private_expense_reimbursement', { request: build.toReimbursementRequest(form) }),
    recordPrivateExpenseBatchReimbursement: (form: BatchPaymentForm) =>
      call('record_local_private_expense_batch_reimbursement', { request: build.toBatchPaymentRequest(form) }),

    // Suppliers, supplier invoices, receipts and reversals.
    createSupplier: (displayName: string) =>
      call('create_local_creditor_contact', { request: { request: { displayName, roles: ['supplier'] } } }),
    updateSupplier: (contactId: string, displayName: string) =>
      call('update_local_supplier_contact', { request: { contactId, displayName } }),
    archiveSupplier: (contactId: string) => call('archive_local_supplier_contact', { request: { contactId } }),
    deleteUnusedSupplier: (contactId: string) =>
      call('delete_unused_local_supplier_contact', { request: { contactId } }),
    createDraft: (form: SupplierInvoiceForm) => call('save_local_creditor_draft', { request: invoiceRequest(form) }),
    bookSupplierInvoiceDirect: async (form: SupplierInvoiceForm, files: readonly UploadSource[] = []) =>
      call('book_local_supplier_invoice_direct', {
        request: { ...invoiceRequest(form), attachments: await toUploads(files) },
      }),
    updateSupplierInvoiceDraft: (documentId: string, form: SupplierInvoiceForm) =>
      call('update_local_supplier_invoice_draft', { request: { documentId, ...invoiceRequest(form) } }),
    confirmDuplicateOverride: (form: SupplierInvoiceForm, reason: string) =>
      call('confirm_local_creditor_duplicate_override', { request: { ...invoiceRequest(form), reason } }),
    finalizeSupplierInvoice: (documentId: string) =>
      call('finalize_local_supplier_invoice', { request: { documentId } }),
    deleteDraft: (documentId: string) => call('delete_local_creditor_draft', { request: { documentId } }),
    archiveMetadata: archive,
    archiveDocument: archive,
    setDocumentReviewStatus: (documentId: string, reviewStatus: string, reviewComment: unknown) =>
      call('set_local_creditor_review_status', { request: { documentId, reviewStatus, reviewComment } }),
    importDraftAttachment: (documentId: string, originalFileName: string, bytes: ByteInput) =>
      call('import_local_creditor_attachment', {
        request: { documentId, originalFileName, bytes: toByteList(bytes) },
      }),
    listDocumentAttachments: (documentId: string) =>
      call('list_local_creditor_attachments', { request: { documentId } }),
    removeDraftAttachment: (documentId: string, attachmentId: string) =>
      call('remove_local_creditor_draft_attachment', { request: { documentId, attachmentId } }),
    readDocumentAttachment: (documentId: string, attachmentId: string) =>
      call('read_local_creditor_attachment', { request: { documentId, attachmentId } }),
    exportDocumentAttachment: (documentId: string, attachmentId: string) =>
      call('export_local_creditor_attachment', { request: { documentId, attachmentId } }),
    reverseDocument: (documentId: string, reason: string) =>
      call('reverse_local_creditor_document', { request: { documentId, reason } }),
    reverseSupplierPayment: (paymentId: string, reason: string) =>
      call('reverse_local_supplier_payment', { request: { paymentId, reason } }),
    reverseReimbursementPayment: (reimbursementPaymentId: string, reason: string) =>
      call('reverse_local_reimbursement_payment', { request: { reimbursementPaymentId, reason } }),
  };
}

export type CreditorsRepository = ReturnType<typeof createCreditorsRepository>;
