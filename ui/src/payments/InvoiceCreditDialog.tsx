import { useState } from 'react';
import { Modal, Notice, formatMoney, readAmountInput, AmountInput } from '../kit';
import { useRunAction } from '../frame/runAction';
import { RoleHint } from '../expenses/RoleHint';
import { missingFieldsText } from './paymentForms';
import type { OpenItemRow } from './paymentForms';

export type InvoiceCreditDraftValues = {
  openItemId: string;
  creditNumber: string;
  creditDate: string;
  amountMinor: number;
};

export interface InvoiceCreditDialogProps {
  item: OpenItemRow;
  onCreateDraft: (values: InvoiceCreditDraftValues) => Promise<unknown>;
  onFinalize: (values: { supplierCreditId: string; allocations: { openItemId: string; amountMinor: number }[] }) => Promise<unknown>;
  onDeleteDraft?: (documentId: string) => Promise<unknown>;
  /** After each change of the lists (a saved or deleted draft). */
  onChanged?: () => Promise<void> | void;
  /** After the booked credit (the dialog is closed by then). */
  onBooked: (booked: { creditNumber: string; allocatedMinor: number }) => Promise<void> | void;
  onClose: () => void;
}

export const INVOICE_CREDIT_TEXTS = {
  title: 'Gutschrift mit Rechnung verrechnen',
  saveFailed: 'Gutschrift konnte nicht als Entwurf gespeichert werden.',
  bookFailed: 'Entwurf wurde gespeichert, konnte aber nicht definitiv erfasst werden.',
  deleted: 'Entwurf und zugehörige Anhänge wurden kontrolliert gelöscht.',
  intro:
    'Die Gutschrift des Lieferanten wird zu dieser Rechnung erfasst und mit ihrem offenen Betrag verrechnet. Was die Gutschrift darüber hinaus gewährt, bleibt für eine Rückerstattung verfügbar.',
} as const;

interface SavedCredit {
  supplierCreditId: string;
  documentId: string;
}

/**
 * A supplier credit against one invoice: the credit draft names the invoice's
 * open item and is booked with an allocation to it, so the invoice's open
 * amount falls by what is set against it.
 */
export function InvoiceCreditDialog(props: InvoiceCreditDialogProps) {
  const { item } = props;
  const [creditNumber, setCreditNumber] = useState('');
  const [creditDate, setCreditDate] = useState('');
  const [amount, setAmount] = useState('');
  const [allocated, setAllocated] = useState('');
  const [saved, setSaved] = useState<SavedCredit | null>(null);
  const [notice, setNotice] = useState('');
  const { working, error, runAction } = useRunAction({ onStart: () => setNotice('') });

  const values = (): { draft: InvoiceCreditDraftValues; allocatedMinor: number } => {
    const missing = missingFieldsText([
      ['Gutschriftnummer', creditNumber.trim() === ''],
      ['Datum', creditDate === ''],
      ['Betrag', amount.trim() === ''],
    ]);
    if (missing) throw new Error(missing);
    const total = readAmountInput(amount);
    if (!total.ok) throw new Error(total.error || 'Gutschriftbetrag ist ungültig.');
    let allocatedMinor = total.value;
    if (allocated.trim() !== '') {
      const part = readAmountInput(allocated);
      if (!part.ok) throw new Error(part.error || 'Gutschriftbetrag ist ungültig.');
      allocatedMinor = part.value;
    }
    return {
      draft: { openItemId: item.openItemId, creditNumber: creditNumber.trim(), creditDate, amountMinor: total.value },
      allocatedMinor,
    };
  };

  const book = () =>
    runAction(INVOICE_CREDIT_TEXTS.bookFailed, async () => {
      const { draft, allocatedMinor } = values();
      let credit = saved;
      if (!credit) {
        try {
          credit = (await props.onCreateDraft(draft)) as SavedCredit;
        } catch (failure) {
          throw failure instanceof Error || typeof failure === 'string' ? failure : new Error(INVOICE_CREDIT_TEXTS.saveFailed);
        }
        setSaved(credit);
        await props.onChanged?.();
      }
      await props.onFinalize({
        supplierCreditId: credit.supplierCreditId,
        allocations: [{ openItemId: item.openItemId, amountMinor: allocatedMinor }],
      });
      props.onClose();
      await props.onBooked({ creditNumber: draft.creditNumber, allocatedMinor });
    });

  const remove = () =>
    runAction('Entwurf konnte nicht gelöscht werden.', async () => {
      if (!saved || !props.onDeleteDraft) return;
      await props.onDeleteDraft(saved.documentId);
      setSaved(null);
      await props.onChanged?.();
      setNotice(INVOICE_CREDIT_TEXTS.deleted);
    });

  const closable = !working && saved === null;
  const locked = working || saved !== null;
  return (
    <Modal
      title={INVOICE_CREDIT_TEXTS.title}
      onClose={closable ? props.onClose : undefined}
      error={error}
      footer={
        <>
          <button type="button" onClick={props.onClose} disabled={!closable}>
            Abbrechen
          </button>
          {saved && props.onDeleteDraft ? (
            <button type="button" onClick={() => void remove()} disabled={working}>
              Entwurf kontrolliert löschen
            </button>
          ) : null}
          <button type="submit" form="invoice-credit-form" disabled={working}>
            {working ? 'Wird geprüft …' : 'Definitiv buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-payables' }]} />
      {notice ? (
        <Notice kind="status">
          {notice}
        </Notice>
      ) : null}
      <p className="batch-intro">{INVOICE_CREDIT_TEXTS.intro}</p>
      <dl className="payment-summary">
        <dt>Lieferant</dt>
        <dd>{item.supplierName || '—'}</dd>
        <dt>Rechnung</dt>
        <dd>{item.invoiceNumber || '—'}</dd>
        <dt>Offen</dt>
        <dd>{formatMoney(item.openMinor)}</dd>
      </dl>
      <form
        id="invoice-credit-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          void book();
        }}
      >
        <fieldset>
          <label className="field">
            <span>Gutschriftnummer *</span>
            <input disabled={locked} value={creditNumber} onChange={(e) => setCreditNumber(e.target.value)} />
          </label>
          <label className="field">
            <span>Datum *</span>
            <input type="date" disabled={locked} value={creditDate} onChange={(e) => setCreditDate(e.target.value)} />
          </label>
          <label className="field">
            <span>Betrag (CHF) *</span>
            <AmountInput label="Betrag (CHF) *" placeholder="0.00" disabled={locked} value={amount} onChange={setAmount} />
          </label>
          <label className="field">
            <span>Davon verrechnet (CHF)</span>
            <input
              inputMode="decimal"
              placeholder="ganzer Betrag"
              disabled={working}
              value={allocated}
              onChange={(e) => setAllocated(e.target.value)}
            />
          </label>
        </fieldset>
      </form>
    </Modal>
  );
}
