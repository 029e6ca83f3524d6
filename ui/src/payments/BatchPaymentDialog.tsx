import { useMemo, useState } from 'react';
import { BookingImpactPreview, Modal, bookingImpactLine, formatMoney, parseMoneyInput } from '../kit';
import { useRunAction } from '../frame/runAction';
import { RoleHint } from '../expenses/RoleHint';
import { BankAccountChoice, useBankSelection } from './AccountChoice';
import { bookableAccounts, missingFieldsText, paymentPrefill, trimmedOrAbsent } from './paymentForms';
import type { OpenItemRow } from './paymentForms';

/** An open item the batch may pay: the worklist's row with its supplier. */
export interface BatchOpenItem extends OpenItemRow {
  supplierContactId?: string | null;
}

export type BatchPaymentValues = {
  paymentDate: string;
  paymentAccountId: string;
  reference: string | undefined;
  allocations: { targetId: string; amountMinor: number }[];
};

export interface BatchPaymentDialogProps {
  /** The open items with an open amount, of every supplier. */
  openItems: BatchOpenItem[];
  /** The items chosen in the worklist (all of one supplier), or none. */
  selectedIds?: readonly string[];
  accounts: unknown;
  onRecord: (values: BatchPaymentValues) => Promise<unknown>;
  /** After the booked batch (the dialog is closed by then). */
  onRecorded: (booked: { totalMinor: number; count: number; supplier: string }) => Promise<void> | void;
  onClose: () => void;
}

export const BATCH_PAYMENT_TEXTS = {
  title: 'Sammelzahlung erfassen',
  failed: 'Sammelzahlung konnte nicht gebucht werden.',
  noItem: 'Mindestens eine Rechnung benötigt einen Zahlungsbetrag.',
  note: 'Vantorine prüft die Abnahme der Kreditorenverbindlichkeiten anhand der ausgewählten offenen Posten und bucht sie.',
  oneSupplier: 'Eine Sammelzahlung bezahlt offene Posten eines einzigen Lieferanten mit einer Belastung.',
} as const;

/** The supplier an item is grouped by: its contact, else its name. */
export const supplierKey = (item: BatchOpenItem) => item.supplierContactId || item.supplierName || '';

interface Line {
  included: boolean;
  amount: string;
}

/**
 * "Sammelzahlung erfassen": several open items of one supplier paid with one
 * bank debit, one amount per item (its open amount preset).
 */
