import { useEffect, useState } from 'react';
import { BookingImpactPreview, formatMoney, parseMoneyInput } from '../kit';
import { BookingWorkflowModal } from '../journal/BookingWorkflowModal';
import { useRunAction } from '../frame/runAction';
import { AccountChoice } from '../payments/AccountChoice';
import { bookableAccounts } from '../payments/paymentForms';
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
import { privateExpenseStatus } from './worklistRows';
import type { CreditorDraftItem, PrivateExpenseItem } from './worklistRows';

type Form = Record<string, unknown>;

export interface PrivateFields {
  date: string;
  amount: string;
  description: string;
  expenseAccountId: string;
  clearingAccountId: string;
}

/** What a closed new dialog keeps for the next one. */
export interface PrivateMemory {
  fields: PrivateFields;
  files: File[];
}

export const PRIVATE_TEXTS = {
  required: 'Datum, Betrag, Beschreibung, Aufwandskonto und Verrechnungskonto sind erforderlich.',
  saveFailed: 'Private Auslage konnte nicht als Entwurf gespeichert werden.',
  bookFailed: 'Private Auslage konnte nicht definitiv erfasst werden.',
  savedNew: 'Private Auslage und allfällige Anhänge wurden lokal verschlüsselt als Entwurf gespeichert.',
  updated: 'Entwurf wurde aktualisiert.',
  draftKept: ' Der Entwurf bleibt für kontrolliertes Löschen oder einen erneuten Anhangimport geöffnet.',
  finalJournal: 'Private Auslage wurde definitiv erfasst. Die spätere Rückerstattung erzeugt keinen zweiten Aufwand.',
  finalOther: 'Private Auslage wurde gemäss der aktiven Buchhaltungsart definitiv erfasst.',
  deleted: 'Entwurf und zugehörige lokale Anhänge wurden kontrolliert gelöscht.',
  attachmentAdded: 'Anhang wurde lokal verschlüsselt ergänzt.',
  closeRefused: 'Der gespeicherte Entwurf kann erst nach Abschluss oder kontrolliertem Löschen geschlossen werden.',
  impactNote: 'Wähle Aufwands- und Verrechnungskonto, damit die Kontenwirkung vollständig angezeigt wird.',
} as const;

export function emptyPrivateFields(): PrivateFields {
  return { date: '', amount: '', description: '', expenseAccountId: '', clearingAccountId: '' };
}

export function privateFieldsFromDraft(draft: CreditorDraftItem): PrivateFields {
  return {
    date: draft.documentDate ?? '',
    amount: draftAmountText(draft.totalMinor),
    description: draft.reference ?? '',
    expenseAccountId: draft.lines?.[0]?.accountId ?? '',
    clearingAccountId: draft.clearingAccountId ?? '',
  };
}

/** The private expense input of the repository's builder, or the refusal to show. */
export function privateExpenseForm(fields: PrivateFields): Form | string {
  const description = fields.description.trim();
  if (!fields.date || fields.amount.trim() === '' || !description || !fields.expenseAccountId || !fields.clearingAccountId) {
    return PRIVATE_TEXTS.required;
  }
  const amount = parseMoneyInput(fields.amount);
  if (!amount.ok) return amount.error;
  return {
    reference: description,
    documentDate: fields.date,
    totalMinor: amount.value,
    clearingAccountId: fields.clearingAccountId,
    lines: [{ accountId: fields.expenseAccountId, amountMinor: amount.value }],
  };
}

export interface PrivateExpenseDialogProps {
  /** A saved private expense draft to continue, or none for a new one. */
  draft?: CreditorDraftItem | null;
  /** The values of the last new dialog that was closed. */
  memory?: PrivateMemory | null;
  accounts: unknown;
  /** The private expense worklist, for the status of the booked expense. */
  privateExpenses: PrivateExpenseItem[];
  /** A text from outside the dialog (the reimbursement), shown as its status. */
  notice?: { text: string; id: number } | null;
  onCreateDraft: (form: Form) => Promise<unknown>;
  onUpdateDraft: (documentId: string, form: Form) => Promise<unknown>;
  onBookDirect: (form: Form, files: File[]) => Promise<unknown>;
  onFinalize: (documentId: string) => Promise<unknown>;
  onDeleteDraft: (documentId: string) => Promise<unknown>;
  onImportAttachment: Importer;
  onListAttachments?: (documentId: string) => Promise<unknown>;
  onReimburse: (expense: PrivateExpenseItem) => void;
  onCompleted: () => Promise<void>;
  /** Closed; a new dialog hands over what it keeps for the next one. */
  onClose: (memory: PrivateMemory | null) => void;
}

type Pending = 'book' | 'save' | 'finalize' | 'delete' | 'import' | null;

