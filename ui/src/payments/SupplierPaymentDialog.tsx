import { useState } from 'react';
import { BookingImpactPreview, Modal, bookingImpactLine, formatMoney, readAmountInput, AmountInput } from '../kit';
import { errorText } from '../errorText';
import { bookableAccounts, invoiceAmount, paidAmount, paymentPrefill, trimmedOrAbsent } from './paymentForms';
import type { OpenItemRow } from './paymentForms';
import { BankAccountChoice, useBankSelection } from './AccountChoice';
import { RoleHint } from '../expenses/RoleHint';

export type SupplierPaymentValues = {
  openItemId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
  reference: string | undefined;
};

export interface SupplierPaymentDialogProps {
  item: OpenItemRow;
  accounts: unknown;
  onRecord: (values: SupplierPaymentValues) => Promise<unknown>;
  onCompleted?: () => Promise<void> | void;
  onClose: () => void;
}

const PAYABLE_NOTE =
  'Die Abnahme der Kreditorenverbindlichkeit wird aus dem ausgewählten offenen Posten nativ geprüft und gebucht.';

/** "Zahlung erfassen": pays one open item from a chosen account. */
export function SupplierPaymentDialog({ item, accounts, onRecord, onCompleted, onClose }: SupplierPaymentDialogProps) {
  const prefill = paymentPrefill(item);
  const [paymentDate, setPaymentDate] = useState(prefill.paymentDate);
  const [amount, setAmount] = useState(prefill.amount);
  const [accountId, setAccountId] = useState('');
  const [reference, setReference] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');

  const bookable = bookableAccounts(accounts);
  const account = useBankSelection(bookable, accountId);
  const parsed = readAmountInput(amount);
  const impact = account && parsed.ok ? bookingImpactLine({ ...account, accountId: account.id }, 'credit', parsed.value) : null;

  const submit = async () => {
    const typed = readAmountInput(amount);
    if (!typed.ok) {
      setError(typed.error || 'Zahlungsbetrag ist ungültig.');
      return;
    }
    setRunning(true);
    setError('');
    try {
      await onRecord({
        openItemId: item.openItemId,
        paymentDate,
        amountMinor: typed.value,
        paymentAccountId: accountId,
        reference: trimmedOrAbsent(reference),
      });
      await onCompleted?.();
      onClose();
    } catch (failure) {
      setError(errorText(failure, 'Zahlung konnte nicht gebucht werden.'));
    } finally {
      setRunning(false);
    }
  };

  return (
    <Modal
      title="Zahlung erfassen"
      onClose={running ? undefined : onClose}
      error={error}
      footer={
        <>
          <button type="button" onClick={onClose} disabled={running}>
            Abbrechen
          </button>
          <button type="submit" form="supplier-payment-form" className="primary" disabled={running || !account}>
            {running ? 'Wird gebucht …' : 'Zahlung buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-bank', accountId }]} />
      <dl className="payment-summary">
        <dt>Lieferant</dt>
        <dd>{item.supplierName ?? '—'}</dd>
        <dt>Rechnung</dt>
        <dd>{item.invoiceNumber ?? '—'}</dd>
        <dt>Rechnungsbetrag</dt>
        <dd>{formatMoney(invoiceAmount(item))}</dd>
        <dt>Bereits bezahlt</dt>
        <dd>{formatMoney(paidAmount(item))}</dd>
        <dt>Offen</dt>
        <dd>{formatMoney(item.openMinor)}</dd>
      </dl>
      <form
        id="supplier-payment-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <label className="field">
          <span>Zahlungsdatum</span>
          <input type="date" required value={paymentDate} onChange={(e) => setPaymentDate(e.target.value)} />
        </label>
        <label className="field">
          <span>Zahlungsbetrag (CHF)</span>
          <AmountInput label="Zahlungsbetrag (CHF)" required value={amount} onChange={setAmount} />
        </label>
        <BankAccountChoice label="Bezahlt über" accounts={bookable} selectedId={accountId} onSelect={setAccountId} />
        <BookingImpactPreview impacts={impact ? [impact] : []} incompleteReason={PAYABLE_NOTE} />
        <label className="field">
          <span>Referenz</span>
          <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
      </form>
    </Modal>
  );
}
