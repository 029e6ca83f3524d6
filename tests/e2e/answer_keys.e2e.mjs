// The records the commands answer, key by key and in order, as the system
// defines them, against the web interface's typed command contract
// (ui/src/repositories/commandContract.ts): DEFINED holds every command of the
// command table (157), OWN the project's own read commands for its screens.
// command_contract.e2e.mjs compares every real answer with that contract on a
// book of its own (the keys of each record and of every list item, in order,
// and those of the nested records), so a record that grows, loses or
// reorders a key fails here or there. A screen that needs more than a record
// holds reads it with a command of its own.
import assert from 'node:assert/strict';
import { loadContract } from './contract_shapes.mjs';

/** A record's keys in order, and the records nested under its keys (a record, or each record of a list). */
const inner = (keys, nested = {}) => ({ keys, nested });
const record = (keys, nested = {}) => ({ kind: 'record', keys, nested });
const nullableRecord = (keys, nested = {}) => ({ kind: 'record', nullable: true, keys, nested });
const list = (keys, nested = {}) => ({ kind: 'list', keys, nested });
/** The answer is JSON null. */
const NULL = { kind: 'null', keys: [], nested: {} };
/** A plain value: a text, a flag or the bytes of a receipt. */
const VALUE = { kind: 'value', keys: [], nested: {} };

// Journal.
const JOURNAL_LINE = inner(['accountId', 'accountNumber', 'accountName', 'debitMinor', 'creditMinor']);
const JOURNAL_ENTRY_KEYS = [
  'id', 'fiscalYearId', 'fiscalYearAssignmentRequired', 'documentNumber', 'bookedOn', 'description',
  'displayReference', 'referenceEditable', 'reference', 'note', 'status', 'totalMinor', 'reversalOfId',
  'reversedById', 'createdAt', 'postedAt', 'attachmentCount', 'metadataCorrectionAllowed', 'lines',
];
const JOURNAL_ENTRY = inner(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE });
const ATTACHMENT_TAIL = ['originalFileName', 'mediaType', 'plaintextSize', 'storageStatus'];
const JOURNAL_ATTACHMENT = ['attachmentId', 'journalEntryId', ...ATTACHMENT_TAIL];
const CREDITOR_ATTACHMENT = ['attachmentId', 'documentId', ...ATTACHMENT_TAIL];

// Chart of accounts.
const LOCAL_ACCOUNT = ['id', 'chartVersionId', 'number', 'name', 'kind', 'isActive', 'isDirectlyBookable', 'isStandard'];
const CHART_SELECTION = inner(
  ['templateId', 'templateVersion', 'organizationForm', 'accountingMethod', 'vatMethod', 'vatTiming', 'partnerAccounts'],
  { partnerAccounts: inner(['partnerName', 'role', 'accountNumber']) },
);
const CHART_ACCOUNT = inner(['number', 'name', 'kind', 'group', 'directlyBookable']);
const ACCOUNT_CHANGE = ['applied', 'warningDefaultKey'];

// Tenant set-up.
const SETUP_STATUS = ['setupStatus', 'chartTemplateId', 'accountingMethod', 'openingRoute', 'startsOn', 'endsOn'];
const SETUP_SETTINGS = [
  'tenantId', 'displayName', 'organizationForm', 'address', 'postalCode', 'locality', 'country', 'baseCurrency',
  'vatStatus', 'chartTemplateId', 'openingRoute', 'setupStatus', 'fiscalYearId', 'accountingMethod', 'canEdit',
];

