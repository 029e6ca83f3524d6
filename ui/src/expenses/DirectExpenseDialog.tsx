import { useState } from 'react';
import { BookingImpactPreview, parseMoneyInput } from '../kit';
import { BookingWorkflowModal } from '../journal/BookingWorkflowModal';
import { useRunAction } from '../frame/runAction';
import { SupplierChooser } from '../creditors/SupplierChooser';
import { AccountChoice } from '../payments/AccountChoice';
import { accountLabel, bookableAccounts, trimmedOrAbsent } from '../payments/paymentForms';
import { DialogNotices } from './DialogNotices';
import {
  DELETE_DRAFT_FALLBACK,
  DraftAttachmentError,
  IMPORT_INTO_DRAFT_FALLBACK,
  documentIdOf,
  draftAmountText,
  impactLines,
  previewAmount,
  saveDraftWithAttachments,
  storedFrom,
  useStoredAttachments,
} from './expenseForms';
import type { Importer, StoredAttachment } from './expenseForms';
import { ReceiptsPanel } from './ReceiptsPanel';
import type { CreditorDraftItem } from './worklistRows';

type Form = Record<string, unknown>;

export interface DirectFields {
  supplierId: string;
  date: string;
  amount: string;
  description: string;
  reference: string;
  note: string;
  expenseAccountId: string;
  paymentAccountId: string;
}

export const DIRECT_TEXTS = {
  required: 'Lieferant, Datum, Betrag, Beschreibung, Aufwand / Anlage und Bezahlt über sind erforderlich.',
  saveFailed: 'Direkt bezahlte Ausgabe konnte nicht gespeichert werden.',
  bookFailed: 'Direkt bezahlte Ausgabe konnte nicht definitiv gebucht werden.',
  savedNew: 'Entwurf mit verschlüsselten Anhängen gespeichert.',
  updated: 'Entwurf wurde aktualisiert.',
  deleted: 'Entwurf und zugehörige Anhänge wurden kontrolliert gelöscht.',
  closeRefused: 'Der gespeicherte Entwurf kann erst nach Abschluss oder kontrolliertem Löschen geschlossen werden.',
  impactNote: 'Wähle Aufwand / Anlage und Bezahlt über, damit die Kontenwirkung vollständig angezeigt wird.',
} as const;

export function emptyDirectFields(): DirectFields {
  return { supplierId: '', date: '', amount: '', description: '', reference: '', note: '', expenseAccountId: '', paymentAccountId: '' };
}

export function directFieldsFromDraft(draft: CreditorDraftItem): DirectFields {
  return {
    supplierId: draft.supplierId ?? '',
    date: draft.documentDate ?? '',
    amount: draftAmountText(draft.totalMinor),
    description: draft.description ?? '',
    reference: draft.reference ?? '',
    note: draft.note ?? '',
    expenseAccountId: draft.lines?.[0]?.accountId ?? '',
    paymentAccountId: draft.paymentAccountId ?? '',
  };
}

/** The direct expense input of the repository's builder, or the refusal to show. */
export function directExpenseForm(fields: DirectFields): Form | string {
  const description = fields.description.trim();
  if (
    !fields.supplierId ||
    !fields.date ||
    fields.amount.trim() === '' ||
    !description ||
    !fields.expenseAccountId ||
    !fields.paymentAccountId
  ) {
    return DIRECT_TEXTS.required;
  }
  const amount = parseMoneyInput(fields.amount);
  if (!amount.ok) return amount.error;
  return {
    supplier: { kind: 'existing', contactId: fields.supplierId },
    documentDate: fields.date,
    description,
    reference: trimmedOrAbsent(fields.reference),
    note: trimmedOrAbsent(fields.note),
    totalMinor: amount.value,
    paymentAccountId: fields.paymentAccountId,
    lines: [{ accountId: fields.expenseAccountId, amountMinor: amount.value }],
  };
}

export interface DirectExpenseDialogProps {
  /** A saved direct expense draft to continue, or none for a new one. */
  draft?: CreditorDraftItem | null;
  suppliers: unknown;
  accounts: unknown;
  onCreateSupplier: (displayName: string) => Promise<unknown>;
  onCreateDraft: (form: Form) => Promise<unknown>;
  onUpdateDraft: (documentId: string, form: Form) => Promise<unknown>;
  onBookDirect: (form: Form, files: File[]) => Promise<unknown>;
  onFinalize: (documentId: string) => Promise<unknown>;
  onDeleteDraft: (documentId: string) => Promise<unknown>;
  onImportAttachment: Importer;
  onListAttachments?: (documentId: string) => Promise<unknown>;
  onCompleted: () => Promise<void>;
  onClose: () => void;
}

