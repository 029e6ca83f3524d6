// The web interface's typed command contract: one map from each command name
// that a repository, the frame or a screen calls to its argument and result
// types, the typed `call` over the shell's invoke, and, for each served
// command, the keys of its result as a value, so that the browser test
// (tests/e2e/command_contract.e2e.mjs) compares them with what the back end
// answers and a drift fails. A command not served by the back end yet would
// carry an `unknown` result and no keys; the test names and skips such a
// command while it answers "not found", names a served command its book does
// not call yet, and fails for a served one that still has no keys.
//
// This file imports types only, so that the browser test can bundle it alone.
import type { ChartAccount, ChartSelection, PartnerAccount } from '../chart/chartTexts';
import type { Form, Invoke, Upload } from './types';

/** A command without arguments. */
export type NoArgs = undefined;

export type AuthorizationStatusRecord = {
  valid: boolean;
  userId: string | null;
  tenantId: string | null;
  role: string | null;
  expiresAt: string | null;
  message: string | null;
};

export type WorkspaceStatusRecord = {
  tenantId: string;
  displayName: string;
  role: string;
  accountingPermissions: string[];
  profileDisplayName: string | null;
  profileEmail: string | null;
};

export type WorkspaceChoice = {
  tenantId: string;
  displayName: string;
  role: string;
  isActive: boolean;
};

export type EffectiveAccess = {
  tenantId: string;
  role: string;
  accountingPermissions: string[];
};

export type StartupMigrationSafetyNotice = {
  backupCount: number;
  directoryLabel: string;
};

export type PortableRestoreNotice = {
  appliedAt: string;
  backupCreatedAt: string | null;
};

export type TenantSetupStatus = {
  setupStatus: 'not_started' | 'in_progress' | 'opening_booking_required' | 'ready' | string;
  chartTemplateId: string | null;
  accountingMethod: string | null;
  openingRoute: string | null;
  startsOn: string | null;
  endsOn: string | null;
};

export type ChartTemplateSummary = {
  id: string;
  version: string;
  label: string;
  organizationForm: string;
};

export type ChartDefaultRecord = {
  accountNumber: string;
  roleKey: string;
  defaultKey: string;
};

export type ResolvedChartRecord = {
  selection: ChartSelection;
  label: string;
  accounts: ChartAccount[];
  defaults: ChartDefaultRecord[];
  notices: string[];
  activationBlockers: string[];
  sources: string[];
};

export type LocalAccount = {
  id: string;
  chartVersionId: string;
  number: string;
  name: string;
  kind: string;
  isActive: boolean;
  isDirectlyBookable: boolean;
  isStandard: boolean;
};

export type CreditorsProfileRecord = {
  tenantId: string;
  fiscalYearId: string | null;
  method: string | null;
};

export type TenantSetupSettings = {
  tenantId: string;
  displayName: string;
  organizationForm: string;
  address: string | null;
  postalCode: string | null;
  locality: string | null;
  country: string | null;
  baseCurrency: string;
  vatStatus: string;
  chartTemplateId: string | null;
  openingRoute: string | null;
  setupStatus: string;
  fiscalYearId: string | null;
  accountingMethod: string | null;
  canEdit: boolean;
};

export type ChartProvenanceRecord = {
  selection: ChartSelection;
  label: string;
  customAccounts: ChartAccount[];
};

/** A template account whose number the chart has with another name or kind. */
export type ChartConflictRecord = {
  number: string;
  existingName: string;
  proposedName: string;
  reason: string;
};

export type ChartComparisonRecord = {
  unchanged: string[];
  additions: ChartAccount[];
  conflicts: ChartConflictRecord[];
  retainedExisting: string[];
};

export type JournalLineRecord = {
  accountId: string;
  accountNumber: string;
  accountName: string;
  debitMinor: number;
  creditMinor: number;
};

export type JournalEntryRecord = {
  id: string;
  fiscalYearId: string | null;
  fiscalYearAssignmentRequired: boolean;
  documentNumber: string | null;
  bookedOn: string;
  description: string;
  displayReference: string | null;
  referenceEditable: boolean;
  reference: string | null;
  note: string | null;
  status: 'draft' | 'posted' | 'reversed' | string;
  totalMinor: number;
  reversalOfId: string | null;
  reversedById: string | null;
  createdAt: string;
  postedAt: string | null;
  attachmentCount: number;
  metadataCorrectionAllowed: boolean;
  lines: JournalLineRecord[];
};

/** One account of a reporting snapshot; balances are debit-positive (a credit balance is negative). */
export type ReportingAccountBalanceRecord = {
  accountId: string;
  number: string;
  name: string;
  kind: 'asset' | 'liability' | 'equity' | 'revenue' | 'expense' | string;
  openingBalanceMinor: number;
  debitMinor: number;
  creditMinor: number;
  closingBalanceMinor: number;
  actualMinor: number;
  budgetMinor: number;
  varianceMinor: number;
  hasBudget: boolean;
};

export type AccountLedgerLineRecord = {
  entryId: string;
  bookedOn: string;
  description: string;
  reference: string | null;
  debitMinor: number;
  creditMinor: number;
  runningBalanceMinor: number;
};

export type AccountLedgerRecord = {
  accountId: string;
  openingBalanceMinor: number;
  lines: AccountLedgerLineRecord[];
};

export type MonthlyBudgetAmountRecord = {
  accountId: string;
  monthKey: string;
  amountMinor: number;
};

export type LocalReportingSnapshotRecord = {
  fiscalYearId: string;
  fiscalYearStartsOn: string;
  fiscalYearEndsOn: string;
  from: string;
  to: string;
  accounts: ReportingAccountBalanceRecord[];
  journalEntries: JournalEntryRecord[];
  ledgers: AccountLedgerRecord[];
  monthlyBudgets: MonthlyBudgetAmountRecord[];
};

export type BudgetComparisonRowRecord = {
  accountId: string;
  monthKey: string;
  actualMinor: number;
  budgetMinor: number;
  varianceMinor: number;
  hasBudget: boolean;
};

export type DashboardPeriodTotalsRecord = {
  revenueMinor: number;
  expenseMinor: number;
  resultMinor: number;
  entryCount: number;
};

export type DashboardMonthTotalsRecord = DashboardPeriodTotalsRecord & { month: number };

export type DashboardExpenseAccountRecord = {
  accountId: string;
  accountNumber: string;
  accountName: string;
  amountMinor: number;
};

export type LocalAccountingDashboardRecord = {
  year: number;
  currentMonth: DashboardPeriodTotalsRecord;
  currentYear: DashboardPeriodTotalsRecord;
  months: DashboardMonthTotalsRecord[];
  openDraftCount: number;
  recentEntries: JournalEntryRecord[];
  expenseStructure: DashboardExpenseAccountRecord[];
  statusCounts: { draftCount: number; postedCount: number; reversedCount: number };
  hasNoPostedEntries: boolean;
};

export type DashboardWidgetPreferenceRecord = {
  widgetId: string;
  visible: boolean;
  position: number;
  size: string;
  period?: string | null;
};

export type BudgetMonthValue = { accountId: string; monthKey: string; amountMinor: number };
export type AnnualBudgetValue = { accountId: string; amountMinor: number };

export type AccountConfigurationRecord = {
  id: string;
  number: string;
  name: string;
  kind: string;
  isActive: boolean;
  isDirectlyBookable: boolean;
  assignedRoleKeys: string[];
  defaultKeys: string[];
};

export type AccountUsageRecord = {
  postedEntryCount: number;
  draftEntryCount: number;
  openDocumentCount: number;
  defaultKeys: string[];
  assignedRoleKeys: string[];
};

export type AccountChangeRecord = {
  applied: boolean;
  warningDefaultKey: string | null;
};

/** The stored role assignment row, as the back end answers it (its column names). */
export type RoleAssignmentRow = {
  assignment_id: string;
  tenant_id: string;
  fiscal_year_id: string;
  chart_version_id: string;
  account_id: string;
  role_id: string;
  role_key: string;
  source: string;
  created_by: string;
  created_at: string;
  updated_by: string;
  updated_at: string;
};

/** The stored default-account row, as the back end answers it (its column names). */
export type AccountDefaultRow = {
  tenant_id: string;
  fiscal_year_id: string;
  default_key: string;
  account_id: string;
  created_by: string;
  created_at: string;
  updated_by: string;
  updated_at: string;
};

export type JournalAttachmentRecord = {
  attachmentId: string;
  journalEntryId: string;
  originalFileName: string;
  mediaType: string;
  plaintextSize: number;
  storageStatus: string;
};

export type ReversalDependencies = {
  paymentJournalEntryIds: string[];
};

/** The state of the tenant's WBS connection; never any part of the credentials. */
export type WbsConnectionStatusRecord = {
  configured: boolean;
  credentialsLabel: string;
  verifiedAt: string | null;
  lastSyncedAt: string | null;
  lastErrorCode: string | null;
  lastErrorMessage: string | null;
};

/** One current WBS document revision as the list shows it. */
export type WbsDocumentSummaryRecord = {
  documentId: string;
  documentNumber: string;
  documentType: string;
  customerName: string;
  documentDate: string | null;
  dueDate: string | null;
  amountCents: number | null;
  currency: string;
  wbsStatus: string;
  localStatus: 'active' | 'historical' | string;
  linkedRecordsCount: number;
};

export type WbsLinkedRecord = { label: string; kind: string };

/** One document with its sanitised WBS detail (a JSON value) and its local links. */
export type WbsDocumentDetailRecord = {
  documentId: string;
  documentNumber: string;
  documentType: string;
  customerName: string;
  documentDate: string | null;
  dueDate: string | null;
  amountCents: number | null;
  currency: string;
  wbsStatus: string;
  localStatus: 'active' | 'historical' | string;
  wbsChangeRequiresReview: boolean;
  sanitizedDetail: unknown;
  linkedRecords: WbsLinkedRecord[];
};

export type WbsSyncResultRecord = { imported: number; updated: number; unchanged: number; failed: number };

/** One account a WBS booking may use: "number – name" as its label. */
export type WbsAccountOptionRecord = { accountId: string; label: string; kind: string };
export type WbsRevenueLineRequest = { accountId: string; amountCents: number; text?: string | null };
export type WbsRevenueDraftRequest = { wbsDocumentId: string; bookingDate: string; lines: WbsRevenueLineRequest[] };
export type WbsPaymentDraftRequest = {
  salesDocumentId: string;
  paymentDate: string;
  amountCents: number;
  paymentAccountId: string;
  reference?: string | null;
};
export type WbsRevenueDraftRecord = {
  revenueDraftId: string;
  salesDocumentId: string;
  wbsDocumentId: string;
  amountCents: number;
  currency: string;
  draftStatus: string;
};
export type WbsPaymentDraftRecord = {
  paymentDraftId: string;
  salesDocumentId: string;
  amountCents: number;
  paymentDate: string;
  paymentAccountId: string;
  draftStatus: string;
};
export type WbsPostedInvoiceRecord = {
  salesDocumentId: string;
  accountingMethod: string;
  amountCents: number;
  remainingAmountCents: number;
};
export type WbsPaymentObservationRecord = {
  wbsStatus: string;
  candidateAmountCents: number | null;
  paymentDate: string | null;
  observationKind: string;
};
export type WbsBookingStateRecord = {
  revenueDraft: WbsRevenueDraftRecord | null;
  postedInvoice: WbsPostedInvoiceRecord | null;
  paymentDraft: WbsPaymentDraftRecord | null;
  paymentObservation: WbsPaymentObservationRecord | null;
};
export type WbsRevenueBookingRecord = {
  revenueDraftId: string;
  salesDocumentId: string;
  accountingMethod: string;
  amountCents: number;
  remainingAmountCents: number;
  journalEntryId: string | null;
};
export type WbsPaymentBookingRecord = {
  paymentDraftId: string;
  paymentId: string;
  salesDocumentId: string;
  accountingMethod: string;
  amountCents: number;
  remainingAmountCents: number;
  journalEntryId: string | null;
};
export type WbsWorklistItemRecord = {
  documentId: string;
  documentNumber: string;
  customerName: string;
  documentDate: string | null;
  amountCents: number;
  currency: string;
  workflowStatus: 'needs_account' | 'revenue_draft' | string;
};
export type WbsHistoricalMarkRecord = { markedCount: number };

