import { useEffect, useState } from 'react';
import {
  AttachmentPreviewModal,
  AttachmentReadonlyList,
  Modal,
  Notice,
  StatusBadge,
  counterBookingDate,
  formatFullDate,
  formatMoney,
  localDateText,
  utcDateText,
} from '../kit';
import type { AttachmentSummary, YearPeriod } from '../kit';
import { ReversalDialog } from '../kit/ReversalDialog';
import type { ReversalSubjectLine } from '../kit/ReversalDialog';
import { errorText } from '../errorText';
import { DETAIL_TEXTS, TYPE_LABELS, reversedText, settlementActions, settlementLabel, settlementStatus } from './detailTexts';
import type { CreditorSettlement } from './detailTexts';

export type { CreditorSettlement } from './detailTexts';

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

/** What the details read beside the detail record. */
export interface CreditorDocumentSettlements {
  /** What rests on the document: payments, refunds, reimbursements, credits. */
  settlements: CreditorSettlement[];
  /** Why a document not yet reversed cannot be reversed now; null when it can. */
  reversalBlockReason: string | null;
}

export interface ExpenseDetailsDialogProps {
  documentId: string;
  onLoadDetail: (documentId: string) => Promise<unknown>;
  /** What rests on the document and why it cannot be reversed now; without it the details list none. */
  onLoadSettlements?: (documentId: string) => Promise<unknown>;
  onListAttachments: (documentId: string) => Promise<unknown>;
  onReadAttachment: (documentId: string, attachmentId: string) => Promise<unknown>;
  onExportAttachment: (documentId: string, attachmentId: string) => Promise<unknown>;
  onSetReviewStatus?: (documentId: string, reviewStatus: string, reviewComment: unknown) => Promise<unknown>;
  onArchive?: (documentId: string) => Promise<unknown>;
  onReverse?: (documentId: string, reason: string) => Promise<unknown>;
  onReverseSupplierPayment?: (paymentId: string, reason: string) => Promise<unknown>;
  onReverseReimbursement?: (reimbursementPaymentId: string, reason: string) => Promise<unknown>;
  /** The document is among the year's reversal targets (its checks pass today). */
  listedAsReversible?: boolean;
  /** The tenant's fiscal years: a reversal stays in its original's year and is dated within it. */
  fiscalYears?: readonly YearPeriod[];
  /** The day the reversals count as today: the income/expense method's by UTC, the journal's roads by local time. */
  reversalClock?: 'local' | 'utc';
  /** Opens another document's details (the credit set against an invoice, or the invoice of a credit). */
  onOpenDocument?: (documentId: string) => void;
  /** The actions the document's worklist row offers (payment, reimbursement, refund), offered here too. */
  rowActions?: ReadonlyArray<{ label: string; onSelect: () => void }>;
  /** A booking of the dialog succeeded: the page's confirmation line. */
  onStatus?: (text: string) => void;
  onCompleted?: () => Promise<void> | void;
  onClose: () => void;
}

const STATUS_LABELS: Record<string, string> = { draft: 'Entwurf', posted: 'Gebucht', reversed: 'Storniert' };
const REVIEW_LABELS: [string, string][] = [
  ['not_reviewed', 'Nicht geprüft'],
  ['in_review', 'In Prüfung'],
  ['reviewed', 'Geprüft'],
  ['returned_for_correction', 'Zur Korrektur zurückgewiesen'],
];

/** What a reversal started from the details takes back. */
type Reversing = { type: 'document' } | { type: 'settlement'; settlement: CreditorSettlement };

/**
 * "Ausgabe – Details": the document, its receipts, review and archiving, its
 * payments and credits, and the reversal of the document and of each payment
 * that rests on it, each through a dialog that names what it takes back.
 */
