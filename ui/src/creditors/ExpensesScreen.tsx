// The expenses page (module "expenses-receipts"): the combined worklist
// "Ausgaben", the tool rail "Werkzeuge" and the dialogs of supplier invoices,
// direct and private expenses, reimbursements, payments, supplier credits,
// suppliers and document details. The lists come from the frame; every
// change goes through the frame's queued actions and is followed by the
// frame's reload of the lists.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import '../expenses/expenses.css';
import { MarkIcon, WorklistActionRail, useNoticeFocus } from '../kit';
import type { RailAction } from '../kit';
import { errorText } from '../errorText';
import type { ExpensesScreenProps } from '../frame/moduleSlots';
import {
  DirectExpenseDialog,
  ExpenseWorklist,
  FINALIZERS,
  PrivateExpenseDialog,
  REIMBURSEMENT_TEXTS,
  ReimbursementDialog,
  buildRows,
  listFrom,
  offeredTools,
  openTarget,
  toolOffered,
} from '../expenses';
import type {
  PrivateMemory,
  RailTool,
  CreditorDraftItem,
  DirectExpenseItem,
  ExpenseLists,
  ExpenseRow,
  OpenItem,
  PrivateExpenseItem,
  RowAction,
  SupplierCreditItem,
} from '../expenses';
import { StandaloneSupplierCreditDialog, SupplierPaymentDialog } from '../payments';
import { CashBookPanel, CashExpenseDialog, cashBookModel } from '../cash_book';
import { ExpenseDetailsDialog } from './ExpenseDetailsDialog';
import { SupplierInvoiceDialog } from './SupplierInvoiceDialog';
import type { SupplierInvoiceDraftRow } from './supplierInvoiceForm';
import { SupplierManagement } from './SupplierManagement';

type Handler = (...args: unknown[]) => Promise<unknown>;

type MainDialog =
  | { type: 'suppliers' }
  | { type: 'supplier-invoice'; draft: SupplierInvoiceDraftRow | null }
  | { type: 'direct-expense'; draft: CreditorDraftItem | null }
  | { type: 'private-expense'; draft: CreditorDraftItem | null }
  | { type: 'cash-expense'; draft: CreditorDraftItem | null }
  | { type: 'credit' }
  | { type: 'details'; documentId: string };

export const EXPENSES_TEXTS = {
  reloadFailed: 'Die Ausgaben und offenen Posten konnten nicht geladen werden.',
  methodMissingTitle: 'Buchhaltungsart nicht verfügbar',
  methodMissing: 'Für das aktive Geschäftsjahr ist keine unterstützte Buchhaltungsart konfiguriert.',
  cashBookTitle: 'Kassenbuch',
  cashBook: 'Nur tatsächliche Bargeldbewegungen gehören in das Kassenbuch; offene Posten bleiben davon getrennt.',
  cashBookCheck: 'Kassenbuch prüfen',
  cashBookReload: 'Kassenbuch erneut laden',
  incomeExpenseCheck: 'Konfiguration oder Nachweise prüfen',
  incomeExpenseReload: 'Ansicht erneut laden',
} as const;

const KNOWN_METHODS = new Set(['accrual', 'cash', 'income_expense', 'cash_book']);

const RAIL: Record<RailTool, { label: string; icon: ReactNode; tone?: RailAction['tone'] }> = {
  suppliers: { label: 'Lieferanten verwalten', icon: '♙' },
  'supplier-invoice': { label: 'Neue Lieferantenrechnung', icon: '▣', tone: 'primary' },
  'new-expense': { label: 'Neue Ausgabe', icon: <MarkIcon name="plus" /> },
  'direct-expense': { label: 'Direkt bezahlt', icon: '✓' },
  'private-expense': { label: 'Privat bezahlt', icon: '◌' },
  credit: { label: 'Gutschrift', icon: '↶' },
};

