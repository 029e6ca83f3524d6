// The four small dialogs of the cash-book panel: a refund of a cash
// expense, a cash payment of a supplier invoice, a cash reimbursement of a
// private expense and the reversal of a movement. Each is a form in a
// modal; the panel owns their busy flag, error and status texts. An amount
// above what the chosen item still has open is refused by the dialog
// itself, beside the amount, before anything is sent.
import { useId, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { Modal, counterBookingDate, formatFullDate, formatMoney, minorToDecimalText, parseMoneyInput, utcDateText } from '../kit';
import type { YearPeriod } from '../kit';
import { counterDateNote } from '../kit/ReversalDialog';
import { reimbursementAboveOpenText } from '../expenses/ReimbursementDialog';
import type { OpenItem, PrivateExpenseItem } from '../expenses/worklistRows';
import type { CashBookMovementRow, CashBookRefundCandidate } from './cashBook';
import { refundCandidateLabel } from './cashBook';
import type {
  CashPrivateReimbursementRequest,
  CashRefundRequest,
  CashReversalRequest,
  CashSupplierPaymentRequest,
} from '../repositories/commandContract';

/** What the panel shares with the dialog it opened. */
export interface CashDialogState {
  busy: boolean;
  error: string;
  /** Runs the dialog's call: sends, and on success sets the status, reloads and closes. */
  submit: (send: () => Promise<unknown>, success: string, fallback: string) => void;
  /** A refusal found before anything is sent (an unreadable amount). */
  refuse: (text: string) => void;
  onClose: () => void;
}

interface FormDialogProps {
  state: CashDialogState;
  title: string;
  submitLabel: string;
  busyLabel: string;
  onSubmit: () => void;
  children: ReactNode;
}

function CashFormDialog({ state, title, submitLabel, busyLabel, onSubmit, children }: FormDialogProps) {
  const formId = useId();
  const close = () => {
    if (!state.busy) state.onClose();
  };
  return (
    <Modal
      title={title}
      size="confirm"
      onClose={close}
      error={state.error}
      footer={
        <>
          <button type="button" onClick={close} disabled={state.busy}>
            Abbrechen
          </button>
          <button type="submit" form={formId} data-tone="primary" disabled={state.busy}>
            {state.busy ? busyLabel : submitLabel}
          </button>
        </>
      }
    >
      <form
        id={formId}
        className="cash-dialog-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!state.busy) onSubmit();
        }}
      >
        <fieldset disabled={state.busy}>{children}</fieldset>
      </form>
    </Modal>
  );
}

/** An amount field's first value: what is still open of the chosen item, as "1234.50"; empty without one. */
const openAmountText = (minor: number | undefined) => {
  if (minor === undefined || minor <= 0) return '';
  const text = minorToDecimalText(minor);
  return text.ok ? text.value : '';
};

const optionalReference = (text: string) => {
  const trimmed = text.trim();
  return trimmed === '' ? {} : { receiptReference: trimmed };
};

/**
 * A refund above what remains refundable of its cash expense, refused in the
 * dialog beside its amount before anything is sent: it names both amounts.
 */
export function refundAboveRemainderText(amountMinor: number, remainingMinor: number): string {
  return `Die Rückerstattung von ${formatMoney(amountMinor)} übersteigt den noch erstattungsfähigen Betrag von ${formatMoney(
    Math.max(0, remainingMinor),
  )} dieser Kassenausgabe.`;
}

/**
 * An amount field that stands for more than its item still has open: its
 * refusal is shown beside it until the amount or the item changes, and a
 * refused submission takes the user to it. The back end keeps its own test
 * for an amount that changed meanwhile; its text is shown as the dialog's.
 */