// Creditor documents, payments and expenses.
const CREDITOR_FINALIZE = ['referenceCaseId', 'outcome', 'journalEntryId'];
const CREDITOR_DOCUMENT = [
  'documentId', 'tenantId', 'supplierId', 'invoiceNumber', 'totalMinor', 'documentType', 'documentStatus',
  'reviewStatus', 'reviewedAt', 'reviewedBy', 'reviewComment', 'archivedAt', 'archivedBy',
];
const CREDITOR_LINE = inner(['accountId', 'amountMinor']);
const SUPPLIER_MANAGEMENT = ['contactId', 'displayName', 'archivedAt', 'archivedBy', 'inUse'];
const SUPPLIER_PAYMENT = [
  'paymentId', 'tenantId', 'direction', 'paymentDate', 'amountMinor', 'currency', 'paymentAccountId',
  'supplierContactId', 'postingStatus', 'allocationStatus', 'unallocatedAmountMinor',
];
const REIMBURSEMENT_PAYMENT = ['reimbursementPaymentId', 'tenantId', 'paymentDate', 'amountMinor', 'paymentAccountId'];
const OPEN_ITEM_WORKLIST = inner(['items', 'summary'], {
  items: inner([
    'openItemId', 'documentId', 'supplierContactId', 'supplierName', 'internalNumber', 'invoiceNumber', 'archivedAt',
    'status', 'dueDate', 'plannedPaymentDate', 'dueIndicator', 'totalMinor', 'paidMinor', 'openMinor',
  ]),
  summary: inner(['openMinor', 'overdueMinor', 'dueWithin7DaysMinor', 'dueWithin30DaysMinor']),
});
const SUPPLIER_CREDIT_ROW = inner(
  [
    'supplierCreditId', 'documentId', 'supplierName', 'creditNumber', 'creditDate', 'totalMinor',
    'remainingSupplierCreditMinor', 'isStandalone', 'canRefund', 'refundBlockReason', 'refundOrigins', 'archivedAt',
  ],
  { refundOrigins: inner(['documentId', 'label']) },
);
const PRIVATE_EXPENSE_ROW = [
  'documentId', 'reference', 'documentDate', 'totalMinor', 'outstandingMinor', 'clearingAccountId', 'archivedAt',
];
const DIRECT_EXPENSE_ROW = ['documentId', 'description', 'documentDate', 'totalMinor', 'status', 'archivedAt'];
const DIRECT_EXPENSE_SUPPLIER = ['documentId', 'supplierDisplayName', 'reference'];

// Cash book and the income/expense method.
const CASH_MOVEMENT = [
  'movementId', 'referenceCaseId', 'cashAccountId', 'direction', 'amountMinor', 'balanceAfterMinor', 'occurredOn',
  'sourceKind', 'sourceRecordId', 'paymentId', 'receiptReference', 'originMovementId', 'reversalOfMovementId',
  'correctionReason',
];
const CASH_VIEW = inner(['cashAccountLabel', 'balanceMinor', 'openingBalanceConfigured', 'movements', 'refundCandidates'], {
  movements: inner([
    'movementId', 'documentId', 'occurredOn', 'description', 'direction', 'amountMinor', 'balanceAfterMinor',
    'receiptReference', 'status', 'canReverse', 'reversalBlockReason',
  ]),
  refundCandidates: inner(['movementId', 'label', 'remainingRefundableMinor']),
});
const METHOD_RECORD = inner(
  [
    'recordId', 'referenceCaseId', 'recordKind', 'amountMinor', 'expenseEffectMinor', 'bankEffectMinor',
    'cashEffectMinor', 'administrativeOpenItemEffectMinor', 'ownerClearingEffectMinor', 'paymentSource', 'occurredOn',
    'sourceRecordId', 'paymentId', 'originRecordId', 'categoryAccountId', 'paymentAccountId', 'clearingAccountId',
    'correctionReason', 'reversalOfRecordId', 'allocations',
  ],
  { allocations: inner(['categoryId', 'documentId', 'amountMinor']) },
);

// Reporting.
const REPORTING_SNAPSHOT = inner(
  ['fiscalYearId', 'fiscalYearStartsOn', 'fiscalYearEndsOn', 'from', 'to', 'accounts', 'journalEntries', 'ledgers', 'monthlyBudgets'],
  {
    accounts: inner([
      'accountId', 'number', 'name', 'kind', 'openingBalanceMinor', 'debitMinor', 'creditMinor',
      'closingBalanceMinor', 'actualMinor', 'budgetMinor', 'varianceMinor', 'hasBudget',
    ]),
    journalEntries: JOURNAL_ENTRY,
    ledgers: inner(['accountId', 'openingBalanceMinor', 'lines'], {
      lines: inner(['entryId', 'bookedOn', 'description', 'reference', 'debitMinor', 'creditMinor', 'runningBalanceMinor']),
    }),
    monthlyBudgets: inner(['accountId', 'monthKey', 'amountMinor']),
  },
);
const PERIOD_TOTALS = ['revenueMinor', 'expenseMinor', 'resultMinor', 'entryCount'];

