// The web interface's typed command contract (ui/src/repositories/commandContract.ts)
// against the real back end: one call of every command of the contract, in a
// book that the calls themselves set up (a GmbH with the starter chart, its
// chart adopted from the GmbH template, the opening booking, journal work,
// suppliers and supplier invoices with their receipts, an open item paid, a
// batch payment reversed, a supplier credit, private and direct expenses with
// their reimbursements, reversal and archive, a second fiscal year, a backup
// written and chosen for a restore) and in four books on stores of their own
// (a cash book, the method records of an income/expense tenant, a year's
// close with its archive and reopening, WBS documents synchronised from the
// stand-in service, booked, paid and reversed). The keys of each answer are
// compared with the keys the contract declares for the command's result: of
// the record or of every list item, in their order, down to the nested
// records; a command declared to answer nothing must answer JSON null. A
// command the back end does not serve yet answers the shell's "Command … not
// found" and is skipped by name; a served command the books do not call yet
// is named too (its call joins a book with the work that serves it); every
// answer of a call is compared, and a difference fails the test, as does a
// served command that the contract still marks as not served.
import assert from 'node:assert/strict';
import path from 'node:path';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import { compare, loadContract } from './contract_shapes.mjs';
import { withPrivateBackend } from './private_backend.mjs';
import { startWbsFake } from './wbs_page.mjs';

const NOT_SERVED = /^Command [a-z_]+ not found$/;
const PDF = [...Buffer.from('%PDF-1.7\n')].concat([0, 255]);

// The book's year is this calendar year: reversals are dated today and must
// fall into the open active year.
const YEAR = new Date().getFullYear();

const selectionOf = (template) => ({
  templateId: template.id,
  templateVersion: template.version,
  organizationForm: 'gmbh',
  accountingMethod: 'accrual',
  vatMethod: 'none',
  vatTiming: null,
  partnerAccounts: [],
});

const lines = (debitId, creditId, minor) => [
  { accountId: debitId, debitMinor: minor, creditMinor: 0 },
  { accountId: creditId, debitMinor: 0, creditMinor: minor },
];

const invoiceInput = (c, invoiceNumber, minor) => ({
  supplier: { kind: 'existing', contact_id: c.supplier },
  invoiceNumber,
  invoiceDate: `${YEAR}-03-20`,
  dueDate: `${YEAR}-04-19`,
  totalMinor: minor,
  lines: [{ accountId: c.coding, amountMinor: minor }],
});

const privateExpenseInput = (c, reference, minor) => ({
  reference,
  documentDate: `${YEAR}-03-21`,
  totalMinor: minor,
  clearingAccountId: c.clearing,
  lines: [{ accountId: c.coding, amountMinor: minor }],
});

const directExpenseInput = (c, reference, minor) => ({
  supplier: { kind: 'existing', contact_id: c.supplier },
  documentDate: `${YEAR}-03-23`,
  description: `Vertragsausgabe ${reference}`,
  reference,
  note: '',
  totalMinor: minor,
  paymentAccountId: c.account('1020'),
  lines: [{ accountId: c.coding, amountMinor: minor }],
});

const entryInput = (c, description, minor = 12_500) => ({
  bookedOn: `${YEAR}-03-14`,
  description,
  reference: 'V-1',
  note: 'Vertragstest',
  lines: lines(c.account('1020'), c.account('1000'), minor),
});

