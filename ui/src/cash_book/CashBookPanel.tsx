import { useState } from 'react';
import { ActionMenu, DenseTable, Notice, formatMoney, formatShortDate } from '../kit';
import type { ActionMenuItem, DenseTableRow, YearPeriod } from '../kit';
import type {
  CashPrivateReimbursementRequest,
  CashRefundRequest,
  CashReversalRequest,
  CashSupplierPaymentRequest,
} from '../repositories/commandContract';
import type { CreditorDraftItem, OpenItem, PrivateExpenseItem } from '../expenses/worklistRows';
import { CASH_TEXTS, cashRefusalText, shortReceiptReference, standingRefundOf } from './cashBook';
import type { CashBookMovementRow, CashBookMovementViewModel } from './cashBook';
import { CashReimbursementDialog, CashRefundDialog, CashReversalDialog, CashSupplierPaymentDialog } from './CashDialogs';
import type { CashDialogState } from './CashDialogs';
import { CashReceiptsDialog } from './CashReceiptsDialog';
import type { ReceiptActions } from './CashReceiptsDialog';

export interface CashBookPanelProps extends ReceiptActions {
  model: CashBookMovementViewModel;
  openItems: OpenItem[];
  privateExpenses: PrivateExpenseItem[];
  /** The panel's status line (also set by the cash expense dialog). */
  status: string;
  onStatus: (text: string) => void;
  onNewExpense: () => void;
  onRecordRefund: (form: CashRefundRequest) => Promise<unknown>;
  onRecordSupplierPayment: (form: CashSupplierPaymentRequest) => Promise<unknown>;
  onRecordReimbursement: (form: CashPrivateReimbursementRequest) => Promise<unknown>;
  onReverse: (form: CashReversalRequest) => Promise<unknown>;
  /** The panel's completion step: the cash book and the expense lists loaded again. */
  onCompleted: () => Promise<void>;
  /** The creditor drafts of the year: the cash expenses among them are not yet in the cash book. */
  drafts?: readonly CreditorDraftItem[];
  /** Opens a cash expense draft in its dialog, to book or delete it. */
  onOpenDraft?: (draft: CreditorDraftItem) => void;
  /** The road to the opening balance of the cash account (the settings' "Kassenbuch"). */
  onOpenOpeningBalance?: () => void;
  /** A year shown only for reading (a closed year chosen in the year switch): its movements and receipts, nothing that writes. */
  readOnly?: boolean;
  /** The tenant's fiscal years: a counter-movement stays in its movement's year and is dated within it. */
  fiscalYears?: readonly YearPeriod[];
}

type Open =
  | { dialog: 'refund' }
  | { dialog: 'payment' }
  | { dialog: 'reimbursement' }
  | { dialog: 'reversal'; movement: CashBookMovementRow }
  | { dialog: 'receipts'; movement: CashBookMovementRow };

export const CASH_BOOK_COLUMNS = ['Datum', 'Beleg', 'Text', 'Eingang', 'Ausgang', 'Bestand', 'Status', 'Aktion'];

/** A movement's row menu: "Belege" for its document, "Stornieren" when offered or refused with a reason. */
export function movementMenu(
  movement: CashBookMovementRow,
  onReceipts: () => void,
  onReverse: () => void,
  standingRefund?: { movement: CashBookMovementRow; onReverse: () => void },
): ActionMenuItem[] {
  const items: ActionMenuItem[] = [];
  if (movement.documentId) items.push({ label: 'Belege', onSelect: onReceipts });
  if (movement.canReverse || movement.reversalBlockReason) {
    items.push({
      label: 'Stornieren',
      onSelect: onReverse,
      disabled: !movement.canReverse,
      disabledReason: movement.canReverse ? undefined : movement.reversalBlockReason ?? undefined,
    });
  }
  // An expense whose refund stands is reversed after it: the road leads there.
  if (!movement.canReverse && standingRefund && (standingRefund.movement.canReverse || standingRefund.movement.reversalBlockReason)) {
    items.push({
      label: 'Rückerstattung zuerst stornieren',
      onSelect: standingRefund.onReverse,
      disabled: !standingRefund.movement.canReverse,
      disabledReason: standingRefund.movement.canReverse ? undefined : standingRefund.movement.reversalBlockReason ?? undefined,
    });
  }
  return items;
}

