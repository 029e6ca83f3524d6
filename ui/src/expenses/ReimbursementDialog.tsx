import { useId, useRef, useState } from 'react';
import { BookingImpactPreview, Modal, formatMoney, minorToDecimalText, readAmountInput, AmountInput } from '../kit';
import { useRunAction } from '../frame/runAction';
import { BankAccountChoice, useBankSelection } from '../payments/AccountChoice';
import { bookableAccounts, missingFieldsText, trimmedOrAbsent } from '../payments/paymentForms';
import type { PickerAccount } from '../payments/paymentForms';
import { impactLines, previewAmount } from './expenseForms';
import { RoleHint } from './RoleHint';
import type { PrivateExpenseItem } from './worklistRows';

export type ReimbursementValues = {
  privateExpenseDocumentId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
  reference: string | undefined;
};

export interface ReimbursementDialogProps {
  expense: PrivateExpenseItem;
  accounts: unknown;
  onRecord: (values: ReimbursementValues) => Promise<unknown>;
  /** After a booked reimbursement (the dialog is closed by then). */
  onRecorded: () => Promise<void> | void;
  onClose: () => void;
}

export const REIMBURSEMENT_TEXTS = {
  failed: 'Rückerstattung konnte nicht gebucht werden.',
  impactNote: 'Wähle das Auszahlungskonto, damit die Kontenwirkung vollständig angezeigt wird.',
  recorded: 'Rückerstattung wurde definitiv als Ausgleich der privaten Auslage gebucht.',
} as const;

/**
 * A reimbursement above what a private expense still has open, refused in
 * the dialog beside its amount before anything is sent: it names both
 * amounts (what is open never below nothing).
 */
export function reimbursementAboveOpenText(amountMinor: number, openMinor: number): string {
  return `Die Rückzahlung von ${formatMoney(amountMinor)} übersteigt den noch offenen Betrag von ${formatMoney(
    Math.max(0, openMinor),
  )} dieser privaten Ausgabe.`;
}

/** "Private Auslage zurückzahlen": one reimbursement of one private expense; the amount starts as what is still owed. */
export function ReimbursementDialog({ expense, accounts, onRecord, onRecorded, onClose }: ReimbursementDialogProps) {
  const [paymentDate, setPaymentDate] = useState('');
  const [amount, setAmount] = useState(() => {
    const owed = minorToDecimalText(expense.outstandingMinor);
    return owed.ok && expense.outstandingMinor > 0 ? owed.value : '';
  });
  const [accountId, setAccountId] = useState('');
  const [reference, setReference] = useState('');
  // The amount's own refusal, beside it until the amount changes.
  const [aboveOpen, setAboveOpen] = useState('');
  const aboveOpenId = useId();
  const amountField = useRef<HTMLLabelElement>(null);
  const { working, error, runAction, clearError } = useRunAction();

  const bookable = bookableAccounts(accounts);
  const account = useBankSelection(bookable, accountId);
  // The expense's own clearing account, whether or not it is still offered for new bookings.
  const clearing = (Array.isArray(accounts) ? (accounts as PickerAccount[]) : []).find((a) => a?.id === expense.clearingAccountId);
  const impacts = impactLines(clearing, account, previewAmount(amount));

  const submit = () => {
    // More than is still open is refused here, nothing sent: the user is
    // taken to the amount, where the refusal stands. The back end keeps its
    // own test for an amount that changed meanwhile, and its text is shown.
    const typed = readAmountInput(amount);
    if (typed.ok && typed.value > expense.outstandingMinor) {
      clearError();
      setAboveOpen(reimbursementAboveOpenText(typed.value, expense.outstandingMinor));
      amountField.current?.querySelector('input')?.focus();
      return;
    }
    void runAction(REIMBURSEMENT_TEXTS.failed, async () => {
      const missing = missingFieldsText([
        ['Rückerstattungsdatum', paymentDate === ''],
        ['Rückerstattungsbetrag', amount.trim() === ''],
        ['Bezahlt über', !account],
      ]);
      if (missing) throw new Error(missing);
      const typed = readAmountInput(amount);
      if (!typed.ok) throw new Error(typed.error);
      await onRecord({
        privateExpenseDocumentId: expense.documentId,
        paymentDate,
        amountMinor: typed.value,
        paymentAccountId: accountId,
        reference: trimmedOrAbsent(reference),
      });
      onClose();
      await onRecorded();
    });
  };

  return (
    <Modal
      title="Private Auslage zurückzahlen"
      onClose={working ? undefined : onClose}
      error={error}
      footer={
        <>
          <button type="button" onClick={onClose} disabled={working}>
            Abbrechen
          </button>
          <button type="submit" form="reimbursement-form" disabled={working || !account}>
            {working ? 'Wird gebucht …' : 'Rückerstattung buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-bank', accountId }]} />
      <dl className="expense-summary">
        <dt>Private Auslage</dt>
        <dd>{expense.reference || '—'}</dd>
        <dt>Ursprünglicher Betrag</dt>
        <dd className="amount-value">{formatMoney(expense.totalMinor)}</dd>
        <dt>Bereits zurückerstattet</dt>
        <dd className="amount-value">{formatMoney(expense.totalMinor - expense.outstandingMinor)}</dd>
        <dt>Noch offen</dt>
        <dd className="amount-value">{formatMoney(expense.outstandingMinor)}</dd>
      </dl>
      <form
        id="reimbursement-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label className="field">
          <span>Rückerstattungsdatum</span>
          <input type="date" value={paymentDate} onChange={(e) => setPaymentDate(e.target.value)} />
        </label>
        <label className="field" ref={amountField}>
          <span>Rückerstattungsbetrag (CHF)</span>
          <AmountInput
            label="Rückerstattungsbetrag (CHF)"
            placeholder="0.00"
            value={amount}
            aria-invalid={aboveOpen ? true : undefined}
            aria-describedby={aboveOpen ? aboveOpenId : undefined}
            onChange={(text) => {
              setAmount(text);
              setAboveOpen('');
            }}
          />
          {aboveOpen ? (
            <small id={aboveOpenId} className="field-error" role="alert">
              {aboveOpen}
            </small>
          ) : null}
        </label>
        <BankAccountChoice label="Bezahlt über" accounts={bookable} selectedId={accountId} onSelect={setAccountId} />
        <BookingImpactPreview impacts={impacts} incompleteReason={account ? undefined : REIMBURSEMENT_TEXTS.impactNote} />
        <label className="field">
          <span>Referenz</span>
          <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
      </form>
    </Modal>
  );
}