// The book, call by call: [command, arguments (or a function, possibly
// async, of what earlier answers left in `c`; a command with a file dialog
// answers it through `c.answerDialogs` first), what to keep of the answer].
const STEPS = [
  ['get_desktop_authorization_status', {}],
  ['get_local_workspace_status', {}],
  ['list_local_workspace_choices', {}],
  ['select_local_workspace', { input: { tenantId: 'contract-tenant' } }],
  ['get_effective_desktop_access', {}],
  ['take_local_startup_migration_safety_notice', {}],
  ['take_local_portable_restore_notice', {}],
  ['get_local_tenant_setup_status', {}],
  ['get_local_chart_templates', {}, (a, c) => {
    c.template = a.find((t) => t.organizationForm === 'gmbh');
  }],
  ['preview_local_chart_template', (c) => ({ request: selectionOf(c.template) }), (a, c) => {
    c.preview = a;
  }],
  // A listing before set-up, then set-up with the GmbH template.
  ['get_local_chart_accounts', {}],
  ['initialize_local_tenant_setup', (c) => ({
    request: {
      input: {
        displayName: 'Vertrag Muster GmbH',
        organizationForm: 'gmbh',
        startsOn: `${YEAR}-01-01`,
        endsOn: `${YEAR}-12-31`,
        openingRoute: 'opening_balances_pending',
        chartTemplateId: c.template.id,
      },
      accountingMethod: 'accrual',
      chartSelection: c.preview.selection,
      chartAccounts: c.preview.accounts,
    },
  })],
  ['get_local_creditors_profile', {}],
  ['get_local_tenant_setup_settings', {}],
  ['update_local_tenant_profile', { request: { displayName: 'Vertrag Muster GmbH', address: 'Bahnhofstrasse 1', postalCode: '3000', locality: 'Bern', country: 'CH' } }],
  ['update_local_tenant_accounting_setup', { request: { accountingMethod: 'accrual' } }],
  ['get_local_chart_provenance', {}],
  ['compare_local_chart_template', (c) => ({ request: selectionOf(c.template) })],
  ['get_local_chart_accounts', {}, (a, c) => {
    c.accounts = a;
  }],
  ['complete_local_opening_booking_setup', (c) => ({ request: { lines: lines(c.account('1020'), c.account('2800'), 1_000_000) } })],
  ['get_local_account_configuration', {}, (a, c) => {
    // A liability account without a role becomes the private expenses' clearing account below.
    c.clearing = a.find((account) => account.kind === 'liability' && account.isDirectlyBookable && account.assignedRoleKeys.length === 0)?.id;
  }],
  ['get_local_supplier_invoice_coding_accounts', {}, (a, c) => {
    c.coding = (a.find((account) => account.kind === 'expense') ?? a[0])?.id;
  }],
  ['create_local_account', { request: { number: '1099', name: 'Vertragskonto', kind: 'asset' } }, (a, c) => {
    c.created = a;
  }],
  ['update_local_account', (c) => ({ request: { accountId: c.created, number: '1099', name: 'Vertragskonto neu', kind: 'asset', isDirectlyBookable: true } })],
  ['get_local_account_usage', (c) => ({ request: { accountId: c.account('1000') } })],
  ['set_account_directly_bookable', (c) => ({ request: { accountId: c.created, isDirectlyBookable: false } })],
  ['assign_account_role', (c) => ({ request: { accountId: c.account('1000'), roleKey: 'employee_clearing' } })],
  ['remove_account_role', (c) => ({ request: { accountId: c.account('1000'), roleKey: 'employee_clearing' } })],
  ['set_tenant_fiscal_year_account_default', (c) => ({ request: { defaultKey: 'cash', accountId: c.account('1000') } })],
  ['delete_or_replace_local_account', (c) => ({
    request: { accountId: c.created, replacementAccountId: null, defaultKeysToReplace: [], roleKeysToRemove: [] },
  })],
  ['create_local_journal_draft', (c) => ({ request: { input: entryInput(c, 'Vertragsentwurf') } }), (a, c) => {
    c.draft = a.id;
  }],
  ['update_local_journal_draft', (c) => ({ request: { entryId: c.draft, input: entryInput(c, 'Vertragsentwurf geändert') } })],
  ['import_local_journal_attachment', (c) => ({ request: { journalEntryId: c.draft, originalFileName: 'Quittung.pdf', bytes: PDF } }), (a, c) => {
    c.attachment = a.attachmentId;
  }],
  ['list_local_journal_attachments', (c) => ({ request: { journalEntryId: c.draft } })],
  ['read_local_journal_attachment', (c) => ({ request: { journalEntryId: c.draft, attachmentId: c.attachment } })],
  ['export_local_journal_attachment', (c) => ({ request: { journalEntryId: c.draft, attachmentId: c.attachment } })],
  ['remove_local_journal_draft_attachment', (c) => ({ request: { journalEntryId: c.draft, attachmentId: c.attachment } })],
  ['post_local_journal_entry', (c) => ({ request: { entryId: c.draft } })],
  ['post_new_local_journal_entry', (c) => ({ request: { input: entryInput(c, 'Vertragsbuchung', 2_000), attachments: [] } }), (a, c) => {
    c.posted = a.id;
  }],
  ['append_local_final_journal_attachment', (c) => ({ request: { journalEntryId: c.posted, originalFileName: 'Nachtrag.pdf', bytes: PDF } })],
  ['update_local_posted_journal_metadata', (c) => ({ request: { entryId: c.posted, input: { description: 'Vertragsbuchung korrigiert', reference: 'V-2', note: '' } } })],
  ['get_local_wbs_invoice_reversal_dependencies', (c) => ({ request: { entryId: c.posted } })],
  // The WBS commands that need no WBS service: the state of the (absent)
  // connection and the marking of old invoices (none yet).
  ['get_local_wbs_connection_status', {}],
  ['mark_local_wbs_invoices_before_active_fiscal_year_historical', {}],
  ['reverse_local_journal_entry', (c) => ({ request: { entryId: c.posted, reason: 'Vertragstest' } })],
  ['get_local_journal', { filter: {} }],
  // The reports of the year and a budget of the coding account.
  ['save_local_annual_budgets', (c) => ({ request: { values: [{ accountId: c.coding, amountMinor: 120_000 }] } })],
  ['save_local_monthly_budgets', (c) => ({ request: { values: [{ accountId: c.coding, monthKey: `${YEAR}-03`, amountMinor: 15_000 }] } })],
  ['get_local_reporting_snapshot', { request: { from: `${YEAR}-01-01`, to: `${YEAR}-12-31` } }],
  ['get_local_budget_comparison', { request: { monthKey: `${YEAR}-03` } }],
  // The start page: a saved layout read back, and the figures of March.
  ['save_local_dashboard_preferences', { input: { preferences: [{ widgetId: 'dashboard.activity', visible: false, position: 100, size: 'medium', period: 'year' }] } }],
  ['get_local_dashboard_preferences', {}],
  ['get_local_accounting_dashboard', { year: YEAR, month: 3 }],
  // Suppliers, a supplier invoice with its receipts from draft to payment, a
  // duplicate kept by override and deleted, a direct booking.
  ['create_local_creditor_contact', { request: { request: { displayName: 'Vertrag Lieferant AG', roles: ['supplier'] } } }, (a, c) => {
    c.supplier = a.contactId;
  }],
  ['get_local_supplier_contacts', {}],
  ['update_local_supplier_contact', (c) => ({ request: { contactId: c.supplier, displayName: 'Vertrag Lieferant AG Bern' } })],
  ['get_local_supplier_management', {}],
  ['save_local_creditor_draft', (c) => ({ request: { input: invoiceInput(c, 'VR-1', 20_000), plannedPaymentDate: `${YEAR}-04-15` } }), (a, c) => {
    c.invoice = a.documentId;
  }],
  ['update_local_supplier_invoice_draft', (c) => ({
    request: { documentId: c.invoice, input: invoiceInput(c, 'VR-1', 30_000), plannedPaymentDate: `${YEAR}-04-15` },
  })],
  ['get_local_supplier_invoice_drafts', {}],
  ['get_local_creditor_drafts', {}],
  ['import_local_creditor_attachment', (c) => ({ request: { documentId: c.invoice, originalFileName: 'Entwurf.pdf', bytes: PDF } }), (a, c) => {
    c.receipt = a.attachmentId;
  }],
  ['list_local_creditor_attachments', (c) => ({ request: { documentId: c.invoice } })],
  ['read_local_creditor_attachment', (c) => ({ request: { documentId: c.invoice, attachmentId: c.receipt } })],
  ['remove_local_creditor_draft_attachment', (c) => ({ request: { documentId: c.invoice, attachmentId: c.receipt } })],
  ['import_local_creditor_attachment', (c) => ({ request: { documentId: c.invoice, originalFileName: 'Rechnung.pdf', bytes: PDF } }), (a, c) => {
    c.receipt = a.attachmentId;
  }],
  ['finalize_local_supplier_invoice', (c) => ({ request: { documentId: c.invoice } })],
  ['get_local_finalized_creditor_attachment_owners', {}],
  ['export_local_creditor_attachment', async (c) => {
    await c.answerDialogs([path.join(c.files, 'Rechnung.pdf')]);
    return { request: { documentId: c.invoice, attachmentId: c.receipt } };
  }],
  ['confirm_local_creditor_duplicate_override', (c) => ({
    request: { input: invoiceInput(c, 'VR-1', 30_000), plannedPaymentDate: `${YEAR}-04-15`, reason: 'Zweite Lieferung mit gleicher Nummer' },
  }), (a, c) => {
    c.duplicate = a.documentId;
  }],
  ['delete_local_creditor_draft', (c) => ({ request: { documentId: c.duplicate } })],
  ['book_local_supplier_invoice_direct', (c) => ({
    request: { input: invoiceInput(c, 'VR-2', 5_000), plannedPaymentDate: null, attachments: [{ originalFileName: 'Direkt.pdf', bytes: PDF }] },
  })],
  ['get_local_supplier_open_items', { request: {} }, (a, c) => {
    c.openItem = a.items.find((item) => item.documentId === c.invoice)?.openItemId;
    c.directOpenItem = a.items.find((item) => item.invoiceNumber === 'VR-2')?.openItemId;
  }],
  ['record_local_supplier_payment', (c) => ({
    request: { openItemId: c.openItem, paymentDate: `${YEAR}-04-15`, amountMinor: 10_000, paymentAccountId: c.account('1020'), reference: 'Vertragszahlung' },
  })],
  // A batch payment and its reversal, a supplier credit set against the open item.
  ['record_local_supplier_batch_payment', (c) => ({
    request: {
      paymentDate: `${YEAR}-04-16`,
      paymentAccountId: c.account('1020'),
      reference: 'Vertragssammelzahlung',
      allocations: [{ targetId: c.directOpenItem, amountMinor: 1_000 }],
    },
  }), (a, c) => {
    c.batchPayment = a.paymentId;
  }],
  ['reverse_local_supplier_payment', (c) => ({ request: { paymentId: c.batchPayment, reason: 'Vertragstest' } })],
  ['create_local_supplier_credit_draft', (c) => ({
    request: { openItemId: c.openItem, creditNumber: 'VG-1', creditDate: `${YEAR}-04-17`, amountMinor: 3_000 },
  }), (a, c) => {
    c.credit = a.supplierCreditId;
  }],
  ['finalize_local_supplier_credit', (c) => ({
    request: { supplierCreditId: c.credit, allocations: [{ targetId: c.openItem, amountMinor: 2_000 }] },
  })],
  // Part of the credit stays open, so the credit list shows it.
  ['get_local_supplier_credits', {}],
  ['record_local_supplier_refund', (c) => ({
    request: { supplierCreditId: c.credit, paymentDate: `${YEAR}-04-18`, amountMinor: 500, paymentAccountId: c.account('1020'), reference: 'Vertragsrückerstattung' },
  })],
  // Private expenses on a clearing account: a draft finalized and reimbursed,
  // one booked directly, a batch reimbursement.
  ['assign_account_role', (c) => ({ request: { accountId: c.clearing, roleKey: 'shareholder_clearing' } })],
  ['create_local_private_expense_draft', (c) => ({ request: privateExpenseInput(c, 'PA-1', 4_000) }), (a, c) => {
    c.privateExpense = a.documentId;
  }],
  ['update_local_private_expense_draft', (c) => ({ request: { documentId: c.privateExpense, input: privateExpenseInput(c, 'PA-1', 4_500) } })],
  ['finalize_local_private_expense', (c) => ({ request: { documentId: c.privateExpense } })],
  ['record_local_private_expense_reimbursement', (c) => ({
    request: {
      privateExpenseDocumentId: c.privateExpense,
      paymentDate: `${YEAR}-04-18`,
      amountMinor: 1_500,
      paymentAccountId: c.account('1020'),
      reference: 'Vertragsrückzahlung',
    },
  }), (a, c) => {
    c.reimbursement = a.reimbursementPaymentId;
  }],
  ['reverse_local_reimbursement_payment', (c) => ({ request: { reimbursementPaymentId: c.reimbursement, reason: 'Vertragstest' } })],
  ['book_local_private_expense_direct', (c) => ({
    request: { input: privateExpenseInput(c, 'PA-2', 3_000), attachments: [{ originalFileName: 'Privat.pdf', bytes: PDF }] },
  })],
  ['record_local_private_expense_batch_reimbursement', (c) => ({
    request: {
      paymentDate: `${YEAR}-04-19`,
      paymentAccountId: c.account('1020'),
      reference: 'Vertragssammelrückzahlung',
      allocations: [{ targetId: c.privateExpense, amountMinor: 1_000 }],
    },
  })],
  ['get_local_private_expense_worklist', {}],
  // Direct expenses: a draft finalized, one booked directly; the draft's
  // document reviewed, its detail read, reversed and archived.
  ['create_local_direct_expense_draft', (c) => ({ request: directExpenseInput(c, 'DA-1', 2_500) }), (a, c) => {
    c.directExpense = a.documentId;
  }],
  ['update_local_direct_expense_draft', (c) => ({ request: { documentId: c.directExpense, input: directExpenseInput(c, 'DA-1', 2_600) } })],
  ['finalize_local_direct_expense', (c) => ({ request: { documentId: c.directExpense } })],
  ['book_local_direct_expense_direct', (c) => ({
    request: { input: directExpenseInput(c, 'DA-2', 1_200), attachments: [{ originalFileName: 'Direkt.pdf', bytes: PDF }] },
  })],
  ['get_local_direct_expense_worklist', {}],
  ['get_local_direct_expense_suppliers', {}],
  ['set_local_creditor_review_status', (c) => ({ request: { documentId: c.directExpense, reviewStatus: 'reviewed', reviewComment: 'Geprüft' } })],
  ['get_local_creditor_document', (c) => ({ request: { documentId: c.directExpense } })],
  ['get_local_creditor_document_detail', (c) => ({ request: { documentId: c.directExpense } })],
  // What rests on the paid invoice, for its details.
  ['get_local_creditor_document_settlements', (c) => ({ request: { documentId: c.invoice } })],
  ['get_local_creditor_reversal_targets', {}],
  ['reverse_local_creditor_document', (c) => ({ request: { documentId: c.directExpense, reason: 'Vertragstest' } })],
  ['get_local_reversed_creditor_documents', {}],
  ['archive_local_creditor_document', (c) => ({ request: { documentId: c.directExpense } })],
  ['create_local_creditor_contact', { request: { request: { displayName: 'Vertrag Unbenutzt GmbH', roles: ['supplier'] } } }, (a, c) => {
    c.unused = a.contactId;
  }],
  ['delete_unused_local_supplier_contact', (c) => ({ request: { contactId: c.unused } })],
  ['create_local_creditor_contact', { request: { request: { displayName: 'Vertrag Archiv AG', roles: ['supplier'] } } }, (a, c) => {
    c.archived = a.contactId;
  }],
  ['archive_local_supplier_contact', (c) => ({ request: { contactId: c.archived } })],
  ['get_local_fiscal_year_chart_options', {}, (a, c) => {
    c.chartVersionId = a[0]?.chartVersionId;
  }],
  ['create_local_fiscal_year_draft', { request: { startsOn: `${YEAR + 1}-01-01`, endsOn: `${YEAR + 1}-12-31` } }],
  ['get_local_fiscal_year_management', {}, (a, c) => {
    c.activeYear = a.find((y) => y.isActiveWorkingYear)?.fiscalYearId;
    c.year = a.find((y) => y.startsOn === `${YEAR + 1}-01-01`)?.fiscalYearId;
  }],
  ['get_local_fiscal_year_expense_documents', (c) => ({ request: { fiscalYearId: c.activeYear } })],
  ['confirm_local_fiscal_year_accounting_method', (c) => ({ request: { fiscalYearId: c.year, accountingMethod: 'accrual' } })],
  ['confirm_local_fiscal_year_chart_context', (c) => ({ request: { fiscalYearId: c.year, chartVersionId: c.chartVersionId } })],
  ['copy_local_fiscal_year_configuration', (c) => ({ request: { sourceFiscalYearId: c.activeYear, targetFiscalYearId: c.year } })],
  ['activate_configured_local_fiscal_year', (c) => ({ request: { fiscalYearId: c.year } })],
  // The book's backup, chosen again for a restore that is prepared for the next start.
  ['get_local_portable_backup_export_summary', {}],
  ['create_local_portable_backup', async (c) => {
    await c.answerDialogs([c.backup]);
    return { request: { acknowledgeUnencrypted: true } };
  }],
  ['choose_local_portable_backup_for_restore', async (c) => {
    await c.answerDialogs([c.backup]);
    return {};
  }, (a, c) => {
    c.restoreToken = a?.restoreToken;
  }],
  ['restore_local_portable_backup', (c) => ({ request: { restoreToken: c.restoreToken, replaceExisting: true } })],
  // While it waits for the restart the store takes no writes: discarded
  // again, so that the book goes on.
  ['get_local_portable_restore_status', {}],
  ['discard_local_portable_restore', {}],
  // The second tenant, set up with the starter chart, adopts the GmbH template.
  ['select_local_workspace', { input: { tenantId: 'contract-second' } }],
  ['initialize_local_tenant_setup', {
    request: {
      input: { displayName: 'Zweiter Mandant AG', organizationForm: 'gmbh', startsOn: `${YEAR}-01-01`, endsOn: `${YEAR}-12-31`, openingRoute: 'no_opening_balances' },
      accountingMethod: 'accrual',
      chartSelection: null,
      chartAccounts: [],
    },
  }],
  ['adopt_local_chart_template', (c) => ({ request: selectionOf(c.template) })],
  ['store_desktop_authorization', (c) => ({ input: { entitlement: c.entitlement, tenantId: 'contract-tenant' } })],
  ['begin_desktop_login', {}],
  ['desktop_login_trace', { marker: 'LOGIN contract test' }],
  ['take_desktop_login_callback', {}],
  ['cancel_desktop_login', {}],
  ['begin_desktop_login_for_other_account', {}],
  ['cancel_desktop_login', {}],
  ['end_local_desktop_session', {}],
];

