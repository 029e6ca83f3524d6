import './portableBackup.css';
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../errorText';
import { Notice } from '../kit/Notice';
import { announceRestorePending } from '../frame/RestorePendingBanner';
import { useModuleData } from '../frame/useModuleData';
import { PortableRestorePart } from './PortableRestorePart';
import type {
  PortableBackupExportSummary,
  PortableBackupFiscalYearRecord,
  PortableRestoreRecord,
} from '../repositories/commandContract';

// The section "Daten und Sicherung" of the settings entry "Daten & Sicherung":
// what a backup of the active tenant holds, the creation of a verified
// unencrypted backup with its progress, and the choice and preparation of a
// restore. Without the review permission only a notice is shown.

export const portableBackupSection = {
  id: 'data-backup',
  category: 'company' as const,
  title: 'Daten & Sicherung',
  description: 'Lokale Sicherung und Wiederherstellung dieses Mandanten',
};

/** A fiscal year and the summary of what a backup holds, as the back end answers them. */
export type PortableBackupFiscalYear = PortableBackupFiscalYearRecord;
export type PortableBackupSummary = PortableBackupExportSummary;

export interface PortableRestoreChoice extends PortableBackupSummary {
  restoreToken: string;
  createdAt: string;
  applicationVersion: string;
  targetHasLocalData: boolean;
}

export type PortableRestoreResult = PortableRestoreRecord;

export interface PortableBackupProgress {
  operationId?: string;
  phase?: string;
  completedItems?: number;
  totalItems?: number;
  message?: string;
}

export interface PortableBackupSettingsRepository {
  getExportSummary: () => Promise<PortableBackupSummary>;
  createBackup: (confirmed?: unknown) => Promise<PortableBackupSummary | undefined>;
  chooseBackupForRestore: () => Promise<PortableRestoreChoice | undefined>;
  restoreChosenBackup: (restoreToken: string, replaceExisting: boolean) => Promise<PortableRestoreResult>;
  onProgress: (handler: (payload: PortableBackupProgress) => void) => Promise<() => void> | (() => void);
  getRestoreStatus?: () => Promise<{ restorePending: boolean }>;
  discardPreparedRestore?: () => Promise<void>;
}

export const PORTABLE_BACKUP_TEXTS = {
  permission: 'Für lokale Sicherungen und Wiederherstellungen ist die Berechtigung «Prüfen» erforderlich.',
  summaryFailed: 'Die lokale Sicherungsübersicht konnte nicht geladen werden.',
  summaryLoading: 'Sicherungsumfang wird geladen …',
  createIntro:
    'Die Sicherung enthält die lokale Buchhaltung dieses Mandanten inklusive Belegdateien und kann auf einem anderen PC wiederhergestellt werden.',
  warning:
    ' Die Datei ist absichtlich unverschlüsselt, damit sie unabhängig von diesem PC wiederherstellbar ist. Bewahre sie geschützt auf.',
  acknowledge: 'Ich verstehe, dass die Sicherungsdatei unverschlüsselt gespeichert wird.',
  create: 'Sicherung erstellen',
  creating: 'Sicherung wird erstellt …',
  created: 'Die Sicherung wurde erstellt und vor dem Abschluss vollständig geprüft.',
  createFailed: 'Die Sicherung konnte nicht erstellt werden.',
  restoreIntro:
    'Eine Sicherung wird vor dem Ersetzen vollständig geprüft. Die aktivierte Wiederherstellung erfolgt sicher erst nach einem Neustart.',
  restoreHint:
    'Die Wiederherstellung ersetzt ausschliesslich die lokalen Desktopdaten dieses Mandanten. Melde dich nach dem Neustart am Desktop erneut an und verbinde WBS bei Bedarf bewusst neu. Die Sicherung ist kein revisionsfähiges Jahresabschlussarchiv.',
  choose: 'Sicherung auswählen',
  choosing: 'Sicherung wird geprüft …',
  chooseFailed: 'Die Sicherungsdatei konnte nicht geprüft werden.',
  replaceConfirm:
    'Ich bestätige, dass die vorhandenen lokalen Buchhaltungsdaten dieses Mandanten ersetzt werden. Zuvor wird automatisch eine Rettungskopie erstellt.',
  restore: 'Wiederherstellung vorbereiten',
  restoring: 'Wiederherstellung wird vorbereitet …',
  restoredWithRescue:
    'Die Wiederherstellung wurde vorbereitet. Zuvor wurde eine lokale Rettungskopie erstellt. Bitte starte Vantorine jetzt neu.',
  restored: 'Die Wiederherstellung wurde vorbereitet. Bitte starte Vantorine jetzt neu.',
  restoreFailed: 'Die Wiederherstellung konnte nicht vorbereitet werden.',
  pending:
    'Eine Wiederherstellung ist vorbereitet und wird beim nächsten Start von Vantorine abgeschlossen. Bis dahin werden keine Änderungen gespeichert.',
  discard: 'Vorbereitete Wiederherstellung verwerfen',
  discarding: 'Wiederherstellung wird verworfen …',
  discarded: 'Die vorbereitete Wiederherstellung wurde verworfen. Die lokalen Daten bleiben unverändert.',
  discardFailed: 'Die vorbereitete Wiederherstellung konnte nicht verworfen werden.',
};