/** "Private Auslage erfassen": a private expense from capture through booking to its reimbursement. */
export function PrivateExpenseDialog(props: PrivateExpenseDialogProps) {
  const [fields, setFields] = useState<PrivateFields>(() =>
    props.draft ? privateFieldsFromDraft(props.draft) : props.memory?.fields ?? emptyPrivateFields(),
  );
  const [files, setFiles] = useState<File[]>(() => (props.draft ? [] : props.memory?.files ?? []));
  const [documentId, setDocumentId] = useState<string | null>(props.draft?.documentId ?? null);
  const [editing, setEditing] = useState(false);
  const [final, setFinal] = useState(false);
  const [stored, setStored] = useState<StoredAttachment[]>([]);
  const [pending, setPending] = useState<Pending>(null);
  const [notice, setNotice] = useState('');
  const [closeError, setCloseError] = useState('');
  const runner = useRunAction({
    onStart: () => {
      setNotice('');
      setCloseError('');
    },
    onWorking: (working) => {
      if (!working) setPending(null);
    },
  });
  const error = closeError || runner.error;
  const running = runner.working;

  useEffect(() => {
    if (props.notice?.text) setNotice(props.notice.text);
  }, [props.notice]);

  useStoredAttachments(props.draft?.documentId, props.onListAttachments, setStored);

  const bookable = bookableAccounts(props.accounts);
  const expenseAccount = bookable.find((a) => a.id === fields.expenseAccountId);
  const clearingAccount = bookable.find((a) => a.id === fields.clearingAccountId);
  const impacts = impactLines(expenseAccount, clearingAccount, previewAmount(fields.amount));
  const saved = documentId !== null;
  const locked = running || final || (saved && !editing);
  const set = (patch: Partial<PrivateFields>) => setFields((f) => ({ ...f, ...patch }));
  const row = final && documentId ? props.privateExpenses.find((e) => e.documentId === documentId) : undefined;
  const totalMinor = row?.totalMinor ?? previewAmount(fields.amount);
  const outstandingMinor = row?.outstandingMinor ?? totalMinor;
  const status = final ? privateExpenseStatus({ totalMinor, outstandingMinor }) : { label: 'Entwurf', tone: 'neutral' as const };

  const start = (what: Pending) => setPending(what);
  const clear = () => {
    setFields(emptyPrivateFields());
    setFiles([]);
    setDocumentId(null);
    setEditing(false);
    setFinal(false);
    setStored([]);
  };

  const form = (): Form => {
    const built = privateExpenseForm(fields);
    if (typeof built === 'string') throw new Error(built);
    return built;
  };

  const bookDirect = () => {
    start('book');
    return runner.runAction(PRIVATE_TEXTS.bookFailed, async () => {
      await props.onBookDirect(form(), files);
      clear();
      await props.onCompleted();
      props.onClose(null);
    });
  };

  const save = () => {
    start('save');
    return runner.runAction(PRIVATE_TEXTS.saveFailed, async () => {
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
        throw new Error(failure.message + PRIVATE_TEXTS.draftKept);
      }
      await props.onCompleted();
      setNotice(wasNew ? PRIVATE_TEXTS.savedNew : PRIVATE_TEXTS.updated);
    });
  };

  const finalize = () => {
    if (documentId === null) return undefined;
    start('finalize');
    return runner.runAction(PRIVATE_TEXTS.bookFailed, async () => {
      const answer = (await props.onFinalize(documentId)) as { outcome?: string } | null;
      setFinal(true);
      await props.onCompleted();
      setNotice(answer?.outcome === 'journal' ? PRIVATE_TEXTS.finalJournal : PRIVATE_TEXTS.finalOther);
    });
  };

  const remove = () => {
    if (documentId === null) return undefined;
    start('delete');
    return runner.runAction(DELETE_DRAFT_FALLBACK, async () => {
      await props.onDeleteDraft(documentId);
      clear();
      await props.onCompleted();
      setNotice(PRIVATE_TEXTS.deleted);
    });
  };

  // Once saved, new receipts go into the draft at once, one after another.
  const choose = (chosen: File[]) => {
    if (documentId === null) {
      setFiles((list) => [...list, ...chosen]);
      return;
    }
    start('import');
    void runner.runAction(IMPORT_INTO_DRAFT_FALLBACK, async () => {
      for (const file of chosen) {
        const answer = await props.onImportAttachment(documentId, file.name, await file.arrayBuffer());
        setStored((list) => [...list, storedFrom(answer, file)]);
      }
      setNotice(PRIVATE_TEXTS.attachmentAdded);
    });
  };

  // A saved draft that is being changed stays open until it is saved, booked
  // or deleted; everything else closes (a new dialog keeps its values).
  const close = () => {
    if (running) return;
    if (saved && !final && editing) {
      setCloseError(PRIVATE_TEXTS.closeRefused);
      return;
    }
    props.onClose(saved || final ? null : { fields, files });
  };

  const submit = () => {
    if (!saved) void bookDirect();
    else if (editing) void save();
    else void finalize();
  };

  const submitLabel = (() => {
    if (!saved) return pending === 'book' ? 'Wird gebucht …' : pending === 'save' ? 'Wird gespeichert …' : 'Definitiv buchen';
    if (editing) return pending === 'save' ? 'Wird gespeichert …' : 'Entwurf speichern';
    return pending === 'finalize' ? 'Wird erfasst …' : 'Definitiv buchen';
  })();

  const notices = <DialogNotices error={error} notice={notice} />;
  const general = (
    <>
      {notices}
      <form
        id="private-expense-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <fieldset disabled={locked}>
          <label className="field">
            <span>Datum</span>
            <input type="date" value={fields.date} onChange={(e) => set({ date: e.target.value })} />
          </label>
          <label className="field">
            <span>Betrag (CHF)</span>
            <input placeholder="0.00" inputMode="decimal" value={fields.amount} onChange={(e) => set({ amount: e.target.value })} />
          </label>
          <label className="field expense-form-wide">
            <span>Beschreibung</span>
            <input placeholder="z. B. Büromaterial" value={fields.description} onChange={(e) => set({ description: e.target.value })} />
          </label>
          <AccountChoice
            label="Aufwandskonto"
            accounts={bookable}
            selected={expenseAccount}
            onSelect={(expenseAccountId) => set({ expenseAccountId })}
          />
          <AccountChoice
            label="Bezahlt durch / Verrechnung über"
            accounts={bookable}
            selected={clearingAccount}
            onSelect={(clearingAccountId) => set({ clearingAccountId })}
          />
        </fieldset>
        <BookingImpactPreview
          impacts={impacts}
          incompleteReason={expenseAccount && clearingAccount ? undefined : PRIVATE_TEXTS.impactNote}
        />
      </form>
    </>
  );

  const payment = (
    <>
      {notices}
      {final ? (
        <>
          <p>Private Auslage definitiv gebucht. Die spätere Rückerstattung erzeugt keinen zweiten Aufwand.</p>
          <dl className="expense-summary">
            <dt>Zurückerstattet</dt>
            <dd className="amount-value">{formatMoney(totalMinor - outstandingMinor)}</dd>
            <dt>Noch offen</dt>
            <dd className="amount-value">{formatMoney(outstandingMinor)}</dd>
          </dl>
        </>
      ) : (
        <p>Die Rückerstattung folgt nach der definitiven Buchung der privaten Auslage.</p>
      )}
    </>
  );

  const receipts = (
    <>
      {notices}
      <ReceiptsPanel
        hint="PDF, JPG oder PNG. Anhänge werden nur dem lokalen Entwurf zugeordnet und verschlüsselt gespeichert."
        chosen={files}
        stored={stored}
        disabled={running || final}
        onChoose={choose}
        onRemove={(index) => setFiles((list) => list.filter((_, i) => i !== index))}
      />
    </>
  );

  const history = (
    <>
      {notices}
      <p>
        {final
          ? 'Private Auslage definitiv gebucht.'
          : saved
            ? 'Entwurf lokal gespeichert; noch nicht definitiv gebucht.'
            : 'Neuer Entwurf; noch nicht gespeichert.'}
      </p>
      <p>
        Rückerstattungen und Stornos bleiben in der bestehenden Ausgabenübersicht nachvollziehbar. Definitive Buchungen werden
        nur über Storno korrigiert.
      </p>
      {saved && !final ? (
        <button type="button" data-tone="danger" onClick={() => void remove()} disabled={running}>
          {pending === 'delete' ? 'Wird gelöscht …' : 'Entwurf löschen'}
        </button>
      ) : null}
    </>
  );

  const reimbursable = final && row && row.outstandingMinor > 0 ? row : null;
  const footer = final ? (
    <>
      {reimbursable ? (
        <button type="button" onClick={() => props.onReimburse(reimbursable)} disabled={running}>
          Rückerstattung erfassen
        </button>
      ) : null}
      <button type="button" onClick={close} disabled={running}>
        Schliessen
      </button>
    </>
  ) : (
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
      title="Private Auslage erfassen"
      status={status}
      onClose={close}
      footer={footer}
      tabs={[
        { id: 'private-general', label: 'Allgemein', content: general },
        { id: 'private-payment', label: 'Zahlung', content: payment },
        { id: 'private-receipts', label: 'Belege', content: receipts },
        { id: 'private-history', label: 'Verlauf', content: history },
      ]}
    />
  );
}
