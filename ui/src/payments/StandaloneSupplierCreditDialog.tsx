import { useState } from 'react';
import { BookingImpactPreview, Modal, Notice, bookingImpactLine, formatMoney, readAmountInput, AmountInput } from '../kit';
import { errorText } from '../errorText';
import { ReceiptFileChooser } from '../creditors/ReceiptFileChooser';
import { SupplierChooser } from '../creditors/SupplierChooser';
import { AccountChoice } from './AccountChoice';
import { RoleHint } from '../expenses/RoleHint';
import { bookableAccounts, trimmedOrAbsent } from './paymentForms';
import type { OpenItemRow } from './paymentForms';

export type SupplierCreditInput = {
  supplierId: string;
  codingAccountId: string;
  creditNumber: string;
  creditDate: string;
  amountMinor: number;
  note: string | undefined;
};

interface SavedCredit {
  supplierCreditId: string;
  documentId: string;
}

export interface StandaloneSupplierCreditDialogProps {
  suppliers: unknown;
  accounts: unknown;
  onCreateSupplier?: (displayName: string) => Promise<unknown>;
  onCreateDraft: (input: SupplierCreditInput) => Promise<unknown>;
  onFinalize: (values: { supplierCreditId: string; allocations: { openItemId: string; amountMinor: number }[] }) => Promise<unknown>;
  /** The open items of the page, offered for setting the credit against invoices of its supplier. */
  openItems?: (OpenItemRow & { supplierContactId?: string | null })[];
  /** The credit was booked (the dialog is closed by then). */
  onBooked?: (text: string) => void;
  onImportAttachment: (documentId: string, originalFileName: string, bytes: ArrayBuffer) => Promise<unknown>;
  onDeleteDraft?: (documentId: string) => Promise<unknown>;
  onCompleted?: () => Promise<void> | void;
  onClose: () => void;
}

const CODING_NOTE = 'Die Gegenwirkung auf das Lieferantenguthaben wird bei der definitiven Buchung nativ geprüft.';

