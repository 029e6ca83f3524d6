import type { ComponentType } from 'react';
import type { ReactNode } from 'react';
import type { CreateAction, CreateActionId, ModuleId } from './modules';
import type { AuthorizationStatus, CreditorsProfile, FiscalYearItem, SetupStatus, WorkspaceStatus } from './types';
import type { AccountingRepository } from '../repositories/accountingRepository';
import type { ResultOf, SupplierOpenItemRecord, TenantSetupInput } from '../repositories/commandContract';
import type { ChartAccount, ChartSelection } from '../chart/chartTexts';
import type { CreditorsRepository } from '../repositories/creditorsRepository';
import type { Form } from '../repositories/types';
import type { PortableBackupRepository } from '../repositories/portableBackupRepository';
import type { DashboardRepository, ReportingRepository, WbsRepository } from '../repositories/smallRepositories';
import type { YearEndRepository } from '../repositories/yearEndRepository';
import type { YearPeriod } from '../kit/today';

// The module screens belong to the subsystems whose commands they call; they
// plug into these slots. A slot left empty shows the page frame and the
// frame's notices only.

type Callback<A extends unknown[] = [], R = void> = (...args: A) => R;

export interface DashboardScreenProps {
  repository: DashboardRepository;
  authorizationStatus: AuthorizationStatus | null;
  refreshKey: number;
  sessionGeneration: number;
  tenantId: string;
  displayName: string;
  openSupplierItems: SupplierOpenItemRecord[];
  creditorDraftCount: number;
  createActions: CreateAction[];
  onCreate: Callback<[CreateActionId]>;
  onNavigate: Callback<[ModuleId]>;
}

export interface AccountingJournalScreenProps {
  accountingRepository: AccountingRepository;
  wbsRepository: WbsRepository;
  expenseDrafts: ResultOf<'get_local_creditor_drafts'> | null;
  worklistItems: SupplierOpenItemRecord[];
  privateExpenses: ResultOf<'get_local_private_expense_worklist'> | null;
  canBook: boolean;
  sessionGeneration: number;
  tenantId: string;
  focusJournalEntryId: string | null;
  externalCreateRequest: number;
  onJournalChanged: Callback;
  onOpenWbsWorklistItem: Callback<[string]>;
  onOpenExpenseDraft: Callback<[string]>;
  onFinalizeExpenseDraft: Callback<[{ documentId: string; documentType: string }], Promise<unknown>>;
  onFocusConsumed: Callback;
  onCreateRequestConsumed: Callback;
  /** The tenant's fiscal years (periods and statuses): a reversal is dated within its entry's year. */
  fiscalYears?: readonly YearPeriod[];
}

export interface ReportsScreenProps {
  repository: ReportingRepository;
  initialPeriod: { from: string; to: string } | null;
  onReportChanged: Callback;
  /** The tenant's name, printed at the head of a statement. */
  tenantName?: string;
  /** The active year's method: the cash book and the income/expense method keep no journal of their own. */
  accountingMethod?: string | null;
}

export interface WbsDocumentsScreenProps {
  mode: 'documents' | 'income';
  /** The active working year's period, to name a date a booking refused as outside it. */
  activeYear?: { startsOn: string; endsOn: string } | null;
  repository: WbsRepository;
  sessionGeneration: number;
  tenantId: string;
  focusDocumentId: string | null;
  onGoToIncome?: Callback<[string]>;
  onGoToDocuments?: Callback<[string]>;
  onGoToAccounting?: Callback<[string]>;
  /** Opens a section of the settings page (the chart's roles for a missing payment source). */
  onOpenSettingsSection?: Callback<[string]>;
  onFocusConsumed: Callback;
}

