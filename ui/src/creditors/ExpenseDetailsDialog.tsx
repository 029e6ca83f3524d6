import { useEffect, useState } from 'react';
import { AttachmentPreviewModal, AttachmentReadonlyList, Modal, formatFullDate, formatMoney } from '../kit';
import type { AttachmentSummary } from '../kit';
import { errorText } from '../errorText';

/** The detail record of one creditor document. */
export interface CreditorDocumentDetail {
  documentId: string;
  documentType: string;
  documentStatus: string;
  invoiceNumber: string | null;
  totalMinor: number;
  reviewStatus: string;
  reviewComment: string | null;
  archivedAt: string | null;
  documentDate: string;
  dueDate: string | null;
  supplierDisplayName: string | null;
  description: string | null;
  lines: { accountId: string; accountNumber: string | null; accountName: string | null; amountMinor: number }[];
  openMinor: number | null;
  reversalReason: string | null;
  canArchive: boolean;
  archiveBlockReason: string | null;
  canReverse: boolean;
}

export interface ExpenseDetailsDialogProps {
  documentId: string;
  onLoadDetail: (documentId: string) => Promise<unknown>;
  onListAttachments: (documentId: string) => Promise<unknown>;
  onReadAttachment: (documentId: string, attachmentId: string) => Promise<unknown>;
  onExportAttachment: (documentId: string, attachmentId: string) => Promise<unknown>;
  onSetReviewStatus?: (documentId: string, reviewStatus: string, reviewComment: unknown) => Promise<unknown>;
  onArchive?: (documentId: string) => Promise<unknown>;
  onReverse?: (documentId: string, reason: string) => Promise<unknown>;
  onCompleted?: () => Promise<void> | void;
  onClose: () => void;
}

const TYPE_LABELS: Record<string, string> = {
  supplier_invoice: 'Lieferantenrechnung',
  direct_expense: 'Direkt bezahlt',
  supplier_credit: 'Lieferantengutschrift',
  private_expense: 'Private Auslage',
  reimbursement: 'Rückerstattung',
};
const STATUS_LABELS: Record<string, string> = { draft: 'Entwurf', posted: 'Gebucht', reversed: 'Storniert' };
const REVIEW_LABELS: [string, string][] = [
  ['not_reviewed', 'Nicht geprüft'],
  ['in_review', 'In Prüfung'],
  ['reviewed', 'Geprüft'],
  ['returned_for_correction', 'Zur Korrektur zurückgewiesen'],
];

