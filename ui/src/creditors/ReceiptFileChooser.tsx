import { FileChoice, formatFileSize } from '../kit';

export interface ReceiptFileChooserProps {
  files: File[];
  onChoose: (files: File[]) => void;
}

/** "Beleg / Anhänge": several PDF, JPEG or PNG files; a new choice replaces the list. */
export function ReceiptFileChooser({ files, onChoose }: ReceiptFileChooserProps) {
  return (
    <>
      <label className="field">
        <span>Beleg / Anhänge</span>
        <small>PDF, JPG oder PNG werden lokal verschlüsselt gespeichert.</small>
        <FileChoice
          multiple
          accept="application/pdf,image/jpeg,image/png"
          onChange={(e) => onChoose(Array.from(e.target.files ?? []))}
        />
      </label>
      {files.length > 0 ? (
        <ul className="chosen-files">
          {files.map((file) => (
            <li key={file.name}>
              {file.name} · {formatFileSize(file.size)}
            </li>
          ))}
        </ul>
      ) : null}
    </>
  );
}