function useAmountLimit(state: CashDialogState) {
  const [refusal, setRefusal] = useState('');
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  return {
    /** Refuses an amount above `limit` with `text`; true when it was refused. */
    refuses(amountMinor: number, limit: number | undefined, text: string): boolean {
      if (limit === undefined || amountMinor <= limit) return false;
      // An earlier refusal of the back end gives way to this one.
      state.refuse('');
      setRefusal(text);
      input.current?.focus();
      return true;
    },
    clear: () => setRefusal(''),
    field: {
      ref: input,
      'aria-invalid': refusal ? true : undefined,
      'aria-describedby': refusal ? id : undefined,
    },
    beside: refusal ? (
      <small id={id} className="field-error" role="alert">
        {refusal}
      </small>
    ) : null,
  };
}

/** The amount field of a dialog with a limit, its refusal beside it (not part of its name). */
function AmountField({
  label,
  value,
  limit,
  onChange,
}: {
  label: string;
  value: string;
  limit: ReturnType<typeof useAmountLimit>;
  onChange: (text: string) => void;
}) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        {...limit.field}
        required
        aria-label={label}
        placeholder="0.00"
        inputMode="decimal"
        value={value}
        onChange={(e) => {
          onChange(e.target.value);
          limit.clear();
        }}
      />
      {limit.beside}
    </label>
  );
}

/** Reads the amount for a submission; refuses with the reader's message. */
function amountOf(state: CashDialogState, text: string): number | null {
  const amount = parseMoneyInput(text);
  if (amount.ok) return amount.value;
  state.refuse(amount.error);
  return null;
}

export function CashRefundDialog({
  state,
  candidates,
  onRecord,
}: {
  state: CashDialogState;
  candidates: CashBookRefundCandidate[];
  onRecord: (form: CashRefundRequest) => Promise<unknown>;
}) {
  const [movementId, setMovementId] = useState(candidates[0]?.movementId ?? '');
  const [date, setDate] = useState('');
  const [amount, setAmount] = useState(() => openAmountText(candidates[0]?.remainingRefundableMinor));
  const [reference, setReference] = useState('');
  const selected = candidates.find((c) => c.movementId === movementId);
  const limit = useAmountLimit(state);
  return (
    <CashFormDialog
      state={state}
      title="Bar-Rückerstattung"
      submitLabel="Definitiv erfassen"
      busyLabel="Wird erfasst …"
      onSubmit={() => {
        const amountMinor = amountOf(state, amount);
        if (amountMinor === null) return;
        const remaining = selected?.remainingRefundableMinor;
        if (limit.refuses(amountMinor, remaining, refundAboveRemainderText(amountMinor, remaining ?? 0))) return;
        state.submit(
          () => onRecord({ originalMovementId: movementId, occurredOn: date, amountMinor, ...optionalReference(reference) }),
          'Bar-Rückerstattung erfasst.',
          'Bar-Rückerstattung konnte nicht erfasst werden.',
        );
      }}
    >
      <label className="field">
        <span>Ursprüngliche Kassenausgabe *</span>
        <select
          required
          value={movementId}
          onChange={(e) => {
            setMovementId(e.target.value);
            setAmount(openAmountText(candidates.find((c) => c.movementId === e.target.value)?.remainingRefundableMinor));
            limit.clear();
          }}
        >
          {candidates.map((c) => (
            <option key={c.movementId} value={c.movementId}>
              {`${refundCandidateLabel(c.label)} · Rest ${formatMoney(c.remainingRefundableMinor)}`}
            </option>
          ))}
        </select>
      </label>
      {selected ? <p className="cash-dialog-fact">{`Noch erstattungsfähig: ${formatMoney(selected.remainingRefundableMinor)}`}</p> : null}
      <label className="field">
        <span>Datum *</span>
        <input type="date" required value={date} onChange={(e) => setDate(e.target.value)} />
      </label>
      <AmountField label="Betrag (CHF) *" value={amount} limit={limit} onChange={setAmount} />
      <label className="field">
        <span>Referenz</span>
        <input placeholder="Rückerstattungsreferenz" value={reference} onChange={(e) => setReference(e.target.value)} />
      </label>
    </CashFormDialog>
  );
}