/** The five WBS credentials as entered (sent untrimmed). */
export type WbsConnectionRequest = {
  companyId: string;
  appKey: string;
  appSecret: string;
  username: string;
  password: string;
};

export type FiscalYearChartOptionRecord = {
  chartVersionId: string;
  label: string;
};

export type WorkpaperCalculationInputRecord = {
  method: string;
  bookValueMinor: number | null;
  residualMinor: number | null;
  baseMinor: number | null;
  fixedMinor: number | null;
  rateBasisPoints: number | null;
  usefulMonths: number | null;
  periodMonths: number | null;
  remainingMonths: number | null;
  targetMinor: number | null;
};

export type WorkItemInputRecord = {
  id: string;
  description: string;
  kind: 'scheduled' | 'impairment' | string;
  reference: string;
  note: string;
  calculation: WorkpaperCalculationInputRecord;
  confirmedMinor: number | null;
  acceptedKey: string | null;
  overrideReason: string;
  decision: 'open' | 'ready' | 'no_booking' | string;
  debitAccountId: string;
  creditAccountId: string;
  bookedOn: string;
};

export type WorkpaperInputRecord = {
  step: 'workpaper' | 'review' | string;
  closingAccountId: string | null;
  reviewed: boolean;
  items: WorkItemInputRecord[];
};

export type WorkpaperNoteRecord = { text: string; author: string; createdAt: string };

export type WorkpaperCalculationRecord = {
  amountMinor: number;
  limitMinor: number;
  formula: string;
  key: string;
  capped: boolean;
};

export type WorkpaperItemStateRecord = {
  itemId: string;
  calculation: WorkpaperCalculationRecord | null;
  calculationError: string | null;
  journalEntryId: string | null;
  status: 'open' | 'ready' | 'draft' | 'posted' | 'reversed' | 'no_booking' | string;
  notes: WorkpaperNoteRecord[];
};

export type YearEndWorkpaperViewRecord = {
  fiscalYearId: string;
  endsOn: string;
  revision: number;
  input: WorkpaperInputRecord;
  items: WorkpaperItemStateRecord[];
  accounts: LocalAccount[];
  complete: boolean;
  readOnly: boolean;
  canBook: boolean;
  updatedAt: string;
};

export type YearEndReadinessIssueRecord = {
  code: string;
  severity: 'blocking' | 'warning' | string;
  message: string;
  actionKey: string | null;
  count: number;
};

export type YearEndAccountOptionRecord = { accountId: string; number: string; name: string };

export type FiscalYearPeriodRecord = { fiscalYearId: string; startsOn: string; endsOn: string };

export type YearEndPreflightRecord = {
  fiscalYear: FiscalYearPeriodRecord;
  checks: YearEndReadinessIssueRecord[];
  closingAccountOptions: YearEndAccountOptionRecord[];
  canClose: boolean;
};

/** One case a blocking year-end check counts, with what the close screen needs to lead to it. */
export type YearEndPreflightCaseRecord = {
  code: string;
  sourceKind:
    | 'journal_entry'
    | 'supplier_payment'
    | 'reimbursement_payment'
    | 'wbs_revenue_draft'
    | 'wbs_payment_draft'
    | 'creditor_document'
    | 'creditor_draft'
    | 'wbs_sales_document'
    | 'tenant_setup'
    | 'account'
    | 'year_result'
    | string;
  sourceId: string;
  documentId: string | null;
  reference: string | null;
  date: string | null;
  amountMinor: number | null;
  description: string;
};

export type YearEndClosingLineRecord = {
  accountId: string;
  accountNumber: string;
  accountName: string;
  debitMinor: number;
  creditMinor: number;
};

export type YearEndClosePreviewRecord = {
  fiscalYearId: string;
  closingAccount: YearEndAccountOptionRecord;
  closingLines: YearEndClosingLineRecord[];
  resultMinor: number;
  reportSnapshot: LocalReportingSnapshotRecord;
};

export type YearEndCloseRunSummaryRecord = {
  closeRunId: string;
  status: string;
  archiveVersion: number;
  archiveStatus: string | null;
};

/** One own booking of the successor year that holds a reopening back. */
export type YearEndSuccessorBookingRecord = {
  sourceKind: 'journal_entry' | 'cash_book_movement' | 'income_expense_record' | 'wbs_revenue_record' | string;
  sourceId: string;
  fiscalYearId: string;
  date: string;
  text: string;
  reference: string | null;
  amountMinor: number | null;
};

export type YearEndReopenEligibilityRecord = {
  fiscalYear: FiscalYearPeriodRecord;
  checks: YearEndReadinessIssueRecord[];
  canReopen: boolean;
};

export type YearEndReopenResultRecord = {
  reopenEventId: string;
  fiscalYearId: string;
  successorFiscalYearId: string;
  archiveVersion: number;
  closingReversalJournalEntryId: string | null;
  openingReversalJournalEntryId: string | null;
};

export type FiscalYearManagementRecord = {
  fiscalYearId: string;
  startsOn: string;
  endsOn: string;
  status: string;
  isActiveWorkingYear: boolean;
  accountingMethod: string | null;
  chartVersionId: string | null;
  chartLabel: string | null;
  configurationComplete: boolean;
  configurationReasons: string[];
  closeRunSummary: { closeRunId: string; status: string; archiveVersion: number; archiveStatus: string | null } | null;
};

export type DesktopLoginCallbackRecord = {
  code: string | null;
  codeVerifier: string | null;
  redirectUri: string | null;
  tokenEndpoint: string | null;
  error: string | null;
};

export type AttachmentUpload = {
  journalEntryId: string;
  originalFileName: string;
  bytes: number[];
};

export type AttachmentReference = {
  journalEntryId: string;
  attachmentId: string;
};

export type SupplierContactRecord = {
  contactId: string;
  displayName: string;
};

export type SupplierManagementRecord = {
  contactId: string;
  displayName: string;
  archivedAt: string | null;
  archivedBy: string | null;
  inUse: boolean;
};

export type CreatedContactRecord = {
  contactId: string;
  displayName: string;
  roles: string[];
  archivedAt: string | null;
};

export type CreditorLineRecord = {
  accountId: string;
  amountMinor: number;
};

export type CreditorDraftSummaryRecord = {
  documentId: string;
  documentType: string;
  supplierId: string | null;
  supplierDisplayName: string | null;
  reference: string;
  description: string | null;
  note: string | null;
  documentDate: string;
  totalMinor: number;
  clearingAccountId: string | null;
  paymentAccountId: string | null;
  lines: CreditorLineRecord[];
};

export type FinalizedAttachmentOwnerRecord = {
  documentId: string;
  title: string;
  documentDate: string;
  status: 'posted' | 'reversed' | string;
  archivedAt: string | null;
};

export type CreditorDocumentRecord = {
  documentId: string;
  tenantId: string;
  supplierId: string | null;
  invoiceNumber: string;
  totalMinor: number;
  documentType: string;
  documentStatus: 'draft' | 'posted' | 'reversed' | string;
  reviewStatus: string;
  reviewedAt: string | null;
  reviewedBy: string | null;
  reviewComment: string | null;
  archivedAt: string | null;
  archivedBy: string | null;
};

export type CashBookMovementRecord = {
  movementId: string;
  referenceCaseId: string;
  cashAccountId: string;
  direction: 'in' | 'out' | string;
  amountMinor: number;
  balanceAfterMinor: number;
  occurredOn: string;
  sourceKind: string;
  sourceRecordId: string;
  paymentId: string | null;
  receiptReference: string;
  originMovementId: string | null;
  reversalOfMovementId: string | null;
  correctionReason: string | null;
};

export type CashBookMovementRowRecord = {
  movementId: string;
  documentId: string;
  occurredOn: string;
  description: string;
  direction: 'in' | 'out' | string;
  amountMinor: number;
  balanceAfterMinor: number;
  receiptReference: string;
  status: 'storniert' | 'erfasst' | string;
  canReverse: boolean;
  reversalBlockReason: string | null;
};

export type CashBookRefundCandidateRecord = {
  movementId: string;
  label: string;
  remainingRefundableMinor: number;
};

export type CashBookMovementViewModelRecord = {
  cashAccountLabel: string;
  balanceMinor: number;
  openingBalanceConfigured: boolean;
  movements: CashBookMovementRowRecord[];
  refundCandidates: CashBookRefundCandidateRecord[];
};

export type CashBookOpeningBalanceSettingsRecord = {
  cashAccountLabel: string;
  fiscalYearLabel: string;
  openingDate: string;
  openingBalanceMinor: number | null;
  canEdit: boolean;
  blockReason: string | null;
};

export type CreditorFinalizeRecord = {
  referenceCaseId: string;
  outcome: string;
  journalEntryId: string | null;
};

export type SupplierInvoiceDraftRecord = {
  documentId: string;
  supplierId: string;
  supplierDisplayName: string | null;
  invoiceNumber: string;
  invoiceDate: string;
  dueDate: string | null;
  plannedPaymentDate: string | null;
  totalMinor: number;
  lines: CreditorLineRecord[];
  reviewStatus: string;
  reviewComment: string | null;
  duplicateOverrideReason: string | null;
  createdBy: string;
};

export type SupplierOpenItemRecord = {
  openItemId: string;
  documentId: string;
  supplierContactId: string;
  supplierName: string;
  internalNumber: string | null;
  invoiceNumber: string;
  archivedAt: string | null;
  status: string;
  dueDate: string | null;
  plannedPaymentDate: string | null;
  dueIndicator: string;
  totalMinor: number;
  paidMinor: number;
  openMinor: number;
};

export type SupplierOpenItemSummaryRecord = {
  openMinor: number;
  overdueMinor: number;
  dueWithin7DaysMinor: number;
  dueWithin30DaysMinor: number;
};

export type SupplierOpenItemWorklistRecord = {
  items: SupplierOpenItemRecord[];
  summary: SupplierOpenItemSummaryRecord;
};

export type SupplierPaymentRecord = {
  paymentId: string;
  tenantId: string;
  direction: string;
  paymentDate: string;
  amountMinor: number;
  currency: string;
  paymentAccountId: string;
  supplierContactId: string;
  postingStatus: string;
  allocationStatus: string;
  unallocatedAmountMinor: number;
};

// Payments, supplier credits, expenses and a creditor document's life.

/** One part of a payment or a credit set against an open item (or a private expense). */
export type AllocationInput = { targetId: unknown; amountMinor: unknown };

export type SupplierCreditRecord = {
  supplierCreditId: string;
  tenantId: string;
  documentId: string;
  supplierId: string;
  totalMinor: number;
  documentType: string;
};

export type RefundOriginRecord = {
  documentId: string;
  label: string;
};

export type SupplierCreditListRecord = {
  supplierCreditId: string;
  documentId: string;
  supplierName: string;
  creditNumber: string;
  creditDate: string;
  totalMinor: number;
  remainingSupplierCreditMinor: number;
  isStandalone: boolean;
  canRefund: boolean;
  refundBlockReason: string | null;
  refundOrigins: RefundOriginRecord[];
  archivedAt: string | null;
};

export type ReimbursementPaymentRecord = {
  reimbursementPaymentId: string;
  tenantId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
};

export type PrivateExpenseWorklistRecord = {
  documentId: string;
  reference: string;
  documentDate: string;
  totalMinor: number;
  outstandingMinor: number;
  clearingAccountId: string;
  archivedAt: string | null;
};

export type DirectExpenseWorklistRecord = {
  documentId: string;
  description: string;
  documentDate: string;
  totalMinor: number;
  status: 'posted' | 'reversed' | string;
  archivedAt: string | null;
};

