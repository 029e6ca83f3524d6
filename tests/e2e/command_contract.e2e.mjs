// The web interface's typed command contract (ui/src/repositories/commandContract.ts)
// against the real back end: one call of every command of the contract, in a
// book that the calls themselves set up (a GmbH with the starter chart, its
// chart adopted from the GmbH template, the opening booking, journal work,
// suppliers and supplier invoices with their receipts, an open item paid, a
// batch payment reversed, a supplier credit, private and direct expenses with
// their reimbursements, reversal and archive, a second fiscal year, a backup written and chosen for a restore), and the keys of each answer compared with the keys the
// contract declares for the command's result. A command the back end does
// not serve yet answers the shell's "Command … not found" and is skipped by
// name; a served command the book does not call yet is named too (its call
// joins the book with the work that serves it); every answer of a call is
// compared, and a difference fails the test, as does a served command that
// the contract still marks as not served.
import assert from 'node:assert/strict';
import path from 'node:path';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import { compare, loadContract } from './contract_shapes.mjs';
import { withPrivateBackend } from './private_backend.mjs';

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

export const tests = [
  {
    name: 'every command of the typed contract answers with the keys its result type declares',
    async run({ page, artifacts }) {
      const { RESULT_SHAPES } = await loadContract();
      const files = mkdtempSync(path.join(os.tmpdir(), 'vantorine-contract-files-'));
      try {
        await withPrivateBackend({ page, artifacts, store: 'command-contract', section: 'contract' }, async (bridge, env) => {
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
            entitlement: readFileSync(path.join(env.HOME, 'contract-entitlement.txt'), 'utf8').trim(),
            accounts: [],
            account(number) {
              const found = this.accounts.find((a) => a.number === number && a.isActive !== false);
              assert.ok(found, `no account ${number} in the book`);
              return found.id;
            },
          };
          const problems = [];
          const notServed = [];
          const called = new Set();
          const call = async (cmd, args) => {
            called.add(cmd);
            const answer = await bridge.backend.invoke(cmd, args);
            if ('err' in answer && typeof answer.err === 'string' && NOT_SERVED.test(answer.err)) {
              notServed.push(cmd);
              return undefined;
            }
            if (process.env.VANTORINE_CONTRACT_PRINT) console.log(`     ${cmd} ${JSON.stringify(answer)}`);
            if ('err' in answer) {
              problems.push(`${cmd}: refused in the book: ${JSON.stringify(answer.err)}`);
              return undefined;
            }
            const shape = RESULT_SHAPES[cmd];
            if (shape === undefined) problems.push(`${cmd}: called by the book but not in the contract`);
            else if (shape === null) problems.push(`${cmd}: served, but the contract declares no result shape for it yet`);
            else problems.push(...compare(cmd, shape, answer.ok));
            return answer.ok;
          };
          for (const [cmd, args, keep] of STEPS) {
            const answer = await call(cmd, typeof args === 'function' ? await args(c) : args);
            if (answer !== undefined && keep) keep(answer, c);
          }
          // Every further command of the contract once, with no arguments: those
          // not served yet answer "not found"; a served one the book does not
          // call yet is named, not compared, until its call joins the book.
          const notCalled = [];
          for (const cmd of Object.keys(RESULT_SHAPES)) {
            if (called.has(cmd)) continue;
            const answer = await bridge.backend.invoke(cmd, {});
            if ('err' in answer && typeof answer.err === 'string' && NOT_SERVED.test(answer.err)) notServed.push(cmd);
            else if (RESULT_SHAPES[cmd] === null) problems.push(`${cmd}: served, but the contract still marks it as not served (no result type)`);
            else notCalled.push(cmd);
          }
          console.log(`     not served yet, not compared (${notServed.length}): ${notServed.join(', ')}`);
          console.log(`     served, but not called by the book yet, not compared (${notCalled.length}): ${notCalled.join(', ')}`);
          for (const problem of problems) console.log(`     contract: ${problem}`);
          assert.equal(problems.length, 0, `${problems.length} differences between the contract and the back end`);
        });
      } finally {
        rmSync(files, { recursive: true, force: true });
      }
    },
  },
];
