import { useState } from 'react';
import { formatMoney, parseMoneyInput } from '../kit';
import { errorText } from '../errorText';
import { BookingWorkflowModal } from '../journal/BookingWorkflowModal';
import { SupplierChooser } from '../creditors/SupplierChooser';
import { AccountChoice } from '../payments/AccountChoice';
import { bookableAccounts } from '../payments/paymentForms';
import { DialogNotices } from '../expenses/DialogNotices';
import { ReceiptsPanel } from '../expenses/ReceiptsPanel';
import { storedFrom } from '../expenses/expenseForms';
import type { StoredAttachment } from '../expenses/expenseForms';
import type { CreditorDraftItem } from '../expenses/worklistRows';
import type { CashExpenseDraftRequest } from '../repositories/commandContract';
import { CASH_TEXTS, amountFieldText, cashExpenseCategories, cashRefusalText } from './cashBook';
import { CashReceiptsDialog } from './CashReceiptsDialog';
import type { ReceiptActions } from './CashReceiptsDialog';

export interface CashExpenseFields {
  supplierId: string;
  date: string;
  amount: string;
  description: string;
  reference: string;
  categoryAccountId: string;
}

export interface CashExpenseDialogProps extends ReceiptActions {
  /** A saved cash expense draft to continue, or none for a new expense. */
  draft: CreditorDraftItem | null;
  cashAccountLabel: string;
  suppliers: unknown;
  accounts: unknown;
  onCreateSupplier: (displayName: string) => Promise<unknown>;
  onCreateDraft: (form: CashExpenseDraftRequest) => Promise<unknown>;
  onFinalize: (documentId: string) => Promise<unknown>;
  onDeleteDraft: (documentId: string) => Promise<unknown>;
  onImportAttachment: (documentId: string, originalFileName: string, bytes: ArrayBuffer) => Promise<unknown>;
  /** After every successful action: the cash book and the expense lists are loaded again. */
  onCompleted: () => Promise<void>;
  /** The dialog closed after a definitive booking, with the panel's status text. */
  onBooked: (status: string) => void;
  onClose: () => void;
}

function fieldsOf(draft: CreditorDraftItem | null): CashExpenseFields {
  if (!draft) return { supplierId: '', date: '', amount: '', description: '', reference: '', categoryAccountId: '' };
  return {
    supplierId: draft.supplierId ?? '',
    date: draft.documentDate ?? '',
    amount: amountFieldText(draft.totalMinor),
    description: draft.description ?? '',
    reference: draft.reference ?? '',
    categoryAccountId: draft.lines?.[0]?.accountId ?? '',
  };
}

/** The draft request of the fields, or the refusal to show. */
export function cashExpenseRequest(fields: CashExpenseFields): CashExpenseDraftRequest | string {
  const description = fields.description.trim();
  if (!fields.supplierId || !fields.date || fields.amount.trim() === '' || !description || !fields.categoryAccountId)
    return CASH_TEXTS.required;
  const amount = parseMoneyInput(fields.amount);
  if (!amount.ok) return amount.error;
  const reference = fields.reference.trim();
  return {
    supplierId: fields.supplierId,
    ...(reference === '' ? {} : { receiptReference: reference }),
    occurredOn: fields.date,
    description,
    amountMinor: amount.value,
    categoryAccountId: fields.categoryAccountId,
  };
}

function documentIdOf(answer: unknown): string {
  const id = answer && typeof answer === 'object' ? (answer as { documentId?: unknown }).documentId : undefined;
  if (typeof id !== 'string' || id === '') throw new Error(CASH_TEXTS.saveFailed);
  return id;
}