/** Who a booked or reversed direct expense was paid to, and its reference. */
export type DirectExpenseSupplierRecord = {
  documentId: string;
  supplierDisplayName: string | null;
  reference: string | null;
};

/** The expense documents of one year of the tenant, for reading only (a closed year). */
export type FiscalYearExpenseDocumentsRecord = {
  fiscalYearId: string;
  startsOn: string;
  endsOn: string;
  status: string;
  worklist: SupplierOpenItemWorklistRecord;
  supplierCredits: SupplierCreditListRecord[];
  privateExpenses: PrivateExpenseWorklistRecord[];
  directExpenses: DirectExpenseWorklistRecord[];
  directExpenseSuppliers: DirectExpenseSupplierRecord[];
  /** The year's cash book as it stands, nothing reversible or refundable; null when the year is not on the cash book. */
  cashBook: CashBookMovementViewModelRecord | null;
};

/** A reversed creditor document of the active year (every type). */
export type ReversedCreditorDocumentRecord = {
  documentId: string;
  documentType: 'supplier_invoice' | 'direct_expense' | 'private_expense' | 'supplier_credit' | string;
  reference: string;
  description: string | null;
  documentDate: string;
  totalMinor: number;
  supplierDisplayName: string | null;
  supplierCreditId: string | null;
  reversalReason: string | null;
  archivedAt: string | null;
};

export type CreditorReversalTargetRecord = {
  documentId: string;
  documentType: string;
  documentStatus: string;
  title: string;
  documentDate: string;
  totalMinor: number;
  supplierDisplayName: string | null;
};

export type CreditorDetailLineRecord = {
  accountId: string;
  accountNumber: string | null;
  accountName: string | null;
  amountMinor: number;
};

/** The document record's keys, then what the details dialog shows and offers. */
export type CreditorDocumentDetailRecord = CreditorDocumentRecord & {
  documentDate: string;
  dueDate: string | null;
  plannedPaymentDate: string | null;
  description: string | null;
  note: string | null;
  supplierDisplayName: string | null;
  clearingAccountId: string | null;
  lines: CreditorDetailLineRecord[];
  openItemId: string | null;
  openMinor: number | null;
  journalEntryIds: string[];
  duplicateOverrideReason: string | null;
  reversalReason: string | null;
  canArchive: boolean;
  archiveBlockReason: string | null;
  canReverse: boolean;
};

/**
 * What the details dialog reads beside the detail: what rests on the
 * document, and why a document not reversed cannot be reversed now (null
 * when it can, and for a reversed document).
 */
export type CreditorDocumentSettlementsRecord = {
  settlements: CreditorSettlementRecord[];
  reversalBlockReason: string | null;
};

/**
 * A payment, refund, reimbursement or credit allocation resting on a
 * document: `id` is what its reversal takes (the payment's id) or the
 * credit's id; `relatedDocumentId` the other document of an allocation.
 */
export type CreditorSettlementRecord = {
  kind: 'supplier_payment' | 'supplier_refund' | 'reimbursement' | 'credit_allocation' | string;
  id: string;
  relatedDocumentId: string | null;
  reference: string | null;
  date: string;
  amountMinor: number;
  paymentAmountMinor: number | null;
  status: string;
  live: boolean;
};

/** A creditor document's receipt: the journal form with the document as its owner. */
export type CreditorAttachmentRecord = Omit<JournalAttachmentRecord, 'journalEntryId'> & { documentId: string };

export type CreditorAttachmentReference = {
  documentId: string;
  attachmentId: string;
};

export type PortableBackupFiscalYearRecord = {
  fiscalYearId: string;
  startsOn: string;
  endsOn: string;
  status: string;
};

export type PortableBackupExportSummary = {
  tenantDisplayName: string;
  fiscalYears: PortableBackupFiscalYearRecord[];
  journalEntryCount: number;
  draftCount: number;
  creditorDocumentCount: number;
  wbsDocumentCount: number;
  attachmentCount: number;
  estimatedPlaintextBytes: number;
};

export type PortableRestoreChoiceRecord = PortableBackupExportSummary & {
  restoreToken: string;
  createdAt: string;
  applicationVersion: string;
  targetHasLocalData: boolean;
  targetTenantMatches: boolean;
};

export type PortableRestoreRecord = {
  restartRequired: boolean;
  recoveryBackupCreated: boolean;
};

/** Whether a prepared restore waits for the next start. */
export type PortableRestoreStatusRecord = {
  restorePending: boolean;
};

/** One share of an income/expense method record. */
export type IncomeExpenseAllocationRecord = {
  categoryId: string;
  documentId: string | null;
  amountMinor: number;
};

/** A method record of the income/expense method (new, replayed or a reversal). */
export type IncomeExpenseMethodRecord = {
  recordId: string;
  referenceCaseId: string;
  recordKind: string;
  amountMinor: number;
  expenseEffectMinor: number;
  bankEffectMinor: number;
  cashEffectMinor: number;
  administrativeOpenItemEffectMinor: number;
  ownerClearingEffectMinor: number;
  paymentSource: string | null;
  occurredOn: string;
  sourceRecordId: string;
  paymentId: string | null;
  originRecordId: string | null;
  categoryAccountId: string | null;
  paymentAccountId: string | null;
  clearingAccountId: string | null;
  correctionReason: string | null;
  reversalOfRecordId: string | null;
  allocations: IncomeExpenseAllocationRecord[];
};

export type IncomeExpenseCaseOption = { value: string; label: string };

export type IncomeExpenseCaseField = {
  key: string;
  label: string;
  inputType: string;
  required: boolean;
  options: IncomeExpenseCaseOption[];
};

export type IncomeExpenseCaseDescriptor = {
  referenceCaseId: string;
  label: string;
  fields: IncomeExpenseCaseField[];
};

/** The entry view of the income/expense method's active year. */
export type IncomeExpenseEntryViewModel = {
  referenceVersion: string;
  cases: IncomeExpenseCaseDescriptor[];
  entries: IncomeExpenseMethodRecord[];
};

/** A written and sealed year-end archive. */
export type YearEndArchiveSummaryRecord = {
  tenantDisplayName: string;
  fiscalYearId: string;
  fiscalYearStartsOn: string;
  fiscalYearEndsOn: string;
  closeRunId: string;
  archiveVersion: number;
  attachmentCount: number;
  manifestSha256: string;
  archiveSha256: string;
};

/** One sealed or superseded archive version of a year (a pending one is never listed). */
export type YearEndArchiveVersionRecord = {
  archiveVersionId: string;
  version: number;
  status: string;
  createdAt: string;
  sealedAt: string | null;
  supersededAt: string | null;
};

/** One report read back from an archive file; `content` is the report's own JSON, as the file holds it. */
export type YearEndArchiveReportRecord = {
  archiveVersionId: string;
  version: number;
  status: string;
  reportKey: string;
  content: unknown;
};

/** The payload of the "year-end-archive-progress" event while an archive is written. */
export type YearEndArchiveProgressRecord = {
  operationId: string;
  phase: 'prepare' | 'attachments' | 'verify' | 'complete' | string;
  completedItems: number;
  totalItems: number;
  message: string;
};

// The cash book's requests as its dialogs send them (a receipt reference only when one is typed).
export type CashExpenseDraftRequest = {
  supplierId: string;
  receiptReference?: string;
  occurredOn: string;
  description: string;
  amountMinor: number;
  categoryAccountId: string;
};
export type CashRefundRequest = { originalMovementId: string; occurredOn: string; amountMinor: number; receiptReference?: string };
export type CashSupplierPaymentRequest = { openItemId: string; paymentDate: string; amountMinor: number; receiptReference?: string };
export type CashPrivateReimbursementRequest = {
  privateExpenseDocumentId: string;
  paymentDate: string;
  amountMinor: number;
  receiptReference?: string;
};
export type CashReversalRequest = { movementId: string; reason: string };

/** What becomes of an account's default keys and roles when it is deleted, and the account that takes them over. */
export type AccountReplacementChoice = {
  defaultKeysToReplace: string[];
  roleKeysToRemove: string[];
  replacementAccountId?: string | null;
};

/** The tenant and its first fiscal year as the set-up wizard enters them. */
export type TenantSetupInput = {
  displayName: string;
  organizationForm: string;
  address?: string | null;
  postalCode?: string | null;
  locality?: string | null;
  country?: string | null;
  startsOn: string;
  endsOn: string;
  openingRoute: string;
  chartTemplateId?: string | null;
  accountingMethod?: string;
};

/** A supplier invoice as the dialog sends it (see creditorRequests.ts). */
export type SupplierInvoiceRequest = { input: Form; plannedPaymentDate: unknown };

export type { PartnerAccount };