// The cash book of a cash-book tenant (store "cash-book": the cash account
// 1000, the expense category 6000, the supplier s1 with the open item oi-100
// of the invoice R-100 and the private expense pe-1, all in this year).
const CASH_BOOK_STEPS = [
  ['get_local_cash_book_opening_balance_settings', {}],
  ['set_local_cash_book_opening_balance', { request: { amountMinor: 150_000 } }],
  ['create_local_cash_book_expense_draft', {
    request: { supplierId: 's1', occurredOn: `${YEAR}-03-02`, description: 'Vertragskasse', amountMinor: 4_000, categoryAccountId: 'a6000' },
  }, (a, c) => {
    c.cashDraft = a.documentId;
  }],
  ['finalize_local_cash_book_expense', (c) => ({ request: { documentId: c.cashDraft } }), (a, c) => {
    c.cashExpense = a.movementId;
  }],
  ['record_local_cash_book_refund', (c) => ({
    request: { originalMovementId: c.cashExpense, occurredOn: `${YEAR}-03-03`, amountMinor: 1_000 },
  }), (a, c) => {
    c.cashRefund = a.movementId;
  }],
  ['record_local_cash_book_supplier_payment', { request: { openItemId: 'oi-100', paymentDate: `${YEAR}-03-04`, amountMinor: 5_000 } }],
  ['record_local_cash_book_private_reimbursement', {
    request: { privateExpenseDocumentId: 'pe-1', paymentDate: `${YEAR}-03-05`, amountMinor: 2_000 },
  }],
  ['get_local_cash_book_movement_view_model', {}],
  ['reverse_local_cash_book_movement', (c) => ({ request: { movementId: c.cashRefund, reason: 'Vertragstest' } })],
];

