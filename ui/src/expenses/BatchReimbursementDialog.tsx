import { useId, useMemo, useRef, useState } from 'react';
import { BookingImpactPreview, Modal, formatMoney, parseMoneyInput } from '../kit';
import { useRunAction } from '../frame/runAction';
import { BankAccountChoice, useBankSelection } from '../payments/AccountChoice';
import { accountLabel, bookableAccounts, missingFieldsText, trimmedOrAbsent } from '../payments/paymentForms';
import type { PickerAccount } from '../payments/paymentForms';
import { impactLines } from './expenseForms';
import { reimbursementAboveOpenText } from './ReimbursementDialog';
import { RoleHint } from './RoleHint';
import type { PrivateExpenseItem } from './worklistRows';

export type BatchReimbursementValues = {
  paymentDate: string;
  paymentAccountId: string;
  reference: string | undefined;
  allocations: { targetId: string; amountMinor: number }[];
};

export interface BatchReimbursementDialogProps {
  privateExpenses: PrivateExpenseItem[];
  accounts: unknown;
  /** The clearing account to start with (the one of the row the dialog was opened from). */
  initialClearingAccountId?: string | null;
  onRecord: (values: BatchReimbursementValues) => Promise<unknown>;
  /** After a booked batch (the dialog is closed by then), with what it booked. */
  onRecorded: (booked: { totalMinor: number; count: number }) => Promise<void> | void;
  onClose: () => void;
}

export const BATCH_REIMBURSEMENT_TEXTS = {
  title: 'Sammelrückerstattung',
  failed: 'Sammelrückerstattung konnte nicht gebucht werden.',
  noAmount: 'Mindestens eine private Auslage benötigt einen Erstattungsbetrag.',
  impactNote: 'Wähle Verrechnungs- und Auszahlungskonto, damit die Kontenwirkung vollständig angezeigt wird.',
} as const;

/** The amount typed for one expense, when it is readable and above 0. */
function readAmount(text: string | undefined): number | null {
  if (!text || text.trim() === '') return null;
  const parsed = parseMoneyInput(text);
  return parsed.ok && parsed.value > 0 ? parsed.value : null;
}

/**
 * "Sammelrückerstattung": one reimbursement payment for several private
 * expenses owed on the same clearing account, one amount per expense.
 */
