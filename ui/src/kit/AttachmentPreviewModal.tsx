import { useEffect, useState } from 'react';
import { createObjectUrl } from './attachments';
import type { AttachmentSummary } from './attachments';
import { Modal } from './Modal';

export interface AttachmentPreviewModalProps {
  attachment: AttachmentSummary;
  bytes: ArrayLike<number> | Uint8Array;
  onClose: () => void;
}

/**
 * Shows receipt bytes through an object URL (never a data URL, so large PDFs
 * are not copied into text). The URL lives exactly as long as these bytes are
 * shown; nothing is written to disk.
 */
export function AttachmentPreviewModal({ attachment, bytes, onClose }: AttachmentPreviewModalProps) {
  const [url, setUrl] = useState<string | null>(null);
  const mediaType = attachment.mediaType;

  useEffect(() => {
    const created = createObjectUrl(bytes, mediaType);
    setUrl(created);
    return () => {
      URL.revokeObjectURL(created);
    };
  }, [bytes, mediaType]);

  const title = `Vorschau ${attachment.originalFileName}`;
  return (
    <Modal title={attachment.originalFileName} onClose={onClose} className="attachment-preview-modal">
      <p className="attachment-preview-notice">
        Die Ansicht bleibt im lokalen Vantorine-Fenster. Eine Klartextkopie wird nur über „Exportieren“ erstellt.
      </p>
      {url ? (
        mediaType === 'application/pdf' ? (
          <iframe className="attachment-preview-pdf" src={url} title={title} />
        ) : (
          <img className="attachment-preview-image" src={url} alt={title} />
        )
      ) : null}
    </Modal>
  );
}