// The method records of an income/expense tenant (store "income-expense": the
// year 2025, the supplier s1 and the expense category 6000).
const INCOME_EXPENSE_STEPS = [
  ['save_local_creditor_draft', {
    request: {
      input: {
        supplier: { kind: 'existing', contact_id: 's1' },
        invoiceNumber: 'EA-V1',
        invoiceDate: '2025-03-20',
        dueDate: '2025-04-19',
        totalMinor: 6_000,
        lines: [{ accountId: 'a6000', amountMinor: 6_000 }],
      },
      plannedPaymentDate: null,
    },
  }, (a, c) => {
    c.methodInvoice = a.documentId;
  }],
  // Finalizing opens the invoice's open item and records its case; the
  // submission of the same case answers the record stored.
  ['finalize_local_supplier_invoice', (c) => ({ request: { documentId: c.methodInvoice } })],
  ['submit_local_income_expense_entry', (c) => ({ request: { referenceCaseId: 'IE-02', documentId: c.methodInvoice } }), (a, c) => {
    c.methodRecord = a.recordId;
  }],
  ['get_local_income_expense_entry_view_model', {}],
  ['reverse_local_income_expense_entry', (c) => ({ request: { originalRecordId: c.methodRecord, reason: 'Vertragstest' } })],
];

