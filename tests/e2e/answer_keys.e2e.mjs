// The records the commands answer, key by key and in order, as the system
// defines them, against the web interface's typed command contract
// (ui/src/repositories/commandContract.ts). command_contract.e2e.mjs compares
// every real answer with that contract on a book of its own, so a record
// that grows, loses or reorders a key fails here or there. A screen that
// needs more than a record holds reads it with a command of its own.
import assert from 'node:assert/strict';
import { loadContract } from './contract_shapes.mjs';

const CREDITOR_FINALIZE = ['referenceCaseId', 'outcome', 'journalEntryId'];
const CREDITOR_DOCUMENT = [
  'documentId', 'tenantId', 'supplierId', 'invoiceNumber', 'totalMinor', 'documentType', 'documentStatus',
  'reviewStatus', 'reviewedAt', 'reviewedBy', 'reviewComment', 'archivedAt', 'archivedBy',
];
const JOURNAL_ENTRY = [
  'id', 'fiscalYearId', 'fiscalYearAssignmentRequired', 'documentNumber', 'bookedOn', 'description',
  'displayReference', 'referenceEditable', 'reference', 'note', 'status', 'totalMinor', 'reversalOfId',
  'reversedById', 'createdAt', 'postedAt', 'attachmentCount', 'metadataCorrectionAllowed', 'lines',
];
const LOCAL_ACCOUNT = ['id', 'chartVersionId', 'number', 'name', 'kind', 'isActive', 'isDirectlyBookable', 'isStandard'];
const WBS_PAYMENT_BOOKING = [
  'paymentDraftId', 'paymentId', 'salesDocumentId', 'accountingMethod', 'amountCents', 'remainingAmountCents',
  'journalEntryId',
];
const WBS_REVENUE_BOOKING = [
  'revenueDraftId', 'salesDocumentId', 'accountingMethod', 'amountCents', 'remainingAmountCents', 'journalEntryId',
];
const WBS_DOCUMENT_FIELDS = [
  'documentId', 'documentNumber', 'documentType', 'customerName', 'documentDate', 'dueDate', 'amountCents',
  'currency', 'wbsStatus', 'localStatus',
];