/** Plain byte counts as the page shows them. */
export function formatBackupSize(bytes: unknown): string {
  const n = typeof bytes === 'number' ? bytes : Number.NaN;
  if (!Number.isFinite(n) || n <= 0) return '0 B';
  if (n < 1024) return `${Math.round(n)} B`;
  if (n < 1_048_576) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1_048_576).toFixed(1)} MB`;
}

/** A creation time in Swiss German form in Zurich time, or as received. */
export function formatBackupTime(text: string): string {
  const time = new Date(text);
  if (Number.isNaN(time.getTime())) return text;
  return new Intl.DateTimeFormat('de-CH', {
    timeZone: 'Europe/Zurich',
    day: '2-digit',
    month: '2-digit',
    year: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
  }).format(time);
}

/** The progress line: the message, and "(done/total)" when there are items. */
export function progressLine(progress: PortableBackupProgress): string {
  const message = progress.message ?? '';
  const total = progress.totalItems ?? 0;
  return total > 0 ? `${message} (${progress.completedItems ?? 0}/${total})` : message;
}

export function SummaryList({ summary }: { summary: PortableBackupSummary }) {
  const rows: Array<[string, string]> = [
    ['Mandant', summary.tenantDisplayName],
    ['Geschäftsjahre', String(summary.fiscalYears?.length ?? 0)],
    ['Journalbuchungen', String(summary.journalEntryCount)],
    ['Entwürfe', String(summary.draftCount)],
    ['Lieferantenbelege', String(summary.creditorDocumentCount)],
    ['WBS-Dokumente', String(summary.wbsDocumentCount)],
    ['Belegdateien', String(summary.attachmentCount)],
    // No size is shown: no answer holds the size of the file a backup writes
    // (the live summary counts the receipts only, a written or chosen file's
    // summary the uncompressed content), and a wrong estimate is worse than none.
  ];
  return (
    <dl className="portable-backup-summary">
      {rows.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

type Outcome<T> = { ok: true; value: T } | { ok: false; failure: string };

/** A call's answer, or its failure (a throw too) as the German text of the section. */
function outcomeOf<T>(call: () => Promise<T>, fallback: string): Promise<Outcome<T>> {
  return new Promise<T>((resolve) => resolve(call())).then(
    (value) => ({ ok: true as const, value }),
    (failure: unknown) => ({ ok: false as const, failure: errorText(failure, fallback) }),
  );
}

export type Action = 'create' | 'choose' | 'restore' | 'discard' | null;

export interface PortableBackupSettingsProps {
  repository: PortableBackupSettingsRepository;
  canManage: boolean;
  sessionGeneration: number;
  tenantId: string;
}

function BackupSection({ repository }: { repository: PortableBackupSettingsRepository }) {
  const [summary, setSummary] = useState<PortableBackupSummary | null>(null);
  const [acknowledged, setAcknowledged] = useState(false);
  const [action, setAction] = useState<Action>(null);
  const [progress, setProgress] = useState<PortableBackupProgress | null>(null);
  const [success, setSuccess] = useState('');
  const [error, setError] = useState('');
  const [choice, setChoice] = useState<PortableRestoreChoice | null>(null);
  const [replace, setReplace] = useState(false);
  const [restorePending, setRestorePending] = useState(false);
  const busy = useRef(false);

  // The summary and the restore state are read through the module data guard:
  // an answer is taken only while the section stands. A repository call that
  // throws becomes a failed answer like any other.
  useModuleData(
    () => outcomeOf(() => repository.getExportSummary(), PORTABLE_BACKUP_TEXTS.summaryFailed),
    '',
    [repository],
    (outcome) => (outcome.ok ? setSummary(outcome.value) : setError(outcome.failure)),
  );
  const readRestoreStatus = repository.getRestoreStatus;
  useModuleData(readRestoreStatus ? () => readRestoreStatus() : null, '', [repository], (status) => {
    if (status) setRestorePending(status.restorePending === true);
  });

  // The progress events of the running action, while the section stands: an
  // event stream, so the subscription's own end says when they stop.
  useEffect(() => {
    let unsubscribe: (() => void) | undefined;
    let ended = false;
    Promise.resolve()
      .then(() =>
        repository.onProgress((payload) => {
          // Only the running action's progress is shown; a late event after its answer is not.
          if (!ended && busy.current) setProgress(payload);
        }),
      )
      .then(
        (stop) => {
          if (ended) stop();
          else unsubscribe = stop;
        },
        () => undefined,
      );
    return () => {
      ended = true;
      unsubscribe?.();
    };
  }, [repository]);

  // The action under way: its answer goes through the module data guard, so it
  // is applied (and a restore announced to the frame) only while the section
  // stands; one action at a time.
  const [asked, setAsked] = useState<Promise<{ finish: () => void }> | null>(null);
  useModuleData(asked ? () => asked : null, '', [asked], (answered) => answered.finish());

  // Each action starts with empty success, error and progress lines.
  function run<T>(kind: Exclude<Action, null>, call: () => Promise<T>, apply: (value: T) => void, fallback: string) {
    if (busy.current) return;
    busy.current = true;
    setAction(kind);
    setSuccess('');
    setError('');
    setProgress(null);
    setAsked(
      outcomeOf(call, fallback).then((outcome) => ({
        finish: () => {
          busy.current = false;
          setAction(null);
          try {
            if (outcome.ok) apply(outcome.value);
            else setError(outcome.failure);
          } catch (failure) {
            setError(errorText(failure, fallback));
          }
        },
      })),
    );
  }

  const create = () =>
    run(
      'create',
      () => repository.createBackup(acknowledged),
      (result) => {
        if (result === undefined) return;
        setSummary(result);
        // One line after the backup: the success replaces the progress.
        setProgress(null);
        setSuccess(PORTABLE_BACKUP_TEXTS.created);
      },
      PORTABLE_BACKUP_TEXTS.createFailed,
    );

  const choose = () =>
    run(
      'choose',
      () => repository.chooseBackupForRestore(),
      (result) => {
        setChoice(result ?? null);
        setReplace(false);
      },
      PORTABLE_BACKUP_TEXTS.chooseFailed,
    );

  const restore = () =>
    run(
      'restore',
      async () => (choice ? { result: await repository.restoreChosenBackup(choice.restoreToken, replace) } : null),
      (restored) => {
        if (!restored) return;
        setChoice(null);
        setProgress(null);
        setRestorePending(true);
        announceRestorePending(true);
        setSuccess(restored.result?.recoveryBackupCreated ? PORTABLE_BACKUP_TEXTS.restoredWithRescue : PORTABLE_BACKUP_TEXTS.restored);
      },
      PORTABLE_BACKUP_TEXTS.restoreFailed,
    );

  const discard = () =>
    run(
      'discard',
      async () => {
        const discardRestore = repository.discardPreparedRestore;
        if (!discardRestore) return false;
        await discardRestore();
        return true;
      },
      (discarded) => {
        if (!discarded) return;
        setRestorePending(false);
        announceRestorePending(false);
        setSuccess(PORTABLE_BACKUP_TEXTS.discarded);
      },
      PORTABLE_BACKUP_TEXTS.discardFailed,
    );

  const running = action !== null;
  return (
    <section className="portable-backup-settings" aria-label="Daten und Sicherung">
      <div className="portable-backup-action">
        <h3>Sicherung erstellen</h3>
        <p>{PORTABLE_BACKUP_TEXTS.createIntro}</p>
        {summary ? <SummaryList summary={summary} /> : <p>{PORTABLE_BACKUP_TEXTS.summaryLoading}</p>}
        <p className="portable-backup-warning">
          <strong>Wichtig:</strong>
          {PORTABLE_BACKUP_TEXTS.warning}
        </p>
        <label className="portable-backup-confirmation">
          <input type="checkbox" checked={acknowledged} onChange={(e) => setAcknowledged(e.target.checked)} />
          {PORTABLE_BACKUP_TEXTS.acknowledge}
        </label>
        <button type="button" disabled={!acknowledged || running} onClick={create}>
          {action === 'create' ? PORTABLE_BACKUP_TEXTS.creating : PORTABLE_BACKUP_TEXTS.create}
        </button>
      </div>
      <PortableRestorePart
        choice={choice}
        replace={replace}
        onReplaceChange={setReplace}
        action={action}
        onChoose={choose}
        onRestore={restore}
        restorePending={restorePending && repository.discardPreparedRestore !== undefined}
        onDiscard={discard}
      />
      {/* The lines stand below both parts: they come into view where the user is. */}
      {progress && (
        <Notice kind="status" reach="view" aria-live="polite">
          {progressLine(progress)}
        </Notice>
      )}
      {success && (
        <Notice kind="status" reach="view">
          {success}
        </Notice>
      )}
      {error && (
        <Notice kind="error">
          {error}
        </Notice>
      )}
    </section>
  );
}

/** The section, recreated whenever the tenant, the session or the permission changes. */
export function PortableBackupSettings({ repository, canManage, sessionGeneration, tenantId }: PortableBackupSettingsProps) {
  if (!canManage) {
    return (
      <Notice kind="status" live="off">
        {PORTABLE_BACKUP_TEXTS.permission}
      </Notice>
    );
  }
  return <BackupSection key={`${tenantId}:${sessionGeneration}:${canManage}`} repository={repository} />;
}