const paymentDateOf = (item: OpenItem | undefined) => item?.plannedPaymentDate || item?.dueDate || '';

export function CashSupplierPaymentDialog({
  state,
  openItems,
  balanceMinor,
  onRecord,
}: {
  state: CashDialogState;
  openItems: OpenItem[];
  balanceMinor: number;
  onRecord: (form: CashSupplierPaymentRequest) => Promise<unknown>;
}) {
  const payable = openItems.filter((item) => item.openMinor > 0);
  const [itemId, setItemId] = useState(payable[0]?.openItemId ?? '');
  const [date, setDate] = useState(paymentDateOf(payable[0]));
  const [amount, setAmount] = useState(() => openAmountText(payable[0]?.openMinor));
  const [reference, setReference] = useState('');
  const selected = payable.find((item) => item.openItemId === itemId);
  return (
    <CashFormDialog
      state={state}
      title="Barzahlung erfassen"
      submitLabel="Definitiv erfassen"
      busyLabel="Wird erfasst …"
      onSubmit={() => {
        const amountMinor = amountOf(state, amount);
        if (amountMinor === null) return;
        state.submit(
          () => onRecord({ openItemId: itemId, paymentDate: date, amountMinor, ...optionalReference(reference) }),
          'Barzahlung erfasst.',
          'Barzahlung konnte nicht erfasst werden.',
        );
      }}
    >
      <label className="field">
        <span>Lieferantenrechnung *</span>
        <select
          required
          value={itemId}
          onChange={(e) => {
            const chosen = payable.find((item) => item.openItemId === e.target.value);
            setItemId(e.target.value);
            setDate(paymentDateOf(chosen));
            setAmount(openAmountText(chosen?.openMinor));
          }}
        >
          {payable.map((item) => (
            <option key={item.openItemId} value={item.openItemId}>
              {`${item.supplierName ?? ''} · ${item.invoiceNumber ?? ''} · Offen ${formatMoney(item.openMinor)}`}
            </option>
          ))}
        </select>
      </label>
      {selected ? (
        <p className="cash-dialog-fact">{`Offen: ${formatMoney(selected.openMinor)} · Kassenbestand: ${formatMoney(balanceMinor)}`}</p>
      ) : null}
      <label className="field">
        <span>Datum *</span>
        <input type="date" required value={date} onChange={(e) => setDate(e.target.value)} />
      </label>
      <label className="field">
        <span>Barzahlung (CHF) *</span>
        <input required placeholder="0.00" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
      </label>
      <label className="field">
        <span>Referenz</span>
        <input placeholder="Quittungsreferenz" value={reference} onChange={(e) => setReference(e.target.value)} />
      </label>
    </CashFormDialog>
  );
}