export interface CommandContract {
  // Served: arguments and results as the back end reads and answers them.
  activate_configured_local_fiscal_year: { args: { request: { fiscalYearId: string } }; result: null };
  adopt_local_chart_template: { args: { request: ChartSelection }; result: null };
  append_local_final_journal_attachment: { args: { request: AttachmentUpload }; result: JournalAttachmentRecord };
  assign_account_role: { args: { request: { accountId: string; roleKey: string } }; result: RoleAssignmentRow };
  begin_desktop_login: { args: NoArgs; result: null };
  begin_desktop_login_for_other_account: { args: NoArgs; result: null };
  cancel_desktop_login: { args: NoArgs; result: null };
  compare_local_chart_template: { args: { request: ChartSelection }; result: ChartComparisonRecord };
  complete_local_opening_booking_setup: { args: { request: { lines: unknown[] } }; result: JournalEntryRecord };
  confirm_local_fiscal_year_accounting_method: { args: { request: { fiscalYearId: string; accountingMethod: string } }; result: null };
  confirm_local_fiscal_year_chart_context: { args: { request: { fiscalYearId: string; chartVersionId: string } }; result: null };
  copy_local_fiscal_year_configuration: { args: { request: { sourceFiscalYearId: string; targetFiscalYearId: string } }; result: null };
  create_local_account: { args: { request: Form }; result: string };
  create_local_fiscal_year_draft: { args: { request: { startsOn: string; endsOn: string } }; result: null };
  create_local_journal_draft: { args: { request: { input: Form } }; result: JournalEntryRecord };
  delete_or_replace_local_account: { args: { request: { accountId: string } & AccountReplacementChoice }; result: null };
  desktop_login_trace: { args: { marker: string }; result: null };
  end_local_desktop_session: { args: NoArgs; result: null };
  export_local_journal_attachment: { args: { request: AttachmentReference }; result: boolean };
  get_desktop_authorization_status: { args: NoArgs; result: AuthorizationStatusRecord };
  get_effective_desktop_access: { args: NoArgs; result: EffectiveAccess };
  get_local_accounting_dashboard: { args: { year: number; month: number }; result: LocalAccountingDashboardRecord };
  get_local_budget_comparison: { args: { request: { monthKey: string } }; result: BudgetComparisonRowRecord[] };
  get_local_dashboard_preferences: { args: NoArgs; result: DashboardWidgetPreferenceRecord[] };
  get_local_reporting_snapshot: { args: { request: { from: string; to: string } }; result: LocalReportingSnapshotRecord };
  get_local_account_configuration: { args: NoArgs; result: AccountConfigurationRecord[] };
  get_local_account_usage: { args: { request: { accountId: string } }; result: AccountUsageRecord };
  get_local_chart_accounts: { args: NoArgs; result: LocalAccount[] };
  get_local_chart_provenance: { args: NoArgs; result: ChartProvenanceRecord | null };
  get_local_chart_templates: { args: NoArgs; result: ChartTemplateSummary[] };
  get_local_creditors_profile: { args: NoArgs; result: CreditorsProfileRecord };
  get_local_fiscal_year_chart_options: { args: NoArgs; result: FiscalYearChartOptionRecord[] };
  get_local_fiscal_year_management: { args: NoArgs; result: FiscalYearManagementRecord[] };
  get_local_journal: { args: { filter: Form }; result: JournalEntryRecord[] };
  get_local_supplier_invoice_coding_accounts: { args: NoArgs; result: LocalAccount[] };
  get_local_tenant_setup_settings: { args: NoArgs; result: TenantSetupSettings };
  get_local_tenant_setup_status: { args: NoArgs; result: TenantSetupStatus };
  get_local_wbs_connection_status: { args: NoArgs; result: WbsConnectionStatusRecord };
  get_local_wbs_document_detail: { args: { request: { documentId: string } }; result: WbsDocumentDetailRecord };
  get_local_wbs_documents: { args: NoArgs; result: WbsDocumentSummaryRecord[] };
  get_local_wbs_invoice_reversal_dependencies: { args: { request: { entryId: string } }; result: ReversalDependencies };
  get_local_workspace_status: { args: NoArgs; result: WorkspaceStatusRecord };
  import_local_journal_attachment: { args: { request: AttachmentUpload }; result: JournalAttachmentRecord };
  initialize_local_tenant_setup: { args: { request: { input: TenantSetupInput; accountingMethod: string | undefined; chartSelection: ChartSelection | null; chartAccounts: ChartAccount[] } }; result: TenantSetupStatus };
  list_local_journal_attachments: { args: { request: { journalEntryId: string } }; result: JournalAttachmentRecord[] };
  list_local_workspace_choices: { args: NoArgs; result: WorkspaceChoice[] };
  mark_local_wbs_invoices_before_active_fiscal_year_historical: { args: NoArgs; result: WbsHistoricalMarkRecord };
  post_local_journal_entry: { args: { request: { entryId: string } }; result: JournalEntryRecord };
  post_new_local_journal_entry: { args: { request: { input: Form; attachments: Upload[] } }; result: JournalEntryRecord };
  preview_local_chart_template: { args: { request: ChartSelection }; result: ResolvedChartRecord };
  read_local_journal_attachment: { args: { request: AttachmentReference }; result: number[] };
  remove_account_role: { args: { request: { accountId: string; roleKey: string } }; result: AccountChangeRecord };
  remove_local_journal_draft_attachment: { args: { request: AttachmentReference }; result: null };
  reverse_local_journal_entry: { args: { request: { entryId: string; reason: string } }; result: JournalEntryRecord };
  save_local_wbs_connection: { args: { request: WbsConnectionRequest }; result: WbsConnectionStatusRecord };
  set_local_wbs_document_historical: { args: { request: { documentId: string; historical: boolean } }; result: null };
  sync_local_wbs_documents: { args: { request: { restart: boolean } }; result: WbsSyncResultRecord };
  book_local_wbs_payment_direct: { args: { request: WbsPaymentDraftRequest }; result: WbsPaymentBookingRecord };
  book_local_wbs_revenue_direct: { args: { request: WbsRevenueDraftRequest }; result: WbsRevenueBookingRecord };
  finalize_local_wbs_payment_draft: { args: { request: { paymentDraftId: string } }; result: WbsPaymentBookingRecord };
  discard_local_wbs_payment_draft: { args: { request: { paymentDraftId: string } }; result: WbsPaymentDraftRecord };
  finalize_local_wbs_revenue_draft: { args: { request: { revenueDraftId: string } }; result: WbsRevenueBookingRecord };
  get_local_wbs_accounting_worklist: { args: NoArgs; result: WbsWorklistItemRecord[] };
  get_local_wbs_booking_state: { args: { request: { documentId: string } }; result: WbsBookingStateRecord };
  get_local_wbs_booking_states: { args: { request: { documentIds: string[] } }; result: WbsBookingStateRecord[] };
  get_local_wbs_payment_sources: { args: NoArgs; result: WbsAccountOptionRecord[] };
  get_local_wbs_receivable_account: { args: NoArgs; result: WbsAccountOptionRecord | null };
  get_local_wbs_revenue_accounts: { args: NoArgs; result: WbsAccountOptionRecord[] };
  reverse_local_wbs_invoice_and_payments: { args: { request: { entryId: string; reason: string } }; result: JournalEntryRecord[] };
  save_local_wbs_payment_draft: { args: { request: WbsPaymentDraftRequest }; result: WbsPaymentDraftRecord };
  save_local_wbs_revenue_draft: { args: { request: WbsRevenueDraftRequest }; result: WbsRevenueDraftRecord };
  select_local_workspace: { args: { input: { tenantId: string } }; result: null };
  set_account_directly_bookable: { args: { request: { accountId: string; isDirectlyBookable: boolean } }; result: AccountChangeRecord };
  set_tenant_fiscal_year_account_default: { args: { request: { defaultKey: string; accountId: string } }; result: AccountDefaultRow };
  store_desktop_authorization: { args: { input: { entitlement: string; tenantId: string } }; result: null };
  take_desktop_login_callback: { args: NoArgs; result: DesktopLoginCallbackRecord | null };
  take_local_startup_migration_safety_notice: { args: NoArgs; result: StartupMigrationSafetyNotice | null };
  take_local_portable_restore_notice: { args: NoArgs; result: PortableRestoreNotice | null };
  update_local_account: { args: { request: { accountId: string } & Form }; result: null };
  update_local_journal_draft: { args: { request: { entryId: string; input: Form } }; result: JournalEntryRecord };
  update_local_posted_journal_metadata: { args: { request: { entryId: string; input: Form } }; result: JournalEntryRecord };
  update_local_tenant_accounting_setup: { args: { request: Form }; result: TenantSetupSettings };
  update_local_tenant_profile: { args: { request: Form }; result: TenantSetupSettings };
  // Suppliers, supplier invoices, receipts, open items and payments, backup and restore.
  archive_local_supplier_contact: { args: { request: { contactId: string } }; result: SupplierManagementRecord };
  book_local_supplier_invoice_direct: { args: { request: SupplierInvoiceRequest & { attachments: Upload[] } }; result: CreditorFinalizeRecord };
  choose_local_portable_backup_for_restore: { args: NoArgs; result: PortableRestoreChoiceRecord | null };
  confirm_local_creditor_duplicate_override: { args: { request: SupplierInvoiceRequest & { reason: string } }; result: CreditorDocumentRecord };
  create_local_creditor_contact: { args: { request: { request: { displayName: string; roles: string[] } } }; result: CreatedContactRecord };
  create_local_portable_backup: { args: { request: { acknowledgeUnencrypted: true } }; result: PortableBackupExportSummary | null };
  delete_local_creditor_draft: { args: { request: { documentId: string } }; result: null };
  discard_local_portable_restore: { args: NoArgs; result: null };
  delete_unused_local_supplier_contact: { args: { request: { contactId: string } }; result: null };
  export_local_creditor_attachment: { args: { request: CreditorAttachmentReference }; result: boolean };
  finalize_local_supplier_invoice: { args: { request: { documentId: string } }; result: CreditorFinalizeRecord };
  get_local_creditor_drafts: { args: NoArgs; result: CreditorDraftSummaryRecord[] };
  get_local_finalized_creditor_attachment_owners: { args: NoArgs; result: FinalizedAttachmentOwnerRecord[] };
  get_local_portable_backup_export_summary: { args: NoArgs; result: PortableBackupExportSummary };
  get_local_portable_restore_status: { args: NoArgs; result: PortableRestoreStatusRecord };
  get_local_supplier_contacts: { args: NoArgs; result: SupplierContactRecord[] };
  get_local_supplier_invoice_drafts: { args: NoArgs; result: SupplierInvoiceDraftRecord[] };
  get_local_supplier_management: { args: NoArgs; result: SupplierManagementRecord[] };
  get_local_supplier_open_items: { args: { request: { query?: string; statuses?: string[] } }; result: SupplierOpenItemWorklistRecord };
  import_local_creditor_attachment: { args: { request: { documentId: string; originalFileName: string; bytes: number[] } }; result: CreditorAttachmentRecord };
  list_local_creditor_attachments: { args: { request: { documentId: string } }; result: CreditorAttachmentRecord[] };
  read_local_creditor_attachment: { args: { request: CreditorAttachmentReference }; result: number[] };
  record_local_supplier_payment: { args: { request: Form }; result: SupplierPaymentRecord };
  remove_local_creditor_draft_attachment: { args: { request: CreditorAttachmentReference }; result: null };
  restore_local_portable_backup: { args: { request: { restoreToken: string; replaceExisting: boolean } }; result: PortableRestoreRecord };
  save_local_creditor_draft: { args: { request: SupplierInvoiceRequest }; result: CreditorDocumentRecord };
  update_local_supplier_contact: { args: { request: { contactId: string; displayName: string } }; result: SupplierManagementRecord };
  update_local_supplier_invoice_draft: { args: { request: SupplierInvoiceRequest & { documentId: string } }; result: CreditorDocumentRecord };
  // The year-end workpaper.
  apply_local_year_end_workpaper_action: { args: { request: { fiscalYearId: string; expectedRevision: number; itemId: string; action: string; note: string | null } }; result: YearEndWorkpaperViewRecord };
  get_local_year_end_workpaper: { args: { request: { fiscalYearId: string } }; result: YearEndWorkpaperViewRecord };
  save_local_year_end_workpaper: { args: { request: { fiscalYearId: string; expectedRevision: number; input: WorkpaperInputRecord } }; result: YearEndWorkpaperViewRecord };
  get_local_year_end_close_preview: { args: { request: { fiscalYearId: string; closingAccountId: string } }; result: YearEndClosePreviewRecord };
  get_local_year_end_preflight: { args: { request: { fiscalYearId: string } }; result: YearEndPreflightRecord };
  get_local_year_end_preflight_cases: { args: { request: { fiscalYearId: string } }; result: YearEndPreflightCaseRecord[] };
  get_local_year_end_reopen_eligibility: { args: { request: { fiscalYearId: string } }; result: YearEndReopenEligibilityRecord };
  get_local_year_end_reopen_cases: { args: { request: { fiscalYearId: string } }; result: YearEndSuccessorBookingRecord[] };
  reopen_local_year_end: { args: { request: { fiscalYearId: string; reason: string } }; result: YearEndReopenResultRecord };
  start_local_year_end_close: { args: { request: { fiscalYearId: string; closingAccountId: string } }; result: YearEndCloseRunSummaryRecord };
  // Payments, supplier credits, expenses and a creditor document's life.
  archive_local_creditor_document: { args: { request: { documentId: string } }; result: CreditorDocumentRecord };
  book_local_direct_expense_direct: { args: { request: { input: Form; attachments: Upload[] } }; result: CreditorFinalizeRecord };
  book_local_private_expense_direct: { args: { request: { input: Form; attachments: Upload[] } }; result: CreditorFinalizeRecord };
  create_local_direct_expense_draft: { args: { request: Form }; result: CreditorDocumentRecord };
  create_local_private_expense_draft: { args: { request: Form }; result: CreditorDocumentRecord };
  create_local_supplier_credit_draft: { args: { request: Form }; result: SupplierCreditRecord };
  finalize_local_direct_expense: { args: { request: { documentId: string } }; result: CreditorFinalizeRecord };
  finalize_local_private_expense: { args: { request: { documentId: string } }; result: CreditorFinalizeRecord };
  finalize_local_supplier_credit: { args: { request: { supplierCreditId: unknown; allocations: AllocationInput[] | unknown } }; result: CreditorFinalizeRecord };
  // Served for other callers; no screen calls it.
  get_local_creditor_document: { args: { request: { documentId: string } }; result: CreditorDocumentRecord };
  get_local_creditor_document_detail: { args: { request: { documentId: string } }; result: CreditorDocumentDetailRecord };
  get_local_creditor_document_settlements: { args: { request: { documentId: string } }; result: CreditorDocumentSettlementsRecord };
  get_local_creditor_reversal_targets: { args: NoArgs; result: CreditorReversalTargetRecord[] };
  get_local_reversed_creditor_documents: { args: NoArgs; result: ReversedCreditorDocumentRecord[] };
  get_local_direct_expense_worklist: { args: NoArgs; result: DirectExpenseWorklistRecord[] };
  get_local_direct_expense_suppliers: { args: NoArgs; result: DirectExpenseSupplierRecord[] };
  get_local_fiscal_year_expense_documents: { args: { request: { fiscalYearId: string } }; result: FiscalYearExpenseDocumentsRecord };
  get_local_private_expense_worklist: { args: NoArgs; result: PrivateExpenseWorklistRecord[] };
  get_local_supplier_credits: { args: NoArgs; result: SupplierCreditListRecord[] };
  record_local_private_expense_batch_reimbursement: { args: { request: Form }; result: ReimbursementPaymentRecord };
  record_local_private_expense_reimbursement: { args: { request: Form }; result: ReimbursementPaymentRecord };
  record_local_supplier_batch_payment: { args: { request: Form }; result: SupplierPaymentRecord };
  record_local_supplier_refund: { args: { request: Form }; result: SupplierPaymentRecord };
  reverse_local_creditor_document: { args: { request: { documentId: string; reason: string } }; result: null };
  reverse_local_reimbursement_payment: { args: { request: { reimbursementPaymentId: string; reason: string } }; result: null };
  reverse_local_supplier_payment: { args: { request: { paymentId: string; reason: string } }; result: null };
  save_local_dashboard_preferences: {
    args: { input: { preferences: DashboardWidgetPreferenceRecord[] } };
    result: null;
  };
  save_local_annual_budgets: { args: { request: { values: AnnualBudgetValue[] } }; result: null };
  save_local_monthly_budgets: { args: { request: { values: BudgetMonthValue[] } }; result: null };
  set_local_creditor_review_status: { args: { request: { documentId: string; reviewStatus: string; reviewComment: unknown } }; result: CreditorDocumentRecord };
  update_local_direct_expense_draft: { args: { request: { documentId: string; input: Form } }; result: CreditorDocumentRecord };
  update_local_private_expense_draft: { args: { request: { documentId: string; input: Form } }; result: CreditorDocumentRecord };
  // The cash book.
  create_local_cash_book_expense_draft: { args: { request: CashExpenseDraftRequest }; result: CreditorDocumentRecord };
  finalize_local_cash_book_expense: { args: { request: { documentId: string } }; result: CashBookMovementRecord };
  get_local_cash_book_movement_view_model: { args: NoArgs; result: CashBookMovementViewModelRecord };
  get_local_cash_book_opening_balance_settings: { args: NoArgs; result: CashBookOpeningBalanceSettingsRecord };
  record_local_cash_book_private_reimbursement: { args: { request: CashPrivateReimbursementRequest }; result: CashBookMovementRecord };
  record_local_cash_book_refund: { args: { request: CashRefundRequest }; result: CashBookMovementRecord };
  record_local_cash_book_supplier_payment: { args: { request: CashSupplierPaymentRequest }; result: CashBookMovementRecord };
  reverse_local_cash_book_movement: { args: { request: CashReversalRequest }; result: CashBookMovementRecord };
  set_local_cash_book_opening_balance: { args: { request: { amountMinor: number } }; result: null };
  // The income/expense method: the repository sends the case under `request`.
  get_local_income_expense_entry_view_model: { args: NoArgs; result: IncomeExpenseEntryViewModel };
  reverse_local_income_expense_entry: { args: { request: { originalRecordId: string; reason: string } }; result: IncomeExpenseMethodRecord };
  submit_local_income_expense_entry: { args: Form; result: IncomeExpenseMethodRecord };
  // The year-end archive: created through the save dialog (null when it was cancelled), listed, read back.
  create_local_year_end_archive: { args: { request: { fiscalYearId: string; closeRunId: string; acknowledgeUnencrypted: boolean } }; result: YearEndArchiveSummaryRecord | null };
  get_local_year_end_archive_report: { args: { request: { fiscalYearId: string; archiveVersionId: string; reportKey: string } }; result: YearEndArchiveReportRecord };
  get_local_year_end_archives: { args: { request: { fiscalYearId: string } }; result: YearEndArchiveVersionRecord[] };
}

