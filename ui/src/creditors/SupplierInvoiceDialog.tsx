import { useEffect, useState } from 'react';
import { RoleHint } from '../expenses/RoleHint';
import { storedFrom, useStoredAttachments } from '../expenses/expenseForms';
import type { StoredAttachment } from '../expenses/expenseForms';
import { Modal, Notice, StatusBadge, formatFileSize, formatMoney, AmountInput } from '../kit';
import { OPEN_ITEM_STATUSES, statusTone } from '../expenses/worklistRows';
import { errorText } from '../errorText';
import { AccountChoice } from '../payments/AccountChoice';
import { bookableAccounts, invoiceAmount, paidAmount } from '../payments/paymentForms';
import type { OpenItemRow } from '../payments/paymentForms';
import { ReceiptFileChooser } from './ReceiptFileChooser';
import { SupplierChooser } from './SupplierChooser';
import {
  DUE_BEFORE_INVOICE_CONFIRM,
  dueBeforeInvoiceText,
  emptyInvoiceFields,
  fieldsFromDraft,
  invoiceForm,
  isDuplicateRefusal,
} from './supplierInvoiceForm';
import type { InvoiceFields, SupplierInvoiceDraftRow } from './supplierInvoiceForm';
import type { SupplierInvoiceForm } from '../repositories/creditorRequests';

type Form = SupplierInvoiceForm;

export interface SupplierInvoiceDialogProps {
  /** The draft to continue, or none for a new invoice. */
  draft?: SupplierInvoiceDraftRow | null;
  suppliers: unknown;
  accounts: unknown;
  /** The invoice's open item once it has one (from the page's worklist). */
  openItem?: OpenItemRow | null;
  /** The open item of a document saved in this dialog, looked up in the page's worklist. */
  findOpenItem?: (documentId: string) => OpenItemRow | null;
  /** The open item of an invoice booked directly (its document id is not answered), by supplier and number. */
  findBookedOpenItem?: (supplierId: string, invoiceNumber: string) => OpenItemRow | null;
  /** The receipts already stored with a draft that is continued. */
  onListAttachments?: (documentId: string) => Promise<unknown>;
  /** The invoice was booked (the dialog stays open on it). */
  onBooked?: (text: string) => void;
  onCreateSupplier?: (displayName: string) => Promise<unknown>;
  onCreateDraft: (form: Form) => Promise<unknown>;
  onUpdateDraft: (documentId: string, form: Form) => Promise<unknown>;
  onConfirmDuplicateOverride: (form: Form, reason: string) => Promise<unknown>;
  onBookDirect: (form: Form, files: File[]) => Promise<unknown>;
  onFinalize: (documentId: string) => Promise<unknown>;
  onDeleteDraft: (documentId: string) => Promise<unknown>;
  onImportAttachment: (documentId: string, originalFileName: string, bytes: ArrayBuffer) => Promise<unknown>;
  onPay?: (item: OpenItemRow) => void;
  /** The confirmation of a payment booked from this dialog (a new id for each). */
  paymentNotice?: { text: string; id: number } | null;
  onCompleted?: () => Promise<void> | void;
  onClose: () => void;
}