// Year-end close, workpaper and archive.
const FISCAL_YEAR_PERIOD = inner(['fiscalYearId', 'startsOn', 'endsOn']);
const READINESS_ISSUE = inner(['code', 'severity', 'message', 'actionKey', 'count']);
const YEAR_END_ACCOUNT = inner(['accountId', 'number', 'name']);
const WORKPAPER_VIEW = record(
  ['fiscalYearId', 'endsOn', 'revision', 'input', 'items', 'accounts', 'complete', 'readOnly', 'canBook', 'updatedAt'],
  {
    input: inner(['step', 'closingAccountId', 'reviewed', 'items'], {
      items: inner(
        [
          'id', 'description', 'kind', 'reference', 'note', 'calculation', 'confirmedMinor', 'acceptedKey',
          'overrideReason', 'decision', 'debitAccountId', 'creditAccountId', 'bookedOn',
        ],
        {
          calculation: inner([
            'method', 'bookValueMinor', 'residualMinor', 'baseMinor', 'fixedMinor', 'rateBasisPoints', 'usefulMonths',
            'periodMonths', 'remainingMonths', 'targetMinor',
          ]),
        },
      ),
    }),
    items: inner(['itemId', 'calculation', 'calculationError', 'journalEntryId', 'status', 'notes'], {
      calculation: inner(['amountMinor', 'limitMinor', 'formula', 'key', 'capped']),
      notes: inner(['text', 'author', 'createdAt']),
    }),
    accounts: inner(LOCAL_ACCOUNT),
  },
);

// Backup and restore.
const BACKUP_SUMMARY = [
  'tenantDisplayName', 'fiscalYears', 'journalEntryCount', 'draftCount', 'creditorDocumentCount', 'wbsDocumentCount',
  'attachmentCount', 'estimatedPlaintextBytes',
];
const BACKUP_YEARS = { fiscalYears: inner(['fiscalYearId', 'startsOn', 'endsOn', 'status']) };

// WBS.
const WBS_CONNECTION = ['configured', 'credentialsLabel', 'verifiedAt', 'lastSyncedAt', 'lastErrorCode', 'lastErrorMessage'];
const WBS_DOCUMENT_FIELDS = [
  'documentId', 'documentNumber', 'documentType', 'customerName', 'documentDate', 'dueDate', 'amountCents',
  'currency', 'wbsStatus', 'localStatus',
];
const WBS_REVENUE_DRAFT = ['revenueDraftId', 'salesDocumentId', 'wbsDocumentId', 'amountCents', 'currency', 'draftStatus'];
const WBS_PAYMENT_DRAFT = ['paymentDraftId', 'salesDocumentId', 'amountCents', 'paymentDate', 'paymentAccountId', 'draftStatus'];
const WBS_BOOKING_STATE = list(['revenueDraft', 'postedInvoice', 'paymentDraft', 'paymentObservation'], {
  revenueDraft: inner(WBS_REVENUE_DRAFT),
  postedInvoice: inner(['salesDocumentId', 'accountingMethod', 'amountCents', 'remainingAmountCents']),
  paymentDraft: inner(WBS_PAYMENT_DRAFT),
  paymentObservation: inner(['wbsStatus', 'candidateAmountCents', 'paymentDate', 'observationKind']),
});
const WBS_REVENUE_BOOKING = [
  'revenueDraftId', 'salesDocumentId', 'accountingMethod', 'amountCents', 'remainingAmountCents', 'journalEntryId',
];
const WBS_PAYMENT_BOOKING = [
  'paymentDraftId', 'paymentId', 'salesDocumentId', 'accountingMethod', 'amountCents', 'remainingAmountCents',
  'journalEntryId',
];
const WBS_ACCOUNT_OPTION = ['accountId', 'label', 'kind'];