const CLOSED_YEAR = 'Das aktive Geschäftsjahr ist geschlossen.';

/**
 * The cash book of a year being closed or closed: the back end lists it as
 * it stands and refuses every row's reversal for the closed year; nothing
 * can be recorded in it.
 */
export function isClosedYearBook(model: CashBookMovementViewModel): boolean {
  return model.movements.length > 0 && model.movements.every((m) => m.status === 'storniert' || m.reversalBlockReason === CLOSED_YEAR);
}

/** The cash expense drafts among the creditor drafts: written, but not yet in the cash book. */
export function cashExpenseDrafts(drafts: readonly CreditorDraftItem[] | undefined): CreditorDraftItem[] {
  return (drafts ?? []).filter((draft) => draft.documentType === 'direct_expense');
}

/** The cash book of the active year: its account and balance, its actions and its movements. */
export function CashBookPanel(props: CashBookPanelProps) {
  const { model } = props;
  const [open, setOpen] = useState<Open | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const show = (next: Open) => {
    setError('');
    if (next.dialog !== 'receipts') props.onStatus('');
    setOpen(next);
  };
  const state: CashDialogState = {
    busy,
    error,
    onClose: () => {
      if (!busy) setOpen(null);
    },
    refuse: setError,
    submit: (send, success, fallback) => {
      if (busy) return;
      setBusy(true);
      setError('');
      void (async () => {
        try {
          await send();
        } catch (failure) {
          setError(cashRefusalText(failure, fallback));
          setBusy(false);
          return;
        }
        props.onStatus(success);
        setBusy(false);
        setOpen(null);
        await props.onCompleted();
      })();
    },
  };

  const payable = props.openItems.some((item) => item.openMinor > 0);
  const owed = props.privateExpenses.some((expense) => expense.outstandingMinor > 0);
  const refundable = model.refundCandidates.length > 0;

  const shownOnly = props.readOnly === true;
  const readOnly = shownOnly || isClosedYearBook(model);
  const unbooked = shownOnly ? [] : cashExpenseDrafts(props.drafts);
  const rows: DenseTableRow[] = model.movements.map((movement) => {
    const incoming = movement.direction === 'in';
    const refund = movement.direction === 'out' && !movement.canReverse ? standingRefundOf(model.movements, movement) : undefined;
    const receipts = () => show({ dialog: 'receipts', movement });
    // A year shown for reading offers a movement's receipts only.
    const menu = shownOnly
      ? movement.documentId
        ? [{ label: 'Belege', onSelect: receipts }]
        : []
      : movementMenu(
          movement,
          receipts,
          () => show({ dialog: 'reversal', movement }),
          refund ? { movement: refund, onReverse: () => show({ dialog: 'reversal', movement: refund }) } : undefined,
        );
    const receipt = shortReceiptReference(movement.receiptReference);
    return {
      key: movement.movementId,
      cells: [
        formatShortDate(movement.occurredOn),
        receipt === movement.receiptReference ? (
          movement.receiptReference
        ) : (
          <span className="cash-book-receipt" title={movement.receiptReference} tabIndex={0} aria-label={movement.receiptReference}>
            {receipt}
          </span>
        ),
        movement.description,
        incoming ? formatMoney(movement.amountMinor) : '',
        incoming ? '' : formatMoney(movement.amountMinor),
        formatMoney(movement.balanceAfterMinor),
        movement.status === 'storniert' ? 'Storniert' : 'Erfasst',
        menu.length > 0 ? <ActionMenu items={menu} /> : null,
      ],
    };
  });

  return (
    <section className="desktop-panel cash-book-panel" aria-label="Kassenbuch">
      <div className="panel-heading">
        <p className="section-kicker">Bargeldbewegungen</p>
        <h2>Kassenbuch</h2>
      </div>
      <dl className="cash-book-facts">
        <div>
          <dt>Kassenkonto</dt>
          <dd>{model.cashAccountLabel}</dd>
        </div>
        <div>
          <dt>Aktueller Kassenbestand</dt>
          <dd className="amount-value">{formatMoney(model.balanceMinor)}</dd>
        </div>
      </dl>
      {props.status ? (
        <Notice kind="status" className="cash-book-status">
          {props.status}
        </Notice>
      ) : null}
      {readOnly ? (
        <p className="cash-book-status" role="status">
          {CASH_TEXTS.readOnly}
        </p>
      ) : model.openingBalanceConfigured ? (
        <div className="cash-book-actions" role="toolbar" aria-label="Kassenbuch-Aktionen">
          <button type="button" onClick={props.onNewExpense}>
            + Kassenausgabe
          </button>
          {payable ? (
            <button type="button" onClick={() => show({ dialog: 'payment' })}>
              + Barzahlung
            </button>
          ) : null}
          {owed ? (
            <button type="button" onClick={() => show({ dialog: 'reimbursement' })}>
              + Bar zurückerstatten
            </button>
          ) : null}
          <button type="button" disabled={!refundable} onClick={() => show({ dialog: 'refund' })}>
            + Bar-Rückerstattung
          </button>
          {!refundable ? <span className="cash-book-note">{CASH_TEXTS.noCandidate}</span> : null}
        </div>
      ) : (
        <div className="cash-book-opening-road" role="group" aria-label="Eröffnungsbestand">
          <p className="cash-book-status" role="status">
            {CASH_TEXTS.openingMissing}
          </p>
          <p className="cash-book-note">{CASH_TEXTS.openingRoad}</p>
          {props.onOpenOpeningBalance ? (
            <button type="button" data-tone="primary" onClick={props.onOpenOpeningBalance}>
              {CASH_TEXTS.openingRoadButton}
            </button>
          ) : null}
        </div>
      )}
      {unbooked.length > 0 ? (
        <div className="cash-book-drafts" role="group" aria-label={CASH_TEXTS.draftsTitle}>
          <h3>{CASH_TEXTS.draftsTitle}</h3>
          <p>{CASH_TEXTS.draftsHint}</p>
          <ul>
            {unbooked.map((draft) => (
              <li key={draft.documentId}>
                <span>
                  {`${formatShortDate(draft.documentDate)} · ${draft.description || draft.reference || 'Kassenausgabe'} · ${formatMoney(draft.totalMinor)}`}
                </span>
                {props.onOpenDraft ? (
                  <button type="button" onClick={() => props.onOpenDraft?.(draft)}>
                    {CASH_TEXTS.draftOpen}
                  </button>
                ) : null}
              </li>
            ))}
          </ul>
        </div>
      ) : null}
      <div className="cash-book-table">
        <DenseTable columns={CASH_BOOK_COLUMNS} rows={rows} emptyMessage={CASH_TEXTS.noMovements} />
      </div>
      {open?.dialog === 'refund' && !shownOnly ? (
        <CashRefundDialog state={state} candidates={model.refundCandidates} onRecord={props.onRecordRefund} />
      ) : null}
      {open?.dialog === 'payment' && !shownOnly ? (
        <CashSupplierPaymentDialog
          state={state}
          openItems={props.openItems}
          balanceMinor={model.balanceMinor}
          onRecord={props.onRecordSupplierPayment}
        />
      ) : null}
      {open?.dialog === 'reimbursement' && !shownOnly ? (
        <CashReimbursementDialog
          state={state}
          privateExpenses={props.privateExpenses}
          balanceMinor={model.balanceMinor}
          onRecord={props.onRecordReimbursement}
        />
      ) : null}
      {open?.dialog === 'reversal' && !shownOnly ? <CashReversalDialog state={state} movement={open.movement} years={props.fiscalYears} onReverse={props.onReverse} /> : null}
      {open?.dialog === 'receipts' ? (
        <CashReceiptsDialog
          title={open.movement.description}
          documentId={open.movement.documentId}
          onListAttachments={props.onListAttachments}
          onReadAttachment={props.onReadAttachment}
          onExportAttachment={props.onExportAttachment}
          onClose={() => setOpen(null)}
        />
      ) : null}
    </section>
  );
}
