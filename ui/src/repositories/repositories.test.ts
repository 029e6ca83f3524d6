import { describe, expect, it } from 'vitest';
import { createAccountingRepository } from './accountingRepository';
import { createCreditorsRepository } from './creditorsRepository';
import {
  BACKUP_CONFIRMATION_MESSAGE,
  createPortableBackupRepository,
} from './portableBackupRepository';
import {
  createDashboardRepository,
  createDesktopLoginRepository,
  createReportingRepository,
  createWbsRepository,
} from './smallRepositories';
import type { Invoke, Subscribe } from './types';
import { ARCHIVE_CONFIRMATION_MESSAGE, createYearEndRepository } from './yearEndRepository';
import { errorText } from '../errorText';

interface Call {
  cmd: string;
  /** The arguments as the back end sees them (JSON leaves undefined keys out). */
  json: string | undefined;
  args: Record<string, unknown> | undefined;
}

function fakeShell(answer: (cmd: string) => unknown = () => 'ok') {
  const calls: Call[] = [];
  const invoke: Invoke = async <T,>(cmd: string, args?: Record<string, unknown>) => {
    calls.push({ cmd, args, json: args === undefined ? undefined : JSON.stringify(args) });
    return answer(cmd) as T;
  };
  const handlers = new Map<string, (event: { event: string; payload: unknown }) => void>();
  const subscribe: Subscribe = async (event, handler) => {
    handlers.set(event, handler as never);
    return () => handlers.delete(event);
  };
  return { calls, invoke, subscribe, handlers };
}

function repositories(answer?: (cmd: string) => unknown) {
  const shell = fakeShell(answer);
  return {
    shell,
    accounting: createAccountingRepository(shell.invoke),
    backup: createPortableBackupRepository(shell.invoke, shell.subscribe),
    yearEnd: createYearEndRepository(shell.invoke, shell.subscribe),
    login: createDesktopLoginRepository(shell.invoke),
    dashboard: createDashboardRepository(shell.invoke),
    reporting: createReportingRepository(shell.invoke),
    wbs: createWbsRepository(shell.invoke),
    creditors: createCreditorsRepository(shell.invoke),
  };
}

type Repos = ReturnType<typeof repositories>;

async function sent(run: (r: Repos) => Promise<unknown>) {
  const r = repositories();
  await run(r);
  expect(r.shell.calls).toHaveLength(1);
  const [call] = r.shell.calls;
  return { cmd: call.cmd, args: call.json === undefined ? undefined : JSON.parse(call.json) };
}

/** A request with one key more than its type names (which is never sent). */
const withExtra = <T extends object>(request: T): T => ({ ...request, extra: 1 });

describe('confirmation checks', () => {
  it.each([false, undefined, 0, ''])('createBackup(%s) rejects before any call', async (flag) => {
    const r = repositories();
    const failure = await r.backup.createBackup(flag).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(errorText(failure, 'x')).toBe(BACKUP_CONFIRMATION_MESSAGE);
    expect(r.shell.calls).toEqual([]);
  });

  it.each([false, undefined])('createArchive with confirmation %s rejects before any call', async (flag) => {
    const r = repositories();
    const failure = await r.yearEnd.createArchive('fy', 'run', flag).catch((e: unknown) => e);
    expect(errorText(failure, 'x')).toBe(ARCHIVE_CONFIRMATION_MESSAGE);
    expect(r.shell.calls).toEqual([]);
  });

  it('sends acknowledgeUnencrypted as the boolean true, not the value passed', async () => {
    expect(await sent((r) => r.backup.createBackup('ja'))).toEqual({
      cmd: 'create_local_portable_backup',
      args: { request: { acknowledgeUnencrypted: true } },
    });
    expect(await sent((r) => r.yearEnd.createArchive('fy-1', 'run-1', 1))).toEqual({
      cmd: 'create_local_year_end_archive',
      args: { request: { fiscalYearId: 'fy-1', closeRunId: 'run-1', acknowledgeUnencrypted: true } },
    });
  });
});

describe('null results become undefined', () => {
  it.each([
    ['takeStartupMigrationSafetyNotice', (r: Repos) => r.backup.takeStartupMigrationSafetyNotice()],
    ['createBackup', (r: Repos) => r.backup.createBackup(true)],
    ['chooseBackupForRestore', (r: Repos) => r.backup.chooseBackupForRestore()],
    ['createArchive', (r: Repos) => r.yearEnd.createArchive('fy', 'run', true)],
  ])('%s', async (_name, run) => {
    const r = repositories(() => null);
    await expect(run(r)).resolves.toBeUndefined();
  });

  it('a present notice is handed on unchanged', async () => {
    const notice = { backupCount: 2, directoryLabel: 'Vantorine-Sicherungsordner' };
    const r = repositories(() => notice);
    await expect(r.backup.takeStartupMigrationSafetyNotice()).resolves.toBe(notice);
  });
});