/**
 * The expenses area (expenses, creditors, payments, cash book). The frame
 * loads its lists each time the page is shown (and drops them when it is
 * left) and hands them in below; `actions` are the creditor repository's
 * calls behind the frame's guarded tenant action (runTenantAction on the
 * action queue) with their follow-up reloads (reloadExpenseWorklists), and
 * stay the way the screen changes data; after a change the screen calls
 * `onDocumentChanged`, which reloads the lists. Nothing is loaded before the
 * tenant is set up, and a list whose commands are not served arrives as an
 * error state, never as an endless "wird geladen".
 */
export interface ExpensesScreenProps {
  moduleId: ModuleId;
  /** The active working year's period, to name a date a booking refused as outside it. */
  activeYear?: { startsOn: string; endsOn: string } | null;
  /** The tenant's fiscal years (periods and statuses): a reversal is dated within its original's year. */
  fiscalYears?: readonly YearPeriod[];
  profile: CreditorsProfile | null;
  worklist: ResultOf<'get_local_supplier_open_items'> | null;
  supplierCredits: ResultOf<'get_local_supplier_credits'> | null;
  privateExpenses: ResultOf<'get_local_private_expense_worklist'> | null;
  directExpenses: ResultOf<'get_local_direct_expense_worklist'> | null;
  finalizedAttachmentOwners: ResultOf<'get_local_finalized_creditor_attachment_owners'> | null;
  reversalTargets: ResultOf<'get_local_creditor_reversal_targets'> | null;
  incomeExpense: ResultOf<'get_local_income_expense_entry_view_model'> | null;
  cashBook: ResultOf<'get_local_cash_book_movement_view_model'> | null;
  incomeExpenseLoadError: string;
  cashBookLoadError: string;
  suppliers: ResultOf<'get_local_supplier_contacts'> | null;
  supplierManagement: ResultOf<'get_local_supplier_management'> | null;
  supplierInvoiceDrafts: ResultOf<'get_local_supplier_invoice_drafts'> | null;
  creditorDrafts: ResultOf<'get_local_creditor_drafts'> | null;
  accounts: ResultOf<'get_local_chart_accounts'> | null;
  supplierInvoiceAccounts: ResultOf<'get_local_supplier_invoice_coding_accounts'> | null;
  focusExpenseDocumentId: string | null;
  globalCreateRequest: { action: CreateActionId; requestId: number } | null;
  actions: ExpenseActions;
  onSupplierManagementChanged: Callback<[], Promise<void>>;
  onSupplierInvoiceCompleted: Callback<[], Promise<void>>;
  onDocumentChanged: Callback<[], Promise<void>>;
  onOpenItemFilterChange: Callback<[{ query: string; statuses: string[] }]>;
  onReloadIncomeExpense: Callback<[], Promise<void>>;
  onReloadCashBook: Callback<[], Promise<void>>;
  onSubmitIncomeExpense: Callback<[Form], Promise<unknown>>;
  onFocusConsumed: Callback;
  onCreateRequestConsumed: Callback;
  /** Opens a section of the settings (e.g. "account-plan", where roles and default accounts are assigned). */
  onOpenSettingsSection?: Callback<[string]>;
  /**
   * A closed year chosen in the year switch: its documents are listed for
   * reading only (no booking, payment or reversal is offered), with its label
   * ("2025") and the way back to the working year.
   */
  readOnlyYear?: { label: string; workingYearLabel: string | null; onLeave: Callback } | null;
}

