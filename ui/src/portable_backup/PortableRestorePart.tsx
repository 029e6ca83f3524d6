import {
  PORTABLE_BACKUP_TEXTS,
  SummaryList,
  formatBackupTime,
  type Action,
  type PortableRestoreChoice,
} from './PortableBackupSettings';

// The restore half of "Daten und Sicherung": the choice of a backup file,
// what the verified file holds, the confirmation that local data is replaced
// and the preparation of the restore for the next start. The section runs
// one action at a time and shows the shared progress, success and error lines.

export interface PortableRestorePartProps {
  choice: PortableRestoreChoice | null;
  replace: boolean;
  onReplaceChange: (replace: boolean) => void;
  action: Action;
  onChoose: () => void;
  onRestore: () => void;
  /** A prepared restore waits for the restart: it can be discarded. */
  restorePending?: boolean;
  onDiscard?: () => void;
}

export function PortableRestorePart({
  choice,
  replace,
  onReplaceChange,
  action,
  onChoose,
  onRestore,
  restorePending = false,
  onDiscard,
}: PortableRestorePartProps) {
  const running = action !== null;
  return (
    <div className="portable-backup-action">
      <h3>Wiederherstellung</h3>
      <p>{PORTABLE_BACKUP_TEXTS.restoreIntro}</p>
      <p className="portable-backup-recovery-hint">{PORTABLE_BACKUP_TEXTS.restoreHint}</p>
      {restorePending && onDiscard && (
        <div className="portable-backup-pending">
          <p>{PORTABLE_BACKUP_TEXTS.pending}</p>
          <button type="button" disabled={running} onClick={onDiscard}>
            {action === 'discard' ? PORTABLE_BACKUP_TEXTS.discarding : PORTABLE_BACKUP_TEXTS.discard}
          </button>
        </div>
      )}
      <button type="button" disabled={running} onClick={onChoose}>
        {action === 'choose' ? PORTABLE_BACKUP_TEXTS.choosing : PORTABLE_BACKUP_TEXTS.choose}
      </button>
      {choice && (
        <div className="portable-backup-restore-preview">
          <p>
            Geprüfte Sicherung · erstellt am {formatBackupTime(choice.createdAt)} · Vantorine {choice.applicationVersion}
          </p>
          <SummaryList summary={choice} />
          {choice.targetHasLocalData && (
            <label className="portable-backup-confirmation">
              <input type="checkbox" checked={replace} onChange={(e) => onReplaceChange(e.target.checked)} />
              {PORTABLE_BACKUP_TEXTS.replaceConfirm}
            </label>
          )}
          <button type="button" disabled={running || (choice.targetHasLocalData && !replace)} onClick={onRestore}>
            {action === 'restore' ? PORTABLE_BACKUP_TEXTS.restoring : PORTABLE_BACKUP_TEXTS.restore}
          </button>
        </div>
      )}
    </div>
  );
}