export function CashReimbursementDialog({
  state,
  privateExpenses,
  balanceMinor,
  onRecord,
}: {
  state: CashDialogState;
  privateExpenses: PrivateExpenseItem[];
  balanceMinor: number;
  onRecord: (form: CashPrivateReimbursementRequest) => Promise<unknown>;
}) {
  const owed = privateExpenses.filter((expense) => expense.outstandingMinor > 0);
  const [documentId, setDocumentId] = useState(owed[0]?.documentId ?? '');
  const [date, setDate] = useState('');
  const [amount, setAmount] = useState(() => openAmountText(owed[0]?.outstandingMinor));
  const [reference, setReference] = useState('');
  const selected = owed.find((expense) => expense.documentId === documentId);
  const limit = useAmountLimit(state);
  return (
    <CashFormDialog
      state={state}
      title="Bar zurückerstatten"
      submitLabel="Definitiv erfassen"
      busyLabel="Wird erfasst …"
      onSubmit={() => {
        const amountMinor = amountOf(state, amount);
        if (amountMinor === null) return;
        const open = selected?.outstandingMinor;
        if (limit.refuses(amountMinor, open, reimbursementAboveOpenText(amountMinor, open ?? 0))) return;
        state.submit(
          () =>
            onRecord({ privateExpenseDocumentId: documentId, paymentDate: date, amountMinor, ...optionalReference(reference) }),
          'Bar zurückerstattet.',
          'Barauszahlung konnte nicht erfasst werden.',
        );
      }}
    >
      <label className="field">
        <span>Private Auslage *</span>
        <select
          required
          value={documentId}
          onChange={(e) => {
            setDocumentId(e.target.value);
            setAmount(openAmountText(owed.find((expense) => expense.documentId === e.target.value)?.outstandingMinor));
            limit.clear();
          }}
        >
          {owed.map((expense) => (
            <option key={expense.documentId} value={expense.documentId}>
              {`${expense.reference ?? ''} · Offen ${formatMoney(expense.outstandingMinor)}`}
            </option>
          ))}
        </select>
      </label>
      {selected ? (
        <p className="cash-dialog-fact">
          {`Noch offen: ${formatMoney(selected.outstandingMinor)} · Kassenbestand: ${formatMoney(balanceMinor)}`}
        </p>
      ) : null}
      <label className="field">
        <span>Datum *</span>
        <input type="date" required value={date} onChange={(e) => setDate(e.target.value)} />
      </label>
      <AmountField label="Barauszahlung (CHF) *" value={amount} limit={limit} onChange={setAmount} />
      <label className="field">
        <span>Referenz</span>
        <input placeholder="Quittungsreferenz" value={reference} onChange={(e) => setReference(e.target.value)} />
      </label>
    </CashFormDialog>
  );
}

/**
 * What a reversal undoes, as the other reversal dialogs name it: the
 * movement's receipt, text, date and amount, and the date of the
 * counter-movement: today (UTC, as the cash book dates it) held between the
 * movement's date and the last day of its year.
 */
export function reversalSubject(
  movement: CashBookMovementRow,
  today: string = utcDateText(),
  years?: readonly YearPeriod[],
): Array<[string, string]> {
  const direction = movement.direction === 'in' ? 'Eingang' : 'Ausgang';
  const counterDate = counterBookingDate(movement.occurredOn, years, today);
  return [
    ['Beleg', movement.receiptReference || '—'],
    ['Text', movement.description || '—'],
    ['Datum', formatFullDate(movement.occurredOn)],
    ['Betrag', `${formatMoney(movement.amountMinor)} (${direction})`],
    ['Datum der Gegenbewegung', `${formatFullDate(counterDate)} (${counterDateNote(counterDate, today)})`],
  ];
}

export function CashReversalDialog({
  state,
  movement,
  years,
  onReverse,
}: {
  state: CashDialogState;
  movement: CashBookMovementRow;
  /** The tenant's fiscal years: the counter-movement stays in the movement's year. */
  years?: readonly YearPeriod[];
  onReverse: (form: CashReversalRequest) => Promise<unknown>;
}) {
  const [reason, setReason] = useState('');
  return (
    <CashFormDialog
      state={state}
      title="Kassenbewegung stornieren"
      submitLabel="Stornieren"
      busyLabel="Wird storniert …"
      onSubmit={() => {
        const trimmed = reason.trim();
        // A reason of blanks sends nothing.
        if (trimmed === '') return;
        state.submit(
          () => onReverse({ movementId: movement.movementId, reason: trimmed }),
          'Kassenbewegung wurde durch eine Gegenbewegung storniert.',
          'Kassenbewegung konnte nicht storniert werden.',
        );
      }}
    >
      <dl className="cash-reversal-subject" aria-label="Wird storniert">
        {reversalSubject(movement, utcDateText(), years).map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p>Die ursprüngliche Kassenbewegung bleibt erhalten. Vantorine erzeugt eine verknüpfte Gegenbewegung.</p>
      <label className="field">
        <span>Grund *</span>
        <input required placeholder="Stornogrund" value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
    </CashFormDialog>
  );
}