export type CommandName = keyof CommandContract;
export type ArgsOf<K extends CommandName> = CommandContract[K]['args'];
export type ResultOf<K extends CommandName> = CommandContract[K]['result'];

/** The commands whose arguments are any record. */
export type UntypedCommand = { [K in CommandName]: Form extends ArgsOf<K> ? K : never }[CommandName];

/** The arguments a call passes: none for a command without arguments. */
export type CallArgs<K extends CommandName> = [ArgsOf<K>] extends [NoArgs] ? [] : undefined extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

/** One typed call of a named command. */
export type Call = <K extends CommandName>(cmd: K, ...args: CallArgs<K>) => Promise<ResultOf<K>>;

/** The typed call over the shell's invoke; a command without arguments is invoked without any. */
export function createCall(invoke: Invoke): Call {
  return ((cmd: string, ...args: unknown[]) =>
    args.length === 0 || args[0] === undefined
      ? invoke(cmd)
      : invoke(cmd, args[0] as Record<string, unknown>)) as Call;
}

// ---------------------------------------------------------------------------
// Result keys.

/**
 * What the browser test compares: the keys of a record or of a list's items,
 * in their order; JSON null for a command that answers nothing; nothing for
 * a plain value (a text, a flag, bytes).
 */
export interface ResultShape {
  readonly kind: 'record' | 'list' | 'null' | 'value';
  readonly keys: readonly string[];
  readonly nullable?: boolean;
}

interface RecordShape<T> extends ResultShape {
  readonly kind: 'record';
  readonly item?: (value: T) => T;
}
interface ListShape<T> extends ResultShape {
  readonly kind: 'list';
  readonly item?: (value: T) => T;
}
interface NullShape extends ResultShape {
  readonly kind: 'null';
}
interface ValueShape extends ResultShape {
  readonly kind: 'value';
}

/**
 * The keys of a record inside a result, in their order: the record a key
 * holds, or each record of the list it holds (a key that holds null is not
 * compared). `nested` goes on down.
 */
export interface NestedShape {
  readonly keys: readonly string[];
  readonly nested?: { readonly [key: string]: NestedShape | undefined };
}

/** The record a key holds: itself, or the items of its list. */
type ItemOf<V> = NonNullable<V> extends readonly (infer I)[] ? NonNullable<I> : NonNullable<V>;

interface NestedShapeOf<I> extends NestedShape {
  readonly item?: (value: I) => I;
}

/** The nested records of `T` that a shape declares, each typed by the record its key holds. */
export type NestedOf<T> = { readonly [K in keyof T]?: NestedShapeOf<ItemOf<T[K]>> };

/** Compiles only when `L` names every key of `T`: the missing keys are named in the error. */
type EveryKey<T, L extends readonly PropertyKey[]> = [Exclude<keyof T, L[number]>] extends [never]
  ? []
  : [missing: Exclude<keyof T, L[number]>];

function record<T>() {
  return <const L extends readonly (keyof T & string)[]>(keys: L, ..._every: EveryKey<T, L>): RecordShape<T> => ({
    kind: 'record',
    keys,
  });
}
function nullableRecord<T>() {
  return <const L extends readonly (keyof T & string)[]>(keys: L, ..._every: EveryKey<T, L>): RecordShape<T> => ({
    kind: 'record',
    keys,
    nullable: true,
  });
}
function list<T>() {
  return <const L extends readonly (keyof T & string)[]>(keys: L, ..._every: EveryKey<T, L>): ListShape<T> => ({
    kind: 'list',
    keys,
  });
}
function none(): NullShape {
  return { kind: 'null', keys: [] };
}
function value(): ValueShape {
  return { kind: 'value', keys: [] };
}

/** A nested record's keys (every key of `I`), then what is nested in it. */
function inner<I>() {
  return <const L extends readonly (keyof I & string)[]>(keys: L, ..._every: EveryKey<I, L>) =>
    (nested?: NestedOf<I>): NestedShapeOf<I> => (nested ? { keys, nested } : { keys });
}

type ShapeOf<R> = [R] extends [null]
  ? NullShape
  : [R] extends [readonly (infer I)[]]
  ? I extends object
    ? ListShape<I> | ValueShape
    : ValueShape
  : [NonNullable<R>] extends [object]
    ? RecordShape<NonNullable<R>>
    : ValueShape;

const KEYS_WbsConnectionStatusRecord = ['configured', 'credentialsLabel', 'verifiedAt', 'lastSyncedAt', 'lastErrorCode', 'lastErrorMessage'] as const;
const KEYS_StartupMigrationSafetyNotice = ['backupCount', 'directoryLabel'] as const;
const KEYS_ChartProvenanceRecord = ['selection', 'label', 'customAccounts'] as const;
const KEYS_CashBookMovementRecord = ["movementId", "referenceCaseId", "cashAccountId", "direction", "amountMinor", "balanceAfterMinor", "occurredOn", "sourceKind", "sourceRecordId", "paymentId", "receiptReference", "originMovementId", "reversalOfMovementId", "correctionReason"] as const;
const KEYS_YearEndWorkpaperView = ["fiscalYearId", "endsOn", "revision", "input", "items", "accounts", "complete", "readOnly", "canBook", "updatedAt"] as const;
const KEYS_DesktopLoginCallbackRecord = ['code', 'codeVerifier', 'redirectUri', 'tokenEndpoint', 'error'] as const;

