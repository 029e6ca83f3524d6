import { useState } from 'react';
import { AttachmentPreviewModal, AttachmentReadonlyList, Modal, Notice } from '../kit';
import type { AttachmentSummary } from '../kit';
import { errorText } from '../errorText';
import { useModuleData } from '../frame/useModuleData';

export interface ReceiptActions {
  onListAttachments: (documentId: string) => Promise<unknown>;
  onReadAttachment: (documentId: string, attachmentId: string) => Promise<unknown>;
  onExportAttachment: (documentId: string, attachmentId: string) => Promise<unknown>;
}

export interface CashReceiptsDialogProps extends ReceiptActions {
  title: string;
  documentId: string;
  onClose: () => void;
}

/** The receipts of one document: listed, shown in the window, exported to a chosen place. */
export function CashReceiptsDialog(props: CashReceiptsDialogProps) {
  const { documentId } = props;
  const listed = useModuleData(
    async () => {
      const answer = await props.onListAttachments(documentId);
      return Array.isArray(answer) ? (answer as AttachmentSummary[]) : [];
    },
    'Belege konnten nicht geladen werden.',
    // Listed once per opened document.
    [documentId],
  );
  const receipts = listed.data ?? (listed.error ? [] : null);
  const [viewed, setViewed] = useState<{ attachment: AttachmentSummary; bytes: number[] } | null>(null);
  const [actionError, setError] = useState('');
  const error = actionError || listed.error;
  const [notice, setNotice] = useState('');

  const view = async (attachment: AttachmentSummary) => {
    setError('');
    try {
      setViewed({ attachment, bytes: (await props.onReadAttachment(documentId, attachment.attachmentId)) as number[] });
    } catch (failure) {
      setError(errorText(failure, 'Beleg konnte nicht sicher angezeigt werden.'));
    }
  };
  const exportReceipt = async (attachment: AttachmentSummary) => {
    setError('');
    setNotice('');
    try {
      if ((await props.onExportAttachment(documentId, attachment.attachmentId)) === true)
        setNotice('Beleg wurde am gewählten Ort exportiert.');
    } catch (failure) {
      setError(errorText(failure, 'Beleg konnte nicht exportiert werden.'));
    }
  };

  return (
    <>
      <Modal
        title={props.title}
        size="confirm"
        onClose={props.onClose}
        error={error}
        footer={
          <button type="button" onClick={props.onClose}>
            Schliessen
          </button>
        }
      >
        {notice ? (
          <Notice kind="status">
            {notice}
          </Notice>
        ) : null}
        {receipts === null ? <p role="status">Belege werden geladen …</p> : null}
        {receipts !== null && receipts.length === 0 && !error ? <p>Keine Belege gespeichert.</p> : null}
        {receipts ? (
          <AttachmentReadonlyList attachments={receipts} onView={(a) => void view(a)} onExport={(a) => void exportReceipt(a)} />
        ) : null}
      </Modal>
      {viewed ? <AttachmentPreviewModal attachment={viewed.attachment} bytes={viewed.bytes} onClose={() => setViewed(null)} /> : null}
    </>
  );
}
