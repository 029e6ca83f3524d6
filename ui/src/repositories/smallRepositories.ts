import type { Invoke } from './types';
import { createCall } from './commandContract';
import type {
  AnnualBudgetValue,
  BudgetMonthValue,
  DashboardWidgetPreferenceRecord,
  WbsConnectionRequest,
  WbsPaymentDraftRequest,
  WbsRevenueDraftRequest,
} from './commandContract';

export function createDesktopLoginRepository(invoke: Invoke) {
  const call = createCall(invoke);
  return {
    beginDesktopLogin: () => call('begin_desktop_login'),
    beginDesktopLoginForOtherAccount: () => call('begin_desktop_login_for_other_account'),
  };
}

export function createDashboardRepository(invoke: Invoke) {
  const call = createCall(invoke);
  return {
    getDashboard: ({ year, month }: { year: number; month: number }) =>
      call('get_local_accounting_dashboard', { year, month }),
    getEffectiveAccess: () => call('get_effective_desktop_access'),
    getPreferences: () => call('get_local_dashboard_preferences'),
    savePreferences: (preferences: DashboardWidgetPreferenceRecord[]) =>
      call('save_local_dashboard_preferences', { input: { preferences } }),
  };
}

/** The reports screen's calls; each returns the command's promise unchanged. */
export function createReportingRepository(invoke: Invoke) {
  const call = createCall(invoke);
  return {
    getEffectiveAccess: () => call('get_effective_desktop_access'),
    getSnapshot: ({ from, to }: { from: string; to: string }) =>
      call('get_local_reporting_snapshot', { request: { from, to } }),
    saveMonthlyBudgets: (values: BudgetMonthValue[]) =>
      call('save_local_monthly_budgets', { request: { values } }),
    saveAnnualBudgets: (values: AnnualBudgetValue[]) =>
      call('save_local_annual_budgets', { request: { values } }),
    getBudgetComparison: (monthKey: string) =>
      call('get_local_budget_comparison', { request: { monthKey } }),
  };
}

export function createWbsRepository(invoke: Invoke) {
  const call = createCall(invoke);
  return {
    getConnectionStatus: () => call('get_local_wbs_connection_status'),
    saveConnection: (input: WbsConnectionRequest) => call('save_local_wbs_connection', { request: input }),
    syncDocuments: (restart = false) =>
      call('sync_local_wbs_documents', { request: { restart } }),
    listDocuments: () => call('get_local_wbs_documents'),
    listAccountingWorklist: () => call('get_local_wbs_accounting_worklist'),
    getDocumentDetail: (documentId: string) =>
      call('get_local_wbs_document_detail', { request: { documentId } }),
    getBookingState: (documentId: string) =>
      call('get_local_wbs_booking_state', { request: { documentId } }),
    getBookingStates: (documentIds: string[]) =>
      call('get_local_wbs_booking_states', { request: { documentIds } }),
    setDocumentHistorical: (documentId: string, historical: boolean) =>
      call('set_local_wbs_document_historical', { request: { documentId, historical } }),
    markInvoicesBeforeActiveFiscalYearHistorical: () =>
      call('mark_local_wbs_invoices_before_active_fiscal_year_historical'),
    listRevenueAccounts: () => call('get_local_wbs_revenue_accounts'),
    listPaymentSources: () => call('get_local_wbs_payment_sources'),
    getReceivableAccount: () => call('get_local_wbs_receivable_account'),
    saveRevenueDraft: (input: WbsRevenueDraftRequest) => call('save_local_wbs_revenue_draft', { request: input }),
    bookRevenueDirect: (input: WbsRevenueDraftRequest) => call('book_local_wbs_revenue_direct', { request: input }),
    finalizeRevenueDraft: (revenueDraftId: string) =>
      call('finalize_local_wbs_revenue_draft', { request: { revenueDraftId } }),
    savePaymentDraft: (input: WbsPaymentDraftRequest) => call('save_local_wbs_payment_draft', { request: input }),
    bookPaymentDirect: (input: WbsPaymentDraftRequest) => call('book_local_wbs_payment_direct', { request: input }),
    finalizePaymentDraft: (paymentDraftId: string) =>
      call('finalize_local_wbs_payment_draft', { request: { paymentDraftId } }),
    discardPaymentDraft: (paymentDraftId: string) =>
      call('discard_local_wbs_payment_draft', { request: { paymentDraftId } }),
  };
}

export type DesktopLoginRepository = ReturnType<typeof createDesktopLoginRepository>;
export type DashboardRepository = ReturnType<typeof createDashboardRepository>;
export type ReportingRepository = ReturnType<typeof createReportingRepository>;
export type WbsRepository = ReturnType<typeof createWbsRepository>;
