import './restoreAppliedNotice.css';
import { useEffect, useRef, useState } from 'react';
import { Notice } from '../kit/Notice';
import type { PortableRestoreNotice } from '../repositories/commandContract';

export const RESTORE_APPLIED_TEXTS = {
  dated: (date: string) => `Die Wiederherstellung der Sicherung vom ${date} wurde angewendet.`,
  // A restore prepared by a version that kept no record of the backup's date.
  undated: 'Die vorbereitete Wiederherstellung wurde angewendet.',
  dismiss: 'Schliessen',
  dismissLabel: 'Hinweis zur Wiederherstellung schliessen',
} as const;

/** The backup's day as the user reads it, "14.03.2026" (Swiss time). */
export function formatBackupDate(text: string): string | null {
  const time = new Date(text);
  if (Number.isNaN(time.getTime())) return null;
  return new Intl.DateTimeFormat('de-CH', {
    timeZone: 'Europe/Zurich',
    day: '2-digit',
    month: '2-digit',
    year: 'numeric',
  }).format(time);
}

export function restoreAppliedText(notice: PortableRestoreNotice): string {
  const date = notice.backupCreatedAt ? formatBackupDate(notice.backupCreatedAt) : null;
  return date ? RESTORE_APPLIED_TEXTS.dated(date) : RESTORE_APPLIED_TEXTS.undated;
}

export interface RestoreAppliedNoticeProps {
  /** Takes the notice of the restore this start applied; the back end answers it once. */
  take?: () => Promise<PortableRestoreNotice | null | undefined>;
}

/**
 * Says once, after the sign-in that follows a restore's restart, that the
 * prepared restore is now in force. Asked for once per frame; a failed
 * look-up shows nothing. Dismissed, it is gone: the back end keeps no copy.
 */
export function RestoreAppliedNotice({ take }: RestoreAppliedNoticeProps) {
  const [text, setText] = useState('');
  const asked = useRef(false);
  useEffect(() => {
    if (!take || asked.current) return;
    asked.current = true;
    // The answer is taken whenever it arrives: the back end gives it only
    // once, so an effect run again (strict mode) must not drop it.
    take().then(
      (notice) => {
        if (notice && typeof notice.appliedAt === 'string') setText(restoreAppliedText(notice));
      },
      () => undefined,
    );
  }, [take]);
  if (text === '') return null;
  return (
    <div className="restore-applied-notice">
      <Notice kind="success" as="div">
        <span>{text}</span>
        <button
          type="button"
          className="desktop-secondary-button"
          aria-label={RESTORE_APPLIED_TEXTS.dismissLabel}
          onClick={() => setText('')}
        >
          {RESTORE_APPLIED_TEXTS.dismiss}
        </button>
      </Notice>
    </div>
  );
}