type Pending = 'book' | 'save' | 'finalize' | 'delete' | 'import' | null;

/** "Direkt bezahlte Ausgabe": an expense already paid, captured with its receipts and booked. */
export function DirectExpenseDialog(props: DirectExpenseDialogProps) {
  const [fields, setFields] = useState<DirectFields>(() => (props.draft ? directFieldsFromDraft(props.draft) : emptyDirectFields()));
  const [files, setFiles] = useState<File[]>([]);
  const [documentId, setDocumentId] = useState<string | null>(props.draft?.documentId ?? null);
  const [editing, setEditing] = useState(false);
  const [stored, setStored] = useState<StoredAttachment[]>([]);
  const [pending, setPending] = useState<Pending>(null);
  const [notice, setNotice] = useState('');
  const [otherError, setOtherError] = useState('');
  const runner = useRunAction({
    onStart: () => {
      setNotice('');
      setOtherError('');
    },
    onWorking: (working) => {
      if (!working) setPending(null);
    },
  });
  const error = otherError || runner.error;
  const running = runner.working;

  useStoredAttachments(props.draft?.documentId, props.onListAttachments, setStored);

  const bookable = bookableAccounts(props.accounts);
  const expenseAccount = bookable.find((a) => a.id === fields.expenseAccountId);
  const paymentAccount = bookable.find((a) => a.id === fields.paymentAccountId);
  const impacts = impactLines(expenseAccount, paymentAccount, previewAmount(fields.amount));
  const saved = documentId !== null;
  const locked = running || (saved && !editing);
  const set = (patch: Partial<DirectFields>) => setFields((f) => ({ ...f, ...patch }));

  const clear = () => {
    setFields(emptyDirectFields());
    setFiles([]);
    setDocumentId(null);
    setEditing(false);
    setStored([]);
  };
  const closeAndClear = () => {
    clear();
    props.onClose();
  };

  const form = (): Form => {
    const built = directExpenseForm(fields);
    if (typeof built === 'string') throw new Error(built);
    return built;
  };

  const bookDirect = () => {
    setPending('book');
    return runner.runAction(DIRECT_TEXTS.bookFailed, async () => {
      await props.onBookDirect(form(), files);
      await props.onCompleted();
      closeAndClear();
    });
  };

  const save = () => {
    setPending('save');
    return runner.runAction(DIRECT_TEXTS.saveFailed, async () => {
      const values = form();
      const wasNew = documentId === null;
      const keep = (id: string, imported: StoredAttachment[]) => {
        setDocumentId(id);
        setStored((list) => [...list, ...imported]);
        setFiles([]);
        setEditing(false);
      };
      try {
        const result = await saveDraftWithAttachments(
          async () => {
            if (documentId === null) return documentIdOf(await props.onCreateDraft(values));
            await props.onUpdateDraft(documentId, values);
            return documentId;
          },
          files,
          props.onImportAttachment,
        );
        keep(result.documentId, result.imported);
      } catch (failure) {
        if (!(failure instanceof DraftAttachmentError)) throw failure;
        keep(failure.documentId, failure.imported);
        await props.onCompleted();
        throw failure;
      }
      await props.onCompleted();
      setNotice(wasNew ? DIRECT_TEXTS.savedNew : DIRECT_TEXTS.updated);
    });
  };

  const finalize = () => {
    if (documentId === null) return undefined;
    setPending('finalize');
    return runner.runAction(DIRECT_TEXTS.bookFailed, async () => {
      await props.onFinalize(documentId);
      await props.onCompleted();
      closeAndClear();
    });
  };

  const remove = () => {
    if (documentId === null) return undefined;
    setPending('delete');
    return runner.runAction(DELETE_DRAFT_FALLBACK, async () => {
      await props.onDeleteDraft(documentId);
      clear();
      await props.onCompleted();
      setNotice(DIRECT_TEXTS.deleted);
    });
  };

  // Once saved, new receipts go into the draft at once, all together.
  const choose = (chosen: File[]) => {
    if (documentId === null) {
      setFiles((list) => [...list, ...chosen]);
      return;
    }
    setPending('import');
    void runner.runAction(IMPORT_INTO_DRAFT_FALLBACK, async () => {
      const settled = await Promise.allSettled(
        chosen.map(async (file) => storedFrom(await props.onImportAttachment(documentId, file.name, await file.arrayBuffer()), file)),
      );
      const added = settled.flatMap((result) => (result.status === 'fulfilled' ? [result.value] : []));
      setStored((list) => [...list, ...added]);
      const failed = settled.find((result) => result.status === 'rejected');
      if (failed) throw (failed as PromiseRejectedResult).reason;
    });
  };

  // A saved draft that is being changed stays open until it is saved, booked
  // or deleted; anything else closes and leaves the dialog empty.
  const close = () => {
    if (running) return;
    if (saved && editing) {
      setOtherError(DIRECT_TEXTS.closeRefused);
      return;
    }
    closeAndClear();
  };

  const submit = () => {
    if (!saved) void bookDirect();
    else if (editing) void save();
    else void finalize();
  };

  const submitLabel = (() => {
    if (!saved) return pending === 'book' ? 'Wird gebucht …' : pending === 'save' ? 'Wird gespeichert …' : 'Definitiv buchen';
    if (editing) return pending === 'save' ? 'Wird gespeichert …' : 'Entwurf speichern';
    return pending === 'finalize' ? 'Wird gebucht …' : 'Definitiv buchen';
  })();

  const notices = <DialogNotices error={error} notice={notice} />;
  const general = (
    <>
      {notices}
      <form
        id="direct-expense-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <SupplierChooser
          suppliers={props.suppliers}
          value={fields.supplierId}
          onChange={(supplierId) => set({ supplierId })}
          onCreate={props.onCreateSupplier}
          disabled={locked}
          onNotice={setNotice}
          onError={setOtherError}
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
            <input value={fields.reference} onChange={(e) => set({ reference: e.target.value })} />
          </label>
          <label className="field">
            <span>Notiz</span>
            <input value={fields.note} onChange={(e) => set({ note: e.target.value })} />
          </label>
          <AccountChoice
            label="Aufwand / Anlage"
            accounts={bookable}
            selected={expenseAccount}
            onSelect={(expenseAccountId) => set({ expenseAccountId })}
          />
          <AccountChoice
            label="Bezahlt über"
            accounts={bookable}
            selected={paymentAccount}
            onSelect={(paymentAccountId) => set({ paymentAccountId })}
          />
        </fieldset>
        <BookingImpactPreview
          impacts={impacts}
          incompleteReason={expenseAccount && paymentAccount ? undefined : DIRECT_TEXTS.impactNote}
        />
      </form>
    </>
  );

  const payment = (
    <>
      {notices}
      <p>Die Ausgabe wurde direkt bezahlt. Der Zahlungsnachweis wird nach der definitiven Buchung zusammen mit der Ausgabe erfasst.</p>
      <p>Bezahlt über: {paymentAccount ? accountLabel(paymentAccount) : 'Noch kein Zahlungskonto ausgewählt'}.</p>
    </>
  );

  const receipts = (
    <>
      {notices}
      <ReceiptsPanel
        hint="PDF, JPG oder PNG werden lokal verschlüsselt gespeichert."
        chosen={files}
        stored={stored}
        disabled={running}
        onChoose={choose}
        onRemove={(index) => setFiles((list) => list.filter((_, i) => i !== index))}
      />
    </>
  );

  const history = (
    <>
      {notices}
      <p>{saved ? 'Entwurf lokal gespeichert; noch nicht definitiv gebucht.' : 'Neuer Entwurf; noch nicht gespeichert.'}</p>
      <p>
        Die definitive Buchung erfasst die bereits bezahlte Ausgabe. Definitive Buchungen werden nur über Storno korrigiert; ihr
        Status bleibt in der Ausgabenübersicht sichtbar.
      </p>
      {saved ? (
        <button type="button" data-tone="danger" onClick={() => void remove()} disabled={running}>
          {pending === 'delete' ? 'Wird gelöscht …' : 'Entwurf löschen'}
        </button>
      ) : null}
    </>
  );

  const footer = (
    <>
      {!saved ? (
        <>
          <button type="button" onClick={close} disabled={running}>
            Abbrechen
          </button>
          <button type="button" onClick={() => void save()} disabled={running}>
            Als Entwurf speichern
          </button>
        </>
      ) : !editing ? (
        <button type="button" onClick={() => setEditing(true)} disabled={running}>
          Entwurf aktualisieren
        </button>
      ) : null}
      <button type="button" data-tone="primary" onClick={submit} disabled={running}>
        {submitLabel}
      </button>
    </>
  );

  return (
    <BookingWorkflowModal
      title="Direkt bezahlte Ausgabe"
      status={{ label: 'Entwurf', tone: 'neutral' }}
      onClose={close}
      footer={footer}
      tabs={[
        { id: 'direct-general', label: 'Allgemein', content: general },
        { id: 'direct-payment', label: 'Zahlung', content: payment },
        { id: 'direct-receipts', label: 'Belege', content: receipts },
        { id: 'direct-history', label: 'Verlauf', content: history },
      ]}
    />
  );
}