// The close of the year 2025 (store "year-end-close": revenue and expenses
// posted, the equity account 2800, an empty workpaper), its archive, its
// reading back and its reopening.
const YEAR_END_STEPS = [
  ['get_local_year_end_workpaper', { request: { fiscalYearId: 'fy1' } }],
  ['save_local_year_end_workpaper', {
    request: {
      fiscalYearId: 'fy1',
      expectedRevision: 0,
      input: {
        step: 'review',
        closingAccountId: 'a2800',
        reviewed: true,
        items: [{
          id: 'w1',
          description: 'Vertragsposten',
          kind: 'scheduled',
          reference: '',
          note: 'Vollständig abgeschrieben',
          calculation: {
            method: 'fixed', bookValueMinor: 0, residualMinor: 0, baseMinor: null, fixedMinor: 0, rateBasisPoints: null,
            usefulMonths: null, periodMonths: null, remainingMonths: null, targetMinor: null,
          },
          confirmedMinor: null,
          acceptedKey: null,
          overrideReason: '',
          decision: 'no_booking',
          debitAccountId: '',
          creditAccountId: '',
          bookedOn: '2025-12-31',
        }],
      },
    },
  }, (a, c) => {
    c.revision = a.revision;
  }],
  ['apply_local_year_end_workpaper_action', (c) => ({
    request: { fiscalYearId: 'fy1', expectedRevision: c.revision, itemId: 'w1', action: 'note', note: 'Geprüft' },
  })],
  ['get_local_year_end_preflight', { request: { fiscalYearId: 'fy1' } }],
  ['get_local_year_end_close_preview', { request: { fiscalYearId: 'fy1', closingAccountId: 'a2800' } }],
  ['start_local_year_end_close', { request: { fiscalYearId: 'fy1', closingAccountId: 'a2800' } }, (a, c) => {
    c.closeRun = a.closeRunId;
  }],
  ['create_local_year_end_archive', async (c) => {
    await c.answerDialogs([path.join(c.files, 'Vertrag 2025.vtarchive')]);
    return { request: { fiscalYearId: 'fy1', closeRunId: c.closeRun, acknowledgeUnencrypted: true } };
  }],
  ['get_local_year_end_archives', { request: { fiscalYearId: 'fy1' } }, (a, c) => {
    c.archiveVersion = a[0]?.archiveVersionId;
  }],
  ['get_local_year_end_archive_report', (c) => ({
    request: { fiscalYearId: 'fy1', archiveVersionId: c.archiveVersion, reportKey: 'income-statement' },
  })],
  ['get_local_year_end_reopen_eligibility', { request: { fiscalYearId: 'fy1' } }],
  ['reopen_local_year_end', { request: { fiscalYearId: 'fy1', reason: 'Vertragstest' } }],
];