export function BatchPaymentDialog(props: BatchPaymentDialogProps) {
  const payable = useMemo(() => props.openItems.filter((i) => i.openMinor > 0), [props.openItems]);
  const suppliers = useMemo(() => {
    const seen = new Map<string, string>();
    for (const item of payable) if (!seen.has(supplierKey(item))) seen.set(supplierKey(item), item.supplierName || '—');
    return [...seen.entries()].sort((a, b) => a[1].localeCompare(b[1], 'de-CH'));
  }, [payable]);
  const first = payable.find((i) => props.selectedIds?.includes(i.openItemId));
  const [supplier, setSupplier] = useState(first ? supplierKey(first) : suppliers[0]?.[0] ?? '');
  const items = payable.filter((i) => supplierKey(i) === supplier);
  const [lines, setLines] = useState<Record<string, Line>>(() => {
    const start: Record<string, Line> = {};
    for (const item of payable) {
      start[item.openItemId] = {
        included: props.selectedIds && props.selectedIds.length > 0 ? props.selectedIds.includes(item.openItemId) : true,
        amount: paymentPrefill(item).amount,
      };
    }
    return start;
  });
  const [paymentDate, setPaymentDate] = useState(() => (first ? paymentPrefill(first).paymentDate : ''));
  const [accountId, setAccountId] = useState('');
  const [reference, setReference] = useState('');
  const { working, error, runAction } = useRunAction();

  const bookable = bookableAccounts(props.accounts);
  const account = useBankSelection(bookable, accountId);
  const chosen = items.filter((i) => lines[i.openItemId]?.included);
  const readable = chosen.flatMap((item) => {
    const parsed = parseMoneyInput(lines[item.openItemId]?.amount ?? '');
    return parsed.ok ? [{ item, amountMinor: parsed.value }] : [];
  });
  const total = readable.reduce((sum, r) => sum + r.amountMinor, 0);
  const impact = account ? bookingImpactLine({ ...account, accountId: account.id }, 'credit', total) : null;
  const setLine = (id: string, patch: Partial<Line>) => setLines((l) => ({ ...l, [id]: { ...l[id], ...patch } }));

  const submit = () =>
    runAction(BATCH_PAYMENT_TEXTS.failed, async () => {
      if (chosen.length === 0) throw new Error(BATCH_PAYMENT_TEXTS.noItem);
      const allocations: BatchPaymentValues['allocations'] = [];
      for (const item of chosen) {
        const parsed = parseMoneyInput(lines[item.openItemId]?.amount ?? '');
        if (!parsed.ok) throw new Error(`${item.invoiceNumber || '—'}: ${parsed.error}`);
        allocations.push({ targetId: item.openItemId, amountMinor: parsed.value });
      }
      const missing = missingFieldsText([
        ['Zahlungsdatum', paymentDate === ''],
        ['Bezahlt über', !account],
      ]);
      if (missing) throw new Error(missing);
      await props.onRecord({ paymentDate, paymentAccountId: accountId, reference: trimmedOrAbsent(reference), allocations });
      props.onClose();
      await props.onRecorded({
        totalMinor: allocations.reduce((sum, a) => sum + a.amountMinor, 0),
        count: allocations.length,
        supplier: suppliers.find(([key]) => key === supplier)?.[1] ?? '—',
      });
    });

  return (
    <Modal
      title={BATCH_PAYMENT_TEXTS.title}
      onClose={working ? undefined : props.onClose}
      error={error}
      footer={
        <>
          <button type="button" onClick={props.onClose} disabled={working}>
            Abbrechen
          </button>
          <button type="submit" form="batch-payment-form" disabled={working || !account || chosen.length === 0}>
            {working ? 'Wird gebucht …' : 'Sammelzahlung buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-bank', accountId }]} />
      <p className="batch-intro">{BATCH_PAYMENT_TEXTS.oneSupplier}</p>
      <form
        id="batch-payment-form"
        className="expense-form batch-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <label className="field">
          <span>Lieferant</span>
          <select value={supplier} onChange={(e) => setSupplier(e.target.value)}>
            {suppliers.map(([key, name]) => (
              <option key={key} value={key}>
                {name}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>Zahlungsdatum</span>
          <input type="date" value={paymentDate} onChange={(e) => setPaymentDate(e.target.value)} />
        </label>
        <BankAccountChoice label="Bezahlt über" accounts={bookable} selectedId={accountId} onSelect={setAccountId} />
        <label className="field">
          <span>Referenz</span>
          <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
        <fieldset className="batch-items">
          <legend>Offene Posten</legend>
          {items.map((item) => {
            const line = lines[item.openItemId];
            const name = item.invoiceNumber || '—';
            return (
              <div className="batch-item" key={item.openItemId}>
                <label className="batch-item-check">
                  <input
                    type="checkbox"
                    checked={line?.included ?? false}
                    onChange={(e) => setLine(item.openItemId, { included: e.target.checked })}
                  />
                  <span>{`${name} · offen ${formatMoney(item.openMinor)}`}</span>
                </label>
                <label className="field">
                  <span>{`Zahlungsbetrag ${name} (CHF)`}</span>
                  <input
                    inputMode="decimal"
                    value={line?.amount ?? ''}
                    disabled={!line?.included}
                    onChange={(e) => setLine(item.openItemId, { amount: e.target.value })}
                  />
                </label>
              </div>
            );
          })}
        </fieldset>
        <dl className="expense-summary batch-summary">
          <dt>Rechnungen</dt>
          <dd>{chosen.length}</dd>
          <dt>Sammelzahlung total</dt>
          <dd className="amount-value">{formatMoney(total)}</dd>
        </dl>
        <BookingImpactPreview impacts={impact ? [impact] : []} incompleteReason={BATCH_PAYMENT_TEXTS.note} />
      </form>
    </Modal>
  );
}