/** Command of the command table -> the record it answers (of each element, for a list). */
const DEFINED = {
  // Desktop login and access control.
  get_effective_desktop_access: record(['tenantId', 'role', 'accountingPermissions']),
  begin_desktop_login: NULL,
  begin_desktop_login_for_other_account: NULL,
  cancel_desktop_login: NULL,
  take_desktop_login_callback: nullableRecord(['code', 'codeVerifier', 'redirectUri', 'tokenEndpoint', 'error']),
  desktop_login_trace: NULL,
  store_desktop_authorization: NULL,
  get_desktop_authorization_status: record(['valid', 'userId', 'tenantId', 'role', 'expiresAt', 'message']),
  end_local_desktop_session: NULL,

  // Tenant set-up and workspaces.
  complete_local_opening_booking_setup: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  get_local_workspace_status: record([
    'tenantId', 'displayName', 'role', 'accountingPermissions', 'profileDisplayName', 'profileEmail',
  ]),
  list_local_workspace_choices: list(['tenantId', 'displayName', 'role', 'isActive']),
  get_local_tenant_setup_status: record(SETUP_STATUS),
  get_local_tenant_setup_settings: record(SETUP_SETTINGS),
  update_local_tenant_profile: record(SETUP_SETTINGS),
  update_local_tenant_accounting_setup: record(SETUP_SETTINGS),
  initialize_local_tenant_setup: record(SETUP_STATUS),
  select_local_workspace: NULL,

  // Fiscal years.
  create_local_fiscal_year_draft: NULL,
  confirm_local_fiscal_year_accounting_method: NULL,
  confirm_local_fiscal_year_chart_context: NULL,
  copy_local_fiscal_year_configuration: NULL,
  activate_configured_local_fiscal_year: NULL,
  get_local_fiscal_year_management: list(
    [
      'fiscalYearId', 'startsOn', 'endsOn', 'status', 'isActiveWorkingYear', 'accountingMethod', 'chartVersionId',
      'chartLabel', 'configurationComplete', 'configurationReasons', 'closeRunSummary',
    ],
    { closeRunSummary: inner(['closeRunId', 'status', 'archiveVersion', 'archiveStatus']) },
  ),

  // Chart of accounts.
  get_local_chart_templates: list(['id', 'version', 'label', 'organizationForm']),
  preview_local_chart_template: record(
    ['selection', 'label', 'accounts', 'defaults', 'notices', 'activationBlockers', 'sources'],
    { selection: CHART_SELECTION, accounts: CHART_ACCOUNT, defaults: inner(['accountNumber', 'roleKey', 'defaultKey']) },
  ),
  get_local_chart_provenance: nullableRecord(['selection', 'label', 'customAccounts'], {
    selection: CHART_SELECTION,
    customAccounts: CHART_ACCOUNT,
  }),
  compare_local_chart_template: record(['unchanged', 'additions', 'conflicts', 'retainedExisting'], {
    additions: CHART_ACCOUNT,
    conflicts: inner(['number', 'existingName', 'proposedName', 'reason']),
  }),
  adopt_local_chart_template: NULL,
  get_local_fiscal_year_chart_options: list(['chartVersionId', 'label']),
  get_local_chart_accounts: list(LOCAL_ACCOUNT),
  get_local_supplier_invoice_coding_accounts: list(LOCAL_ACCOUNT),
  get_local_account_configuration: list([
    'id', 'number', 'name', 'kind', 'isActive', 'isDirectlyBookable', 'assignedRoleKeys', 'defaultKeys',
  ]),
  create_local_account: VALUE,
  get_local_account_usage: record(['postedEntryCount', 'draftEntryCount', 'openDocumentCount', 'defaultKeys', 'assignedRoleKeys']),
  update_local_account: NULL,
  delete_or_replace_local_account: NULL,
  set_account_directly_bookable: record(ACCOUNT_CHANGE),
  assign_account_role: record([
    'assignment_id', 'tenant_id', 'fiscal_year_id', 'chart_version_id', 'account_id', 'role_id', 'role_key', 'source',
    'created_by', 'created_at', 'updated_by', 'updated_at',
  ]),
  remove_account_role: record(ACCOUNT_CHANGE),
  set_tenant_fiscal_year_account_default: record([
    'tenant_id', 'fiscal_year_id', 'default_key', 'account_id', 'created_by', 'created_at', 'updated_by', 'updated_at',
  ]),

  // Journal.
  get_local_journal: list(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  create_local_journal_draft: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  post_new_local_journal_entry: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  update_local_journal_draft: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  update_local_posted_journal_metadata: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  post_local_journal_entry: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  reverse_local_journal_entry: record(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),

  // Creditor documents and suppliers.
  get_local_finalized_creditor_attachment_owners: list(['documentId', 'title', 'documentDate', 'status', 'archivedAt']),
  get_local_supplier_contacts: list(['contactId', 'displayName']),
  get_local_supplier_management: list(SUPPLIER_MANAGEMENT),
  update_local_supplier_contact: record(SUPPLIER_MANAGEMENT),
  archive_local_supplier_contact: record(SUPPLIER_MANAGEMENT),
  delete_unused_local_supplier_contact: NULL,
  save_local_creditor_draft: record(CREDITOR_DOCUMENT),
  book_local_supplier_invoice_direct: record(CREDITOR_FINALIZE),
  update_local_supplier_invoice_draft: record(CREDITOR_DOCUMENT),
  get_local_supplier_invoice_drafts: list(
    [
      'documentId', 'supplierId', 'supplierDisplayName', 'invoiceNumber', 'invoiceDate', 'dueDate', 'plannedPaymentDate',
      'totalMinor', 'lines', 'reviewStatus', 'reviewComment', 'duplicateOverrideReason', 'createdBy',
    ],
    { lines: CREDITOR_LINE },
  ),
  get_local_creditor_drafts: list(
    [
      'documentId', 'documentType', 'supplierId', 'supplierDisplayName', 'reference', 'description', 'note',
      'documentDate', 'totalMinor', 'clearingAccountId', 'paymentAccountId', 'lines',
    ],
    { lines: CREDITOR_LINE },
  ),
  confirm_local_creditor_duplicate_override: record(CREDITOR_DOCUMENT),
  finalize_local_supplier_invoice: record(CREDITOR_FINALIZE),
  delete_local_creditor_draft: NULL,
  archive_local_creditor_document: record(CREDITOR_DOCUMENT),
  set_local_creditor_review_status: record(CREDITOR_DOCUMENT),
  reverse_local_creditor_document: NULL,
  get_local_creditor_reversal_targets: list([
    'documentId', 'documentType', 'documentStatus', 'title', 'documentDate', 'totalMinor', 'supplierDisplayName',
  ]),
  get_local_creditor_document: record(CREDITOR_DOCUMENT),
  get_local_creditor_document_detail: record(
    [
      ...CREDITOR_DOCUMENT, 'documentDate', 'dueDate', 'plannedPaymentDate', 'description', 'note', 'supplierDisplayName',
      'clearingAccountId', 'lines', 'openItemId', 'openMinor', 'journalEntryIds', 'duplicateOverrideReason',
      'reversalReason', 'canArchive', 'archiveBlockReason', 'canReverse',
    ],
    { lines: inner(['accountId', 'accountNumber', 'accountName', 'amountMinor']) },
  ),
  create_local_creditor_contact: record(['contactId', 'displayName', 'roles', 'archivedAt']),
  get_local_creditors_profile: record(['tenantId', 'fiscalYearId', 'method']),

  // Supplier payments, credits and open items.
  record_local_supplier_payment: record(SUPPLIER_PAYMENT),
  record_local_supplier_batch_payment: record(SUPPLIER_PAYMENT),
  reverse_local_supplier_payment: NULL,
  create_local_supplier_credit_draft: record(['supplierCreditId', 'tenantId', 'documentId', 'supplierId', 'totalMinor', 'documentType']),
  finalize_local_supplier_credit: record(CREDITOR_FINALIZE),
  record_local_supplier_refund: record(SUPPLIER_PAYMENT),
  get_local_supplier_open_items: record(OPEN_ITEM_WORKLIST.keys, OPEN_ITEM_WORKLIST.nested),
  get_local_supplier_credits: list(SUPPLIER_CREDIT_ROW.keys, SUPPLIER_CREDIT_ROW.nested),

  // Private and direct expenses.
  create_local_private_expense_draft: record(CREDITOR_DOCUMENT),
  finalize_local_private_expense: record(CREDITOR_FINALIZE),
  book_local_direct_expense_direct: record(CREDITOR_FINALIZE),
  book_local_private_expense_direct: record(CREDITOR_FINALIZE),
  update_local_direct_expense_draft: record(CREDITOR_DOCUMENT),
  update_local_private_expense_draft: record(CREDITOR_DOCUMENT),
  reverse_local_reimbursement_payment: NULL,
  record_local_private_expense_reimbursement: record(REIMBURSEMENT_PAYMENT),
  record_local_private_expense_batch_reimbursement: record(REIMBURSEMENT_PAYMENT),
  create_local_direct_expense_draft: record(CREDITOR_DOCUMENT),
  finalize_local_direct_expense: record(CREDITOR_FINALIZE),
  get_local_private_expense_worklist: list(PRIVATE_EXPENSE_ROW),
  get_local_direct_expense_worklist: list(DIRECT_EXPENSE_ROW),

  // Cash book.
  get_local_cash_book_movement_view_model: record(CASH_VIEW.keys, CASH_VIEW.nested),
  get_local_cash_book_opening_balance_settings: record([
    'cashAccountLabel', 'fiscalYearLabel', 'openingDate', 'openingBalanceMinor', 'canEdit', 'blockReason',
  ]),
  set_local_cash_book_opening_balance: NULL,
  create_local_cash_book_expense_draft: record(CREDITOR_DOCUMENT),
  finalize_local_cash_book_expense: record(CASH_MOVEMENT),
  record_local_cash_book_refund: record(CASH_MOVEMENT),
  record_local_cash_book_supplier_payment: record(CASH_MOVEMENT),
  record_local_cash_book_private_reimbursement: record(CASH_MOVEMENT),
  reverse_local_cash_book_movement: record(CASH_MOVEMENT),

  // Income/expense method.
  get_local_income_expense_entry_view_model: record(['referenceVersion', 'cases', 'entries'], {
    cases: inner(['referenceCaseId', 'label', 'fields'], {
      fields: inner(['key', 'label', 'inputType', 'required', 'options'], { options: inner(['value', 'label']) }),
    }),
    entries: METHOD_RECORD,
  }),
  submit_local_income_expense_entry: record(METHOD_RECORD.keys, METHOD_RECORD.nested),
  reverse_local_income_expense_entry: record(METHOD_RECORD.keys, METHOD_RECORD.nested),

  // Encrypted attachment store.
  import_local_creditor_attachment: record(CREDITOR_ATTACHMENT),
  list_local_creditor_attachments: list(CREDITOR_ATTACHMENT),
  remove_local_creditor_draft_attachment: NULL,
  read_local_creditor_attachment: VALUE,
  export_local_creditor_attachment: VALUE,
  import_local_journal_attachment: record(JOURNAL_ATTACHMENT),
  append_local_final_journal_attachment: record(JOURNAL_ATTACHMENT),
  list_local_journal_attachments: list(JOURNAL_ATTACHMENT),
  read_local_journal_attachment: VALUE,
  remove_local_journal_draft_attachment: NULL,
  export_local_journal_attachment: VALUE,

  // Reporting, budgets and dashboard.
  get_local_accounting_dashboard: record(
    [
      'year', 'currentMonth', 'currentYear', 'months', 'openDraftCount', 'recentEntries', 'expenseStructure',
      'statusCounts', 'hasNoPostedEntries',
    ],
    {
      currentMonth: inner(PERIOD_TOTALS),
      currentYear: inner(PERIOD_TOTALS),
      months: inner(['month', ...PERIOD_TOTALS]),
      recentEntries: JOURNAL_ENTRY,
      expenseStructure: inner(['accountId', 'accountNumber', 'accountName', 'amountMinor']),
      statusCounts: inner(['draftCount', 'postedCount', 'reversedCount']),
    },
  ),
  get_local_reporting_snapshot: record(REPORTING_SNAPSHOT.keys, REPORTING_SNAPSHOT.nested),
  save_local_monthly_budgets: NULL,
  save_local_annual_budgets: NULL,
  get_local_budget_comparison: list(['accountId', 'monthKey', 'actualMinor', 'budgetMinor', 'varianceMinor', 'hasBudget']),
  get_local_dashboard_preferences: list(['widgetId', 'visible', 'position', 'size', 'period']),
  save_local_dashboard_preferences: NULL,

  // Year-end close and workpapers.
  reopen_local_year_end: record([
    'reopenEventId', 'fiscalYearId', 'successorFiscalYearId', 'archiveVersion', 'closingReversalJournalEntryId',
    'openingReversalJournalEntryId',
  ]),
  get_local_year_end_preflight: record(['fiscalYear', 'checks', 'closingAccountOptions', 'canClose'], {
    fiscalYear: FISCAL_YEAR_PERIOD,
    checks: READINESS_ISSUE,
    closingAccountOptions: YEAR_END_ACCOUNT,
  }),
  get_local_year_end_workpaper: WORKPAPER_VIEW,
  save_local_year_end_workpaper: WORKPAPER_VIEW,
  apply_local_year_end_workpaper_action: WORKPAPER_VIEW,
  get_local_year_end_close_preview: record(['fiscalYearId', 'closingAccount', 'closingLines', 'resultMinor', 'reportSnapshot'], {
    closingAccount: YEAR_END_ACCOUNT,
    closingLines: inner(['accountId', 'accountNumber', 'accountName', 'debitMinor', 'creditMinor']),
    reportSnapshot: REPORTING_SNAPSHOT,
  }),
  start_local_year_end_close: record(['closeRunId', 'status', 'archiveVersion', 'archiveStatus']),
  get_local_year_end_reopen_eligibility: record(['fiscalYear', 'checks', 'canReopen'], {
    fiscalYear: FISCAL_YEAR_PERIOD,
    checks: READINESS_ISSUE,
  }),

  // Year archive.
  get_local_year_end_archives: list(['archiveVersionId', 'version', 'status', 'createdAt', 'sealedAt', 'supersededAt']),
  get_local_year_end_archive_report: record(['archiveVersionId', 'version', 'status', 'reportKey', 'content']),
  create_local_year_end_archive: nullableRecord([
    'tenantDisplayName', 'fiscalYearId', 'fiscalYearStartsOn', 'fiscalYearEndsOn', 'closeRunId', 'archiveVersion',
    'attachmentCount', 'manifestSha256', 'archiveSha256',
  ]),

  // Portable backup and restore.
  take_local_startup_migration_safety_notice: nullableRecord(['backupCount', 'directoryLabel']),
  get_local_portable_backup_export_summary: record(BACKUP_SUMMARY, BACKUP_YEARS),
  create_local_portable_backup: nullableRecord(BACKUP_SUMMARY, BACKUP_YEARS),
  choose_local_portable_backup_for_restore: nullableRecord(
    [...BACKUP_SUMMARY, 'restoreToken', 'createdAt', 'applicationVersion', 'targetHasLocalData', 'targetTenantMatches'],
    BACKUP_YEARS,
  ),
  restore_local_portable_backup: record(['restartRequired', 'recoveryBackupCreated']),

  // WBS connection and document sync.
  save_local_wbs_connection: record(WBS_CONNECTION),
  sync_local_wbs_documents: record(['imported', 'updated', 'unchanged', 'failed']),
  get_local_wbs_documents: list([...WBS_DOCUMENT_FIELDS, 'linkedRecordsCount']),
  get_local_wbs_invoice_reversal_dependencies: record(['paymentJournalEntryIds']),
  reverse_local_wbs_invoice_and_payments: list(JOURNAL_ENTRY_KEYS, { lines: JOURNAL_LINE }),
  get_local_wbs_accounting_worklist: list([
    'documentId', 'documentNumber', 'customerName', 'documentDate', 'amountCents', 'currency', 'workflowStatus',
  ]),
  set_local_wbs_document_historical: NULL,
  mark_local_wbs_invoices_before_active_fiscal_year_historical: record(['markedCount']),
  get_local_wbs_document_detail: record([...WBS_DOCUMENT_FIELDS, 'wbsChangeRequiresReview', 'sanitizedDetail', 'linkedRecords'], {
    linkedRecords: inner(['label', 'kind']),
  }),
  get_local_wbs_booking_state: record(WBS_BOOKING_STATE.keys, WBS_BOOKING_STATE.nested),
  get_local_wbs_revenue_accounts: list(WBS_ACCOUNT_OPTION),
  get_local_wbs_payment_sources: list(WBS_ACCOUNT_OPTION),
  get_local_wbs_receivable_account: nullableRecord(WBS_ACCOUNT_OPTION),
  get_local_wbs_connection_status: record(WBS_CONNECTION),
  save_local_wbs_revenue_draft: record(WBS_REVENUE_DRAFT),
  book_local_wbs_revenue_direct: record(WBS_REVENUE_BOOKING),
  finalize_local_wbs_revenue_draft: record(WBS_REVENUE_BOOKING),
  save_local_wbs_payment_draft: record(WBS_PAYMENT_DRAFT),
  book_local_wbs_payment_direct: record(WBS_PAYMENT_BOOKING),
  finalize_local_wbs_payment_draft: record(WBS_PAYMENT_BOOKING),
};

/** The project's own read commands for its screens (beyond the command table): their records as they are. */
const OWN = {
  take_local_portable_restore_notice: nullableRecord(['appliedAt', 'backupCreatedAt']),
  get_local_portable_restore_status: record(['restorePending']),
  discard_local_portable_restore: NULL,
  get_local_direct_expense_suppliers: list(DIRECT_EXPENSE_SUPPLIER),
  get_local_reversed_creditor_documents: list([
    'documentId', 'documentType', 'reference', 'description', 'documentDate', 'totalMinor', 'supplierDisplayName',
    'supplierCreditId', 'reversalReason', 'archivedAt',
  ]),
  get_local_fiscal_year_expense_documents: record(
    [
      'fiscalYearId', 'startsOn', 'endsOn', 'status', 'worklist', 'supplierCredits', 'privateExpenses',
      'directExpenses', 'directExpenseSuppliers', 'cashBook',
    ],
    {
      worklist: OPEN_ITEM_WORKLIST,
      supplierCredits: SUPPLIER_CREDIT_ROW,
      privateExpenses: inner(PRIVATE_EXPENSE_ROW),
      directExpenses: inner(DIRECT_EXPENSE_ROW),
      directExpenseSuppliers: inner(DIRECT_EXPENSE_SUPPLIER),
      cashBook: CASH_VIEW,
    },
  ),
  get_local_creditor_document_settlements: record(['settlements', 'reversalBlockReason'], {
    settlements: inner(['kind', 'id', 'relatedDocumentId', 'reference', 'date', 'amountMinor', 'paymentAmountMinor', 'status', 'live']),
  }),
  get_local_wbs_booking_states: WBS_BOOKING_STATE,
  discard_local_wbs_payment_draft: record(WBS_PAYMENT_DRAFT),
  get_local_year_end_preflight_cases: list([
    'code', 'sourceKind', 'sourceId', 'documentId', 'reference', 'date', 'amountMinor', 'description',
  ]),
  get_local_year_end_reopen_cases: list(['sourceKind', 'sourceId', 'fiscalYearId', 'date', 'text', 'reference', 'amountMinor']),
};

/** Differences between a defined record and the contract's, nested records included. */
function differences(where, defined, declared, out) {
  if (JSON.stringify([...(declared?.keys ?? [])]) !== JSON.stringify(defined.keys)) {
    out.push(`${where}: declared ${JSON.stringify(declared?.keys ?? null)}, defined ${JSON.stringify(defined.keys)}`);
  }
  const declaredNested = declared?.nested ?? {};
  for (const key of Object.keys(declaredNested)) {
    if (!(key in defined.nested)) out.push(`${where}.${key}: declared as a nested record, defined as none`);
  }
  for (const [key, inner] of Object.entries(defined.nested)) {
    if (!declaredNested[key]) out.push(`${where}.${key}: defined as a nested record, the contract declares none`);
    else differences(`${where}.${key}`, { keys: inner.keys, nested: inner.nested ?? {} }, declaredNested[key], out);
  }
}

export const tests = [
  {
    name: 'the whole command table is defined, and every command of the contract is defined or the project\'s own',
    async run() {
      const { RESULT_SHAPES } = await loadContract();
      assert.equal(Object.keys(DEFINED).length, 157);
      assert.deepEqual(Object.keys(OWN).filter((cmd) => cmd in DEFINED), []);
      const held = new Set([...Object.keys(DEFINED), ...Object.keys(OWN)]);
      assert.deepEqual(Object.keys(RESULT_SHAPES).filter((cmd) => !held.has(cmd)), []);
      assert.deepEqual([...held].filter((cmd) => !(cmd in RESULT_SHAPES)), []);
    },
  },
  {
    name: 'every defined record is declared with exactly its keys, in order, down to its nested records',
    async run() {
      const { RESULT_SHAPES } = await loadContract();
      const failing = [];
      for (const [command, defined] of Object.entries({ ...DEFINED, ...OWN })) {
        const shape = RESULT_SHAPES[command];
        const out = [];
        if (!shape) out.push(`${command}: no result shape declared`);
        else {
          if (shape.kind !== defined.kind) out.push(`${command}: declared a ${shape.kind}, defined a ${defined.kind}`);
          if (Boolean(shape.nullable) !== Boolean(defined.nullable)) {
            out.push(`${command}: declared ${shape.nullable ? '' : 'not '}nullable, defined ${defined.nullable ? '' : 'not '}nullable`);
          }
          differences(command, defined, shape, out);
        }
        failing.push(...out);
      }
      assert.deepEqual(failing, []);
    },
  },
];