/** Each command's result keys; null for a command the back end does not serve yet. */
export const RESULT_SHAPES: { readonly [K in CommandName]: (unknown extends ResultOf<K> ? null : ShapeOf<ResultOf<K>>) } = {
  activate_configured_local_fiscal_year: none(),
  adopt_local_chart_template: none(),
  append_local_final_journal_attachment: record<JournalAttachmentRecord>()(["attachmentId", "journalEntryId", "originalFileName", "mediaType", "plaintextSize", "storageStatus"]),
  apply_local_year_end_workpaper_action: record<YearEndWorkpaperViewRecord>()(KEYS_YearEndWorkpaperView),
  archive_local_creditor_document: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  archive_local_supplier_contact: record<SupplierManagementRecord>()(["contactId", "displayName", "archivedAt", "archivedBy", "inUse"]),
  assign_account_role: record<RoleAssignmentRow>()(["assignment_id", "tenant_id", "fiscal_year_id", "chart_version_id", "account_id", "role_id", "role_key", "source", "created_by", "created_at", "updated_by", "updated_at"]),
  begin_desktop_login: none(),
  begin_desktop_login_for_other_account: none(),
  book_local_direct_expense_direct: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  book_local_private_expense_direct: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  book_local_supplier_invoice_direct: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  book_local_wbs_payment_direct: record<WbsPaymentBookingRecord>()(["paymentDraftId", "paymentId", "salesDocumentId", "accountingMethod", "amountCents", "remainingAmountCents", "journalEntryId"]),
  book_local_wbs_revenue_direct: record<WbsRevenueBookingRecord>()(["revenueDraftId", "salesDocumentId", "accountingMethod", "amountCents", "remainingAmountCents", "journalEntryId"]),
  cancel_desktop_login: none(),
  choose_local_portable_backup_for_restore: nullableRecord<PortableRestoreChoiceRecord>()(["tenantDisplayName", "fiscalYears", "journalEntryCount", "draftCount", "creditorDocumentCount", "wbsDocumentCount", "attachmentCount", "estimatedPlaintextBytes", "restoreToken", "createdAt", "applicationVersion", "targetHasLocalData", "targetTenantMatches"]),
  compare_local_chart_template: record<ChartComparisonRecord>()(["unchanged", "additions", "conflicts", "retainedExisting"]),
  complete_local_opening_booking_setup: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  confirm_local_creditor_duplicate_override: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  confirm_local_fiscal_year_accounting_method: none(),
  confirm_local_fiscal_year_chart_context: none(),
  copy_local_fiscal_year_configuration: none(),
  create_local_account: value(),
  create_local_cash_book_expense_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  create_local_creditor_contact: record<CreatedContactRecord>()(["contactId", "displayName", "roles", "archivedAt"]),
  create_local_direct_expense_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  create_local_fiscal_year_draft: none(),
  create_local_journal_draft: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  create_local_portable_backup: nullableRecord<PortableBackupExportSummary>()(["tenantDisplayName", "fiscalYears", "journalEntryCount", "draftCount", "creditorDocumentCount", "wbsDocumentCount", "attachmentCount", "estimatedPlaintextBytes"]),
  create_local_private_expense_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  create_local_supplier_credit_draft: record<SupplierCreditRecord>()(["supplierCreditId", "tenantId", "documentId", "supplierId", "totalMinor", "documentType"]),
  create_local_year_end_archive: nullableRecord<YearEndArchiveSummaryRecord>()(["tenantDisplayName", "fiscalYearId", "fiscalYearStartsOn", "fiscalYearEndsOn", "closeRunId", "archiveVersion", "attachmentCount", "manifestSha256", "archiveSha256"]),
  delete_local_creditor_draft: none(),
  discard_local_portable_restore: none(),
  delete_or_replace_local_account: none(),
  delete_unused_local_supplier_contact: none(),
  desktop_login_trace: none(),
  end_local_desktop_session: none(),
  export_local_creditor_attachment: value(),
  export_local_journal_attachment: value(),
  finalize_local_cash_book_expense: record<CashBookMovementRecord>()(KEYS_CashBookMovementRecord),
  finalize_local_direct_expense: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  finalize_local_private_expense: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  finalize_local_supplier_credit: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  finalize_local_supplier_invoice: record<CreditorFinalizeRecord>()(["referenceCaseId", "outcome", "journalEntryId"]),
  finalize_local_wbs_payment_draft: record<WbsPaymentBookingRecord>()(["paymentDraftId", "paymentId", "salesDocumentId", "accountingMethod", "amountCents", "remainingAmountCents", "journalEntryId"]),
  discard_local_wbs_payment_draft: record<WbsPaymentDraftRecord>()(["paymentDraftId", "salesDocumentId", "amountCents", "paymentDate", "paymentAccountId", "draftStatus"]),
  finalize_local_wbs_revenue_draft: record<WbsRevenueBookingRecord>()(["revenueDraftId", "salesDocumentId", "accountingMethod", "amountCents", "remainingAmountCents", "journalEntryId"]),
  get_desktop_authorization_status: record<AuthorizationStatusRecord>()(["valid", "userId", "tenantId", "role", "expiresAt", "message"]),
  get_effective_desktop_access: record<EffectiveAccess>()(["tenantId", "role", "accountingPermissions"]),
  get_local_account_configuration: list<AccountConfigurationRecord>()(["id", "number", "name", "kind", "isActive", "isDirectlyBookable", "assignedRoleKeys", "defaultKeys"]),
  get_local_account_usage: record<AccountUsageRecord>()(["postedEntryCount", "draftEntryCount", "openDocumentCount", "defaultKeys", "assignedRoleKeys"]),
  get_local_accounting_dashboard: record<LocalAccountingDashboardRecord>()(["year", "currentMonth", "currentYear", "months", "openDraftCount", "recentEntries", "expenseStructure", "statusCounts", "hasNoPostedEntries"]),
  get_local_budget_comparison: list<BudgetComparisonRowRecord>()(["accountId", "monthKey", "actualMinor", "budgetMinor", "varianceMinor", "hasBudget"]),
  get_local_cash_book_movement_view_model: record<CashBookMovementViewModelRecord>()(["cashAccountLabel", "balanceMinor", "openingBalanceConfigured", "movements", "refundCandidates"]),
  get_local_cash_book_opening_balance_settings: record<CashBookOpeningBalanceSettingsRecord>()(["cashAccountLabel", "fiscalYearLabel", "openingDate", "openingBalanceMinor", "canEdit", "blockReason"]),
  get_local_chart_accounts: list<LocalAccount>()(["id", "chartVersionId", "number", "name", "kind", "isActive", "isDirectlyBookable", "isStandard"]),
  get_local_chart_provenance: nullableRecord<ChartProvenanceRecord>()(KEYS_ChartProvenanceRecord),
  get_local_chart_templates: list<ChartTemplateSummary>()(["id", "version", "label", "organizationForm"]),
  get_local_creditor_document: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  get_local_creditor_document_detail: record<CreditorDocumentDetailRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy", "documentDate", "dueDate", "plannedPaymentDate", "description", "note", "supplierDisplayName", "clearingAccountId", "lines", "openItemId", "openMinor", "journalEntryIds", "duplicateOverrideReason", "reversalReason", "canArchive", "archiveBlockReason", "canReverse"]),
  get_local_creditor_document_settlements: record<CreditorDocumentSettlementsRecord>()(["settlements", "reversalBlockReason"]),
  get_local_creditor_drafts: list<CreditorDraftSummaryRecord>()(["documentId", "documentType", "supplierId", "supplierDisplayName", "reference", "description", "note", "documentDate", "totalMinor", "clearingAccountId", "paymentAccountId", "lines"]),
  get_local_creditor_reversal_targets: list<CreditorReversalTargetRecord>()(["documentId", "documentType", "documentStatus", "title", "documentDate", "totalMinor", "supplierDisplayName"]),
  get_local_reversed_creditor_documents: list<ReversedCreditorDocumentRecord>()(["documentId", "documentType", "reference", "description", "documentDate", "totalMinor", "supplierDisplayName", "supplierCreditId", "reversalReason", "archivedAt"]),
  get_local_creditors_profile: record<CreditorsProfileRecord>()(["tenantId", "fiscalYearId", "method"]),
  get_local_dashboard_preferences: list<DashboardWidgetPreferenceRecord>()(["widgetId", "visible", "position", "size", "period"]),
  get_local_direct_expense_worklist: list<DirectExpenseWorklistRecord>()(["documentId", "description", "documentDate", "totalMinor", "status", "archivedAt"]),
  get_local_direct_expense_suppliers: list<DirectExpenseSupplierRecord>()(["documentId", "supplierDisplayName", "reference"]),
  get_local_fiscal_year_expense_documents: record<FiscalYearExpenseDocumentsRecord>()(["fiscalYearId", "startsOn", "endsOn", "status", "worklist", "supplierCredits", "privateExpenses", "directExpenses", "directExpenseSuppliers", "cashBook"]),
  get_local_finalized_creditor_attachment_owners: list<FinalizedAttachmentOwnerRecord>()(["documentId", "title", "documentDate", "status", "archivedAt"]),
  get_local_fiscal_year_chart_options: list<FiscalYearChartOptionRecord>()(["chartVersionId", "label"]),
  get_local_fiscal_year_management: list<FiscalYearManagementRecord>()(["fiscalYearId", "startsOn", "endsOn", "status", "isActiveWorkingYear", "accountingMethod", "chartVersionId", "chartLabel", "configurationComplete", "configurationReasons", "closeRunSummary"]),
  get_local_income_expense_entry_view_model: record<IncomeExpenseEntryViewModel>()(["referenceVersion", "cases", "entries"]),
  get_local_journal: list<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  get_local_portable_backup_export_summary: record<PortableBackupExportSummary>()(["tenantDisplayName", "fiscalYears", "journalEntryCount", "draftCount", "creditorDocumentCount", "wbsDocumentCount", "attachmentCount", "estimatedPlaintextBytes"]),
  get_local_portable_restore_status: record<PortableRestoreStatusRecord>()(["restorePending"]),
  get_local_private_expense_worklist: list<PrivateExpenseWorklistRecord>()(["documentId", "reference", "documentDate", "totalMinor", "outstandingMinor", "clearingAccountId", "archivedAt"]),
  get_local_reporting_snapshot: record<LocalReportingSnapshotRecord>()(["fiscalYearId", "fiscalYearStartsOn", "fiscalYearEndsOn", "from", "to", "accounts", "journalEntries", "ledgers", "monthlyBudgets"]),
  get_local_supplier_contacts: list<SupplierContactRecord>()(["contactId", "displayName"]),
  get_local_supplier_credits: list<SupplierCreditListRecord>()(["supplierCreditId", "documentId", "supplierName", "creditNumber", "creditDate", "totalMinor", "remainingSupplierCreditMinor", "isStandalone", "canRefund", "refundBlockReason", "refundOrigins", "archivedAt"]),
  get_local_supplier_invoice_coding_accounts: list<LocalAccount>()(["id", "chartVersionId", "number", "name", "kind", "isActive", "isDirectlyBookable", "isStandard"]),
  get_local_supplier_invoice_drafts: list<SupplierInvoiceDraftRecord>()(["documentId", "supplierId", "supplierDisplayName", "invoiceNumber", "invoiceDate", "dueDate", "plannedPaymentDate", "totalMinor", "lines", "reviewStatus", "reviewComment", "duplicateOverrideReason", "createdBy"]),
  get_local_supplier_management: list<SupplierManagementRecord>()(["contactId", "displayName", "archivedAt", "archivedBy", "inUse"]),
  get_local_supplier_open_items: record<SupplierOpenItemWorklistRecord>()(["items", "summary"]),
  get_local_tenant_setup_settings: record<TenantSetupSettings>()(["tenantId", "displayName", "organizationForm", "address", "postalCode", "locality", "country", "baseCurrency", "vatStatus", "chartTemplateId", "openingRoute", "setupStatus", "fiscalYearId", "accountingMethod", "canEdit"]),
  get_local_tenant_setup_status: record<TenantSetupStatus>()(["setupStatus", "chartTemplateId", "accountingMethod", "openingRoute", "startsOn", "endsOn"]),
  get_local_wbs_accounting_worklist: list<WbsWorklistItemRecord>()(["documentId", "documentNumber", "customerName", "documentDate", "amountCents", "currency", "workflowStatus"]),
  get_local_wbs_booking_state: record<WbsBookingStateRecord>()(["revenueDraft", "postedInvoice", "paymentDraft", "paymentObservation"]),
  get_local_wbs_booking_states: list<WbsBookingStateRecord>()(["revenueDraft", "postedInvoice", "paymentDraft", "paymentObservation"]),
  get_local_wbs_connection_status: record<WbsConnectionStatusRecord>()(KEYS_WbsConnectionStatusRecord),
  get_local_wbs_document_detail: record<WbsDocumentDetailRecord>()(["documentId", "documentNumber", "documentType", "customerName", "documentDate", "dueDate", "amountCents", "currency", "wbsStatus", "localStatus", "wbsChangeRequiresReview", "sanitizedDetail", "linkedRecords"]),
  get_local_wbs_documents: list<WbsDocumentSummaryRecord>()(["documentId", "documentNumber", "documentType", "customerName", "documentDate", "dueDate", "amountCents", "currency", "wbsStatus", "localStatus", "linkedRecordsCount"]),
  get_local_wbs_invoice_reversal_dependencies: record<ReversalDependencies>()(["paymentJournalEntryIds"]),
  get_local_wbs_payment_sources: list<WbsAccountOptionRecord>()(["accountId", "label", "kind"]),
  get_local_wbs_receivable_account: nullableRecord<WbsAccountOptionRecord>()(["accountId", "label", "kind"]),
  get_local_wbs_revenue_accounts: list<WbsAccountOptionRecord>()(["accountId", "label", "kind"]),
  get_local_workspace_status: record<WorkspaceStatusRecord>()(["tenantId", "displayName", "role", "accountingPermissions", "profileDisplayName", "profileEmail"]),
  get_local_year_end_archive_report: record<YearEndArchiveReportRecord>()(["archiveVersionId", "version", "status", "reportKey", "content"]),
  get_local_year_end_archives: list<YearEndArchiveVersionRecord>()(["archiveVersionId", "version", "status", "createdAt", "sealedAt", "supersededAt"]),
  get_local_year_end_close_preview: record<YearEndClosePreviewRecord>()(["fiscalYearId", "closingAccount", "closingLines", "resultMinor", "reportSnapshot"]),
  get_local_year_end_preflight: record<YearEndPreflightRecord>()(["fiscalYear", "checks", "closingAccountOptions", "canClose"]),
  get_local_year_end_preflight_cases: list<YearEndPreflightCaseRecord>()(["code", "sourceKind", "sourceId", "documentId", "reference", "date", "amountMinor", "description"]),
  get_local_year_end_reopen_eligibility: record<YearEndReopenEligibilityRecord>()(["fiscalYear", "checks", "canReopen"]),
  get_local_year_end_reopen_cases: list<YearEndSuccessorBookingRecord>()(["sourceKind", "sourceId", "fiscalYearId", "date", "text", "reference", "amountMinor"]),
  get_local_year_end_workpaper: record<YearEndWorkpaperViewRecord>()(KEYS_YearEndWorkpaperView),
  import_local_creditor_attachment: record<CreditorAttachmentRecord>()(["attachmentId", "documentId", "originalFileName", "mediaType", "plaintextSize", "storageStatus"]),
  import_local_journal_attachment: record<JournalAttachmentRecord>()(["attachmentId", "journalEntryId", "originalFileName", "mediaType", "plaintextSize", "storageStatus"]),
  initialize_local_tenant_setup: record<TenantSetupStatus>()(["setupStatus", "chartTemplateId", "accountingMethod", "openingRoute", "startsOn", "endsOn"]),
  list_local_creditor_attachments: list<CreditorAttachmentRecord>()(["attachmentId", "documentId", "originalFileName", "mediaType", "plaintextSize", "storageStatus"]),
  list_local_journal_attachments: list<JournalAttachmentRecord>()(["attachmentId", "journalEntryId", "originalFileName", "mediaType", "plaintextSize", "storageStatus"]),
  list_local_workspace_choices: list<WorkspaceChoice>()(["tenantId", "displayName", "role", "isActive"]),
  mark_local_wbs_invoices_before_active_fiscal_year_historical: record<WbsHistoricalMarkRecord>()(["markedCount"]),
  post_local_journal_entry: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  post_new_local_journal_entry: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  preview_local_chart_template: record<ResolvedChartRecord>()(["selection", "label", "accounts", "defaults", "notices", "activationBlockers", "sources"]),
  read_local_creditor_attachment: value(),
  read_local_journal_attachment: value(),
  record_local_cash_book_private_reimbursement: record<CashBookMovementRecord>()(KEYS_CashBookMovementRecord),
  record_local_cash_book_refund: record<CashBookMovementRecord>()(KEYS_CashBookMovementRecord),
  record_local_cash_book_supplier_payment: record<CashBookMovementRecord>()(KEYS_CashBookMovementRecord),
  record_local_private_expense_batch_reimbursement: record<ReimbursementPaymentRecord>()(["reimbursementPaymentId", "tenantId", "paymentDate", "amountMinor", "paymentAccountId"]),
  record_local_private_expense_reimbursement: record<ReimbursementPaymentRecord>()(["reimbursementPaymentId", "tenantId", "paymentDate", "amountMinor", "paymentAccountId"]),
  record_local_supplier_batch_payment: record<SupplierPaymentRecord>()(["paymentId", "tenantId", "direction", "paymentDate", "amountMinor", "currency", "paymentAccountId", "supplierContactId", "postingStatus", "allocationStatus", "unallocatedAmountMinor"]),
  record_local_supplier_payment: record<SupplierPaymentRecord>()(["paymentId", "tenantId", "direction", "paymentDate", "amountMinor", "currency", "paymentAccountId", "supplierContactId", "postingStatus", "allocationStatus", "unallocatedAmountMinor"]),
  record_local_supplier_refund: record<SupplierPaymentRecord>()(["paymentId", "tenantId", "direction", "paymentDate", "amountMinor", "currency", "paymentAccountId", "supplierContactId", "postingStatus", "allocationStatus", "unallocatedAmountMinor"]),
  remove_account_role: record<AccountChangeRecord>()(["applied", "warningDefaultKey"]),
  remove_local_creditor_draft_attachment: none(),
  remove_local_journal_draft_attachment: none(),
  reopen_local_year_end: record<YearEndReopenResultRecord>()(["reopenEventId", "fiscalYearId", "successorFiscalYearId", "archiveVersion", "closingReversalJournalEntryId", "openingReversalJournalEntryId"]),
  restore_local_portable_backup: record<PortableRestoreRecord>()(["restartRequired", "recoveryBackupCreated"]),
  reverse_local_cash_book_movement: record<CashBookMovementRecord>()(KEYS_CashBookMovementRecord),
  reverse_local_creditor_document: none(),
  reverse_local_income_expense_entry: record<IncomeExpenseMethodRecord>()(["recordId", "referenceCaseId", "recordKind", "amountMinor", "expenseEffectMinor", "bankEffectMinor", "cashEffectMinor", "administrativeOpenItemEffectMinor", "ownerClearingEffectMinor", "paymentSource", "occurredOn", "sourceRecordId", "paymentId", "originRecordId", "categoryAccountId", "paymentAccountId", "clearingAccountId", "correctionReason", "reversalOfRecordId", "allocations"]),
  reverse_local_journal_entry: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  reverse_local_reimbursement_payment: none(),
  reverse_local_supplier_payment: none(),
  reverse_local_wbs_invoice_and_payments: list<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  save_local_annual_budgets: none(),
  save_local_creditor_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  save_local_dashboard_preferences: none(),
  save_local_monthly_budgets: none(),
  save_local_wbs_connection: record<WbsConnectionStatusRecord>()(KEYS_WbsConnectionStatusRecord),
  save_local_wbs_payment_draft: record<WbsPaymentDraftRecord>()(["paymentDraftId", "salesDocumentId", "amountCents", "paymentDate", "paymentAccountId", "draftStatus"]),
  save_local_wbs_revenue_draft: record<WbsRevenueDraftRecord>()(["revenueDraftId", "salesDocumentId", "wbsDocumentId", "amountCents", "currency", "draftStatus"]),
  save_local_year_end_workpaper: record<YearEndWorkpaperViewRecord>()(KEYS_YearEndWorkpaperView),
  select_local_workspace: none(),
  set_account_directly_bookable: record<AccountChangeRecord>()(["applied", "warningDefaultKey"]),
  set_local_cash_book_opening_balance: none(),
  set_local_creditor_review_status: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  set_local_wbs_document_historical: none(),
  set_tenant_fiscal_year_account_default: record<AccountDefaultRow>()(["tenant_id", "fiscal_year_id", "default_key", "account_id", "created_by", "created_at", "updated_by", "updated_at"]),
  start_local_year_end_close: record<YearEndCloseRunSummaryRecord>()(["closeRunId", "status", "archiveVersion", "archiveStatus"]),
  store_desktop_authorization: none(),
  submit_local_income_expense_entry: record<IncomeExpenseMethodRecord>()(["recordId", "referenceCaseId", "recordKind", "amountMinor", "expenseEffectMinor", "bankEffectMinor", "cashEffectMinor", "administrativeOpenItemEffectMinor", "ownerClearingEffectMinor", "paymentSource", "occurredOn", "sourceRecordId", "paymentId", "originRecordId", "categoryAccountId", "paymentAccountId", "clearingAccountId", "correctionReason", "reversalOfRecordId", "allocations"]),
  sync_local_wbs_documents: record<WbsSyncResultRecord>()(["imported", "updated", "unchanged", "failed"]),
  take_desktop_login_callback: nullableRecord<DesktopLoginCallbackRecord>()(KEYS_DesktopLoginCallbackRecord),
  take_local_startup_migration_safety_notice: nullableRecord<StartupMigrationSafetyNotice>()(KEYS_StartupMigrationSafetyNotice),
  take_local_portable_restore_notice: nullableRecord<PortableRestoreNotice>()(['appliedAt', 'backupCreatedAt']),
  update_local_account: none(),
  update_local_direct_expense_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  update_local_journal_draft: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  update_local_posted_journal_metadata: record<JournalEntryRecord>()(["id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber", "bookedOn", "description", "displayReference", "referenceEditable", "reference", "note", "status", "totalMinor", "reversalOfId", "reversedById", "createdAt", "postedAt", "attachmentCount", "metadataCorrectionAllowed", "lines"]),
  update_local_private_expense_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  update_local_supplier_contact: record<SupplierManagementRecord>()(["contactId", "displayName", "archivedAt", "archivedBy", "inUse"]),
  update_local_supplier_invoice_draft: record<CreditorDocumentRecord>()(["documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt", "archivedBy"]),
  update_local_tenant_accounting_setup: record<TenantSetupSettings>()(["tenantId", "displayName", "organizationForm", "address", "postalCode", "locality", "country", "baseCurrency", "vatStatus", "chartTemplateId", "openingRoute", "setupStatus", "fiscalYearId", "accountingMethod", "canEdit"]),
  update_local_tenant_profile: record<TenantSetupSettings>()(["tenantId", "displayName", "organizationForm", "address", "postalCode", "locality", "country", "baseCurrency", "vatStatus", "chartTemplateId", "openingRoute", "setupStatus", "fiscalYearId", "accountingMethod", "canEdit"]),
};