describe('rejections pass through unchanged', () => {
  it('rejects with the back end error value', async () => {
    const invoke: Invoke = () => Promise.reject('Konto nicht gefunden.');
    await expect(createAccountingRepository(invoke).post('e-1')).rejects.toBe('Konto nicht gefunden.');
  });
});

describe('open items and request builders', () => {
  it('getOpenItems() sends an empty request', async () => {
    expect(await sent((r) => r.creditors.getOpenItems())).toEqual({
      cmd: 'get_local_supplier_open_items',
      args: { request: {} },
    });
  });

  it('getOpenItems sends a set of statuses as an array of texts', async () => {
    const { args } = await sent((r) =>
      r.creditors.getOpenItems({ query: 'Muster', statuses: new Set(['open', 'partially_paid']) }),
    );
    expect(args).toEqual({ request: { query: 'Muster', statuses: ['open', 'partially_paid'] } });
  });

  it('supplier credit draft leaves out empty and blank keys and trims the note', async () => {
    const base = { creditNumber: 'GS-1', creditDate: '2026-01-05', amountMinor: 1500, extra: 'nie' };
    expect(
      (await sent((r) => r.creditors.createSupplierCreditDraft({ ...base, openItemId: '', note: '   ', supplierId: 's-1', codingAccountId: null })))
        .args,
    ).toEqual({ request: { supplierId: 's-1', creditNumber: 'GS-1', creditDate: '2026-01-05', amountMinor: 1500 } });
    const withNote = await sent((r) =>
      r.creditors.createSupplierCreditDraft({ ...base, openItemId: 'oi-1', note: '  Skonto  ', codingAccountId: 'a-4' }),
    );
    expect(JSON.stringify(withNote.args)).toBe(
      JSON.stringify({ request: { openItemId: 'oi-1', creditNumber: 'GS-1', creditDate: '2026-01-05', amountMinor: 1500, codingAccountId: 'a-4', note: 'Skonto' } }),
    );
  });

  it('supplier refund sends the realized origin only when not blank, trimmed', async () => {
    const form = { supplierCreditId: 'c', paymentDate: 'd', amountMinor: 5, paymentAccountId: 'p', reference: 'r' };
    expect((await sent((r) => r.creditors.recordSupplierRefund({ ...form, realizedOriginDocumentId: ' ' }))).args).toEqual({ request: form });
    expect((await sent((r) => r.creditors.recordSupplierRefund({ ...form, realizedOriginDocumentId: ' doc ' }))).args).toEqual({
      request: { ...form, realizedOriginDocumentId: 'doc' },
    });
  });

  it('submitIncomeExpense reduces IE-04 and sends every other case unchanged', async () => {
    const ie04 = {
      referenceCaseId: 'IE-04',
      paymentId: 'pay-1',
      allocations: [{ documentId: 'doc-1', amountMinor: 700, label: 'weg' }],
      note: 'weg',
      occurredOn: '2026-02-01',
    };
    expect((await sent((r) => r.creditors.submitIncomeExpense(ie04))).args).toEqual({
      request: { referenceCaseId: 'IE-04', paymentId: 'pay-1', allocations: [{ documentId: 'doc-1', amountMinor: 700 }] },
    });
    const ie01 = { referenceCaseId: 'IE-01', amountMinor: 100, note: 'bleibt', anything: { a: 1 } };
    expect((await sent((r) => r.creditors.submitIncomeExpense(ie01))).args).toEqual({ request: ie01 });
  });

  it('a supplier invoice without planned payment date sends its due date; an empty text stays', async () => {
    const form = {
      supplier: { kind: 'existing' as const, contactId: 'c-1', displayName: 'nie' },
      invoiceNumber: 'R-7',
      invoiceDate: '2026-03-01',
      dueDate: '2026-03-31',
      totalMinor: 10000,
      lines: [{ accountId: 'a-1', amountMinor: 10000, memo: 'nie' }],
      somethingElse: true,
    };
    const input = {
      supplier: { kind: 'existing', contact_id: 'c-1' },
      invoiceNumber: 'R-7',
      invoiceDate: '2026-03-01',
      dueDate: '2026-03-31',
      totalMinor: 10000,
      lines: [{ accountId: 'a-1', amountMinor: 10000 }],
    };
    const draft = await sent((r) => r.creditors.createDraft(form));
    expect(draft).toEqual({ cmd: 'save_local_creditor_draft', args: { request: { input, plannedPaymentDate: '2026-03-31' } } });
    const nullPlanned = await sent((r) => r.creditors.createDraft({ ...form, plannedPaymentDate: null }));
    expect(nullPlanned.args.request.plannedPaymentDate).toBe('2026-03-31');
    const empty = await sent((r) => r.creditors.updateSupplierInvoiceDraft('d-1', { ...form, plannedPaymentDate: '' }));
    expect(JSON.stringify(empty.args)).toBe(JSON.stringify({ request: { documentId: 'd-1', input, plannedPaymentDate: '' } }));
  });

  it('a new supplier reference sends only its display name', async () => {
    const supplier = { kind: 'create' as const, displayName: 'Neu AG', contactId: 'x' };
    const expense = { supplier, documentDate: '2026-03-01', description: 'Porto', totalMinor: 100, paymentAccountId: 'a-1', lines: [] };
    const { args } = await sent((r) => r.creditors.createDirectExpenseDraft(expense));
    expect(args.request.supplier).toEqual({ kind: 'create', display_name: 'Neu AG' });
  });

  it('uploads send the bytes as a list of numbers in file order', async () => {
    const file = new File([new Uint8Array([0, 255, 7])], 'beleg.pdf', { type: 'application/pdf' });
    const { args } = await sent((r) =>
      r.creditors.bookPrivateExpenseDirect({ reference: 'x', documentDate: '2026-03-01', totalMinor: 100, clearingAccountId: 'a-2', lines: [] }, [file, { originalFileName: 'b.png', bytes: new Uint8Array([1, 2]) }]),
    );
    expect(args.request.attachments).toEqual([
      { originalFileName: 'beleg.pdf', bytes: [0, 255, 7] },
      { originalFileName: 'b.png', bytes: [1, 2] },
    ]);
    const journal = await sent((r) => r.accounting.postNewJournalEntry({ description: 'x' }));
    expect(journal.args).toEqual({ request: { input: { description: 'x' }, attachments: [] } });
  });
});