/** The supplier invoice dialog: capture, save, book, delete and pay one supplier invoice. */
export function SupplierInvoiceDialog(props: SupplierInvoiceDialogProps) {
  const [fields, setFields] = useState<InvoiceFields>(() => (props.draft ? fieldsFromDraft(props.draft) : emptyInvoiceFields()));
  const [documentId, setDocumentId] = useState<string | null>(props.draft?.documentId ?? null);
  const [booked, setBooked] = useState(false);
  const [files, setFiles] = useState<File[]>([]);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  // Set after a duplicate refusal: what the override continues.
  const [override, setOverride] = useState<'save' | 'book' | null>(null);
  const [reason, setReason] = useState('');
  // The dates of an invoice due before its date that the user chose to book anyway.
  const [dueWarningSeen, setDueWarningSeen] = useState('');
  // The receipts stored with the saved draft (or booked with the invoice).
  const [stored, setStored] = useState<StoredAttachment[]>([]);
  useStoredAttachments(props.draft?.documentId, props.onListAttachments, setStored);
  // A payment booked from here replaces the booking's confirmation.
  const paymentNotice = props.paymentNotice ?? null;
  useEffect(() => {
    if (!paymentNotice) return;
    setError('');
    setNotice(paymentNotice.text);
  }, [paymentNotice]);

  const bookable = bookableAccounts(props.accounts);
  const account = bookable.find((a) => a.id === fields.accountId);
  const set = (patch: Partial<InvoiceFields>) => setFields((f) => ({ ...f, ...patch }));
  const ready = fields.supplierId !== '' && fields.accountId !== '';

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

  const form = (): Form | null => {
    const built = invoiceForm(fields);
    if (typeof built === 'string') {
      setError(built);
      return null;
    }
    return built;
  };

  // Receipts go into the saved draft one by one; a failed import leaves it.
  const importFiles = async (id: string) => {
    const pending = [...files];
    while (pending.length > 0) {
      const file = pending[0];
      const answer = await props.onImportAttachment(id, file.name, await file.arrayBuffer());
      setStored((list) => [...list, storedFrom(answer, file)]);
      pending.shift();
      setFiles([...pending]);
    }
  };

  const refused = (failure: unknown, fallback: string, next: 'save' | 'book') => {
    const text = errorText(failure, fallback);
    setError(text);
    if (isDuplicateRefusal(text) && documentId === null) setOverride(next);
  };

  const save = () =>
    run(async () => {
      const values = form();
      if (!values) return;
      let id = documentId;
      try {
        if (id === null) {
          const saved = (await props.onCreateDraft(values)) as { documentId: string };
          id = saved.documentId;
          setDocumentId(id);
        } else {
          await props.onUpdateDraft(id, values);
        }
      } catch (failure) {
        refused(failure, 'Entwurf konnte nicht gespeichert werden.', 'save');
        return;
      }
      try {
        await importFiles(id);
      } catch (failure) {
        setError(errorText(failure, 'Anhang konnte nicht lokal verschlüsselt gespeichert werden.'));
        await props.onCompleted?.();
        return;
      }
      await props.onCompleted?.();
      setNotice('Entwurf wurde gespeichert.');
    });

  const finalized = async () => {
    setBooked(true);
    await props.onCompleted?.();
    setNotice('Lieferantenrechnung wurde definitiv gebucht.');
    props.onBooked?.(`Lieferantenrechnung ${fields.invoiceNumber.trim()} wurde definitiv gebucht.`);
  };

  const dueWarning = dueBeforeInvoiceText(fields);
  const datePair = `${fields.invoiceDate}|${fields.dueDate}`;

  const book = () =>
    run(async () => {
      const values = form();
      if (!values) return;
      // An invoice due before its date is booked only when asked a second time.
      if (dueWarning && dueWarningSeen !== datePair) {
        setDueWarningSeen(datePair);
        setError(`${dueWarning} ${DUE_BEFORE_INVOICE_CONFIRM}`);
        return;
      }
      try {
        if (documentId === null) {
          await props.onBookDirect(values, files);
          setStored((list) => [...list, ...files.map((file) => storedFrom(null, file))]);
          setFiles([]);
        } else {
          await props.onUpdateDraft(documentId, values);
          await importFiles(documentId);
          await props.onFinalize(documentId);
        }
      } catch (failure) {
        refused(failure, 'Lieferantenrechnung konnte nicht gebucht werden.', 'book');
        return;
      }
      await finalized();
    });

  // A new draft despite a possible duplicate, with the given reason; a
  // refused direct booking continues with the receipts and the finalizing.
  const confirmOverride = () =>
    run(async () => {
      const values = form();
      if (!values) return;
      let id: string;
      try {
        const saved = (await props.onConfirmDuplicateOverride(values, reason)) as { documentId: string };
        id = saved.documentId;
        setDocumentId(id);
        setOverride(null);
        setReason('');
        await importFiles(id);
        if (override === 'book') await props.onFinalize(id);
      } catch (failure) {
        setError(errorText(failure, 'Entwurf konnte nicht gespeichert werden.'));
        await props.onCompleted?.();
        return;
      }
      if (override === 'book') await finalized();
      else {
        await props.onCompleted?.();
        setNotice('Entwurf wurde gespeichert.');
      }
    });

  const remove = () =>
    run(async () => {
      if (documentId === null) return;
      try {
        await props.onDeleteDraft(documentId);
      } catch (failure) {
        setError(errorText(failure, 'Entwurf konnte nicht gelöscht werden.'));
        return;
      }
      await props.onCompleted?.();
      props.onClose();
    });

  const openItem =
    props.openItem ??
    (documentId !== null
      ? props.findOpenItem?.(documentId) ?? null
      : booked
        ? props.findBookedOpenItem?.(fields.supplierId, fields.invoiceNumber.trim()) ?? null
        : null);
  const payable = openItem && openItem.openMinor > 0 && props.onPay ? openItem : null;
  const locked = running || booked;
  const itemStatus = openItem ? OPEN_ITEM_STATUSES[String(openItem.status ?? '')] ?? (openItem.openMinor > 0 ? 'Offen' : 'Bezahlt') : null;
  return (
    <Modal
      title={booked ? 'Lieferantenrechnung' : documentId ? 'Lieferantenrechnung bearbeiten' : 'Neue Lieferantenrechnung'}
      onClose={running ? undefined : props.onClose}
      error={error}
      footer={
        <>
          <button type="button" onClick={props.onClose} disabled={running}>
            {booked ? 'Schliessen' : 'Abbrechen'}
          </button>
          {documentId && !booked ? (
            <button type="button" onClick={() => void remove()} disabled={running}>
              Entwurf löschen
            </button>
          ) : null}
          {payable ? (
            <button type="button" onClick={() => props.onPay?.(payable)} disabled={running}>
              Zahlung erfassen
            </button>
          ) : null}
          {!booked ? (
            <>
              <button type="button" onClick={() => void save()} disabled={running || !ready}>
                Als Entwurf speichern
              </button>
              <button type="submit" form="supplier-invoice-form" className="primary" disabled={running || !ready}>
                {running ? 'Wird gebucht …' : 'Definitiv buchen'}
              </button>
            </>
          ) : null}
        </>
      }
    >
      <RoleHint error={error} needs={[{ kind: 'default-payables' }, { kind: 'expense-role', accountId: fields.accountId }]} />
      <StatusBadge label={booked ? 'Gebucht' : 'Entwurf'} tone={booked ? 'success' : 'neutral'} />
      {notice ? (
        <Notice kind="status">
          {notice}
        </Notice>
      ) : null}
      {openItem && itemStatus ? (
        <section aria-label="Zahlungsstand">
          <dl className="payment-summary">
          <dt>Zahlungsstand</dt>
          <dd>
            <StatusBadge label={itemStatus} tone={statusTone(itemStatus)} />
          </dd>
          <dt>Rechnungsbetrag</dt>
          <dd className="amount-value">{formatMoney(invoiceAmount(openItem))}</dd>
          <dt>Bereits bezahlt</dt>
          <dd className="amount-value">{formatMoney(paidAmount(openItem))}</dd>
          <dt>Offen</dt>
          <dd className="amount-value">{formatMoney(openItem.openMinor)}</dd>
          </dl>
        </section>
      ) : null}
      {override ? (
        <section className="duplicate-override" aria-label="Möglicher Doppelbeleg">
          <p>
            Für diesen Lieferanten ist bereits eine Rechnung mit dieser Nummer erfasst. Ist es eine andere Rechnung, geben Sie kurz
            an, weshalb, und speichern Sie trotzdem.
          </p>
          <label className="field">
            <span>Begründung</span>
            <input value={reason} onChange={(e) => setReason(e.target.value)} />
          </label>
          <button type="button" onClick={() => void confirmOverride()} disabled={running || reason.trim() === ''}>
            Trotzdem speichern
          </button>
        </section>
      ) : null}
      <form
        id="supplier-invoice-form"
        onSubmit={(event) => {
          event.preventDefault();
          void book();
        }}
      >
        <SupplierChooser
          suppliers={props.suppliers}
          value={fields.supplierId}
          onChange={(supplierId) => set({ supplierId })}
          onCreate={props.onCreateSupplier}
          disabled={locked}
          onNotice={setNotice}
          onError={setError}
        />
        <fieldset disabled={locked}>
          <label className="field">
            <span>Rechnungsnummer</span>
            <input required value={fields.invoiceNumber} onChange={(e) => set({ invoiceNumber: e.target.value })} />
          </label>
          <label className="field">
            <span>Rechnungsdatum</span>
            <input type="date" required value={fields.invoiceDate} onChange={(e) => set({ invoiceDate: e.target.value })} />
          </label>
          <label className="field">
            <span>Fällig am</span>
            <input
              type="date"
              value={fields.dueDate}
              aria-invalid={dueWarning ? true : undefined}
              aria-describedby={dueWarning ? 'supplier-invoice-due-warning' : undefined}
              onChange={(e) => set({ dueDate: e.target.value })}
            />
            {dueWarning && !booked ? (
              <small id="supplier-invoice-due-warning" className="field-warning" role="note">
                {dueWarning}
              </small>
            ) : null}
          </label>
          <label className="field">
            <span>Geplantes Zahldatum</span>
            <input
              type="date"
              value={fields.plannedPaymentDate || fields.dueDate}
              onChange={(e) => set({ plannedPaymentDate: e.target.value })}
            />
          </label>
          <label className="field">
            <span>Betrag (CHF)</span>
            <AmountInput label="Betrag (CHF)" placeholder="0.00" value={fields.amount} onChange={(amount) => set({ amount })} />
          </label>
          <AccountChoice label="Aufwandskonto" accounts={bookable} selected={account} onSelect={(accountId) => set({ accountId })} />
          <ReceiptFileChooser files={files} onChoose={setFiles} />
          {stored.length > 0 ? (
            <ul className="expense-receipt-list" aria-label="Gespeicherte Anhänge">
              {stored.map((attachment) => (
                <li key={attachment.attachmentId}>
                  <span>
                    {attachment.originalFileName} · {formatFileSize(attachment.plaintextSize)}
                  </span>
                </li>
              ))}
            </ul>
          ) : null}
        </fieldset>
      </form>
    </Modal>
  );
}
