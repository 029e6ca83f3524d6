import type { Form, Invoke } from './types';

export function createDesktopLoginRepository(invoke: Invoke) {
  return {
    beginDesktopLogin: () => invoke('begin_desktop_login'),
    beginDesktopLoginForOtherAccount: () => invoke('begin_desktop_login_for_other_account'),
  };
}

export function createDashboardRepository(invoke: Invoke) {
  return {
    getDashboard: ({ year, month }: { year: number; month: number }) =>
      invoke('get_local_accounting_dashboard', { year, month }),
    getEffectiveAccess: () => invoke('get_effective_desktop_access'),
    getPreferences: () => invoke('get_local_dashboard_preferences'),
    savePreferences: (preferences: unknown) =>
      invoke('save_local_dashboard_preferences', { input: { preferences } }),
  };
}

export function createReportingRepository(invoke: Invoke) {
  return {
    getEffectiveAccess: () => invoke('get_effective_desktop_access'),
    getSnapshot: ({ from, to }: { from: string; to: string }) =>
      invoke('get_local_reporting_snapshot', { request: { from, to } }),
    saveMonthlyBudgets: (values: unknown) =>
      invoke('save_local_monthly_budgets', { request: { values } }),
    saveAnnualBudgets: (values: unknown) =>
      invoke('save_local_annual_budgets', { request: { values } }),
    getBudgetComparison: (monthKey: string) =>
      invoke('get_local_budget_comparison', { request: { monthKey } }),
  };
}

export function createWbsRepository(invoke: Invoke) {
  return {
    getConnectionStatus: () => invoke('get_local_wbs_connection_status'),
    saveConnection: (input: Form) => invoke('save_local_wbs_connection', { request: input }),
    syncDocuments: (restart = false) =>
      invoke('sync_local_wbs_documents', { request: { restart } }),
    listDocuments: () => invoke('get_local_wbs_documents'),
    listAccountingWorklist: () => invoke('get_local_wbs_accounting_worklist'),
    getDocumentDetail: (documentId: string) =>
      invoke('get_local_wbs_document_detail', { request: { documentId } }),
    getBookingState: (documentId: string) =>
      invoke('get_local_wbs_booking_state', { request: { documentId } }),
    setDocumentHistorical: (documentId: string, historical: boolean) =>
      invoke('set_local_wbs_document_historical', { request: { documentId, historical } }),
    markInvoicesBeforeActiveFiscalYearHistorical: () =>
      invoke('mark_local_wbs_invoices_before_active_fiscal_year_historical'),
    listRevenueAccounts: () => invoke('get_local_wbs_revenue_accounts'),
    listPaymentSources: () => invoke('get_local_wbs_payment_sources'),
    getReceivableAccount: () => invoke('get_local_wbs_receivable_account'),
    saveRevenueDraft: (input: Form) => invoke('save_local_wbs_revenue_draft', { request: input }),
    bookRevenueDirect: (input: Form) => invoke('book_local_wbs_revenue_direct', { request: input }),
    finalizeRevenueDraft: (revenueDraftId: string) =>
      invoke('finalize_local_wbs_revenue_draft', { request: { revenueDraftId } }),
    savePaymentDraft: (input: Form) => invoke('save_local_wbs_payment_draft', { request: input }),
    bookPaymentDirect: (input: Form) => invoke('book_local_wbs_payment_direct', { request: input }),
    finalizePaymentDraft: (paymentDraftId: string) =>
      invoke('finalize_local_wbs_payment_draft', { request: { paymentDraftId } }),
  };
}

export type DesktopLoginRepository = ReturnType<typeof createDesktopLoginRepository>;
export type DashboardRepository = ReturnType<typeof createDashboardRepository>;
export type ReportingRepository = ReturnType<typeof createReportingRepository>;
export type WbsRepository = ReturnType<typeof createWbsRepository>;