// The WBS documents of an accrual tenant (store "wbs-income": the year 2025
// running to the end of this year, revenue accounts 3000 and 3400, the
// receivable account 1100, the bank 1020) against the stand-in WBS service:
// connected, synchronised, two invoices booked (by draft and directly), paid,
// the first reversed with its payment, an old one marked historical.
const WBS_STEPS = [
  ['save_local_wbs_connection', {
    request: { companyId: 'firma-7', appKey: 'app-key-7', appSecret: 'app-secret-7', username: 'anna.muster', password: 'Passwort 7' },
  }],
  ['sync_local_wbs_documents', { request: { restart: false } }],
  ['get_local_wbs_documents', {}],
  ['get_local_wbs_accounting_worklist', {}],
  ['get_local_wbs_revenue_accounts', {}],
  ['get_local_wbs_payment_sources', {}],
  ['get_local_wbs_receivable_account', {}],
  ['save_local_wbs_revenue_draft', {
    request: { wbsDocumentId: '1001', bookingDate: '2025-03-14', lines: [{ accountId: 'a3000', amountCents: 129_000 }] },
  }, (a, c) => {
    c.revenueDraft = a.revenueDraftId;
  }],
  ['get_local_wbs_booking_state', { request: { documentId: '1001' } }],
  ['finalize_local_wbs_revenue_draft', (c) => ({ request: { revenueDraftId: c.revenueDraft } }), (a, c) => {
    c.salesDocument = a.salesDocumentId;
    c.invoiceEntry = a.journalEntryId;
  }],
  ['save_local_wbs_payment_draft', (c) => ({
    request: { salesDocumentId: c.salesDocument, paymentDate: '2025-04-01', amountCents: 40_000, paymentAccountId: 'a1020' },
  }), (a, c) => {
    c.paymentDraft = a.paymentDraftId;
  }],
  ['get_local_wbs_booking_states', { request: { documentIds: ['1001', '1002'] } }],
  ['finalize_local_wbs_payment_draft', (c) => ({ request: { paymentDraftId: c.paymentDraft } })],
  ['book_local_wbs_revenue_direct', {
    request: { wbsDocumentId: '1002', bookingDate: '2025-05-02', lines: [{ accountId: 'a3400', amountCents: 54_000 }] },
  }, (a, c) => {
    c.secondSalesDocument = a.salesDocumentId;
  }],
  ['book_local_wbs_payment_direct', (c) => ({
    request: { salesDocumentId: c.secondSalesDocument, paymentDate: '2025-05-10', amountCents: 10_000, paymentAccountId: 'a1020' },
  })],
  ['get_local_wbs_document_detail', { request: { documentId: '1001' } }],
  ['get_local_wbs_invoice_reversal_dependencies', (c) => ({ request: { entryId: c.invoiceEntry } })],
  ['reverse_local_wbs_invoice_and_payments', (c) => ({ request: { entryId: c.invoiceEntry, reason: 'Vertragstest' } })],
  ['set_local_wbs_document_historical', { request: { documentId: '1003', historical: true } }],
];