/** "Kassenausgabe": a cash expense drafted with its receipts and booked out of the cash box. */
export function CashExpenseDialog(props: CashExpenseDialogProps) {
  const [fields, setFields] = useState<CashExpenseFields>(() => fieldsOf(props.draft));
  const [draftId, setDraftId] = useState<string | null>(props.draft?.documentId ?? null);
  const [chosen, setChosen] = useState<File[]>([]);
  const [stored, setStored] = useState<StoredAttachment[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const [showStored, setShowStored] = useState(false);

  const set = (patch: Partial<CashExpenseFields>) => setFields((f) => ({ ...f, ...patch }));
  const accounts = cashExpenseCategories(bookableAccounts(props.accounts), props.cashAccountLabel);
  const category = accounts.find((a) => a.id === fields.categoryAccountId);
  const typed = parseMoneyInput(fields.amount);
  const locked = busy || draftId !== null;

  const run = async (book: boolean) => {
    if (busy) return;
    setError('');
    setStatus('');
    setBusy(true);
    let documentId = draftId;
    // A draft stored by this call stays stored whatever fails after it: the
    // lists then show it, so it can be found and deleted after closing.
    let created = false;
    const showCreated = async () => {
      if (!created) return;
      try {
        await props.onCompleted();
      } catch {
        // The lists' own reload reports its failure; the dialog keeps its error.
      }
    };
    try {
      if (documentId === null) {
        const request = cashExpenseRequest(fields);
        if (typeof request === 'string') {
          setError(request);
          return;
        }
        documentId = documentIdOf(await props.onCreateDraft(request));
        created = true;
        setDraftId(documentId);
      }
      const pending = [...chosen];
      const imported: StoredAttachment[] = [];
      for (let i = 0; i < pending.length; i++) {
        try {
          imported.push(storedFrom(await props.onImportAttachment(documentId, pending[i].name, await pending[i].arrayBuffer()), pending[i]));
        } catch (failure) {
          // What was stored stays stored; the rest stays chosen.
          setStored((list) => [...list, ...imported]);
          setChosen(pending.slice(i));
          setError(errorText(failure, CASH_TEXTS.attachmentFailed));
          await showCreated();
          return;
        }
      }
      setStored((list) => [...list, ...imported]);
      setChosen([]);
      if (book) {
        await props.onFinalize(documentId);
        props.onBooked(CASH_TEXTS.booked);
        await props.onCompleted();
        return;
      }
      setStatus(CASH_TEXTS.saved);
      await props.onCompleted();
    } catch (failure) {
      setError(cashRefusalText(failure, CASH_TEXTS.saveFailed));
      await showCreated();
    } finally {
      setBusy(false);
    }
  };

  const close = () => {
    if (busy) return;
    if (draftId !== null && chosen.length > 0) {
      setError(CASH_TEXTS.unsavedFiles);
      return;
    }
    props.onClose();
  };

  const remove = async () => {
    if (busy || draftId === null) return;
    setError('');
    setStatus('');
    setBusy(true);
    try {
      await props.onDeleteDraft(draftId);
      setDraftId(null);
      setChosen([]);
      setStored([]);
      setStatus(CASH_TEXTS.deleted);
      await props.onCompleted();
    } catch (failure) {
      setError(errorText(failure, CASH_TEXTS.deleteFailed));
    } finally {
      setBusy(false);
    }
  };

  // The notices stand in the dialog's body, above the fields: in the footer
  // a long refusal would grow over the last fields.
  const notices = status ? <DialogNotices error="" notice={status} /> : null;
  const general = (
    <>
    {notices}
    <form
      id="cash-expense-form"
      className="expense-form"
      onSubmit={(event) => {
        event.preventDefault();
        void run(true);
      }}
    >
      <SupplierChooser
        suppliers={props.suppliers}
        value={fields.supplierId}
        onChange={(supplierId) => set({ supplierId })}
        onCreate={props.onCreateSupplier}
        disabled={locked}
        onNotice={setStatus}
        onError={setError}
      />
      <fieldset disabled={locked}>
        <label className="field">
          <span>Datum *</span>
          <input type="date" value={fields.date} onChange={(e) => set({ date: e.target.value })} />
        </label>
        <label className="field">
          <span>Betrag (CHF) *</span>
          <input placeholder="0.00" inputMode="decimal" value={fields.amount} onChange={(e) => set({ amount: e.target.value })} />
        </label>
        <label className="field expense-form-wide">
          <span>Beschreibung *</span>
          <input placeholder="z. B. Büromaterial" value={fields.description} onChange={(e) => set({ description: e.target.value })} />
        </label>
        <label className="field">
          <span>Referenz</span>
          <input placeholder="Belegreferenz" value={fields.reference} onChange={(e) => set({ reference: e.target.value })} />
        </label>
        <AccountChoice
          label="Kategorie / Konto"
          accounts={accounts}
          selected={category}
          onSelect={(categoryAccountId) => set({ categoryAccountId })}
        />
        <p className="cash-expense-category-hint">{CASH_TEXTS.categoryHint}</p>
      </fieldset>
      <p className="cash-expense-effect">
        {`Kassenkonto: ${props.cashAccountLabel}. Die Ausgabe vermindert den Kassenbestand um ${formatMoney(typed.ok ? typed.value : 0)}.`}
      </p>
    </form>
    </>
  );

  const receipts = (
    <>
      {notices}
      {draftId !== null ? (
        <p>
          <button type="button" onClick={() => setShowStored(true)} disabled={busy}>
            Gespeicherte Belege anzeigen
          </button>
        </p>
      ) : null}
      <div role="group" aria-label="Kassenausgabenanhänge auswählen">
        <ReceiptsPanel
          hint={CASH_TEXTS.receiptsHint}
          chosen={chosen}
          stored={stored}
          disabled={busy}
          onChoose={(files) => {
            setChosen((list) => [...list, ...files]);
            if (draftId !== null) setStatus(CASH_TEXTS.newFiles);
          }}
          onRemove={(index) => setChosen((list) => list.filter((_, i) => i !== index))}
        />
      </div>
    </>
  );

  const footer = (
    <>
      <button type="button" onClick={close} disabled={busy}>
        {draftId !== null ? 'Schliessen' : 'Abbrechen'}
      </button>
      <button type="button" onClick={() => void run(false)} disabled={busy}>
        Als Entwurf speichern
      </button>
      {draftId !== null ? (
        <button type="button" data-tone="danger" onClick={() => void remove()} disabled={busy}>
          Entwurf löschen
        </button>
      ) : null}
      <button type="button" data-tone="primary" onClick={() => void run(true)} disabled={busy}>
        {busy ? 'Wird gebucht …' : 'Definitiv buchen'}
      </button>
    </>
  );

  return (
    <>
      <BookingWorkflowModal
        title="Kassenausgabe"
        status={draftId !== null ? { label: 'Entwurf', tone: 'warning' } : { label: 'Neu', tone: 'neutral' }}
        onClose={close}
        footer={footer}
        error={error}
        tabs={[
          { id: 'cash-general', label: 'Allgemein', content: general },
          { id: 'cash-receipts', label: 'Belege', content: receipts },
        ]}
      />
      {showStored && draftId !== null ? (
        <CashReceiptsDialog
          title="Gespeicherte Belege"
          documentId={draftId}
          onListAttachments={props.onListAttachments}
          onReadAttachment={props.onReadAttachment}
          onExportAttachment={props.onExportAttachment}
          onClose={() => setShowStored(false)}
        />
      ) : null}
    </>
  );
}
