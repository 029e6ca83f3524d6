// The expenses page (module "expenses-receipts"): the combined worklist
// "Ausgaben", the tool rail "Werkzeuge" and the dialogs of supplier invoices,
// direct and private expenses, reimbursements, payments, supplier credits,
// suppliers and document details. The lists come from the frame; every
// change goes through the frame's queued actions and is followed by the
// frame's reload of the lists.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import './expenses.css';
import { MarkIcon, Notice, WorklistActionRail, formatCount, formatMoney } from '../kit';
import type { RailAction } from '../kit';
import { errorText } from '../errorText';
import { useModuleData } from '../frame/useModuleData';
import type { ExpenseActions, ExpensesScreenProps } from '../frame/moduleSlots';
import { ACTION_LABELS, ExpenseWorklist } from './ExpenseWorklist';
import { BatchReimbursementDialog } from './BatchReimbursementDialog';
import { DirectExpenseDialog } from './DirectExpenseDialog';
import { PRIVATE_TEXTS, PrivateExpenseDialog } from './PrivateExpenseDialog';
import type { PrivateMemory } from './PrivateExpenseDialog';
import { REIMBURSEMENT_TEXTS, ReimbursementDialog } from './ReimbursementDialog';
import { RoleHintContext } from './RoleHint';
import { rolesFrom } from './roleHints';
import type { AccountRoles } from './roleHints';
import { FINALIZERS, offeredTools, toolOffered } from './pageActions';
import type { RailTool } from './pageActions';
import { batchPayable, buildRows, openTarget, rowActions } from './worklistRows';
import type {
  CreditorDraftItem,
  DirectExpenseItem,
  ExpenseLists,
  ExpenseRow,
  MenuAction,
  OpenItem,
  PrivateExpenseItem,
  ReversedDocumentItem,
  DirectExpenseSupplierItem,
  RowAction,
  SupplierCreditItem,
} from './worklistRows';
import { withYearHint } from './activeYear';
import {
  BatchPaymentDialog,
  InvoiceCreditDialog,
  StandaloneSupplierCreditDialog,
  SupplierPaymentDialog,
  SupplierRefundDialog,
  supplierKey,
} from '../payments';
import type { SupplierPaymentValues } from '../payments';
import { CashBookPanel, CashExpenseDialog, reversedCashDocumentIds } from '../cash_book';
import { ExpenseDetailsDialog } from '../creditors/ExpenseDetailsDialog';
import { SupplierInvoiceDialog } from '../creditors/SupplierInvoiceDialog';
import type { SupplierInvoiceDraftRow } from '../creditors/supplierInvoiceForm';
import { SupplierManagement } from '../creditors/SupplierManagement';
import { EXPENSES_PAGE_FOCUS, EXPENSE_STATUS, detailsFocusTarget, keepPrivateMemory, keptPrivateMemory } from './pageStatus';

type MainDialog =
  | { type: 'suppliers' }
  | { type: 'supplier-invoice'; draft: SupplierInvoiceDraftRow | null }
  | { type: 'direct-expense'; draft: CreditorDraftItem | null }
  | { type: 'private-expense'; draft: CreditorDraftItem | null }
  | { type: 'cash-expense'; draft: CreditorDraftItem | null }
  | { type: 'credit' }
  | { type: 'details'; documentId: string }
  | { type: 'batch-payment'; selectedIds: string[] }
  | { type: 'batch-reimbursement'; clearingAccountId: string | null }
  | { type: 'refund'; credit: SupplierCreditItem }
  | { type: 'invoice-credit'; item: OpenItem };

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
  closedYearTitle: (label: string) => `Geschäftsjahr ${label} – geschlossen`,
  closedYear: (label: string) =>
    `Das Geschäftsjahr ${label} ist abgeschlossen. Seine Belege stehen hier nur zur Ansicht; es kann darin nichts mehr erfasst, bezahlt oder storniert werden.`,
  closedYearBack: (label: string | null) => (label ? `Zum Arbeitsjahr ${label}` : 'Zum Arbeitsjahr'),
} as const;

/** A closed year's cash book writes nothing: its panel is given no road that would. */
const NOTHING_WRITTEN = async (): Promise<never> => {
  throw new Error('Das Geschäftsjahr ist geschlossen.');
};

const KNOWN_METHODS = new Set(['accrual', 'cash', 'income_expense', 'cash_book']);