/** The creditor repository's calls the expenses screen makes, each behind the frame's guarded tenant action. */
export type ExpenseActionName =
  | 'updateSupplier'
  | 'archiveSupplier'
  | 'deleteUnusedSupplier'
  | 'createSupplier'
  | 'createDraft'
  | 'updateSupplierInvoiceDraft'
  | 'confirmDuplicateOverride'
  | 'importDraftAttachment'
  | 'finalizeSupplierInvoice'
  | 'deleteDraft'
  | 'bookSupplierInvoiceDirect'
  | 'createPrivateExpenseDraft'
  | 'updatePrivateExpenseDraft'
  | 'bookPrivateExpenseDirect'
  | 'finalizePrivateExpense'
  | 'createDirectExpenseDraft'
  | 'updateDirectExpenseDraft'
  | 'bookDirectExpenseDirect'
  | 'finalizeDirectExpense'
  | 'recordPrivateExpenseReimbursement'
  | 'recordPrivateExpenseBatchReimbursement'
  | 'recordSupplierPayment'
  | 'recordSupplierBatchPayment'
  | 'createSupplierCreditDraft'
  | 'finalizeSupplierCredit'
  | 'recordSupplierRefund'
  | 'createCashBookExpenseDraft'
  | 'finalizeCashBookExpense'
  | 'recordCashBookRefund'
  | 'recordCashBookSupplierPayment'
  | 'recordCashBookPrivateReimbursement'
  | 'reverseCashBookMovement'
  | 'listDocumentAttachments'
  | 'removeDraftAttachment'
  | 'readDocumentAttachment'
  | 'exportDocumentAttachment'
  | 'getDocumentDetail'
  | 'getDocumentSettlements'
  | 'setDocumentReviewStatus'
  | 'archiveDocument'
  | 'archiveMetadata'
  | 'reverseDocument'
  | 'reverseSupplierPayment'
  | 'reverseReimbursementPayment'
  | 'getAccountRoles'
  | 'getReversedDocuments'
  | 'getDirectExpenseSuppliers';

/** The expenses screen's actions: a tool or road whose action is missing is not offered. */
export type ExpenseActions = Partial<Pick<CreditorsRepository, ExpenseActionName>>;

export interface SettingsScreenProps {
  workspace: WorkspaceStatus;
  setupStatus: SetupStatus | null;
  accountingRepository: AccountingRepository;
  portableBackupRepository: PortableBackupRepository;
  yearEndRepository: YearEndRepository;
  wbsRepository: WbsRepository;
  accountingPermissions: string[];
  accountingMethod: string | null;
  sessionGeneration: number;
  tenantId: string;
  onAccountsChanged: Callback;
  /** After a sealed close or a reopening; `confirmation` replaces the frame's own status sentence. */
  onYearEndCompleted: Callback<[confirmation?: string], Promise<void>>;
  /** A fiscal year was activated in the settings: the frame reloads its years. */
  onFiscalYearsChanged?: Callback<[], Promise<void>>;
  onNavigateToModule: Callback<[ModuleId]>;
  /** The frame's profile panel, for the settings section "user-profile". */
  userProfilePanel: ReactNode;
  /** A section another screen asked to open, once per request. */
  sectionRequest?: { id: string; requestId: number } | null;
  onSectionRequestConsumed?: Callback;
}

/** The set-up wizard's entries: the tenant and its year, with the chosen chart and its accounts. */
export type TenantSetupForm = TenantSetupInput & { chartSelection: ChartSelection | null; chartAccounts: ChartAccount[] };

export interface TenantSetupWizardProps {
  displayName: string;
  existingSetup: SetupStatus | null;
  onComplete: Callback<[TenantSetupForm], Promise<unknown>>;
}

export interface OpeningBookingScreenProps {
  repository: AccountingRepository;
  onComplete: Callback<[], Promise<void>>;
  /** The method the set-up chose: a cash book opens with its cash on hand, not a journal entry. */
  accountingMethod?: string | null;
}

export interface ModuleScreens {
  DashboardScreen?: ComponentType<DashboardScreenProps>;
  AccountingJournalScreen?: ComponentType<AccountingJournalScreenProps>;
  ReportsScreen?: ComponentType<ReportsScreenProps>;
  WbsDocumentsScreen?: ComponentType<WbsDocumentsScreenProps>;
  ExpensesScreen?: ComponentType<ExpensesScreenProps>;
  SettingsScreen?: ComponentType<SettingsScreenProps>;
  TenantSetupWizard?: ComponentType<TenantSetupWizardProps>;
  OpeningBookingScreen?: ComponentType<OpeningBookingScreenProps>;
}

export type { FiscalYearItem };