/** Command -> the keys of the record it answers (of each element, for a list). */
const DEFINED = {
  get_local_direct_expense_worklist: ['documentId', 'description', 'documentDate', 'totalMinor', 'status', 'archivedAt'],
  get_local_direct_expense_suppliers: ['documentId', 'supplierDisplayName', 'reference'],
  get_local_private_expense_worklist: [
    'documentId', 'reference', 'documentDate', 'totalMinor', 'outstandingMinor', 'clearingAccountId', 'archivedAt',
  ],
  get_local_supplier_open_items: ['items', 'summary'],
  get_local_supplier_credits: [
    'supplierCreditId', 'documentId', 'supplierName', 'creditNumber', 'creditDate', 'totalMinor',
    'remainingSupplierCreditMinor', 'isStandalone', 'canRefund', 'refundBlockReason', 'refundOrigins', 'archivedAt',
  ],
  create_local_supplier_credit_draft: ['supplierCreditId', 'tenantId', 'documentId', 'supplierId', 'totalMinor', 'documentType'],
  record_local_supplier_payment: [
    'paymentId', 'tenantId', 'direction', 'paymentDate', 'amountMinor', 'currency', 'paymentAccountId',
    'supplierContactId', 'postingStatus', 'allocationStatus', 'unallocatedAmountMinor',
  ],
  record_local_private_expense_reimbursement: ['reimbursementPaymentId', 'tenantId', 'paymentDate', 'amountMinor', 'paymentAccountId'],
  book_local_direct_expense_direct: CREDITOR_FINALIZE,
  book_local_private_expense_direct: CREDITOR_FINALIZE,
  book_local_supplier_invoice_direct: CREDITOR_FINALIZE,
  finalize_local_direct_expense: CREDITOR_FINALIZE,
  finalize_local_private_expense: CREDITOR_FINALIZE,
  finalize_local_supplier_credit: CREDITOR_FINALIZE,
  finalize_local_supplier_invoice: CREDITOR_FINALIZE,
  create_local_direct_expense_draft: CREDITOR_DOCUMENT,
  get_local_creditor_document_detail: [
    ...CREDITOR_DOCUMENT, 'documentDate', 'dueDate', 'plannedPaymentDate', 'description', 'note', 'supplierDisplayName',
    'clearingAccountId', 'lines', 'openItemId', 'openMinor', 'journalEntryIds', 'duplicateOverrideReason',
    'reversalReason', 'canArchive', 'archiveBlockReason', 'canReverse',
  ],
  create_local_private_expense_draft: CREDITOR_DOCUMENT,
  get_local_journal: JOURNAL_ENTRY,
  create_local_journal_draft: JOURNAL_ENTRY,
  update_local_journal_draft: JOURNAL_ENTRY,
  post_local_journal_entry: JOURNAL_ENTRY,
  post_new_local_journal_entry: JOURNAL_ENTRY,
  get_local_chart_accounts: LOCAL_ACCOUNT,
  get_local_fiscal_year_management: [
    'fiscalYearId', 'startsOn', 'endsOn', 'status', 'isActiveWorkingYear', 'accountingMethod', 'chartVersionId',
    'chartLabel', 'configurationComplete', 'configurationReasons', 'closeRunSummary',
  ],
  get_local_portable_backup_export_summary: [
    'tenantDisplayName', 'fiscalYears', 'journalEntryCount', 'draftCount', 'creditorDocumentCount', 'wbsDocumentCount',
    'attachmentCount', 'estimatedPlaintextBytes',
  ],
  get_local_wbs_documents: [...WBS_DOCUMENT_FIELDS, 'linkedRecordsCount'],
  get_local_wbs_document_detail: [...WBS_DOCUMENT_FIELDS, 'wbsChangeRequiresReview', 'sanitizedDetail', 'linkedRecords'],
  get_local_wbs_accounting_worklist: [
    'documentId', 'documentNumber', 'customerName', 'documentDate', 'amountCents', 'currency', 'workflowStatus',
  ],
  get_local_wbs_booking_state: ['revenueDraft', 'postedInvoice', 'paymentDraft', 'paymentObservation'],
  get_local_wbs_booking_states: ['revenueDraft', 'postedInvoice', 'paymentDraft', 'paymentObservation'],
  save_local_wbs_revenue_draft: ['revenueDraftId', 'salesDocumentId', 'wbsDocumentId', 'amountCents', 'currency', 'draftStatus'],
  save_local_wbs_payment_draft: ['paymentDraftId', 'salesDocumentId', 'amountCents', 'paymentDate', 'paymentAccountId', 'draftStatus'],
  book_local_wbs_payment_direct: WBS_PAYMENT_BOOKING,
  finalize_local_wbs_payment_draft: WBS_PAYMENT_BOOKING,
  discard_local_wbs_payment_draft: ['paymentDraftId', 'salesDocumentId', 'amountCents', 'paymentDate', 'paymentAccountId', 'draftStatus'],
  book_local_wbs_revenue_direct: WBS_REVENUE_BOOKING,
  finalize_local_wbs_revenue_draft: WBS_REVENUE_BOOKING,
  sync_local_wbs_documents: ['imported', 'updated', 'unchanged', 'failed'],
  get_local_year_end_preflight: ['fiscalYear', 'checks', 'closingAccountOptions', 'canClose'],
  get_local_year_end_close_preview: ['fiscalYearId', 'closingAccount', 'closingLines', 'resultMinor', 'reportSnapshot'],
  create_local_year_end_archive: [
    'tenantDisplayName', 'fiscalYearId', 'fiscalYearStartsOn', 'fiscalYearEndsOn', 'closeRunId', 'archiveVersion',
    'attachmentCount', 'manifestSha256', 'archiveSha256',
  ],
  get_local_year_end_archives: ['archiveVersionId', 'version', 'status', 'createdAt', 'sealedAt', 'supersededAt'],
  get_local_year_end_archive_report: ['archiveVersionId', 'version', 'status', 'reportKey', 'content'],
};

export const tests = [
  {
    name: 'every defined record is declared with exactly its keys, in order',
    async run() {
      const { RESULT_SHAPES } = await loadContract();
      const differences = [];
      for (const [command, keys] of Object.entries(DEFINED)) {
        const shape = RESULT_SHAPES[command];
        if (!shape) {
          differences.push(`${command}: no result shape declared`);
          continue;
        }
        const declared = [...shape.keys];
        if (JSON.stringify(declared) !== JSON.stringify(keys)) {
          differences.push(`${command}: declared ${JSON.stringify(declared)}, defined ${JSON.stringify(keys)}`);
        }
      }
      assert.deepEqual(differences, []);
    },
  },
];