const RAIL: Record<RailTool, { label: string; icon: ReactNode; tone?: RailAction['tone'] }> = {
  suppliers: { label: 'Lieferanten verwalten', icon: '♙' },
  'supplier-invoice': { label: 'Neue Lieferantenrechnung', icon: '▣', tone: 'primary' },
  'new-expense': { label: 'Neue Ausgabe', icon: <MarkIcon name="plus" /> },
  'direct-expense': { label: 'Direkt bezahlt', icon: '✓' },
  'private-expense': { label: 'Privat bezahlt', icon: '◌' },
  credit: { label: 'Gutschrift', icon: '↶' },
  'batch-payment': { label: 'Sammelzahlung', icon: '⇶' },
  'batch-reimbursement': { label: 'Sammelrückerstattung', icon: '⇄' },
};

/** The window width up to which the tool rail starts as a column of icons. */
const RAIL_COLLAPSED_UP_TO = 1366;

/** The statuses of the open items the worklist asks for: with or without the reversed ones. */
const OPEN_ITEM_STATUSES = ['open', 'partial', 'settled'];
const WITH_REVERSED = [...OPEN_ITEM_STATUSES, 'reversed'];

export function ExpensesScreen(props: ExpensesScreenProps) {
  const method = props.profile?.method ?? null;
  // A closed year's documents, for reading only.
  const readOnlyYear = props.readOnlyYear ?? null;
  const readOnly = readOnlyYear !== null;
  const tenantKey = String(props.profile?.tenantId ?? '');
  const actions = props.actions;
  // A refusal for want of a fitting fiscal year names the request's date when it lies outside the active year.
  const act = <A extends unknown[], R>(handler: ((...args: A) => Promise<R>) | undefined) =>
    withYearHints(handler, props.activeYear);

  const [showReversed, setShowReversed] = useState(false);
  const reversedDocuments = useReversedDocuments(showReversed, actions.getReversedDocuments, props.worklist);
  const directSuppliers = useDirectSuppliers(actions.getDirectExpenseSuppliers, props.directExpenses);
  // In the cash book a cash expense is its movement: a reversed movement is a reversed expense.
  const cashReversed = useMemo(
    () => reversedCashDocumentIds(method === 'cash_book' || readOnly ? props.cashBook : null),
    [method, readOnly, props.cashBook],
  );
  const lists: ExpenseLists = useMemo(
    () => ({
      creditorDrafts: props.creditorDrafts ?? NONE,
      openItems: props.worklist?.items ?? NONE,
      directExpenses: (props.directExpenses ?? NONE).map<DirectExpenseItem>((expense) =>
        cashReversed.has(expense.documentId) ? { ...expense, status: 'reversed' } : expense,
      ),
      privateExpenses: props.privateExpenses ?? NONE,
      supplierCredits: props.supplierCredits ?? NONE,
      reversedDocuments,
      directSuppliers,
    }),
    [props.creditorDrafts, props.worklist, props.directExpenses, props.privateExpenses, props.supplierCredits, reversedDocuments, cashReversed, directSuppliers],
  );
  const invoiceDrafts: SupplierInvoiceDraftRow[] = props.supplierInvoiceDrafts ?? NONE;
  const reversible = useMemo(
    () => new Set((props.reversalTargets ?? NONE).map((t) => t.documentId)),
    [props.reversalTargets],
  );
  // Reversed documents are listed only when asked for; a reversed direct (or
  // cash) expense comes with the live list and is left out otherwise.
  const rows = useMemo(() => {
    const built = buildRows(lists);
    return showReversed ? built : built.filter((row) => row.status !== 'Storniert');
  }, [lists, showReversed]);

  // A new private expense left to assign a role comes back with its values.
  const [returning] = useState(() => keptPrivateMemory(tenantKey));
  useEffect(() => keepPrivateMemory(tenantKey, null), [tenantKey]);
  const [dialog, setDialog] = useState<MainDialog | null>(() => (returning ? { type: 'private-expense', draft: null } : null));
  // Opening the same kind of dialog again starts it afresh.
  const [dialogKey, setDialogKey] = useState(0);
  const [paying, setPaying] = useState<OpenItem | null>(null);
  // The confirmation of a payment booked from the supplier invoice dialog, shown there.
  const [invoicePaymentNotice, setInvoicePaymentNotice] = useState<{ text: string; id: number } | null>(null);
  const [reimbursing, setReimbursing] = useState<PrivateExpenseItem | null>(null);
  const [privateNotice, setPrivateNotice] = useState<{ text: string; id: number } | null>(null);
  const privateMemory = useRef<PrivateMemory | null>(returning);
  // What the open new private expense dialog holds right now.
  const livePrivateMemory = useRef<PrivateMemory | null>(null);
  const [finalizingId, setFinalizingId] = useState<string | null>(null);
  const [pageError, setPageError] = useState('');
  // The cash-book panel's status line (set by its dialogs and the cash expense dialog).
  const [cashStatus, setCashStatus] = useState('');
  // A closed year brings its own cash book (none when it was not kept on the
  // cash book), whatever the working year's method.
  const cashModel = method === 'cash_book' || readOnly ? props.cashBook : null;
  const [status, setStatus] = useState('');
  const [selected, setSelected] = useState<string[]>([]);
  const [roles, setRoles] = useState<AccountRoles[] | null>(null);

  // The chart's roles and defaults, for the hints beside role refusals;
  // read again whenever the accounts change, the last ones kept meanwhile
  // (a failed read has none).
  const rolesAction = actions.getAccountRoles;
  useModuleData(
    rolesAction ? () => rolesAction().then(rolesFrom, () => null) : null,
    '',
    [rolesAction, props.accounts],
    setRoles,
  );

  // Items chosen for a batch payment that are no longer payable leave the choice.
  useEffect(() => {
    setSelected((ids) => ids.filter((id) => lists.openItems.some((i) => i.openItemId === id && i.openMinor > 0)));
  }, [lists.openItems]);

  const open = (next: MainDialog | null) => {
    setPrivateNotice(null);
    if (next) setPageError('');
    setInvoicePaymentNotice(null);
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
  /** A booking's confirmation in the page, after its dialog closed. */
  const confirm = (text: string) => {
    setPageError('');
    setStatus(text);
  };

  const openDetails = (documentId: string) => {
    setPageError('');
    open({ type: 'details', documentId });
  };

  const openDocument = (documentId: string, booked: 'details' | 'settle' = 'settle') => {
    if (readOnly) {
      openDetails(documentId);
      return;
    }
    const target = openTarget(
      documentId,
      { ...lists, supplierInvoiceDraftIds: invoiceDrafts.map((d) => d.documentId) },
      method,
      { booked },
    );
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
    setStatus('');
    setFinalizingId(draft.documentId);
    try {
      await act(actions[finalizer.action])(draft.documentId);
    } catch (failure) {
      setPageError(errorText(failure, finalizer.fallback));
      return;
    } finally {
      setFinalizingId(null);
    }
    confirm(EXPENSE_STATUS.finalized);
    await reload();
  };

  const onRowAction = (row: ExpenseRow, action: RowAction) => {
    const source = row.source;
    setPageError('');
    if (action === 'open' && row.documentId) openDocument(row.documentId, 'details');
    else if (action === 'finalize' && source.type === 'draft') void finalizeDraft(source.draft);
    else if (action === 'pay' && source.type === 'open-item') setPaying(source.item);
    else if (action === 'reimburse' && source.type === 'private') setReimbursing(source.expense);
    else if (action === 'refund' && source.type === 'credit') open({ type: 'refund', credit: source.credit });
  };

  // The details of a document offer what its worklist row offers, but opening it again.
  const detailsRowActions = (documentId: string) =>
    rows
      .filter((row) => row.documentId === documentId)
      .flatMap((row) =>
        rowActions(row, method)
          .filter((action) => action !== 'open' && action !== 'finalize')
          .map((action) => ({
            label: ACTION_LABELS[action],
            onSelect: () => {
              // The dialog it opens takes the details' place; they are read afresh when opened again.
              setDialog(null);
              onRowAction(row, action);
            },
          })),
      );

  const onMenuAction = (row: ExpenseRow, action: MenuAction) => {
    const source = row.source;
    if (action === 'details' && row.documentId) openDetails(row.documentId);
    else if (action === 'batch-pay' && source.type === 'open-item') {
      const sameSupplier = selected.filter((id) => {
        const item = lists.openItems.find((i) => i.openItemId === id);
        return item && supplierKey(item) === supplierKey(source.item);
      });
      open({ type: 'batch-payment', selectedIds: sameSupplier.includes(source.item.openItemId) ? sameSupplier : [source.item.openItemId] });
    } else if (action === 'credit' && source.type === 'open-item') open({ type: 'invoice-credit', item: source.item });
    else if (action === 'batch-reimburse' && source.type === 'private')
      open({ type: 'batch-reimbursement', clearingAccountId: source.expense.clearingAccountId ?? null });
  };

  const openTool = (tool: RailTool) => {
    setPageError('');
    if (tool === 'suppliers') open({ type: 'suppliers' });
    else if (tool === 'supplier-invoice') open({ type: 'supplier-invoice', draft: null });
    else if (tool === 'new-expense' || tool === 'direct-expense') open({ type: 'direct-expense', draft: null });
    else if (tool === 'private-expense') open({ type: 'private-expense', draft: null });
    else if (tool === 'batch-payment') open({ type: 'batch-payment', selectedIds: selected });
    else if (tool === 'batch-reimbursement') open({ type: 'batch-reimbursement', clearingAccountId: null });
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
    if (readOnly) {
      // Nothing is created in a closed year.
      onCreateRequestConsumed();
      return;
    }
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

  // A document to focus (from the frame's search or another module); the
  // journal asks for the details themselves.
  const { focusExpenseDocumentId, onFocusConsumed } = props;
  useEffect(() => {
    if (!focusExpenseDocumentId) return;
    const details = detailsFocusTarget(focusExpenseDocumentId);
    if (details) openDetails(details);
    else if (focusExpenseDocumentId !== EXPENSES_PAGE_FOCUS) openDocument(focusExpenseDocumentId);
    onFocusConsumed();
    // Once per focus request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusExpenseDocumentId]);

  // The reversed invoices are asked for only while the user wants to see them.
  const { onOpenItemFilterChange } = props;
  // The frame keeps the filter; a page shown again starts without the reversed invoices.
  const reversedAsked = useRef(false);
  const filterChange = useRef(onOpenItemFilterChange);
  filterChange.current = onOpenItemFilterChange;
  useEffect(
    () => () => {
      if (reversedAsked.current) filterChange.current({ query: '', statuses: OPEN_ITEM_STATUSES });
    },
    [],
  );
  const toggleReversed = (shown: boolean) => {
    setShowReversed(shown);
    if (readOnly) return;
    reversedAsked.current = shown;
    onOpenItemFilterChange({ query: '', statuses: shown ? WITH_REVERSED : OPEN_ITEM_STATUSES });
  };

  const { onOpenSettingsSection } = props;
  const privateOpen = dialog?.type === 'private-expense' && dialog.draft === null;
  const hintSource = useMemo(
    () => ({
      roles,
      onOpenChartSettings: onOpenSettingsSection
        ? () => {
            if (privateOpen) keepPrivateMemory(tenantKey, livePrivateMemory.current);
            onOpenSettingsSection('account-plan');
          }
        : undefined,
      method,
    }),
    [roles, onOpenSettingsSection, privateOpen, tenantKey, method],
  );
  const onPrivateMemory = useCallback((memory: PrivateMemory) => {
    livePrivateMemory.current = memory;
  }, []);

  const tools = readOnly ? [] : offeredTools(actions, method);
  const railActions: RailAction[] = tools.map((tool) => ({ ...RAIL[tool], onClick: () => openTool(tool) }));
  const cashBookMethod = method === 'cash_book';
  const batchOffered = !readOnly && toolOffered('batch-payment', actions, method);
  const menuActions: MenuAction[] = [
    'details',
    ...(batchOffered ? (['batch-pay'] as const) : []),
    ...(actions.createSupplierCreditDraft && actions.finalizeSupplierCredit ? (['credit'] as const) : []),
    ...(toolOffered('batch-reimbursement', actions, method) ? (['batch-reimburse'] as const) : []),
  ];
  const selectedSupplier = (() => {
    const first = lists.openItems.find((i) => i.openItemId === selected[0]);
    return first ? supplierKey(first) : null;
  })();
  const batch = batchOffered
    ? {
        selectedIds: selected,
        blockedReason: (row: ExpenseRow) => {
          const item = batchPayable(row);
          if (!item) return undefined;
          return selectedSupplier !== null && supplierKey(item) !== selectedSupplier ? EXPENSE_STATUS.otherSupplier : null;
        },
        onToggle: (row: ExpenseRow, on: boolean) => {
          const item = batchPayable(row);
          if (!item) return;
          setSelected((ids) => (on ? [...ids.filter((id) => id !== item.openItemId), item.openItemId] : ids.filter((id) => id !== item.openItemId)));
        },
      }
    : undefined;

  // The cash book's reversed expenses are left out too until asked for.
  const toolbarExtra = (
    <div className="expense-worklist-extra">
      <label className="expense-reversed-switch">
        <input type="checkbox" checked={showReversed} onChange={(e) => toggleReversed(e.target.checked)} />
        <span>Stornierte Belege anzeigen</span>
      </label>
      {!cashBookMethod && batch && selected.length > 0 ? (
        <div className="expense-batch-bar" role="group" aria-label="Sammelzahlung">
          <span>{formatCount(selected.length, 'Rechnung ausgewählt', 'Rechnungen ausgewählt')}</span>
          <button type="button" data-tone="primary" onClick={() => open({ type: 'batch-payment', selectedIds: selected })}>
            Sammelzahlung erfassen
          </button>
          <button type="button" onClick={() => setSelected([])}>
            Auswahl aufheben
          </button>
        </div>
      ) : null}
    </div>
  );

  const dialogOpen = dialog !== null || paying !== null || reimbursing !== null;

  // The payment dialog's values, for its confirmation.
  const lastPayment = useRef<SupplierPaymentValues | null>(null);

  return (
    <RoleHintContext.Provider value={hintSource}>
      <div className="expenses-page">
        <div className="expenses-workspace">
          {/* A dialog shows its own refusals; the page's would stand a second time behind its backdrop. */}
          {pageError && !dialogOpen ? (
            <Notice kind="error" as="div">
              {pageError}
            </Notice>
          ) : null}
          {status && !pageError ? (
            <Notice kind="status" as="div" className="expense-page-status">
              {status}
            </Notice>
          ) : null}
          {!method || !KNOWN_METHODS.has(method) ? (
            <section className="desktop-panel" role="status">
              <div className="panel-heading">
                <h2>{EXPENSES_TEXTS.methodMissingTitle}</h2>
              </div>
              <p>{EXPENSES_TEXTS.methodMissing}</p>
            </section>
          ) : null}
          {readOnlyYear ? (
            <section className="desktop-panel expenses-closed-year" role="status" aria-label={EXPENSES_TEXTS.closedYearTitle(readOnlyYear.label)}>
              <div className="panel-heading">
                <h2>{EXPENSES_TEXTS.closedYearTitle(readOnlyYear.label)}</h2>
              </div>
              <p>{EXPENSES_TEXTS.closedYear(readOnlyYear.label)}</p>
              <p>
                <button type="button" onClick={readOnlyYear.onLeave}>
                  {EXPENSES_TEXTS.closedYearBack(readOnlyYear.workingYearLabel)}
                </button>
              </p>
            </section>
          ) : null}
          {method === 'income_expense' && props.incomeExpenseLoadError && !readOnly ? (
            <ReloadPanel
              title={EXPENSES_TEXTS.incomeExpenseCheck}
              error={props.incomeExpenseLoadError}
              button={EXPENSES_TEXTS.incomeExpenseReload}
              onReload={props.onReloadIncomeExpense}
            />
          ) : null}
          {/* The cash book first: it is what a cash-book tenant works in. */}
          {cashModel && readOnly ? (
            <CashBookPanel
              model={cashModel}
              readOnly
              openItems={NONE}
              privateExpenses={NONE}
              status=""
              onStatus={() => undefined}
              onNewExpense={() => undefined}
              onRecordRefund={NOTHING_WRITTEN}
              onRecordSupplierPayment={NOTHING_WRITTEN}
              onRecordReimbursement={NOTHING_WRITTEN}
              onReverse={NOTHING_WRITTEN}
              onListAttachments={act(actions.listDocumentAttachments)}
              onReadAttachment={act(actions.readDocumentAttachment)}
              onExportAttachment={act(actions.exportDocumentAttachment)}
              onCompleted={async () => undefined}
            />
          ) : cashModel ? (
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
              onRecordRefund={act(actions.recordCashBookRefund)}
              onRecordSupplierPayment={act(actions.recordCashBookSupplierPayment)}
              onRecordReimbursement={act(actions.recordCashBookPrivateReimbursement)}
              onReverse={act(actions.reverseCashBookMovement)}
              fiscalYears={props.fiscalYears}
              onListAttachments={act(actions.listDocumentAttachments)}
              onReadAttachment={act(actions.readDocumentAttachment)}
              onExportAttachment={act(actions.exportDocumentAttachment)}
              onCompleted={cashCompleted}
              drafts={lists.creditorDrafts}
              onOpenDraft={(draft) => open({ type: 'cash-expense', draft })}
              onOpenOpeningBalance={onOpenSettingsSection ? () => onOpenSettingsSection('cash-book') : undefined}
            />
          ) : null}
          <ExpenseWorklist
            rows={rows}
            method={method}
            finalizingId={finalizingId}
            onAction={onRowAction}
            menuActions={menuActions}
            onMenuAction={readOnly ? undefined : onMenuAction}
            batch={batch}
            toolbarExtra={toolbarExtra}
            readOnly={readOnly}
          />
          {cashBookMethod && props.cashBookLoadError && !readOnly ? (
            <ReloadPanel
              title={EXPENSES_TEXTS.cashBookCheck}
              error={props.cashBookLoadError}
              button={EXPENSES_TEXTS.cashBookReload}
              onReload={props.onReloadCashBook}
            />
          ) : null}
          {cashBookMethod && !props.cashBookLoadError && !cashModel && !readOnly ? (
            <section className="desktop-panel" aria-label={EXPENSES_TEXTS.cashBookTitle}>
              <div className="panel-heading">
                <h2>{EXPENSES_TEXTS.cashBookTitle}</h2>
              </div>
              <p>{EXPENSES_TEXTS.cashBook}</p>
            </section>
          ) : null}
        </div>
        {railActions.length > 0 ? (
          // Collapsed up to the usual laptop width, so that the worklist's columns fit beside its actions.
          <WorklistActionRail title="Werkzeuge" actions={railActions} collapsedUpTo={RAIL_COLLAPSED_UP_TO} />
        ) : null}
        {renderDialog()}
        {paying ? (
          <SupplierPaymentDialog
            key={`pay-${paying.openItemId}`}
            item={paying}
            accounts={props.accounts}
            onRecord={async (values) => {
              const answer = await act(actions.recordSupplierPayment)(values);
              lastPayment.current = values;
              return answer;
            }}
            onCompleted={async () => {
              const values = lastPayment.current;
              if (values) {
                const text = EXPENSE_STATUS.payment(formatMoney(values.amountMinor), paying.invoiceNumber ?? '—');
                confirm(text);
                // The invoice dialog the payment was opened from shows it, with the invoice's fresh state.
                if (dialog?.type === 'supplier-invoice') setInvoicePaymentNotice({ text, id: Date.now() });
              }
              await reload();
            }}
            onClose={() => setPaying(null)}
          />
        ) : null}
        {reimbursing ? (
          <ReimbursementDialog
            key={`reimburse-${reimbursing.documentId}`}
            expense={reimbursing}
            accounts={props.accounts}
            onRecord={act(actions.recordPrivateExpenseReimbursement)}
            onRecorded={async () => {
              setPrivateNotice({ text: REIMBURSEMENT_TEXTS.recorded, id: Date.now() });
              confirm(REIMBURSEMENT_TEXTS.recorded);
              await reload();
            }}
            onClose={() => setReimbursing(null)}
          />
        ) : null}
      </div>
    </RoleHintContext.Provider>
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
            onRename={act(actions.updateSupplier)}
            onArchive={act(actions.archiveSupplier)}
            onDelete={act(actions.deleteUnusedSupplier)}
            onCreate={actions.createSupplier ? act(actions.createSupplier) : undefined}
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
            findBookedOpenItem={(supplierId, invoiceNumber) =>
              lists.openItems.find(
                (item) => item.supplierContactId === supplierId && item.invoiceNumber === invoiceNumber,
              ) ?? null
            }
            onCreateSupplier={actions.createSupplier ? act(actions.createSupplier) : undefined}
            onCreateDraft={act(actions.createDraft)}
            onUpdateDraft={act(actions.updateSupplierInvoiceDraft)}
            onConfirmDuplicateOverride={act(actions.confirmDuplicateOverride)}
            onBookDirect={act(actions.bookSupplierInvoiceDirect)}
            onFinalize={act(actions.finalizeSupplierInvoice)}
            onDeleteDraft={act(actions.deleteDraft)}
            onImportAttachment={act(actions.importDraftAttachment)}
            onListAttachments={actions.listDocumentAttachments ? act(actions.listDocumentAttachments) : undefined}
            onPay={actions.recordSupplierPayment ? (item) => setPaying(item as OpenItem) : undefined}
            paymentNotice={invoicePaymentNotice}
            onBooked={confirm}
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
            onCreateSupplier={act(actions.createSupplier)}
            onCreateDraft={act(actions.createDirectExpenseDraft)}
            onUpdateDraft={act(actions.updateDirectExpenseDraft)}
            onBookDirect={act(actions.bookDirectExpenseDirect)}
            onFinalize={act(actions.finalizeDirectExpense)}
            onDeleteDraft={act(actions.deleteDraft)}
            onImportAttachment={act(actions.importDraftAttachment)}
            onListAttachments={actions.listDocumentAttachments ? act(actions.listDocumentAttachments) : undefined}
            onBooked={() => confirm(EXPENSE_STATUS.directExpense)}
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
            onCreateDraft={act(actions.createPrivateExpenseDraft)}
            onUpdateDraft={act(actions.updatePrivateExpenseDraft)}
            onBookDirect={act(actions.bookPrivateExpenseDirect)}
            onFinalize={act(actions.finalizePrivateExpense)}
            onDeleteDraft={act(actions.deleteDraft)}
            onImportAttachment={act(actions.importDraftAttachment)}
            onListAttachments={actions.listDocumentAttachments ? act(actions.listDocumentAttachments) : undefined}
            onReimburse={(expense) => {
              setPrivateNotice(null);
              setReimbursing(expense);
            }}
            onBooked={(answer) => {
              const outcome = answer && typeof answer === 'object' ? (answer as { outcome?: unknown }).outcome : undefined;
              livePrivateMemory.current = null;
              privateMemory.current = null;
              confirm(outcome === 'journal' ? PRIVATE_TEXTS.finalJournal : PRIVATE_TEXTS.finalOther);
            }}
            onMemory={dialog.draft ? undefined : onPrivateMemory}
            onCompleted={reload}
            onClose={(memory) => {
              if (!dialog.draft) privateMemory.current = memory;
              livePrivateMemory.current = null;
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
            onCreateSupplier={act(actions.createSupplier)}
            onCreateDraft={act(actions.createCashBookExpenseDraft)}
            onFinalize={act(actions.finalizeCashBookExpense)}
            onDeleteDraft={act(actions.deleteDraft)}
            onImportAttachment={act(actions.importDraftAttachment)}
            onListAttachments={act(actions.listDocumentAttachments)}
            onReadAttachment={act(actions.readDocumentAttachment)}
            onExportAttachment={act(actions.exportDocumentAttachment)}
            onCompleted={cashCompleted}
            onBooked={(text) => {
              setCashStatus(text);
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
            openItems={lists.openItems}
            onCreateSupplier={actions.createSupplier ? act(actions.createSupplier) : undefined}
            onCreateDraft={act(actions.createSupplierCreditDraft)}
            onFinalize={act(actions.finalizeSupplierCredit)}
            onImportAttachment={act(actions.importDraftAttachment)}
            onDeleteDraft={actions.deleteDraft ? act(actions.deleteDraft) : undefined}
            onBooked={confirm}
            onCompleted={reload}
            onClose={close}
          />
        );
      case 'details':
        return (
          <ExpenseDetailsDialog
            key={`${dialogKey}-${dialog.documentId}`}
            documentId={dialog.documentId}
            listedAsReversible={reversible.has(dialog.documentId)}
            fiscalYears={props.fiscalYears}
            reversalClock={method === 'income_expense' ? 'utc' : 'local'}
            onLoadDetail={act(actions.getDocumentDetail)}
            onLoadSettlements={actions.getDocumentSettlements ? act(actions.getDocumentSettlements) : undefined}
            onListAttachments={act(actions.listDocumentAttachments)}
            onReadAttachment={act(actions.readDocumentAttachment)}
            onExportAttachment={act(actions.exportDocumentAttachment)}
            onSetReviewStatus={actions.setDocumentReviewStatus && !readOnly ? act(actions.setDocumentReviewStatus) : undefined}
            onArchive={actions.archiveDocument && !readOnly ? act(actions.archiveDocument) : undefined}
            onReverse={actions.reverseDocument && !cashBookMethod && !readOnly ? act(actions.reverseDocument) : undefined}
            onReverseSupplierPayment={
              actions.reverseSupplierPayment && !cashBookMethod && !readOnly ? act(actions.reverseSupplierPayment) : undefined
            }
            onReverseReimbursement={
              actions.reverseReimbursementPayment && !cashBookMethod && !readOnly ? act(actions.reverseReimbursementPayment) : undefined
            }
            onOpenDocument={(id) => setDialog({ type: 'details', documentId: id })}
            rowActions={readOnly ? [] : detailsRowActions(dialog.documentId)}
            onStatus={confirm}
            onCompleted={reload}
            onClose={close}
          />
        );
      case 'batch-payment':
        return (
          <BatchPaymentDialog
            key={dialogKey}
            openItems={lists.openItems}
            selectedIds={dialog.selectedIds}
            accounts={props.accounts}
            onRecord={act(actions.recordSupplierBatchPayment)}
            onRecorded={async (booked) => {
              setSelected([]);
              confirm(EXPENSE_STATUS.batchPayment(formatMoney(booked.totalMinor), booked.supplier, booked.count));
              await reload();
            }}
            onClose={close}
          />
        );
      case 'batch-reimbursement':
        return (
          <BatchReimbursementDialog
            key={dialogKey}
            privateExpenses={lists.privateExpenses}
            accounts={props.accounts}
            initialClearingAccountId={dialog.clearingAccountId}
            onRecord={act(actions.recordPrivateExpenseBatchReimbursement)}
            onRecorded={async (booked) => {
              confirm(EXPENSE_STATUS.batchReimbursement(formatMoney(booked.totalMinor), booked.count));
              await reload();
            }}
            onClose={close}
          />
        );
      case 'refund':
        return (
          <SupplierRefundDialog
            key={dialogKey}
            credit={dialog.credit}
            accounts={props.accounts}
            onRecord={act(actions.recordSupplierRefund)}
            onRecorded={async (amountMinor) => {
              confirm(EXPENSE_STATUS.refund(formatMoney(amountMinor), dialog.credit.creditNumber ?? '—'));
              await reload();
            }}
            onClose={close}
          />
        );
      case 'invoice-credit':
        return (
          <InvoiceCreditDialog
            key={dialogKey}
            item={dialog.item}
            onCreateDraft={act(actions.createSupplierCreditDraft)}
            onFinalize={act(actions.finalizeSupplierCredit)}
            onDeleteDraft={actions.deleteDraft ? act(actions.deleteDraft) : undefined}
            onChanged={reload}
            onBooked={async (booked) => {
              confirm(EXPENSE_STATUS.invoiceCredit(booked.creditNumber, formatMoney(booked.allocatedMinor), dialog.item.invoiceNumber ?? '—'));
              await reload();
            }}
            onClose={close}
          />
        );
    }
  }
}

const NO_REVERSED: ReversedDocumentItem[] = [];
/** An empty list, the same one on every render. */
const NONE: never[] = [];

/**
 * The year's reversed documents while the user asks for them, read again
 * with every reload of the page's lists (a new open-item answer); a failed
 * read shows none (the live lists stay as they are).
 */
function useReversedDocuments(
  shown: boolean,
  read: ExpenseActions['getReversedDocuments'],
  reloaded: unknown,
): ReversedDocumentItem[] {
  const [documents, setDocuments] = useState<ReversedDocumentItem[]>(NO_REVERSED);
  // The frame may hand a new function with every render; the list is read again
  // only on a reload, the one shown kept meanwhile.
  useModuleData(
    () => (shown && read ? read().catch(() => NO_REVERSED) : Promise.resolve(NO_REVERSED)),
    '',
    [shown, reloaded],
    setDocuments,
  );
  return documents;
}

const NO_SUPPLIERS: DirectExpenseSupplierItem[] = [];

/** Who the direct expenses were paid to: read again whenever the direct expense list is; none while it fails. */
function useDirectSuppliers(read: ExpenseActions['getDirectExpenseSuppliers'], reloaded: unknown): DirectExpenseSupplierItem[] {
  const [suppliers, setSuppliers] = useState<DirectExpenseSupplierItem[]>(NO_SUPPLIERS);
  useModuleData(
    () => (read ? read().catch(() => NO_SUPPLIERS) : Promise.resolve(NO_SUPPLIERS)),
    '',
    [reloaded],
    setSuppliers,
  );
  return suppliers;
}

/** A frame action whose refusals name a date outside the active year; a missing action refuses. */
function withYearHints<A extends unknown[], R>(
  handler: ((...args: A) => Promise<R>) | undefined,
  activeYear: ExpensesScreenProps['activeYear'],
): (...args: A) => Promise<R> {
  if (!handler) return () => Promise.reject(new Error('Diese Funktion ist in dieser Version noch nicht verfügbar.'));
  return (...args: A) =>
    Promise.resolve(handler(...args)).catch((failure: unknown) => {
      throw withYearHint(failure, args[0], activeYear);
    });
}

/** A view of the page that could not be loaded: its error and the way to load it again. */
function ReloadPanel({ title, error, button, onReload }: { title: string; error: string; button: string; onReload: () => Promise<void> }) {
  return (
    <section className="desktop-panel" aria-label={title}>
      <div className="panel-heading">
        <h2>{title}</h2>
      </div>
      <Notice kind="error" reach="none">
        {error}
      </Notice>
      <p>
        <button type="button" onClick={() => void onReload()}>
          {button}
        </button>
      </p>
    </section>
  );
}
