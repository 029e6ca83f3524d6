import { useId, useState } from 'react';
import type { ReactNode } from 'react';
import { formatFullDate } from './dates';
import { Modal } from './Modal';
import { Notice } from './Notice';
import { localDateText } from './today';

/** One line of what a reversal takes back: its label and the value shown. */
export interface ReversalSubjectLine {
  label: string;
  value: ReactNode;
}

export interface ReversalDialogProps {
  title: string;
  /** What is reversed: the document or entry, its date and amount. */
  subject: ReversalSubjectLine[];
  /** A sentence above the summary (what the reversal does). */
  intro?: ReactNode;
  /** Content between the summary and the reason (notes of the caller). */
  children?: ReactNode;
  /** The date the counter-entry will carry (counterBookingDate); today unless given. */
  counterEntryDate?: string;
  /** Today as the reversing road counts it (local unless given): the date is named against it. */
  today?: string;
  /** Why the reversal cannot be made now, said before a reason is typed; the primary button stays off. */
  refusal?: string;
  reasonLabel?: string;
  confirmLabel: string;
  /** The button's text while the reversal runs. */
  runningLabel?: string;
  running: boolean;
  error?: string;
  /** Buttons before the primary one, each handed the trimmed reason. */
  secondaryActions?: (reason: string) => ReactNode;
  onConfirm: (reason: string) => void;
  onClose: () => void;
}

/**
 * Why the counter-entry carries its date: today, or the day a reversal is
 * held to because it stays in the original's fiscal year.
 */
export function counterDateNote(counterDate: string, today: string): string {
  if (counterDate === today) return 'heute';
  return counterDate < today ? 'letzter Tag des Geschäftsjahres' : 'Datum der ursprünglichen Buchung';
}

/**
 * A reversal's confirmation: what it takes back, the date its counter-entry
 * will carry, the reason, "Abbrechen" and the primary button. Enter submits
 * once a reason is typed; nothing is sent without one.
 */
export function ReversalDialog(props: ReversalDialogProps) {
  const [reason, setReason] = useState('');
  const formId = useId();
  const trimmed = reason.trim();
  const ready = trimmed !== '' && !props.running && !props.refusal;
  const today = props.today ?? localDateText();
  const counterDate = props.counterEntryDate ?? today;
  return (
    <Modal
      title={props.title}
      size="confirm"
      className="reversal-dialog"
      onClose={props.running ? undefined : props.onClose}
      error={props.error}
      footer={
        <>
          <button type="button" onClick={props.onClose} disabled={props.running}>
            Abbrechen
          </button>
          {props.secondaryActions?.(trimmed)}
          <button type="submit" form={formId} data-tone="danger" className="danger" disabled={!ready}>
            {props.running ? props.runningLabel ?? 'Wird storniert …' : props.confirmLabel}
          </button>
        </>
      }
    >
      {props.intro ? <p className="reversal-dialog-intro">{props.intro}</p> : null}
      <dl className="reversal-dialog-subject" aria-label="Wird storniert">
        {props.subject.map((line) => (
          <div key={line.label}>
            <dt>{line.label}</dt>
            <dd>{line.value}</dd>
          </div>
        ))}
        <div>
          <dt>Datum der Gegenbuchung</dt>
          <dd>
            {formatFullDate(counterDate)} ({counterDateNote(counterDate, today)})
          </dd>
        </div>
      </dl>
      {props.refusal ? (
        <Notice kind="warning" live="off" reach="none">
          {props.refusal}
        </Notice>
      ) : null}
      {props.children}
      <form
        id={formId}
        className="reversal-dialog-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (ready) props.onConfirm(trimmed);
        }}
      >
        <label className="field">
          <span>{props.reasonLabel ?? 'Stornogrund'}</span>
          <input
            required
            placeholder="Nachvollziehbare Korrektur"
            value={reason}
            disabled={props.running}
            onChange={(event) => setReason(event.target.value)}
          />
        </label>
      </form>
    </Modal>
  );
}
