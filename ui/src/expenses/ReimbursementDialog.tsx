import { useState } from 'react';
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

/** "Private Auslage zurückzahlen": one reimbursement of one private expense; the amount starts as what is still owed. */
export function ReimbursementDialog({ expense, accounts, onRecord, onRecorded, onClose }: ReimbursementDialogProps) {
  const [paymentDate, setPaymentDate] = useState('');
  const [amount, setAmount] = useState(() => {
    const owed = minorToDecimalText(expense.outstandingMinor);
    return owed.ok && expense.outstandingMinor > 0 ? owed.value : '';
  });
  const [accountId, setAccountId] = useState('');
  const [reference, setReference] = useState('');
  const { working, error, runAction } = useRunAction();

  const bookable = bookableAccounts(accounts);
  const account = useBankSelection(bookable, accountId);
  // The expense's own clearing account, whether or not it is still offered for new bookings.
  const clearing = (Array.isArray(accounts) ? (accounts as PickerAccount[]) : []).find((a) => a?.id === expense.clearingAccountId);
  const impacts = impactLines(clearing, account, previewAmount(amount));

  const submit = () =>
    runAction(REIMBURSEMENT_TEXTS.failed, async () => {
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
          void submit();
        }}
      >
        <label className="field">
          <span>Rückerstattungsdatum</span>
          <input type="date" value={paymentDate} onChange={(e) => setPaymentDate(e.target.value)} />
        </label>
        <label className="field">
          <span>Rückerstattungsbetrag (CHF)</span>
          <AmountInput label="Rückerstattungsbetrag (CHF)" placeholder="0.00" value={amount} onChange={setAmount} />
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