// The books, each on a store of its own.
const BOOKS = [
  { store: 'command-contract', section: 'contract', steps: STEPS },
  { store: 'cash-book', section: 'contract-cash-book', steps: CASH_BOOK_STEPS },
  { store: 'income-expense', section: 'contract-income-expense', steps: INCOME_EXPENSE_STEPS },
  { store: 'year-end-close', section: 'contract-year-end', steps: YEAR_END_STEPS },
  { store: 'wbs-income', section: 'contract-wbs', steps: WBS_STEPS, wbs: true },
];

export const tests = [
  {
    name: 'every command of the typed contract answers with the keys its result type declares',
    async run({ page, artifacts }) {
      const { RESULT_SHAPES } = await loadContract();
      const files = mkdtempSync(path.join(os.tmpdir(), 'vantorine-contract-files-'));
      const problems = [];
      const notServed = [];
      const called = new Set();
      const notCalled = [];
      try {
        for (const { store, section, steps, wbs } of BOOKS) {
          // The WBS book's back end reaches the stand-in service.
          const fake = wbs ? await startWbsFake() : null;
          if (fake) {
            process.env.VANTORINE_WBS_ORIGIN = fake.origin;
            process.env.VANTORINE_WBS_CA_FILE = fake.caFile;
          }
          try {
            await withPrivateBackend({ page, artifacts, store, section }, async (bridge, env) => {
              const c = {
                files,
                backup: path.join(files, 'Vertrag Muster.vtbackup'),
                // The paths the next file dialogs of the back end answer with.
                async answerDialogs(paths) {
                  const answered = await fetch(new URL('/__test/dialog-answers', bridge.url), {
                    method: 'POST',
                    headers: { 'Content-Type': 'application/json' },
                    body: JSON.stringify({ paths }),
                  });
                  assert.equal(answered.status, 200);
                },
                get entitlement() {
                  return readFileSync(path.join(env.HOME, 'contract-entitlement.txt'), 'utf8').trim();
                },
                accounts: [],
                account(number) {
                  const found = this.accounts.find((a) => a.number === number && a.isActive !== false);
                  assert.ok(found, `no account ${number} in the book`);
                  return found.id;
                },
              };
              const call = async (cmd, args) => {
                called.add(cmd);
                const answer = await bridge.backend.invoke(cmd, args);
                if ('err' in answer && typeof answer.err === 'string' && NOT_SERVED.test(answer.err)) {
                  notServed.push(cmd);
                  return undefined;
                }
                if (process.env.VANTORINE_CONTRACT_PRINT) console.log(`     ${cmd} ${JSON.stringify(answer)}`);
                if ('err' in answer) {
                  problems.push(`${cmd}: refused in the book of ${store}: ${JSON.stringify(answer.err)}`);
                  return undefined;
                }
                const shape = RESULT_SHAPES[cmd];
                if (shape === undefined) problems.push(`${cmd}: called by the book but not in the contract`);
                else if (shape === null) problems.push(`${cmd}: served, but the contract declares no result shape for it yet`);
                else problems.push(...compare(cmd, shape, answer.ok));
                return answer.ok;
              };
              for (const [cmd, args, keep] of steps) {
                const answer = await call(cmd, typeof args === 'function' ? await args(c) : args);
                if (answer !== undefined && keep) keep(answer, c);
              }
              if (store !== 'command-contract') return;
              // Every further command of the contract once, with no arguments: those
              // not served yet answer "not found"; a served one the books do not
              // call yet is named, not compared, until its call joins a book.
              for (const cmd of Object.keys(RESULT_SHAPES)) {
                if (called.has(cmd) || BOOKS.some((book) => book.steps.some(([name]) => name === cmd))) continue;
                const answer = await bridge.backend.invoke(cmd, {});
                if ('err' in answer && typeof answer.err === 'string' && NOT_SERVED.test(answer.err)) notServed.push(cmd);
                else if (RESULT_SHAPES[cmd] === null) problems.push(`${cmd}: served, but the contract still marks it as not served (no result type)`);
                else notCalled.push(cmd);
              }
            });
          } finally {
            if (fake) {
              delete process.env.VANTORINE_WBS_ORIGIN;
              delete process.env.VANTORINE_WBS_CA_FILE;
              assert.equal((await fake.close()).code, 0, 'the WBS stand-in ended with an error');
            }
          }
        }
      } finally {
        rmSync(files, { recursive: true, force: true });
      }
      console.log(`     not served yet, not compared (${notServed.length}): ${notServed.join(', ')}`);
      console.log(`     served, but not called by the books yet, not compared (${notCalled.length}): ${notCalled.join(', ')}`);
      for (const problem of problems) console.log(`     contract: ${problem}`);
      assert.equal(problems.length, 0, `${problems.length} differences between the contract and the back end`);
    },
  },
];