describe('events', () => {
  it('progress handlers receive the payload and can stop listening', async () => {
    const r = repositories();
    const seen: unknown[] = [];
    const stop = await r.backup.onProgress((payload) => seen.push(payload));
    r.shell.handlers.get('portable-backup-progress')?.({ event: 'portable-backup-progress', payload: { step: 1 } });
    await r.yearEnd.onArchiveProgress((payload) => seen.push(payload));
    r.shell.handlers.get('year-end-archive-progress')?.({ event: 'year-end-archive-progress', payload: { step: 2 } });
    expect(seen).toEqual([{ step: 1 }, { step: 2 }]);
    stop();
    expect(r.shell.handlers.has('portable-backup-progress')).toBe(false);
  });
});

// Command names and argument shapes of a sample across every repository; a
// typo in a command name only shows up at run time against the back end.
describe('commands and argument shapes', () => {
  it.each<[string, (r: Repos) => Promise<unknown>, string, unknown]>([
    ['getAccounts', (r) => r.accounting.getAccounts(), 'get_local_chart_accounts', undefined],
    ['updateAccount', (r) => r.accounting.updateAccount('a-1', { name: 'Kasse', number: '1000' }), 'update_local_account', { request: { accountId: 'a-1', name: 'Kasse', number: '1000' } }],
    ['getJournal', (r) => r.accounting.getJournal({ from: '2026-01-01' }), 'get_local_journal', { filter: { from: '2026-01-01' } }],
    ['importJournalAttachment', (r) => r.accounting.importJournalAttachment('e', 'f.pdf', [1, 2]), 'import_local_journal_attachment', { request: { journalEntryId: 'e', originalFileName: 'f.pdf', bytes: [1, 2] } }],
    ['setCashBookOpeningBalance', (r) => r.accounting.setCashBookOpeningBalance(500), 'set_local_cash_book_opening_balance', { request: { amountMinor: 500 } }],
    ['activateFiscalYear', (r) => r.accounting.activateFiscalYear('fy'), 'activate_configured_local_fiscal_year', { request: { fiscalYearId: 'fy' } }],
    ['updateTenantProfile', (r) => r.accounting.updateTenantProfile({ displayName: 'A' }), 'update_local_tenant_profile', { request: { displayName: 'A' } }],
    ['restoreChosenBackup', (r) => r.backup.restoreChosenBackup('t', false), 'restore_local_portable_backup', { request: { restoreToken: 't', replaceExisting: false } }],
    ['workpaper.action without note', (r) => r.yearEnd.workpaper.action('fy', 3, 'i', 'approve'), 'apply_local_year_end_workpaper_action', { request: { fiscalYearId: 'fy', expectedRevision: 3, itemId: 'i', action: 'approve', note: null } }],
    ['getArchiveReport', (r) => r.yearEnd.getArchiveReport('fy', 'v', 'k'), 'get_local_year_end_archive_report', { request: { fiscalYearId: 'fy', archiveVersionId: 'v', reportKey: 'k' } }],
    ['getPreflightCases', (r) => r.yearEnd.getPreflightCases('fy'), 'get_local_year_end_preflight_cases', { request: { fiscalYearId: 'fy' } }],
    ['beginDesktopLoginForOtherAccount', (r) => r.login.beginDesktopLoginForOtherAccount(), 'begin_desktop_login_for_other_account', undefined],
    ['getDashboard', (r) => r.dashboard.getDashboard({ year: 2026, month: 4 }), 'get_local_accounting_dashboard', { year: 2026, month: 4 }],
    ['savePreferences', (r) => r.dashboard.savePreferences([{ widgetId: 'a', visible: true, position: 1, size: 'wide' }]), 'save_local_dashboard_preferences', { input: { preferences: [{ widgetId: 'a', visible: true, position: 1, size: 'wide' }] } }],
    ['reporting getEffectiveAccess', (r) => r.reporting.getEffectiveAccess(), 'get_effective_desktop_access', undefined],
    ['getBudgetComparison', (r) => r.reporting.getBudgetComparison('2026-04'), 'get_local_budget_comparison', { request: { monthKey: '2026-04' } }],
    ['syncDocuments default', (r) => r.wbs.syncDocuments(), 'sync_local_wbs_documents', { request: { restart: false } }],
    ['finalizePaymentDraft', (r) => r.wbs.finalizePaymentDraft('p'), 'finalize_local_wbs_payment_draft', { request: { paymentDraftId: 'p' } }],
    ['discardPaymentDraft', (r) => r.wbs.discardPaymentDraft('p'), 'discard_local_wbs_payment_draft', { request: { paymentDraftId: 'p' } }],
    ['createSupplier', (r) => r.creditors.createSupplier('Muster AG'), 'create_local_creditor_contact', { request: { request: { displayName: 'Muster AG', roles: ['supplier'] } } }],
    ['archiveMetadata', (r) => r.creditors.archiveMetadata('d'), 'archive_local_creditor_document', { request: { documentId: 'd' } }],
    ['finalizeSupplierCredit', (r) => r.creditors.finalizeSupplierCredit({ supplierCreditId: 'c', allocations: [withExtra({ openItemId: 'o', amountMinor: 3 })] }), 'finalize_local_supplier_credit', { request: { supplierCreditId: 'c', allocations: [{ targetId: 'o', amountMinor: 3 }] } }],
    ['recordSupplierBatchPayment', (r) => r.creditors.recordSupplierBatchPayment(withExtra({ paymentDate: 'd', paymentAccountId: 'p', reference: 'r', allocations: [withExtra({ targetId: 't', amountMinor: 1 })] })), 'record_local_supplier_batch_payment', { request: { paymentDate: 'd', paymentAccountId: 'p', reference: 'r', allocations: [{ targetId: 't', amountMinor: 1 }] } }],
    ['reverseCashBookMovement', (r) => r.creditors.reverseCashBookMovement(withExtra({ movementId: 'm', reason: 'falsch' })), 'reverse_local_cash_book_movement', { request: { movementId: 'm', reason: 'falsch' } }],
    ['recordCashBookRefund', (r) => r.creditors.recordCashBookRefund(withExtra({ originalMovementId: 'm', occurredOn: 'd', amountMinor: 2, receiptReference: 'q' })), 'record_local_cash_book_refund', { request: { originalMovementId: 'm', occurredOn: 'd', amountMinor: 2, receiptReference: 'q' } }],
    ['reverseReimbursementPayment', (r) => r.creditors.reverseReimbursementPayment('p', 'r'), 'reverse_local_reimbursement_payment', { request: { reimbursementPaymentId: 'p', reason: 'r' } }],
  ])('%s', async (_name, run, cmd, args) => {
    expect(await sent(run)).toEqual({ cmd, args });
  });
});