export function ExpenseDetailsDialog(props: ExpenseDetailsDialogProps) {
  const { documentId } = props;
  const [detail, setDetail] = useState<CreditorDocumentDetail | null>(null);
  const [resting, setResting] = useState<CreditorDocumentSettlements | null>(null);
  const [receipts, setReceipts] = useState<AttachmentSummary[]>([]);
  const [viewed, setViewed] = useState<{ attachment: AttachmentSummary; bytes: number[] } | null>(null);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [running, setRunning] = useState(false);
  const [reversing, setReversing] = useState<Reversing | null>(null);
  const [reversalError, setReversalError] = useState('');

  const load = async () => {
    try {
      setDetail((await props.onLoadDetail(documentId)) as CreditorDocumentDetail);
    } catch (failure) {
      setError(errorText(failure, 'Beleg konnte nicht geladen werden.'));
      return;
    }
    if (props.onLoadSettlements) {
      try {
        setResting((await props.onLoadSettlements(documentId)) as CreditorDocumentSettlements);
      } catch (failure) {
        setResting(null);
        setError(errorText(failure, DETAIL_TEXTS.settlementsFailed));
      }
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

  // Each reversal stays in its original's year: today held between the
  // original's date and that year's last day.
  const today = () => (props.reversalClock === 'utc' ? utcDateText() : localDateText());
  const counterDateOf = (originalDate: string) => counterBookingDate(originalDate, props.fiscalYears, today());

  const reverse = async (reason: string) => {
    if (!reversing) return;
    const target = reversing;
    setRunning(true);
    setReversalError('');
    setError('');
    setNotice('');
    try {
      if (target.type === 'document') await props.onReverse!(documentId, reason);
      else if (target.settlement.kind === 'reimbursement') await props.onReverseReimbursement!(target.settlement.id, reason);
      else await props.onReverseSupplierPayment!(target.settlement.id, reason);
    } catch (failure) {
      setReversalError(
        errorText(failure, target.type === 'document' ? DETAIL_TEXTS.reverseFailed : DETAIL_TEXTS.paymentReverseFailed),
      );
      setRunning(false);
      return;
    }
    const text = reversedText(
      target.type === 'document' ? 'document' : target.settlement.kind,
      counterDateOf(target.type === 'document' ? detail?.documentDate ?? today() : target.settlement.date),
    );
    setReversing(null);
    setNotice(text);
    props.onStatus?.(text);
    try {
      await props.onCompleted?.();
      await load();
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

  const kind = detail ? TYPE_LABELS[detail.documentType] ?? 'Beleg' : 'Beleg';
  const reference = detail ? detail.invoiceNumber || detail.description || '—' : '—';
  const settlements = resting?.settlements ?? [];
  const canReverse = !!detail && !!props.onReverse && detail.documentStatus !== 'reversed' && (detail.canReverse || !!props.listedAsReversible);
  const blockingSettlements = settlements.filter((s) => s.live && s.status !== 'reversed');
  const blocked = !!detail && !!props.onReverse && !canReverse && detail.documentStatus !== 'reversed' && blockingSettlements.length > 0;
  // Refused for another reason than what rests on it: the details say which.
  const refusal =
    !!detail && !!props.onReverse && !canReverse && !blocked && detail.documentStatus !== 'reversed'
      ? resting?.reversalBlockReason ?? ''
      : '';
  const handlers = {
    supplierPayment: !!props.onReverseSupplierPayment,
    reimbursement: !!props.onReverseReimbursement,
    open: !!props.onOpenDocument,
  };

  const documentSubject = (): ReversalSubjectLine[] =>
    detail
      ? [
          { label: 'Beleg', value: `${kind} ${reference}` },
          { label: 'Lieferant', value: detail.supplierDisplayName ?? '—' },
          { label: 'Belegdatum', value: formatFullDate(detail.documentDate) },
          { label: 'Betrag', value: formatMoney(detail.totalMinor) },
        ]
      : [];
  const settlementSubject = (settlement: CreditorSettlement): ReversalSubjectLine[] => {
    const lines: ReversalSubjectLine[] = [
      { label: settlementLabel(settlement, detail?.documentType), value: settlement.reference ?? 'ohne Referenz' },
      { label: 'Zu Beleg', value: `${kind} ${reference}${detail?.supplierDisplayName ? ` · ${detail.supplierDisplayName}` : ''}` },
      { label: 'Zahlungsdatum', value: formatFullDate(settlement.date) },
      { label: 'Betrag', value: formatMoney(settlement.paymentAmountMinor ?? settlement.amountMinor) },
    ];
    if (settlement.paymentAmountMinor !== null && settlement.paymentAmountMinor !== settlement.amountMinor) {
      lines.push({ label: 'Davon für diesen Beleg', value: formatMoney(settlement.amountMinor) });
    }
    return lines;
  };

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
            {canReverse ? (
              <button
                type="button"
                data-tone="danger"
                disabled={running}
                onClick={() => {
                  setReversalError('');
                  setReversing({ type: 'document' });
                }}
              >
                Stornieren
              </button>
            ) : null}
            {(props.rowActions ?? []).map((action) => (
              <button key={action.label} type="button" data-tone="primary" disabled={running} onClick={action.onSelect}>
                {action.label}
              </button>
            ))}
            <button type="button" onClick={props.onClose} disabled={running}>
              Schliessen
            </button>
          </>
        }
      >
        {notice ? (
          <Notice kind="status">
            {notice}
          </Notice>
        ) : null}
        {detail ? (
          <>
            <dl className="expense-detail-summary">
              <dt>Art</dt>
              <dd>{kind}</dd>
              <dt>Status</dt>
              <dd>{STATUS_LABELS[detail.documentStatus] ?? '—'}</dd>
              <dt>Lieferant</dt>
              <dd>{detail.supplierDisplayName ?? '—'}</dd>
              <dt>Referenz</dt>
              <dd>{reference}</dd>
              {detail.description && detail.description !== reference ? (
                <>
                  <dt>Beschreibung</dt>
                  <dd>{detail.description}</dd>
                </>
              ) : null}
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
            {refusal ? (
              <Notice kind="status" live="off" className="expense-detail-refusal">
                {refusal}
              </Notice>
            ) : null}
            <ul className="expense-detail-lines" aria-label="Kontierung">
              {detail.lines.map((line, index) => (
                <li key={`${line.accountId}-${index}`}>
                  {line.accountNumber ? `${line.accountNumber} – ${line.accountName ?? ''}` : 'Konto nicht verfügbar'}{' '}
                  <strong>{formatMoney(line.amountMinor)}</strong>
                </li>
              ))}
            </ul>
            {settlements.length > 0 ? (
              <section className="expense-detail-settlements" aria-label={DETAIL_TEXTS.settlementsTitle}>
                <h3>{DETAIL_TEXTS.settlementsTitle}</h3>
                {blocked ? (
                  <Notice kind="status" live="off">
                    {DETAIL_TEXTS.blocked}
                  </Notice>
                ) : null}
                <ul>
                  {settlements.map((settlement) => {
                    const status = settlementStatus(settlement);
                    return (
                      <li key={`${settlement.kind}:${settlement.id}:${settlement.relatedDocumentId ?? ''}`}>
                        <span className="expense-settlement-what">
                          <strong>{settlementLabel(settlement, detail.documentType)}</strong>
                          <span>
                            {formatFullDate(settlement.date)}
                            {settlement.reference ? ` · ${settlement.reference}` : ''}
                          </span>
                        </span>
                        <span className="amount-value">
                          {formatMoney(settlement.amountMinor)}
                          {settlement.paymentAmountMinor !== null && settlement.paymentAmountMinor !== settlement.amountMinor ? (
                            <small> von {formatMoney(settlement.paymentAmountMinor)}</small>
                          ) : null}
                        </span>
                        <StatusBadge label={status.label} tone={status.tone} />
                        <span className="expense-settlement-actions">
                          {settlementActions(settlement, detail.documentType, handlers).map((action) => (
                            <button
                              key={action.label}
                              type="button"
                              data-tone={action.kind === 'reverse' ? 'danger' : undefined}
                              disabled={running}
                              onClick={() => {
                                if (action.kind === 'open') props.onOpenDocument?.(settlement.relatedDocumentId!);
                                else {
                                  setReversalError('');
                                  setReversing({ type: 'settlement', settlement });
                                }
                              }}
                            >
                              {action.label}
                            </button>
                          ))}
                        </span>
                      </li>
                    );
                  })}
                </ul>
              </section>
            ) : null}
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
          </>
        ) : null}
      </Modal>
      {reversing && detail ? (
        reversing.type === 'document' ? (
          <ReversalDialog
            title="Beleg stornieren"
            intro={DETAIL_TEXTS.documentIntro}
            subject={documentSubject()}
            counterEntryDate={counterDateOf(detail.documentDate)}
            today={today()}
            confirmLabel="Stornieren"
            running={running}
            error={reversalError}
            onConfirm={(reason) => void reverse(reason)}
            onClose={() => setReversing(null)}
          />
        ) : (
          <ReversalDialog
            title={reversing.settlement.kind === 'reimbursement' ? 'Rückzahlung stornieren' : 'Zahlung stornieren'}
            intro={
              reversing.settlement.paymentAmountMinor !== null && reversing.settlement.paymentAmountMinor !== reversing.settlement.amountMinor
                ? reversing.settlement.kind === 'reimbursement'
                  ? DETAIL_TEXTS.batchReimbursementIntro
                  : DETAIL_TEXTS.batchIntro
                : DETAIL_TEXTS.paymentIntro
            }
            subject={settlementSubject(reversing.settlement)}
            counterEntryDate={counterDateOf(reversing.settlement.date)}
            today={today()}
            confirmLabel={reversing.settlement.kind === 'reimbursement' ? 'Rückzahlung stornieren' : 'Zahlung stornieren'}
            running={running}
            error={reversalError}
            onConfirm={(reason) => void reverse(reason)}
            onClose={() => setReversing(null)}
          />
        )
      ) : null}
      {viewed ? <AttachmentPreviewModal attachment={viewed.attachment} bytes={viewed.bytes} onClose={() => setViewed(null)} /> : null}
    </>
  );
}
