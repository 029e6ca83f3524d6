import { useState } from 'react';
import { useRunAction } from '../frame/runAction';
import {
  DELETE_DRAFT_FALLBACK,
  DraftAttachmentError,
  IMPORT_INTO_DRAFT_FALLBACK,
  documentIdOf,
  saveDraftWithAttachments,
  storedFrom,
  useStoredAttachments,
} from './expenseForms';
import type { Importer, StoredAttachment } from './expenseForms';

export type Pending = 'book' | 'save' | 'finalize' | 'delete' | 'import' | null;

/** The frame's calls a draft dialog makes; `F` is the form the repository's builder reads. */
export interface ExpenseDraftHandlers<F> {
  onCreateDraft: (form: F) => Promise<unknown>;
  onUpdateDraft: (documentId: string, form: F) => Promise<unknown>;
  onBookDirect: (form: F, files: File[]) => Promise<unknown>;
  onFinalize: (documentId: string) => Promise<unknown>;
  onDeleteDraft: (documentId: string) => Promise<unknown>;
  onImportAttachment: Importer;
  onListAttachments?: (documentId: string) => Promise<unknown>;
  onCompleted: () => Promise<void>;
  /** The expense was booked (directly or its saved draft), with the command's answer. */
  onBooked?: (answer: unknown) => void;
}

export interface ExpenseDraftTexts {
  saveFailed: string;
  bookFailed: string;
  savedNew: string;
  updated: string;
  deleted: string;
  /** Appended to the message of a receipt that failed while saving. */
  draftKept?: string;
  /** Shown after receipts went into a saved draft. */
  attachmentAdded?: string;
}

export interface ExpenseDraftOptions<F> {
  /** The saved draft the dialog continues, if any. */
  draftId: string | undefined;
  initialFiles?: File[];
  handlers: ExpenseDraftHandlers<F>;
  texts: ExpenseDraftTexts;
  /** The input of the repository's builder from the dialog's fields, or the refusal to show. */
  build: () => F | string;
  /** Empties the dialog's own fields. */
  onCleared: () => void;
  /** Receipts chosen for a saved draft go in all together, else one after another. */
  importTogether?: boolean;
}

/**
 * The life of an expense dialog's draft: new, saved (read-only) or being
 * changed, with the receipts chosen before saving and those stored with it;
 * saving through the draft-and-attachments step, booking a new expense
 * directly, finalizing and deleting a saved draft. Every call runs as one
 * action: the previous texts are cleared, the dialog's buttons wait, and a
 * failure shows the command's text or the dialog's fallback.
 */
export function useExpenseDraft<F>(options: ExpenseDraftOptions<F>) {
  const { handlers, texts } = options;
  const [files, setFiles] = useState<File[]>(options.initialFiles ?? []);
  const [documentId, setDocumentId] = useState<string | null>(options.draftId ?? null);
  const [editing, setEditing] = useState(false);
  const [stored, setStored] = useState<StoredAttachment[]>([]);
  const [pending, setPending] = useState<Pending>(null);
  const [notice, setNotice] = useState('');
  const [ownError, setOwnError] = useState('');
  const runner = useRunAction({
    onStart: () => {
      setNotice('');
      setOwnError('');
    },
    onWorking: (working) => {
      if (!working) setPending(null);
    },
  });
  useStoredAttachments(options.draftId, handlers.onListAttachments, setStored);

  const run = (what: Pending, failText: string, action: () => Promise<void>) => {
    setPending(what);
    return runner.runAction(failText, action);
  };

  const form = (): F => {
    const built = options.build();
    if (typeof built === 'string') throw new Error(built);
    return built;
  };

  const clear = () => {
    options.onCleared();
    setFiles([]);
    setDocumentId(null);
    setEditing(false);
    setStored([]);
  };

  /** A new expense booked at once with all chosen receipts; `done` follows the reload. */
  const bookDirect = (done: () => void) =>
    run('book', texts.bookFailed, async () => {
      const answer = await handlers.onBookDirect(form(), files);
      clear();
      await handlers.onCompleted();
      handlers.onBooked?.(answer);
      done();
    });

  const save = () =>
    run('save', texts.saveFailed, async () => {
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
            if (documentId === null) return documentIdOf(await handlers.onCreateDraft(values));
            await handlers.onUpdateDraft(documentId, values);
            return documentId;
          },
          files,
          handlers.onImportAttachment,
        );
        keep(result.documentId, result.imported);
      } catch (failure) {
        if (!(failure instanceof DraftAttachmentError)) throw failure;
        // The draft stays saved with what was imported; the chosen files are done with.
        keep(failure.documentId, failure.imported);
        await handlers.onCompleted();
        throw new Error(failure.message + (texts.draftKept ?? ''));
      }
      await handlers.onCompleted();
      setNotice(wasNew ? texts.savedNew : texts.updated);
    });

  /** The saved draft booked definitively; `after` receives the command's answer once the lists are reloaded. */
  const finalize = (after: (answer: unknown) => void) => {
    if (documentId === null) return Promise.resolve(undefined);
    return run('finalize', texts.bookFailed, async () => {
      const answer = await handlers.onFinalize(documentId);
      await handlers.onCompleted();
      handlers.onBooked?.(answer);
      after(answer);
    });
  };

  const remove = () => {
    if (documentId === null) return Promise.resolve(undefined);
    return run('delete', DELETE_DRAFT_FALLBACK, async () => {
      await handlers.onDeleteDraft(documentId);
      clear();
      await handlers.onCompleted();
      setNotice(texts.deleted);
    });
  };

  /** Chosen receipts: held until the draft is saved, afterwards imported into it at once. */
  const choose = (chosen: File[]) => {
    if (documentId === null) {
      setFiles((list) => [...list, ...chosen]);
      return;
    }
    const id = documentId;
    const importOne = async (file: File) => storedFrom(await handlers.onImportAttachment(id, file.name, await file.arrayBuffer()), file);
    void run('import', IMPORT_INTO_DRAFT_FALLBACK, async () => {
      if (options.importTogether) {
        const settled = await Promise.allSettled(chosen.map(importOne));
        setStored((list) => [...list, ...settled.flatMap((r) => (r.status === 'fulfilled' ? [r.value] : []))]);
        const failed = settled.find((r): r is PromiseRejectedResult => r.status === 'rejected');
        if (failed) throw failed.reason;
      } else {
        for (const file of chosen) {
          const added = await importOne(file);
          setStored((list) => [...list, added]);
        }
      }
      if (texts.attachmentAdded) setNotice(texts.attachmentAdded);
    });
  };

  const removeChosen = (index: number) => setFiles((list) => list.filter((_, i) => i !== index));

  /** The text of the dialog's submit button: book a new expense, save the changes, or book the saved draft. */
  const submitLabel = (finalizing: string) => {
    if (documentId === null) return pending === 'book' ? 'Wird gebucht …' : pending === 'save' ? 'Wird gespeichert …' : 'Definitiv buchen';
    if (editing) return pending === 'save' ? 'Wird gespeichert …' : 'Entwurf speichern';
    return pending === 'finalize' ? finalizing : 'Definitiv buchen';
  };

  return {
    files,
    documentId,
    saved: documentId !== null,
    editing,
    setEditing,
    stored,
    pending,
    notice,
    setNotice,
    error: ownError || runner.error,
    setError: setOwnError,
    running: runner.working,
    clear,
    bookDirect,
    save,
    finalize,
    remove,
    choose,
    removeChosen,
    submitLabel,
  };
}