export function ExpensesScreen(props: ExpensesScreenProps) {
  const method = props.profile?.method ?? null;
  const actions = props.actions;
  const act = (name: string): Handler => {
    const handler = actions[name];
    return handler ? (...args: unknown[]) => handler(...args) : () => Promise.reject(new Error('Diese Funktion ist in dieser Version noch nicht verfügbar.'));
  };

  const lists: ExpenseLists = useMemo(
    () => ({
      creditorDrafts: listFrom<CreditorDraftItem>(props.creditorDrafts),
      openItems: listFrom<OpenItem>(props.worklist),
      directExpenses: listFrom<DirectExpenseItem>(props.directExpenses),
      privateExpenses: listFrom<PrivateExpenseItem>(props.privateExpenses),
      supplierCredits: listFrom<SupplierCreditItem>(props.supplierCredits),
    }),
    [props.creditorDrafts, props.worklist, props.directExpenses, props.privateExpenses, props.supplierCredits],
  );
  const invoiceDrafts = useMemo(() => listFrom<SupplierInvoiceDraftRow>(props.supplierInvoiceDrafts), [props.supplierInvoiceDrafts]);
  const rows = useMemo(() => buildRows(lists), [lists]);

  const [dialog, setDialog] = useState<MainDialog | null>(null);
  // Opening the same kind of dialog again starts it afresh.
  const [dialogKey, setDialogKey] = useState(0);
  const [paying, setPaying] = useState<OpenItem | null>(null);
  const [reimbursing, setReimbursing] = useState<PrivateExpenseItem | null>(null);
  const [privateNotice, setPrivateNotice] = useState<{ text: string; id: number } | null>(null);
  const privateMemory = useRef<PrivateMemory | null>(null);
  const [finalizingId, setFinalizingId] = useState<string | null>(null);
  const [pageError, setPageError] = useState('');
  // The cash-book panel's status line (set by its dialogs and the cash expense dialog).
  const [cashStatus, setCashStatus] = useState('');
  const cashModel = method === 'cash_book' ? cashBookModel(props.cashBook) : null;
  const alert = useNoticeFocus<HTMLDivElement>(pageError);

  const open = (next: MainDialog | null) => {
    setPrivateNotice(null);
    setDialog(next);
    setDialogKey((k) => k + 1);
  };

  // After every change: the frame reloads the lists; a failed reload is the page's notice.
  const reloading = (load: () => Promise<void>) => async () => {
    try {
      await load();
    } catch (failure) {
      setPageError(errorText(failure, EXPENSES_TEXTS.reloadFailed));
    }
  };
  const reload = reloading(props.onDocumentChanged);
  // After a cash-book action: the expense lists, then the cash book.
  const cashCompleted = async () => {
    await reload();
    await props.onReloadCashBook();
  };

  const openDocument = (documentId: string) => {
    const target = openTarget(documentId, { ...lists, supplierInvoiceDraftIds: invoiceDrafts.map((d) => d.documentId) }, method);
    setPageError('');
    switch (target.dialog) {
      case 'supplier-invoice':
        open({ type: 'supplier-invoice', draft: invoiceDrafts.find((d) => d.documentId === target.documentId) ?? null });
        return;
      case 'direct-expense':
        if (toolOffered('direct-expense', actions, method)) open({ type: 'direct-expense', draft: target.draft });
        else open({ type: 'details', documentId });
        return;
      case 'private-expense':
        if (toolOffered('private-expense', actions, method)) open({ type: 'private-expense', draft: target.draft });
        else open({ type: 'details', documentId });
        return;
      case 'cash-expense':
        open({ type: 'cash-expense', draft: target.draft });
        return;
      case 'payment':
        setPaying(target.item);
        return;
      case 'reimbursement':
        setReimbursing(target.expense);
        return;
      case 'details':
        open({ type: 'details', documentId: target.documentId });
    }
  };

  const finalizeDraft = async (draft: CreditorDraftItem) => {
    const finalizer = FINALIZERS[draft.documentType];
    if (!finalizer) return;
    setPageError('');
    setFinalizingId(draft.documentId);
    try {
      await act(finalizer.action)(draft.documentId);
    } catch (failure) {
      setPageError(errorText(failure, finalizer.fallback));
      return;
    } finally {
      setFinalizingId(null);
    }
    await reload();
  };

  const onRowAction = (row: ExpenseRow, action: RowAction) => {
    const source = row.source;
    if (action === 'open' && row.documentId) openDocument(row.documentId);
    else if (action === 'finalize' && source.type === 'draft') void finalizeDraft(source.draft);
    else if (action === 'pay' && source.type === 'open-item') setPaying(source.item);
    else if (action === 'reimburse' && source.type === 'private') setReimbursing(source.expense);
  };

  const openTool = (tool: RailTool) => {
    setPageError('');
    if (tool === 'suppliers') open({ type: 'suppliers' });
    else if (tool === 'supplier-invoice') open({ type: 'supplier-invoice', draft: null });
    else if (tool === 'new-expense' || tool === 'direct-expense') open({ type: 'direct-expense', draft: null });
    else if (tool === 'private-expense') open({ type: 'private-expense', draft: null });
    else open({ type: 'credit' });
  };

  // A create request of the frame closes any open editor and opens its dialog.
  const { globalCreateRequest, onCreateRequestConsumed } = props;
  useEffect(() => {
    if (!globalCreateRequest) return;
    const tool: Record<string, RailTool> = {
      'supplier-invoice': 'supplier-invoice',
      'direct-expense': 'direct-expense',
      'private-expense': 'private-expense',
    };
    const chosen = tool[globalCreateRequest.action];
    if (method === 'cash_book' && globalCreateRequest.action === 'direct-expense') {
      // The cash book's only create action: a new cash expense, once the
      // opening balance is there; before that it opens nothing.
      if (cashModel?.openingBalanceConfigured) {
        setPaying(null);
        setReimbursing(null);
        open({ type: 'cash-expense', draft: null });
      }
      onCreateRequestConsumed();
      return;
    }
    setPaying(null);
    setReimbursing(null);
    if (chosen && toolOffered(chosen, actions, method)) openTool(chosen);
    else open(null);
    onCreateRequestConsumed();
    // Once per request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [globalCreateRequest?.requestId]);

  // A document to focus (from the frame's search or another module).
  const { focusExpenseDocumentId, onFocusConsumed } = props;
  useEffect(() => {
    if (!focusExpenseDocumentId) return;
    openDocument(focusExpenseDocumentId);
    onFocusConsumed();
    // Once per focus request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusExpenseDocumentId]);

  const tools = offeredTools(actions, method);
  const railActions: RailAction[] = tools.map((tool) => ({ ...RAIL[tool], onClick: () => openTool(tool) }));
  const cashBookMethod = method === 'cash_book';

  return (
    <div className="expenses-page">
      <div className="expenses-workspace">
        {pageError ? (
          <div className="desktop-notice is-error" role="alert" tabIndex={-1} ref={alert}>
            {pageError}
          </div>
        ) : null}
        {!method || !KNOWN_METHODS.has(method) ? (
          <section className="desktop-panel" role="status">
            <div className="panel-heading">
              <h2>{EXPENSES_TEXTS.methodMissingTitle}</h2>
            </div>
            <p>{EXPENSES_TEXTS.methodMissing}</p>
          </section>
        ) : null}
        {method === 'income_expense' && props.incomeExpenseLoadError ? (
          <ReloadPanel
            title={EXPENSES_TEXTS.incomeExpenseCheck}
            error={props.incomeExpenseLoadError}
            button={EXPENSES_TEXTS.incomeExpenseReload}
            onReload={props.onReloadIncomeExpense}
          />
        ) : null}
        <ExpenseWorklist rows={rows} method={method} finalizingId={finalizingId} onAction={onRowAction} />
        {cashModel ? (
          <CashBookPanel
            model={cashModel}
            openItems={lists.openItems}
            privateExpenses={lists.privateExpenses}
            status={cashStatus}
            onStatus={setCashStatus}
            onNewExpense={() => {
              setCashStatus('');
              open({ type: 'cash-expense', draft: null });
            }}
            onRecordRefund={act('recordCashBookRefund')}
            onRecordSupplierPayment={act('recordCashBookSupplierPayment')}
            onRecordReimbursement={act('recordCashBookPrivateReimbursement')}
            onReverse={act('reverseCashBookMovement')}
            onListAttachments={act('listDocumentAttachments')}
            onReadAttachment={act('readDocumentAttachment')}
            onExportAttachment={act('exportDocumentAttachment')}
            onCompleted={cashCompleted}
          />
        ) : null}
        {cashBookMethod && props.cashBookLoadError ? (
          <ReloadPanel
            title={EXPENSES_TEXTS.cashBookCheck}
            error={props.cashBookLoadError}
            button={EXPENSES_TEXTS.cashBookReload}
            onReload={props.onReloadCashBook}
          />
        ) : null}
        {cashBookMethod && !props.cashBookLoadError && !cashModel ? (
          <section className="desktop-panel" aria-label={EXPENSES_TEXTS.cashBookTitle}>
            <div className="panel-heading">
              <h2>{EXPENSES_TEXTS.cashBookTitle}</h2>
            </div>
            <p>{EXPENSES_TEXTS.cashBook}</p>
          </section>
        ) : null}
      </div>
      {railActions.length > 0 ? <WorklistActionRail title="Werkzeuge" actions={railActions} /> : null}
      {renderDialog()}
      {paying ? (
        <SupplierPaymentDialog
          key={`pay-${paying.openItemId}`}
          item={paying}
          accounts={props.accounts}
          onRecord={act('recordSupplierPayment')}
          onCompleted={reload}
          onClose={() => setPaying(null)}
        />
      ) : null}
      {reimbursing ? (
        <ReimbursementDialog
          key={`reimburse-${reimbursing.documentId}`}
          expense={reimbursing}
          accounts={props.accounts}
          onRecord={act('recordPrivateExpenseReimbursement')}
          onRecorded={async () => {
            setPrivateNotice({ text: REIMBURSEMENT_TEXTS.recorded, id: Date.now() });
            await reload();
          }}
          onClose={() => setReimbursing(null)}
        />
      ) : null}
    </div>
  );

  function renderDialog() {
    if (!dialog) return null;
    const close = () => setDialog(null);
    switch (dialog.type) {
      case 'suppliers':
        return (
          <SupplierManagement
            key={dialogKey}
            rows={props.supplierManagement}
            onRename={act('updateSupplier')}
            onArchive={act('archiveSupplier')}
            onDelete={act('deleteUnusedSupplier')}
            onChanged={reloading(props.onSupplierManagementChanged)}
            onClose={close}
          />
        );
      case 'supplier-invoice':
        return (
          <SupplierInvoiceDialog
            key={dialogKey}
            draft={dialog.draft}
            suppliers={props.suppliers}
            accounts={props.supplierInvoiceAccounts ?? props.accounts}
            findOpenItem={(id) => lists.openItems.find((item) => item.documentId === id) ?? null}
            onCreateSupplier={actions.createSupplier ? act('createSupplier') : undefined}
            onCreateDraft={act('createDraft')}
            onUpdateDraft={act('updateSupplierInvoiceDraft')}
            onConfirmDuplicateOverride={act('confirmDuplicateOverride')}
            onBookDirect={act('bookSupplierInvoiceDirect')}
            onFinalize={act('finalizeSupplierInvoice')}
            onDeleteDraft={act('deleteDraft')}
            onImportAttachment={act('importDraftAttachment')}
            onPay={actions.recordSupplierPayment ? (item) => setPaying(item as OpenItem) : undefined}
            onCompleted={reloading(props.onSupplierInvoiceCompleted)}
            onClose={close}
          />
        );
      case 'direct-expense':
        return (
          <DirectExpenseDialog
            key={dialogKey}
            draft={dialog.draft}
            suppliers={props.suppliers}
            accounts={props.accounts}
            onCreateSupplier={act('createSupplier')}
            onCreateDraft={act('createDirectExpenseDraft')}
            onUpdateDraft={act('updateDirectExpenseDraft')}
            onBookDirect={act('bookDirectExpenseDirect')}
            onFinalize={act('finalizeDirectExpense')}
            onDeleteDraft={act('deleteDraft')}
            onImportAttachment={act('importDraftAttachment')}
            onListAttachments={actions.listDocumentAttachments ? act('listDocumentAttachments') : undefined}
            onCompleted={reload}
            onClose={close}
          />
        );
      case 'private-expense':
        return (
          <PrivateExpenseDialog
            key={dialogKey}
            draft={dialog.draft}
            memory={dialog.draft ? null : privateMemory.current}
            accounts={props.accounts}
            privateExpenses={lists.privateExpenses}
            notice={privateNotice}
            onCreateDraft={act('createPrivateExpenseDraft')}
            onUpdateDraft={act('updatePrivateExpenseDraft')}
            onBookDirect={act('bookPrivateExpenseDirect')}
            onFinalize={act('finalizePrivateExpense')}
            onDeleteDraft={act('deleteDraft')}
            onImportAttachment={act('importDraftAttachment')}
            onListAttachments={actions.listDocumentAttachments ? act('listDocumentAttachments') : undefined}
            onReimburse={(expense) => {
              setPrivateNotice(null);
              setReimbursing(expense);
            }}
            onCompleted={reload}
            onClose={(memory) => {
              if (!dialog.draft) privateMemory.current = memory;
              close();
            }}
          />
        );
      case 'cash-expense':
        return (
          <CashExpenseDialog
            key={dialogKey}
            draft={dialog.draft}
            cashAccountLabel={cashModel?.cashAccountLabel ?? ''}
            suppliers={props.suppliers}
            accounts={props.accounts}
            onCreateSupplier={act('createSupplier')}
            onCreateDraft={act('createCashBookExpenseDraft')}
            onFinalize={act('finalizeCashBookExpense')}
            onDeleteDraft={act('deleteDraft')}
            onImportAttachment={act('importDraftAttachment')}
            onListAttachments={act('listDocumentAttachments')}
            onReadAttachment={act('readDocumentAttachment')}
            onExportAttachment={act('exportDocumentAttachment')}
            onCompleted={cashCompleted}
            onBooked={(status) => {
              setCashStatus(status);
              close();
            }}
            onClose={close}
          />
        );
      case 'credit':
        return (
          <StandaloneSupplierCreditDialog
            key={dialogKey}
            suppliers={props.suppliers}
            accounts={props.accounts}
            onCreateSupplier={actions.createSupplier ? act('createSupplier') : undefined}
            onCreateDraft={act('createSupplierCreditDraft')}
            onFinalize={act('finalizeSupplierCredit')}
            onImportAttachment={act('importDraftAttachment')}
            onDeleteDraft={actions.deleteDraft ? act('deleteDraft') : undefined}
            onCompleted={reload}
            onClose={close}
          />
        );
      case 'details':
        return (
          <ExpenseDetailsDialog
            key={dialogKey}
            documentId={dialog.documentId}
            onLoadDetail={act('getDocumentDetail')}
            onListAttachments={act('listDocumentAttachments')}
            onReadAttachment={act('readDocumentAttachment')}
            onExportAttachment={act('exportDocumentAttachment')}
            onSetReviewStatus={actions.setDocumentReviewStatus ? act('setDocumentReviewStatus') : undefined}
            onArchive={actions.archiveDocument ? act('archiveDocument') : undefined}
            onReverse={actions.reverseDocument ? act('reverseDocument') : undefined}
            onCompleted={reload}
            onClose={close}
          />
        );
    }
  }
}

/** A view of the page that could not be loaded: its error and the way to load it again. */
function ReloadPanel({ title, error, button, onReload }: { title: string; error: string; button: string; onReload: () => Promise<void> }) {
  return (
    <section className="desktop-panel" aria-label={title}>
      <div className="panel-heading">
        <h2>{title}</h2>
      </div>
      <p className="desktop-notice is-error" role="alert">
        {error}
      </p>
      <p>
        <button type="button" onClick={() => void onReload()}>
          {button}
        </button>
      </p>
    </section>
  );
}