// ---------------------------------------------------------------------------
// The records nested in the results, as the browser test compares them too.

const JOURNAL_LINE = inner<JournalLineRecord>()(['accountId', 'accountNumber', 'accountName', 'debitMinor', 'creditMinor'])();
const JOURNAL_ENTRY = inner<JournalEntryRecord>()([
  'id', 'fiscalYearId', 'fiscalYearAssignmentRequired', 'documentNumber', 'bookedOn', 'description', 'displayReference',
  'referenceEditable', 'reference', 'note', 'status', 'totalMinor', 'reversalOfId', 'reversedById', 'createdAt',
  'postedAt', 'attachmentCount', 'metadataCorrectionAllowed', 'lines',
])({ lines: JOURNAL_LINE });
const WITH_JOURNAL_LINES: NestedOf<JournalEntryRecord> = { lines: JOURNAL_LINE };

const PARTNER_ACCOUNT = inner<PartnerAccount>()(['partnerName', 'role', 'accountNumber'])();
const CHART_SELECTION = inner<ChartSelection>()([
  'templateId', 'templateVersion', 'organizationForm', 'accountingMethod', 'vatMethod', 'vatTiming', 'partnerAccounts',
])({ partnerAccounts: PARTNER_ACCOUNT });
const CHART_ACCOUNT = inner<ChartAccount>()(['number', 'name', 'kind', 'group', 'directlyBookable'])();
const CHART_DEFAULT = inner<ChartDefaultRecord>()(['accountNumber', 'roleKey', 'defaultKey'])();
const CHART_CONFLICT = inner<ChartConflictRecord>()(['number', 'existingName', 'proposedName', 'reason'])();

const CLOSE_RUN_SUMMARY = inner<NonNullable<FiscalYearManagementRecord['closeRunSummary']>>()([
  'closeRunId', 'status', 'archiveVersion', 'archiveStatus',
])();
const LOCAL_ACCOUNT = inner<LocalAccount>()([
  'id', 'chartVersionId', 'number', 'name', 'kind', 'isActive', 'isDirectlyBookable', 'isStandard',
])();

const REPORTING_ACCOUNT = inner<ReportingAccountBalanceRecord>()([
  'accountId', 'number', 'name', 'kind', 'openingBalanceMinor', 'debitMinor', 'creditMinor', 'closingBalanceMinor',
  'actualMinor', 'budgetMinor', 'varianceMinor', 'hasBudget',
])();
const LEDGER_LINE = inner<AccountLedgerLineRecord>()([
  'entryId', 'bookedOn', 'description', 'reference', 'debitMinor', 'creditMinor', 'runningBalanceMinor',
])();
const LEDGER = inner<AccountLedgerRecord>()(['accountId', 'openingBalanceMinor', 'lines'])({ lines: LEDGER_LINE });
const MONTHLY_BUDGET = inner<MonthlyBudgetAmountRecord>()(['accountId', 'monthKey', 'amountMinor'])();
const SNAPSHOT: NestedOf<LocalReportingSnapshotRecord> = {
  accounts: REPORTING_ACCOUNT,
  journalEntries: JOURNAL_ENTRY,
  ledgers: LEDGER,
  monthlyBudgets: MONTHLY_BUDGET,
};
const PERIOD_TOTALS = inner<DashboardPeriodTotalsRecord>()(['revenueMinor', 'expenseMinor', 'resultMinor', 'entryCount'])();
const MONTH_TOTALS = inner<DashboardMonthTotalsRecord>()(['month', 'revenueMinor', 'expenseMinor', 'resultMinor', 'entryCount'])();
const EXPENSE_ACCOUNT = inner<DashboardExpenseAccountRecord>()(['accountId', 'accountNumber', 'accountName', 'amountMinor'])();
const STATUS_COUNTS = inner<LocalAccountingDashboardRecord['statusCounts']>()(['draftCount', 'postedCount', 'reversedCount'])();

