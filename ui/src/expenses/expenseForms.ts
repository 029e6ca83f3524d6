// What the expense dialogs share: the draft-and-attachments step, the
// account-impact lines, the amount prefill of a saved draft and the sizes of
// chosen and stored receipts.
import { useRef } from 'react';
import { bookingImpactLine, minorToDecimalText, readAmountInput } from '../kit';
import type { ImpactLine } from '../kit';
import { errorText } from '../errorText';
import { useModuleData } from '../frame/useModuleData';
import type { PickerAccount } from '../payments/paymentForms';

export const IMPORT_WHILE_SAVING_FALLBACK = 'Anhang konnte nicht lokal verschlüsselt gespeichert werden.';
export const IMPORT_INTO_DRAFT_FALLBACK = 'Anhang konnte nicht gespeichert werden.';
export const DELETE_DRAFT_FALLBACK = 'Entwurf konnte nicht gelöscht werden.';

/** A receipt stored with a draft, as the import and the listing answer it. */
export interface StoredAttachment {
  attachmentId: string;
  originalFileName: string;
  mediaType?: string;
  plaintextSize: number;
}

export type Importer = (documentId: string, originalFileName: string, bytes: ArrayBuffer) => Promise<unknown>;

/**
 * The failure of the draft-and-attachments step after the draft was saved:
 * it carries the saved draft, the receipts imported before the failure and
 * the import's message.
 */
export class DraftAttachmentError extends Error {
  constructor(
    message: string,
    readonly documentId: string,
    readonly imported: StoredAttachment[],
  ) {
    super(message);
    this.name = 'DraftAttachmentError';
  }
}

/**
 * Saves the draft (`save` answers its document id), then imports each chosen
 * file into it one after another; the first failed import stops the step
 * with a DraftAttachmentError. A failure of `save` itself is passed on.
 */
export async function saveDraftWithAttachments(
  save: () => Promise<string>,
  files: readonly File[],
  importAttachment: Importer,
): Promise<{ documentId: string; imported: StoredAttachment[] }> {
  const documentId = await save();
  const imported: StoredAttachment[] = [];
  for (const file of files) {
    try {
      imported.push(storedFrom(await importAttachment(documentId, file.name, await file.arrayBuffer()), file));
    } catch (failure) {
      throw new DraftAttachmentError(errorText(failure, IMPORT_WHILE_SAVING_FALLBACK), documentId, imported);
    }
  }
  return { documentId, imported };
}

/** The import's answer as a stored receipt, or what is known of the file when it answered less. */
export function storedFrom(answer: unknown, file: File): StoredAttachment {
  const record = answer && typeof answer === 'object' ? (answer as Partial<StoredAttachment>) : {};
  return {
    attachmentId: typeof record.attachmentId === 'string' ? record.attachmentId : `${file.name}:${file.size}`,
    originalFileName: typeof record.originalFileName === 'string' ? record.originalFileName : file.name,
    mediaType: record.mediaType,
    plaintextSize: typeof record.plaintextSize === 'number' ? record.plaintextSize : file.size,
  };
}

/** The document id of a saved draft's answer. */
export function documentIdOf(answer: unknown): string {
  const id = answer && typeof answer === 'object' ? (answer as { documentId?: unknown }).documentId : undefined;
  if (typeof id !== 'string' || id === '') throw new Error('Die Kreditorenaktion konnte nicht ausgeführt werden.');
  return id;
}

/** A saved draft's amount as the field's text ("1234.50"), or empty when it cannot be shown. */
export function draftAmountText(totalMinor: number | null | undefined): string {
  if (typeof totalMinor !== 'number') return '';
  const text = minorToDecimalText(totalMinor);
  return text.ok ? text.value : '';
}

/** For the preview only: a blank or unreadable amount counts as nothing. */
export function previewAmount(text: string): number {
  const parsed = readAmountInput(text);
  return parsed.ok ? parsed.value : 0;
}

/** The impact of `amountMinor` on the debit and the credit account, where both are chosen. */
export function impactLines(
  debit: PickerAccount | undefined,
  credit: PickerAccount | undefined,
  amountMinor: number,
): ImpactLine[] {
  const lines: ImpactLine[] = [];
  const push = (account: PickerAccount | undefined, side: 'debit' | 'credit') => {
    if (!account) return;
    const line = bookingImpactLine({ ...account, accountId: account.id }, side, amountMinor);
    if (line) lines.push(line);
  };
  push(debit, 'debit');
  push(credit, 'credit');
  return lines;
}

/**
 * The receipts already stored with a saved draft, listed once when its dialog
 * opens (the listing function may change with every render of the page).
 */
export function useStoredAttachments(
  documentId: string | undefined,
  list: ((documentId: string) => Promise<unknown>) | undefined,
  onListed: (attachments: StoredAttachment[]) => void,
) {
  const listRef = useRef(list);
  listRef.current = list;
  // A failed listing leaves the dialog's receipts as they are.
  useModuleData(documentId ? async () => listRef.current?.(documentId) : null, '', [documentId], (listed) => {
    if (Array.isArray(listed)) onListed(listed as StoredAttachment[]);
  });
}