export function BatchReimbursementDialog(props: BatchReimbursementDialogProps) {
  const owed = useMemo(() => props.privateExpenses.filter((e) => e.outstandingMinor > 0), [props.privateExpenses]);
  const allAccounts = Array.isArray(props.accounts) ? (props.accounts as PickerAccount[]) : [];
  // The clearing accounts of the owed expenses, in the order they first occur.
  const clearingIds = useMemo(() => {
    const ids: string[] = [];
    for (const expense of owed) if (expense.clearingAccountId && !ids.includes(expense.clearingAccountId)) ids.push(expense.clearingAccountId);
    return ids;
  }, [owed]);
  const [clearingId, setClearingId] = useState<string>(() =>
    props.initialClearingAccountId && clearingIds.includes(props.initialClearingAccountId)
      ? props.initialClearingAccountId
      : clearingIds[0] ?? '',
  );
  const [paymentDate, setPaymentDate] = useState('');
  const [accountId, setAccountId] = useState('');
  const [reference, setReference] = useState('');
  const [amounts, setAmounts] = useState<Record<string, string>>({});
  // Each amount's own refusal (more than its expense still has open), by
  // document id, beside it until that amount changes.
  const [aboveOpen, setAboveOpen] = useState<Record<string, string>>({});
  const itemIds = useId();
  const amountInputs = useRef(new Map<string, HTMLInputElement>());
  const { working, error, runAction, clearError } = useRunAction();

  const bookable = bookableAccounts(props.accounts);
  const account = useBankSelection(bookable, accountId);
  const clearing = allAccounts.find((a) => a?.id === clearingId);
  const listed = owed.filter((e) => e.clearingAccountId === clearingId);
  const filled = listed.flatMap((e) => {
    const value = readAmount(amounts[e.documentId]);
    return value === null ? [] : [{ expense: e, amountMinor: value }];
  });
  const total = filled.reduce((sum, f) => sum + f.amountMinor, 0);
  const impacts = impactLines(clearing, account, total);
  const clearingLabel = (id: string) => {
    const found = allAccounts.find((a) => a?.id === id);
    return found ? accountLabel(found) : id;
  };

  const submit = () => {
    // Amounts above what their expense still has open are refused beside
    // each of them, nothing sent, and the user is taken to the first. The
    // back end keeps its own test for an amount that changed meanwhile.
    const above = filled.filter((f) => f.amountMinor > f.expense.outstandingMinor);
    if (above.length > 0) {
      clearError();
      setAboveOpen(
        Object.fromEntries(
          above.map((f) => [f.expense.documentId, reimbursementAboveOpenText(f.amountMinor, f.expense.outstandingMinor)]),
        ),
      );
      amountInputs.current.get(above[0].expense.documentId)?.focus();
      return;
    }
    void runAction(BATCH_REIMBURSEMENT_TEXTS.failed, async () => {
      if (filled.length === 0) throw new Error(BATCH_REIMBURSEMENT_TEXTS.noAmount);
      const missing = missingFieldsText([
        ['Rückerstattungsdatum', paymentDate === ''],
        ['Bezahlt über', !account],
      ]);
      if (missing) throw new Error(missing);
      await props.onRecord({
        paymentDate,
        paymentAccountId: accountId,
        reference: trimmedOrAbsent(reference),
        allocations: filled.map((f) => ({ targetId: f.expense.documentId, amountMinor: f.amountMinor })),
      });
      props.onClose();
      await props.onRecorded({ totalMinor: total, count: filled.length });
    });
  };

  return (
    <Modal
      title={BATCH_REIMBURSEMENT_TEXTS.title}
      onClose={working ? undefined : props.onClose}
      error={error}
      footer={
        <>
          <button type="button" onClick={props.onClose} disabled={working}>
            Abbrechen
          </button>
          <button type="submit" form="batch-reimbursement-form" disabled={working || !account || filled.length === 0}>
            {working ? 'Wird gebucht …' : 'Sammelrückerstattung buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-bank', accountId }]} />
      <form
        id="batch-reimbursement-form"
        className="expense-form batch-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label className="field">
          <span>Verrechnung über</span>
          <select
            value={clearingId}
            onChange={(e) => {
              setClearingId(e.target.value);
              setAboveOpen({});
            }}
          >
            {clearingIds.map((id) => (
              <option key={id} value={id}>
                {clearingLabel(id)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>Rückerstattungsdatum</span>
          <input type="date" value={paymentDate} onChange={(e) => setPaymentDate(e.target.value)} />
        </label>
        <BankAccountChoice label="Bezahlt über" accounts={bookable} selectedId={accountId} onSelect={setAccountId} />
        <BookingImpactPreview impacts={impacts} incompleteReason={clearing && account ? undefined : BATCH_REIMBURSEMENT_TEXTS.impactNote} />
        <fieldset className="batch-items">
          <legend>Offene private Auslagen</legend>
          {listed.length === 0 ? <p>Keine offenen privaten Auslagen für dieses Verrechnungskonto.</p> : null}
          {listed.map((expense, index) => {
            const refusal = aboveOpen[expense.documentId] ?? '';
            const labelId = `${itemIds}-label-${index}`;
            const refusalId = `${itemIds}-refusal-${index}`;
            // Named by its label line alone: the refusal beside it describes it.
            return (
              <label className="field" key={expense.documentId}>
                <span className="batch-item-label" id={labelId}>
                  <span title={expense.reference || undefined}>{expense.reference || '—'}</span>
                  {` · offen ${formatMoney(expense.outstandingMinor)}`}
                </span>
                <input
                  ref={(input) => {
                    if (input) amountInputs.current.set(expense.documentId, input);
                    else amountInputs.current.delete(expense.documentId);
                  }}
                  inputMode="decimal"
                  placeholder="0.00"
                  value={amounts[expense.documentId] ?? ''}
                  aria-labelledby={labelId}
                  aria-invalid={refusal ? true : undefined}
                  aria-describedby={refusal ? refusalId : undefined}
                  onChange={(e) => {
                    const text = e.target.value;
                    setAmounts((a) => ({ ...a, [expense.documentId]: text }));
                    setAboveOpen((refused) => {
                      const others = { ...refused };
                      delete others[expense.documentId];
                      return others;
                    });
                  }}
                />
                {refusal ? (
                  <small id={refusalId} className="field-error" role="alert">
                    {refusal}
                  </small>
                ) : null}
              </label>
            );
          })}
        </fieldset>
        <dl className="expense-summary batch-summary">
          <dt>Rückerstattung total</dt>
          <dd className="amount-value">{formatMoney(total)}</dd>
          <dt>Zugeordnet</dt>
          <dd className="amount-value">{formatMoney(total)}</dd>
          <dt>Nicht zugeordnet</dt>
          <dd className="amount-value">{formatMoney(0)}</dd>
        </dl>
        <label className="field">
          <span>Referenz</span>
          <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
      </form>
    </Modal>
  );
}
