import { ActionMenu } from './ActionMenu';
import { formatFileSize, mediaTypeLabel } from './attachments';
import type { AttachmentSummary } from './attachments';

export interface AttachmentReadonlyListProps {
  attachments: AttachmentSummary[];
  onView?: (attachment: AttachmentSummary) => void;
  onExport?: (attachment: AttachmentSummary) => void;
  menuOpen?: boolean;
}

export function AttachmentReadonlyList({ attachments, onView, onExport, menuOpen }: AttachmentReadonlyListProps) {
  if (attachments.length === 0) return null;
  return (
    <section className="attachment-readonly-list" aria-label="Belege">
      <h3>Belege</h3>
      <ul>
        {attachments.map((attachment) => (
          <li key={attachment.attachmentId}>
            <div>
              <strong>{attachment.originalFileName}</strong>
              <small>
                {mediaTypeLabel(attachment.mediaType)} · {formatFileSize(attachment.plaintextSize)}
              </small>
            </div>
            <div className="attachment-readonly-actions">
              {onView ? (
                <button type="button" onClick={() => onView(attachment)}>
                  Ansehen
                </button>
              ) : null}
              {onExport ? (
                <ActionMenu
                  label={`Weitere Aktionen für ${attachment.originalFileName}`}
                  open={menuOpen}
                  items={[{ label: 'Exportieren', onSelect: () => onExport(attachment) }]}
                />
              ) : null}
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