const CREDITOR_LINE = inner<CreditorLineRecord>()(['accountId', 'amountMinor'])();
const OPEN_ITEM = inner<SupplierOpenItemRecord>()([
  'openItemId', 'documentId', 'supplierContactId', 'supplierName', 'internalNumber', 'invoiceNumber', 'archivedAt',
  'status', 'dueDate', 'plannedPaymentDate', 'dueIndicator', 'totalMinor', 'paidMinor', 'openMinor',
])();
const OPEN_ITEM_SUMMARY = inner<SupplierOpenItemSummaryRecord>()(['openMinor', 'overdueMinor', 'dueWithin7DaysMinor', 'dueWithin30DaysMinor'])();
const OPEN_ITEMS: NestedOf<SupplierOpenItemWorklistRecord> = { items: OPEN_ITEM, summary: OPEN_ITEM_SUMMARY };
const REFUND_ORIGIN = inner<RefundOriginRecord>()(['documentId', 'label'])();
const CASH_ROW = inner<CashBookMovementRowRecord>()([
  'movementId', 'documentId', 'occurredOn', 'description', 'direction', 'amountMinor', 'balanceAfterMinor',
  'receiptReference', 'status', 'canReverse', 'reversalBlockReason',
])();
const CASH_CANDIDATE = inner<CashBookRefundCandidateRecord>()(['movementId', 'label', 'remainingRefundableMinor'])();
const CASH_VIEW: NestedOf<CashBookMovementViewModelRecord> = { movements: CASH_ROW, refundCandidates: CASH_CANDIDATE };

const IE_ALLOCATION = inner<IncomeExpenseAllocationRecord>()(['categoryId', 'documentId', 'amountMinor'])();
const IE_RECORD: NestedOf<IncomeExpenseMethodRecord> = { allocations: IE_ALLOCATION };
const IE_OPTION = inner<IncomeExpenseCaseOption>()(['value', 'label'])();
const IE_FIELD = inner<IncomeExpenseCaseField>()(['key', 'label', 'inputType', 'required', 'options'])({ options: IE_OPTION });
const IE_CASE = inner<IncomeExpenseCaseDescriptor>()(['referenceCaseId', 'label', 'fields'])({ fields: IE_FIELD });
const IE_ENTRY = inner<IncomeExpenseMethodRecord>()([
  'recordId', 'referenceCaseId', 'recordKind', 'amountMinor', 'expenseEffectMinor', 'bankEffectMinor', 'cashEffectMinor',
  'administrativeOpenItemEffectMinor', 'ownerClearingEffectMinor', 'paymentSource', 'occurredOn', 'sourceRecordId',
  'paymentId', 'originRecordId', 'categoryAccountId', 'paymentAccountId', 'clearingAccountId', 'correctionReason',
  'reversalOfRecordId', 'allocations',
])(IE_RECORD);

const BACKUP_YEARS: NestedOf<PortableBackupExportSummary> = {
  fiscalYears: inner<PortableBackupFiscalYearRecord>()(['fiscalYearId', 'startsOn', 'endsOn', 'status'])(),
};

const WBS_BOOKING_STATE: NestedOf<WbsBookingStateRecord> = {
  revenueDraft: inner<WbsRevenueDraftRecord>()([
    'revenueDraftId', 'salesDocumentId', 'wbsDocumentId', 'amountCents', 'currency', 'draftStatus',
  ])(),
  postedInvoice: inner<WbsPostedInvoiceRecord>()(['salesDocumentId', 'accountingMethod', 'amountCents', 'remainingAmountCents'])(),
  paymentDraft: inner<WbsPaymentDraftRecord>()([
    'paymentDraftId', 'salesDocumentId', 'amountCents', 'paymentDate', 'paymentAccountId', 'draftStatus',
  ])(),
  paymentObservation: inner<WbsPaymentObservationRecord>()(['wbsStatus', 'candidateAmountCents', 'paymentDate', 'observationKind'])(),
};

const FISCAL_YEAR_PERIOD = inner<FiscalYearPeriodRecord>()(['fiscalYearId', 'startsOn', 'endsOn'])();
const READINESS_ISSUE = inner<YearEndReadinessIssueRecord>()(['code', 'severity', 'message', 'actionKey', 'count'])();
const YEAR_END_ACCOUNT = inner<YearEndAccountOptionRecord>()(['accountId', 'number', 'name'])();
const WORKPAPER: NestedOf<YearEndWorkpaperViewRecord> = {
  input: inner<WorkpaperInputRecord>()(['step', 'closingAccountId', 'reviewed', 'items'])({
    items: inner<WorkItemInputRecord>()([
      'id', 'description', 'kind', 'reference', 'note', 'calculation', 'confirmedMinor', 'acceptedKey', 'overrideReason',
      'decision', 'debitAccountId', 'creditAccountId', 'bookedOn',
    ])({
      calculation: inner<WorkpaperCalculationInputRecord>()([
        'method', 'bookValueMinor', 'residualMinor', 'baseMinor', 'fixedMinor', 'rateBasisPoints', 'usefulMonths',
        'periodMonths', 'remainingMonths', 'targetMinor',
      ])(),
    }),
  }),
  items: inner<WorkpaperItemStateRecord>()(['itemId', 'calculation', 'calculationError', 'journalEntryId', 'status', 'notes'])({
    calculation: inner<WorkpaperCalculationRecord>()(['amountMinor', 'limitMinor', 'formula', 'key', 'capped'])(),
    notes: inner<WorkpaperNoteRecord>()(['text', 'author', 'createdAt'])(),
  }),
  accounts: LOCAL_ACCOUNT,
};

/** Each command's nested records, where its result holds any (an absent command or key holds none or is not compared). */
export const NESTED_SHAPES: { readonly [K in CommandName]?: NestedOf<ItemOf<ResultOf<K>>> } = {
  apply_local_year_end_workpaper_action: WORKPAPER,
  choose_local_portable_backup_for_restore: BACKUP_YEARS,
  compare_local_chart_template: { additions: CHART_ACCOUNT, conflicts: CHART_CONFLICT },
  complete_local_opening_booking_setup: WITH_JOURNAL_LINES,
  create_local_journal_draft: WITH_JOURNAL_LINES,
  create_local_portable_backup: BACKUP_YEARS,
  get_local_accounting_dashboard: {
    currentMonth: PERIOD_TOTALS,
    currentYear: PERIOD_TOTALS,
    months: MONTH_TOTALS,
    recentEntries: JOURNAL_ENTRY,
    expenseStructure: EXPENSE_ACCOUNT,
    statusCounts: STATUS_COUNTS,
  },
  get_local_cash_book_movement_view_model: CASH_VIEW,
  get_local_chart_provenance: { selection: CHART_SELECTION, customAccounts: CHART_ACCOUNT },
  get_local_creditor_drafts: { lines: CREDITOR_LINE },
  get_local_creditor_document_detail: {
    lines: inner<CreditorDetailLineRecord>()(['accountId', 'accountNumber', 'accountName', 'amountMinor'])(),
  },
  get_local_creditor_document_settlements: {
    settlements: inner<CreditorSettlementRecord>()([
      'kind', 'id', 'relatedDocumentId', 'reference', 'date', 'amountMinor', 'paymentAmountMinor', 'status', 'live',
    ])(),
  },
  get_local_fiscal_year_expense_documents: {
    worklist: inner<SupplierOpenItemWorklistRecord>()(['items', 'summary'])(OPEN_ITEMS),
    supplierCredits: inner<SupplierCreditListRecord>()([
      'supplierCreditId', 'documentId', 'supplierName', 'creditNumber', 'creditDate', 'totalMinor',
      'remainingSupplierCreditMinor', 'isStandalone', 'canRefund', 'refundBlockReason', 'refundOrigins', 'archivedAt',
    ])({ refundOrigins: REFUND_ORIGIN }),
    privateExpenses: inner<PrivateExpenseWorklistRecord>()([
      'documentId', 'reference', 'documentDate', 'totalMinor', 'outstandingMinor', 'clearingAccountId', 'archivedAt',
    ])(),
    directExpenses: inner<DirectExpenseWorklistRecord>()(['documentId', 'description', 'documentDate', 'totalMinor', 'status', 'archivedAt'])(),
    directExpenseSuppliers: inner<DirectExpenseSupplierRecord>()(['documentId', 'supplierDisplayName', 'reference'])(),
    cashBook: inner<CashBookMovementViewModelRecord>()([
      'cashAccountLabel', 'balanceMinor', 'openingBalanceConfigured', 'movements', 'refundCandidates',
    ])(CASH_VIEW),
  },
  get_local_fiscal_year_management: { closeRunSummary: CLOSE_RUN_SUMMARY },
  get_local_income_expense_entry_view_model: { cases: IE_CASE, entries: IE_ENTRY },
  get_local_journal: WITH_JOURNAL_LINES,
  get_local_portable_backup_export_summary: BACKUP_YEARS,
  get_local_reporting_snapshot: SNAPSHOT,
  get_local_supplier_credits: { refundOrigins: REFUND_ORIGIN },
  get_local_supplier_invoice_drafts: { lines: CREDITOR_LINE },
  get_local_supplier_open_items: OPEN_ITEMS,
  get_local_wbs_booking_state: WBS_BOOKING_STATE,
  get_local_wbs_booking_states: WBS_BOOKING_STATE,
  get_local_wbs_document_detail: { linkedRecords: inner<WbsLinkedRecord>()(['label', 'kind'])() },
  get_local_year_end_close_preview: {
    closingAccount: YEAR_END_ACCOUNT,
    closingLines: inner<YearEndClosingLineRecord>()(['accountId', 'accountNumber', 'accountName', 'debitMinor', 'creditMinor'])(),
    reportSnapshot: inner<LocalReportingSnapshotRecord>()([
      'fiscalYearId', 'fiscalYearStartsOn', 'fiscalYearEndsOn', 'from', 'to', 'accounts', 'journalEntries', 'ledgers',
      'monthlyBudgets',
    ])(SNAPSHOT),
  },
  get_local_year_end_preflight: { fiscalYear: FISCAL_YEAR_PERIOD, checks: READINESS_ISSUE, closingAccountOptions: YEAR_END_ACCOUNT },
  get_local_year_end_reopen_eligibility: { fiscalYear: FISCAL_YEAR_PERIOD, checks: READINESS_ISSUE },
  get_local_year_end_workpaper: WORKPAPER,
  post_local_journal_entry: WITH_JOURNAL_LINES,
  post_new_local_journal_entry: WITH_JOURNAL_LINES,
  preview_local_chart_template: { selection: CHART_SELECTION, accounts: CHART_ACCOUNT, defaults: CHART_DEFAULT },
  reverse_local_income_expense_entry: IE_RECORD,
  reverse_local_journal_entry: WITH_JOURNAL_LINES,
  reverse_local_wbs_invoice_and_payments: WITH_JOURNAL_LINES,
  save_local_year_end_workpaper: WORKPAPER,
  submit_local_income_expense_entry: IE_RECORD,
  update_local_journal_draft: WITH_JOURNAL_LINES,
  update_local_posted_journal_metadata: WITH_JOURNAL_LINES,
};
