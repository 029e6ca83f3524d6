import { toByteList, toUploads } from './shared';
import type { ChartSelection } from '../chart/chartTexts';
import type { ByteInput, Form, Invoke, UploadSource } from './types';
import { createCall } from './commandContract';
import type { AccountReplacementChoice } from './commandContract';

export function createAccountingRepository(invoke: Invoke) {
  const call = createCall(invoke);

  return {
    createAccount: (input: Form) => call('create_local_account', { request: input }),
    getAccounts: () => call('get_local_chart_accounts'),
    getChartTemplates: () => call('get_local_chart_templates'),
    previewChartTemplate: (selection: ChartSelection) => call('preview_local_chart_template', { request: selection }),
    getChartProvenance: () => call('get_local_chart_provenance'),
    compareChartTemplate: (selection: ChartSelection) => call('compare_local_chart_template', { request: selection }),
    adoptChartTemplate: (selection: ChartSelection) => call('adopt_local_chart_template', { request: selection }),
    getAccountConfiguration: () => call('get_local_account_configuration'),
    getAccountUsage: (accountId: string) =>
      call('get_local_account_usage', { request: { accountId } }),
    updateAccount: (accountId: string, changes: Form) =>
      call('update_local_account', { request: { accountId, ...changes } }),
    deleteOrReplaceAccount: (accountId: string, choice: AccountReplacementChoice) =>
      call('delete_or_replace_local_account', { request: { accountId, ...choice } }),
    getJournal: (filter: Form) => call('get_local_journal', { filter }),
    completeOpeningBookingSetup: (lines: unknown[]) =>
      call('complete_local_opening_booking_setup', { request: { lines } }),
    postNewJournalEntry: async (input: Form, attachments: readonly UploadSource[] = []) =>
      call('post_new_local_journal_entry', {
        request: { input, attachments: await toUploads(attachments) },
      }),
    createDraft: (input: Form) => call('create_local_journal_draft', { request: { input } }),
    updateDraft: (entryId: string, input: Form) =>
      call('update_local_journal_draft', { request: { entryId, input } }),
    updatePostedMetadata: (entryId: string, input: Form) =>
      call('update_local_posted_journal_metadata', { request: { entryId, input } }),
    post: (entryId: string) => call('post_local_journal_entry', { request: { entryId } }),
    reverse: (entryId: string, reason: string) =>
      call('reverse_local_journal_entry', { request: { entryId, reason } }),
    getWbsInvoiceReversalDependencies: (entryId: string) =>
      call('get_local_wbs_invoice_reversal_dependencies', { request: { entryId } }),
    reverseWbsInvoiceAndPayments: (entryId: string, reason: string) =>
      call('reverse_local_wbs_invoice_and_payments', { request: { entryId, reason } }),
    importJournalAttachment: (journalEntryId: string, originalFileName: string, bytes: ByteInput) =>
      call('import_local_journal_attachment', {
        request: { journalEntryId, originalFileName, bytes: toByteList(bytes) },
      }),
    appendFinalJournalAttachment: (
      journalEntryId: string,
      originalFileName: string,
      bytes: ByteInput,
    ) =>
      call('append_local_final_journal_attachment', {
        request: { journalEntryId, originalFileName, bytes: toByteList(bytes) },
      }),
    listJournalAttachments: (journalEntryId: string) =>
      call('list_local_journal_attachments', { request: { journalEntryId } }),
    readJournalAttachment: (journalEntryId: string, attachmentId: string) =>
      call('read_local_journal_attachment', { request: { journalEntryId, attachmentId } }),
    exportJournalAttachment: (journalEntryId: string, attachmentId: string) =>
      call('export_local_journal_attachment', { request: { journalEntryId, attachmentId } }),
    removeJournalDraftAttachment: (journalEntryId: string, attachmentId: string) =>
      call('remove_local_journal_draft_attachment', { request: { journalEntryId, attachmentId } }),
    setAccountDirectlyBookable: (accountId: string, isDirectlyBookable: boolean) =>
      call('set_account_directly_bookable', { request: { accountId, isDirectlyBookable } }),
    assignAccountRole: (accountId: string, roleKey: string) =>
      call('assign_account_role', { request: { accountId, roleKey } }),
    removeAccountRole: (accountId: string, roleKey: string) =>
      call('remove_account_role', { request: { accountId, roleKey } }),
    setFiscalYearAccountDefault: (defaultKey: string, accountId: string) =>
      call('set_tenant_fiscal_year_account_default', { request: { defaultKey, accountId } }),
    getCashBookOpeningBalanceSettings: () => call('get_local_cash_book_opening_balance_settings'),
    setCashBookOpeningBalance: (amountMinor: number) =>
      call('set_local_cash_book_opening_balance', { request: { amountMinor } }),
    getFiscalYearManagement: () => call('get_local_fiscal_year_management'),
    getFiscalYearChartOptions: () => call('get_local_fiscal_year_chart_options'),
    createFiscalYearDraft: (startsOn: string, endsOn: string) =>
      call('create_local_fiscal_year_draft', { request: { startsOn, endsOn } }),
    confirmFiscalYearMethod: (fiscalYearId: string, accountingMethod: string) =>
      call('confirm_local_fiscal_year_accounting_method', {
        request: { fiscalYearId, accountingMethod },
      }),
    confirmFiscalYearChart: (fiscalYearId: string, chartVersionId: string) =>
      call('confirm_local_fiscal_year_chart_context', { request: { fiscalYearId, chartVersionId } }),
    copyFiscalYearConfiguration: (sourceFiscalYearId: string, targetFiscalYearId: string) =>
      call('copy_local_fiscal_year_configuration', {
        request: { sourceFiscalYearId, targetFiscalYearId },
      }),
    activateFiscalYear: (fiscalYearId: string) =>
      call('activate_configured_local_fiscal_year', { request: { fiscalYearId } }),
    getTenantSetupSettings: () => call('get_local_tenant_setup_settings'),
    updateTenantProfile: (input: Form) => call('update_local_tenant_profile', { request: input }),
    updateTenantAccountingSetup: (input: Form) =>
      call('update_local_tenant_accounting_setup', { request: input }),
  };
}

export type AccountingRepository = ReturnType<typeof createAccountingRepository>;