/** "Eigenständige Lieferantengutschrift": a supplier credit that refers to no invoice. */
export function StandaloneSupplierCreditDialog(props: StandaloneSupplierCreditDialogProps) {
  const [supplierId, setSupplierId] = useState('');
  const [creditNumber, setCreditNumber] = useState('');
  const [creditDate, setCreditDate] = useState('');
  const [amount, setAmount] = useState('');
  const [accountId, setAccountId] = useState('');
  const [note, setNote] = useState('');
  const [files, setFiles] = useState<File[]>([]);
  const [saved, setSaved] = useState<SavedCredit | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [offsets, setOffsets] = useState<Record<string, string>>({});

  const bookable = bookableAccounts(props.accounts);
  const account = bookable.find((a) => a.id === accountId);
  const parsed = readAmountInput(amount);
  const impact = account && parsed.ok ? bookingImpactLine({ ...account, accountId: account.id }, 'credit', parsed.value) : null;
  const locked = running || saved !== null;
  const ready = supplierId !== '' && accountId !== '';
  // Invoices of the chosen supplier with an open amount, which the credit may be set against.
  const invoices = (props.openItems ?? []).filter((i) => i.supplierContactId === supplierId && i.openMinor > 0);
  const allocations = (): { openItemId: string; amountMinor: number }[] | string => {
    const list: { openItemId: string; amountMinor: number }[] = [];
    for (const invoice of invoices) {
      const typed = offsets[invoice.openItemId] ?? '';
      if (typed.trim() === '') continue;
      const parsed = readAmountInput(typed);
      if (!parsed.ok) return `${invoice.invoiceNumber || '—'}: ${parsed.error}`;
      list.push({ openItemId: invoice.openItemId, amountMinor: parsed.value });
    }
    return list;
  };

  const input = (): SupplierCreditInput | string => {
    const typed = readAmountInput(amount);
    if (!typed.ok) return typed.error || 'Gutschriftbetrag ist ungültig.';
    if (!ready) return 'Lieferant und explizite Kontierung sind erforderlich.';
    return {
      supplierId,
      codingAccountId: accountId,
      creditNumber: creditNumber.trim(),
      creditDate,
      amountMinor: typed.value,
      note: trimmedOrAbsent(note),
    };
  };

  // The draft first, then each chosen receipt into it; a failed import
  // leaves the saved draft.
  const saveDraft = async (): Promise<SavedCredit | null> => {
    const values = input();
    if (typeof values === 'string') {
      setError(values);
      return null;
    }
    let draft: SavedCredit;
    try {
      draft = (await props.onCreateDraft(values)) as SavedCredit;
    } catch (failure) {
      setError(errorText(failure, 'Gutschrift konnte nicht als Entwurf gespeichert werden.'));
      return null;
    }
    setSaved(draft);
    try {
      for (const file of files) await props.onImportAttachment(draft.documentId, file.name, await file.arrayBuffer());
    } catch (failure) {
      setError(errorText(failure, 'Anhang konnte nicht lokal verschlüsselt gespeichert werden.'));
      return null;
    }
    setFiles([]);
    return draft;
  };

  const run = async (work: () => Promise<void>) => {
    setRunning(true);
    setError('');
    setNotice('');
    try {
      await work();
    } finally {
      setRunning(false);
    }
  };

  const saveOnly = () =>
    run(async () => {
      const draft = await saveDraft();
      if (!draft) return;
      await props.onCompleted?.();
      setNotice('Gutschrift wurde als Entwurf gespeichert.');
    });

  const book = () =>
    run(async () => {
      const offset = allocations();
      if (typeof offset === 'string') {
        setError(offset);
        return;
      }
      const draft = saved ?? (await saveDraft());
      if (!draft) return;
      await props.onCompleted?.();
      try {
        await props.onFinalize({ supplierCreditId: draft.supplierCreditId, allocations: offset });
      } catch (failure) {
        setError(errorText(failure, 'Entwurf wurde gespeichert, konnte aber nicht definitiv erfasst werden.'));
        return;
      }
      // The page's lists show the credit as final, no longer as the draft saved on the way.
      await props.onCompleted?.();
      setNotice('Eigenständige Gutschrift wurde zur Prüfung eingereicht und definitiv erfasst.');
      props.onClose();
      props.onBooked?.('Eigenständige Gutschrift wurde zur Prüfung eingereicht und definitiv erfasst.');
    });

  const deleteDraft = () =>
    run(async () => {
      if (!saved || !props.onDeleteDraft) return;
      try {
        await props.onDeleteDraft(saved.documentId);
      } catch (failure) {
        setError(errorText(failure, 'Entwurf konnte nicht gelöscht werden.'));
        return;
      }
      setSaved(null);
      await props.onCompleted?.();
      setNotice('Entwurf und zugehörige Anhänge wurden kontrolliert gelöscht.');
    });

  const closable = !running && saved === null;
  return (
    <Modal
      title="Eigenständige Lieferantengutschrift"
      onClose={closable ? props.onClose : undefined}
      error={error}
      footer={
        <>
          <button type="button" onClick={props.onClose} disabled={!closable}>
            Abbrechen
          </button>
          {saved && props.onDeleteDraft ? (
            <button type="button" onClick={() => void deleteDraft()} disabled={running}>
              Entwurf kontrolliert löschen
            </button>
          ) : null}
          {saved === null ? (
            <button type="button" onClick={() => void saveOnly()} disabled={running || !ready}>
              Als Entwurf speichern
            </button>
          ) : null}
          <button type="submit" form="standalone-credit-form" className="primary" disabled={running || !ready}>
            {running ? 'Wird geprüft …' : 'Definitiv buchen'}
          </button>
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-payables' }]} />
      <p>
        Rechnungsbezug: <strong>Keine Rechnung / eigenständige Gutschrift</strong>
      </p>
      <p>Eigenständige Gutschriften müssen ausdrücklich kontiert und geprüft werden.</p>
      {notice ? (
        <Notice kind="status">
          {notice}
        </Notice>
      ) : null}
      <form
        id="standalone-credit-form"
        onSubmit={(event) => {
          event.preventDefault();
          void book();
        }}
      >
        <SupplierChooser
          suppliers={props.suppliers}
          value={supplierId}
          onChange={setSupplierId}
          onCreate={props.onCreateSupplier}
          disabled={locked}
          onNotice={setNotice}
          onError={setError}
        />
        <fieldset disabled={locked}>
          <label className="field">
            <span>Gutschriftnummer *</span>
            <input required value={creditNumber} onChange={(e) => setCreditNumber(e.target.value)} />
          </label>
          <label className="field">
            <span>Datum *</span>
            <input type="date" required value={creditDate} onChange={(e) => setCreditDate(e.target.value)} />
          </label>
          <label className="field">
            <span>Betrag (CHF) *</span>
            <AmountInput label="Betrag (CHF) *" placeholder="0.00" value={amount} onChange={setAmount} />
          </label>
          <AccountChoice label="Kontierung *" accounts={bookable} selected={account} onSelect={setAccountId} />
          <BookingImpactPreview impacts={impact ? [impact] : []} incompleteReason={CODING_NOTE} />
          <label className="field">
            <span>Notiz</span>
            <textarea value={note} onChange={(e) => setNote(e.target.value)} />
          </label>
          <ReceiptFileChooser files={files} onChoose={setFiles} />
        </fieldset>
        {invoices.length > 0 ? (
          <fieldset className="batch-items" disabled={running}>
            <legend>Mit Rechnung verrechnen</legend>
            <p className="batch-intro">
              Optional: Betrag je offene Rechnung des Lieferanten, der mit der Gutschrift verrechnet wird. Der Rest bleibt für eine
              Rückerstattung verfügbar.
            </p>
            {invoices.map((invoice) => (
              <label className="field" key={invoice.openItemId}>
                <span>{`${invoice.invoiceNumber || '—'} · offen ${formatMoney(invoice.openMinor)}`}</span>
                <input
                  inputMode="decimal"
                  placeholder="0.00"
                  value={offsets[invoice.openItemId] ?? ''}
                  onChange={(e) => setOffsets((o) => ({ ...o, [invoice.openItemId]: e.target.value }))}
                />
              </label>
            ))}
          </fieldset>
        ) : null}
      </form>
    </Modal>
  );
}
