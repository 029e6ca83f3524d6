import { formatMoney } from '../kit/money';
import { NOT_SERVED_TEXT, errorText, isCommandNotServed } from '../errorText';
import type {
  YearEndAccountOptionRecord,
  YearEndClosePreviewRecord,
  YearEndCloseRunSummaryRecord,
  YearEndPreflightRecord,
  YearEndReadinessIssueRecord,
  YearEndReopenEligibilityRecord,
  YearEndReopenResultRecord,
} from '../repositories/commandContract';

// The close panel's texts and the small rules it shows its data by.

export const CLOSE_TEXTS = {
  preflightFailed: 'Die technische Abschlussprüfung konnte nicht geladen werden.',
  eligibilityFailed: 'Die Prüfung für die Wiedereröffnung konnte nicht geladen werden.',
  archivesFailed: 'Die Jahresarchive konnten nicht geladen werden.',
  previewFailed: 'Die native Abschlussvorschau konnte nicht erstellt werden.',
  startFailed: 'Der Abschluss konnte nicht vorbereitet werden.',
  started: 'Die Abschluss- und Eröffnungsbuchung wurden vorbereitet. Speichern Sie nun das Jahresarchiv.',
  archiveCancelled:
    'Die Archivwahl wurde abgebrochen. Der Abschluss bleibt vorbereitet und kann hier sicher fortgesetzt werden.',
  archiveSealed: 'Das Jahresarchiv wurde geprüft und versiegelt. Das Folgejahr ist jetzt das aktive Arbeitsjahr.',
  archiveFailed:
    'Das Jahresarchiv konnte nicht gespeichert werden. Der vorbereitete Abschluss bleibt geschützt und kann fortgesetzt werden.',
  reopenFailed: 'Das Geschäftsjahr konnte nicht wiedereröffnet werden.',
  reportFailed: 'Das Jahresarchiv konnte nicht gelesen werden.',
  noPermission: 'Für den Jahresabschluss ist die Berechtigung «Abschluss» erforderlich.',
} as const;

export const REPORT_KEYS: readonly { key: string; label: string }[] = [
  { key: 'journal', label: 'Journal' },
  { key: 'account-ledgers', label: 'Kontoblätter' },
  { key: 'trial-balance', label: 'Summen- und Saldenliste' },
  { key: 'balance-sheet', label: 'Bilanz' },
  { key: 'income-statement', label: 'Erfolgsrechnung' },
  { key: 'depreciation-workpaper', label: 'Abschreibungs-Arbeitsliste (neue Archive)' },
];

export type Preflight = YearEndPreflightRecord;
export type ClosePreview = YearEndClosePreviewRecord;
export type CloseRun = YearEndCloseRunSummaryRecord;
export type ReopenEligibility = YearEndReopenEligibilityRecord;
export type ReopenResult = YearEndReopenResultRecord;
export type ReadinessCheck = YearEndReadinessIssueRecord;
export type AccountOption = YearEndAccountOptionRecord;

/** One archive version of a closed year (the archive's list). */
export interface ArchiveVersion {
  archiveVersionId: string;
  version: number;
  status: string;
}

/** A created archive (only the fields the panel shows). */
export interface ArchiveSummary {
  archiveVersion: number;
  attachmentCount: number;
}

export interface ArchiveReport {
  archiveVersionId?: string;
  version?: number;
  status?: string;
  reportKey?: string;
  content: unknown;
}

export interface ArchiveProgress {
  operationId?: string;
  phase?: string;
  completedItems: number;
  totalItems: number;
  message: string;
}

export function checkSeverityLabel(severity: string): string {
  if (severity === 'blocking') return 'Blockiert';
  if (severity === 'warning') return 'Hinweis';
  return 'Information';
}

export interface CheckDisplay {
  tone: string;
  label: string;
  /** Whether the check offers "Öffnen" (a blocking check with open cases and an action key). */
  opens: boolean;
}

export function describeReadinessCheck(check: ReadinessCheck, canOpen: boolean): CheckDisplay {
  if (check.severity === 'blocking') {
    if (check.count === 0) return { tone: 'complete', label: 'Erledigt', opens: false };
    return {
      tone: 'blocking',
      label: `Blockiert · ${check.count} ${check.count === 1 ? 'Fall' : 'Fälle'}`,
      opens: Boolean(check.actionKey) && canOpen,
    };
  }
  return { tone: check.severity, label: checkSeverityLabel(check.severity), opens: false };
}

export function formatYearResult(resultMinor: number): string {
  if (resultMinor > 0) return `Jahresgewinn: ${formatMoney(resultMinor)}`;
  if (resultMinor < 0) return `Jahresverlust: ${formatMoney(-resultMinor)}`;
  return `Jahresergebnis: ${formatMoney(0)}`;
}

export function openBlockingChecks(checks: readonly ReadinessCheck[] | undefined): ReadinessCheck[] {
  return (checks ?? []).filter((check) => check.severity === 'blocking' && check.count > 0);
}

export function isPendingCloseRun(run: CloseRun | null | undefined): boolean {
  return Boolean(run && (run.status === 'archive_pending' || run.archiveStatus === 'pending'));
}

/** A failed call as the user reads it: a command this back end does not serve yet in German. */
export function failureText(error: unknown, fallback: string): string {
  return isCommandNotServed(error) ? NOT_SERVED_TEXT : errorText(error, fallback);
}

export function reopenedText(result: ReopenResult): string {
  return (
    'Das Geschäftsjahr wurde mit nachvollziehbaren Gegenbuchungen wiedereröffnet. Der nächste Abschluss erstellt Archivversion ' +
    `${result.archiveVersion + 1}.`
  );
}
