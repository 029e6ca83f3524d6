import { useState } from 'react';
import { BookingImpactPreview, Modal, Notice, bookingImpactLine, formatMoney, minorToDecimalText, readAmountInput, AmountInput } from '../kit';
import { useRunAction } from '../frame/runAction';
import { RoleHint } from '../expenses/RoleHint';
import { BankAccountChoice, useBankSelection } from './AccountChoice';
import { bookableAccounts, missingFieldsText, trimmedOrAbsent } from './paymentForms';

/** A supplier credit as the credit list gives it. */
export interface RefundableCredit {
  supplierCreditId: string;
  documentId: string;
  supplierName?: string | null;
  creditNumber?: string | null;
  creditDate?: string | null;
  totalMinor: number;
  remainingSupplierCreditMinor: number;
  isStandalone?: boolean;
  canRefund?: boolean;
  refundBlockReason?: string | null;
  refundOrigins?: { documentId: string; label: string }[];
}

export type SupplierRefundValues = {
  supplierCreditId: string;
  paymentDate: string;
  amountMinor: number;
  paymentAccountId: string;
  reference: string | undefined;
  realizedOriginDocumentId: string | undefined;
};

export interface SupplierRefundDialogProps {
  credit: RefundableCredit;
  accounts: unknown;
  onRecord: (values: SupplierRefundValues) => Promise<unknown>;
  /** After the booked refund (the dialog is closed by then). */
  onRecorded: (amountMinor: number) => Promise<void> | void;
  onClose: () => void;
}

export const REFUND_TEXTS = {
  title: 'Rückerstattung des Lieferanten erfassen',
  failed: 'Lieferantenrückerstattung konnte nicht gebucht werden.',
  originRequired: 'Wählen Sie die Ausgabe, der die Rückerstattung zugeordnet wird.',
  note: 'Vantorine prüft die Abnahme des Lieferantenguthabens anhand der Gutschrift und bucht sie.',
} as const;

/** Why the credit list blocks a refund, from the kind the list names. */
const BLOCK_TEXTS: Record<string, string> = {
  PermissionBookRequired: 'Für diese Aktion fehlt die Buchungsberechtigung.',
  UnsupportedAccountingOperation: 'Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.',
  RefundOriginRequired: 'Für diese Rückerstattung fehlt ein bereits realisierter Ausgabenursprung.',
  AccountingReferenceInvalid: 'Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.',
  CrossTenantReference: 'Die angeforderten Daten gehören nicht zum aktiven Mandanten.',
};

export function refundBlockText(reason: string | null | undefined): string {
  return (reason && BLOCK_TEXTS[reason]) || 'Für diese Gutschrift kann derzeit keine Rückerstattung erfasst werden.';
}

/**
 * "Rückerstattung erfassen" of a supplier credit: the supplier pays what is
 * left of the credit back; a standalone credit names the expense the refund
 * belongs to when the method asks for one.
 */
export function SupplierRefundDialog({ credit, accounts, onRecord, onRecorded, onClose }: SupplierRefundDialogProps) {
  const remaining = minorToDecimalText(credit.remainingSupplierCreditMinor);
  const [paymentDate, setPaymentDate] = useState('');
  const [amount, setAmount] = useState(remaining.ok ? remaining.value : '');
  const [accountId, setAccountId] = useState('');
  const [reference, setReference] = useState('');
  const origins = credit.isStandalone ? credit.refundOrigins ?? [] : [];
  const [origin, setOrigin] = useState(origins.length === 1 ? origins[0].documentId : '');
  const { working, error, runAction } = useRunAction();

  const blocked = credit.canRefund === false;
  const bookable = bookableAccounts(accounts);
  const account = useBankSelection(bookable, accountId);
  const parsed = readAmountInput(amount);
  const impact = account && parsed.ok ? bookingImpactLine({ ...account, accountId: account.id }, 'debit', parsed.value) : null;

  const submit = () =>
    runAction(REFUND_TEXTS.failed, async () => {
      const missing = missingFieldsText([
        ['Rückerstattungsdatum', paymentDate === ''],
        ['Rückerstattungsbetrag', amount.trim() === ''],
        ['Erhalten auf', !account],
      ]);
      if (missing) throw new Error(missing);
      const typed = readAmountInput(amount);
      if (!typed.ok) throw new Error(typed.error);
      if (origins.length > 0 && origin === '') throw new Error(REFUND_TEXTS.originRequired);
      await onRecord({
        supplierCreditId: credit.supplierCreditId,
        paymentDate,
        amountMinor: typed.value,
        paymentAccountId: accountId,
        reference: trimmedOrAbsent(reference),
        realizedOriginDocumentId: origin === '' ? undefined : origin,
      });
      onClose();
      await onRecorded(typed.value);
    });

  return (
    <Modal
      title={REFUND_TEXTS.title}
      onClose={working ? undefined : onClose}
      error={error}
      footer={
        <>
          <button type="button" onClick={onClose} disabled={working}>
            Abbrechen
          </button>
          <button type="submit" form="supplier-refund-form" disabled={working || blocked || !account}>
            {working ? 'Wird gebucht …' : 'Rückerstattung buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-bank', accountId }]} />
      {blocked ? (
        <Notice kind="error" reach="none">
          {refundBlockText(credit.refundBlockReason)}
        </Notice>
      ) : null}
      <dl className="payment-summary">
        <dt>Lieferant</dt>
        <dd>{credit.supplierName || '—'}</dd>
        <dt>Gutschrift</dt>
        <dd>{credit.creditNumber || '—'}</dd>
        <dt>Gutschriftbetrag</dt>
        <dd>{formatMoney(credit.totalMinor)}</dd>
        <dt>Noch verfügbar</dt>
        <dd>{formatMoney(credit.remainingSupplierCreditMinor)}</dd>
      </dl>
      <form
        id="supplier-refund-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <fieldset disabled={blocked}>
          <label className="field">
            <span>Rückerstattungsdatum</span>
            <input type="date" value={paymentDate} onChange={(e) => setPaymentDate(e.target.value)} />
          </label>
          <label className="field">
            <span>Rückerstattungsbetrag (CHF)</span>
            <AmountInput label="Rückerstattungsbetrag (CHF)" placeholder="0.00" value={amount} onChange={setAmount} />
          </label>
          <BankAccountChoice label="Erhalten auf" accounts={bookable} selectedId={accountId} onSelect={setAccountId} />
          {origins.length > 0 ? (
            <label className="field">
              <span>Zugeordnete Ausgabe</span>
              <select value={origin} onChange={(e) => setOrigin(e.target.value)}>
                <option value="">Ausgabe wählen</option>
                {origins.map((o) => (
                  <option key={o.documentId} value={o.documentId}>
                    {o.label}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          <label className="field">
            <span>Referenz</span>
            <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
          </label>
          <BookingImpactPreview impacts={impact ? [impact] : []} incompleteReason={REFUND_TEXTS.note} />
        </fieldset>
      </form>
    </Modal>
  );
}