/** "Ausgabe – Details": the document, its receipts, review, archiving and reversal. */
export function ExpenseDetailsDialog(props: ExpenseDetailsDialogProps) {
  const { documentId } = props;
  const [detail, setDetail] = useState<CreditorDocumentDetail | null>(null);
  const [receipts, setReceipts] = useState<AttachmentSummary[]>([]);
  const [viewed, setViewed] = useState<{ attachment: AttachmentSummary; bytes: number[] } | null>(null);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [running, setRunning] = useState(false);
  const [reason, setReason] = useState('');

  const load = async () => {
    try {
      setDetail((await props.onLoadDetail(documentId)) as CreditorDocumentDetail);
    } catch (failure) {
      setError(errorText(failure, 'Beleg konnte nicht geladen werden.'));
      return;
    }
    try {
      const listed = await props.onListAttachments(documentId);
      setReceipts(Array.isArray(listed) ? (listed as AttachmentSummary[]) : []);
    } catch (failure) {
      setError(errorText(failure, 'Belege konnten nicht geladen werden.'));
    }
  };
  useEffect(() => {
    void load();
    // Loaded once per opened document.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [documentId]);

  const act = async (work: () => Promise<unknown>, success: string, fallback: string) => {
    setRunning(true);
    setError('');
    setNotice('');
    try {
      await work();
      await props.onCompleted?.();
      await load();
      setNotice(success);
    } catch (failure) {
      setError(errorText(failure, fallback));
    } finally {
      setRunning(false);
    }
  };

  const view = async (attachment: AttachmentSummary) => {
    try {
      const bytes = (await props.onReadAttachment(documentId, attachment.attachmentId)) as number[];
      setViewed({ attachment, bytes });
    } catch (failure) {
      setError(errorText(failure, 'Beleg konnte nicht sicher angezeigt werden.'));
    }
  };
  const exportReceipt = async (attachment: AttachmentSummary) => {
    try {
      if ((await props.onExportAttachment(documentId, attachment.attachmentId)) === true)
        setNotice('Beleg wurde am gewählten Ort exportiert.');
    } catch (failure) {
      setError(errorText(failure, 'Beleg konnte nicht exportiert werden.'));
    }
  };

  const title = detail ? `${TYPE_LABELS[detail.documentType] ?? 'Beleg'}` : 'Beleg';
  return (
    <>
      <Modal
        title="Ausgabe – Details"
        onClose={running ? undefined : props.onClose}
        error={error}
        footer={
          <>
            {detail?.canArchive && props.onArchive ? (
              <button
                type="button"
                disabled={running}
                onClick={() =>
                  void act(() => props.onArchive!(documentId), 'Beleg wurde archiviert.', 'Beleg konnte nicht archiviert werden.')
                }
              >
                Archivieren
              </button>
            ) : null}
            <button type="button" onClick={props.onClose} disabled={running}>
              Schliessen
            </button>
          </>
        }
      >
        {notice ? (
          <p className="desktop-notice" role="status">
            {notice}
          </p>
        ) : null}
        {detail ? (
          <>
            <dl className="expense-detail-summary">
              <dt>Art</dt>
              <dd>{title}</dd>
              <dt>Status</dt>
              <dd>{STATUS_LABELS[detail.documentStatus] ?? '—'}</dd>
              <dt>Lieferant</dt>
              <dd>{detail.supplierDisplayName ?? '—'}</dd>
              <dt>Referenz</dt>
              <dd>{detail.invoiceNumber || detail.description || '—'}</dd>
              <dt>Datum</dt>
              <dd>{formatFullDate(detail.documentDate)}</dd>
              <dt>Fällig am</dt>
              <dd>{formatFullDate(detail.dueDate)}</dd>
              <dt>Betrag</dt>
              <dd>{formatMoney(detail.totalMinor)}</dd>
              {detail.openMinor !== null ? (
                <>
                  <dt>Offen</dt>
                  <dd>{formatMoney(detail.openMinor)}</dd>
                </>
              ) : null}
              {detail.archivedAt ? (
                <>
                  <dt>Archiviert</dt>
                  <dd>Ja</dd>
                </>
              ) : null}
              {detail.reversalReason ? (
                <>
                  <dt>Stornogrund</dt>
                  <dd>{detail.reversalReason}</dd>
                </>
              ) : null}
            </dl>
            <ul className="expense-detail-lines" aria-label="Kontierung">
              {detail.lines.map((line, index) => (
                <li key={`${line.accountId}-${index}`}>
                  {line.accountNumber ? `${line.accountNumber} – ${line.accountName ?? ''}` : 'Konto nicht verfügbar'}{' '}
                  <strong>{formatMoney(line.amountMinor)}</strong>
                </li>
              ))}
            </ul>
            <AttachmentReadonlyList attachments={receipts} onView={(a) => void view(a)} onExport={(a) => void exportReceipt(a)} />
            {props.onSetReviewStatus ? (
              <label className="field">
                <span>Prüfstatus</span>
                <select
                  value={detail.reviewStatus}
                  disabled={running}
                  onChange={(e) => {
                    const status = e.target.value;
                    void act(
                      () => props.onSetReviewStatus!(documentId, status, detail.reviewComment),
                      'Prüfstatus wurde gespeichert.',
                      'Prüfstatus konnte nicht gespeichert werden.',
                    );
                  }}
                >
                  {REVIEW_LABELS.map(([value, label]) => (
                    <option key={value} value={value}>
                      {label}
                    </option>
                  ))}
                </select>
              </label>
            ) : null}
            {detail.canReverse && props.onReverse ? (
              <section className="expense-detail-reversal" aria-label="Stornieren">
                <label className="field">
                  <span>Stornogrund *</span>
                  <input value={reason} onChange={(e) => setReason(e.target.value)} />
                </label>
                <button
                  type="button"
                  disabled={running || reason.trim() === ''}
                  onClick={() =>
                    void act(
                      () => props.onReverse!(documentId, reason.trim()),
                      'Beleg wurde storniert.',
                      'Beleg konnte nicht storniert werden.',
                    )
                  }
                >
                  Stornieren
                </button>
              </section>
            ) : null}
          </>
        ) : null}
      </Modal>
      {viewed ? <AttachmentPreviewModal attachment={viewed.attachment} bytes={viewed.bytes} onClose={() => setViewed(null)} /> : null}
    </>
  );
}
