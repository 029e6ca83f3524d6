import { useId } from 'react';
import { FileChoice, formatFileSize } from '../kit';
import type { StoredAttachment } from './expenseForms';

export interface ReceiptsPanelProps {
  hint: string;
  /** Files chosen before the draft is saved (listed with "Entfernen"). */
  chosen: File[];
  /** Receipts already stored with the saved draft. */
  stored: StoredAttachment[];
  disabled?: boolean;
  onChoose: (files: File[]) => void;
  onRemove: (index: number) => void;
}

/** "Beleg / Anhänge": the file chooser of an expense dialog with the chosen and the stored receipts. */
export function ReceiptsPanel({ hint, chosen, stored, disabled, onChoose, onRemove }: ReceiptsPanelProps) {
  const id = useId();
  return (
    <div className="expense-receipts">
      <label className="field" htmlFor={`${id}-files`}>
        <span>Beleg / Anhänge</span>
      </label>
      <p className="expense-receipts-hint" id={`${id}-hint`}>
        {hint}
      </p>
      <FileChoice
        id={`${id}-files`}
        multiple
        accept="application/pdf,image/jpeg,image/png,.pdf,.jpg,.jpeg,.png"
        aria-describedby={`${id}-hint`}
        disabled={disabled}
        onChange={(event) => {
          const files = Array.from(event.target.files ?? []);
          // The same file may be chosen again after a failed import.
          event.target.value = '';
          if (files.length > 0) onChoose(files);
        }}
      />
      {chosen.length > 0 ? (
        <ul className="expense-receipt-list" aria-label="Ausgewählte Anhänge">
          {chosen.map((file, index) => (
            <li key={`${file.name}-${index}`}>
              <span>
                {file.name} · {formatFileSize(file.size)}
              </span>
              <button type="button" onClick={() => onRemove(index)} disabled={disabled} aria-label={`${file.name} entfernen`}>
                Entfernen
              </button>
            </li>
          ))}
        </ul>
      ) : null}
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
    </div>
  );
}
