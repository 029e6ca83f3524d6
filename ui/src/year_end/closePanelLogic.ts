import { formatFullDate } from '../kit/dates';
import { formatMoney } from '../kit/money';
import { NOT_SERVED_TEXT, errorText, isCommandNotServed } from '../errorText';
import type {
  YearEndAccountOptionRecord,
  YearEndArchiveProgressRecord,
  YearEndArchiveReportRecord,
  YearEndArchiveSummaryRecord,
  YearEndArchiveVersionRecord,
  YearEndClosePreviewRecord,
  YearEndCloseRunSummaryRecord,
  YearEndPreflightCaseRecord,
  YearEndPreflightRecord,
  YearEndReadinessIssueRecord,
  YearEndReopenEligibilityRecord,
  YearEndReopenResultRecord,
  YearEndSuccessorBookingRecord,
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
  casesFailed: 'Die einzelnen Fälle konnten nicht geladen werden; die Prüfung zeigt nur ihre Anzahl.',
  casesIncomplete: 'Nicht alle gezählten Fälle können hier einzeln aufgeführt werden.',
  successorBookingsTitle: 'Eigene Buchungen im Folgejahr',
  successorBookingsFailed: 'Die Buchungen des Folgejahres konnten nicht einzeln geladen werden.',
  successorBookingsRoad: (successorLabel: string) =>
    `Gebuchtes bleibt im Journal: Auch ein Storno ist eine weitere eigene Buchung des Folgejahres und hebt die Sperre ` +
    `nicht auf. Wiedereröffnen lässt sich das Jahr nur noch mit einer Datensicherung von vor der ersten dieser ` +
    `Buchungen (Einstellungen › Unternehmen › Daten & Sicherung); alles danach Erfasste geht dabei verloren. ` +
    `Korrekturen lassen sich stattdessen im ${successorLabel} buchen.`,
  backupRoad: 'Daten & Sicherung öffnen',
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
export type PreflightCase = YearEndPreflightCaseRecord;

export type ArchiveVersion = YearEndArchiveVersionRecord;
export type ArchiveSummary = YearEndArchiveSummaryRecord;
export type ArchiveReport = YearEndArchiveReportRecord;
export type ArchiveProgress = YearEndArchiveProgressRecord;

export function checkSeverityLabel(severity: string): string {
  if (severity === 'blocking') return 'Blockiert';
  if (severity === 'warning') return 'Hinweis';
  return 'Information';
}

export interface CheckDisplay {
  tone: string;
  label: string;
  /** The sentence shown: the fault while the check counts cases, what was found when it passed. */
  text: string;
  /** Whether the check offers "Öffnen" (a blocking check with open cases and an action key). */
  opens: boolean;
}

/**
 * A passed blocking check in words: the back end's message names the fault
 * the check looks for, which is not what a check without cases found.
 */
const PASSED_TEXTS: Record<string, string> = {
  depreciation_workpaper: 'Die Abschreibungs-Arbeitsliste ist geprüft und erledigt.',
  journal_drafts: 'Im Journal ist kein Entwurf offen.',
  payment_drafts: 'Es ist kein Beleg-, Zahlungs- oder WBS-Entwurf offen.',
  open_creditors: 'Es sind keine offenen oder teilbezahlten Kreditoren vorhanden.',
  open_debtors: 'Es sind keine offenen oder teilbezahlten Debitoren vorhanden.',
  missing_allocations: 'Alle Buchungen und Zahlungen sind vollständig zugeordnet.',
  invalid_opening: 'Die Eröffnungsbuchung dieses Geschäftsjahres ist vollständig.',
  journal_imbalance: 'Alle definitiven Journalbuchungen sind ausgeglichen.',
  closing_account_invalid: 'Ein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto ist vorhanden.',
};

/** The sentence of a passed check; a check this screen does not know says that nothing is open. */
export function passedCheckText(code: string): string {
  return Object.prototype.hasOwnProperty.call(PASSED_TEXTS, code) ? PASSED_TEXTS[code] : 'Geprüft: kein offener Fall.';
}

export function describeReadinessCheck(check: ReadinessCheck, canOpen: boolean): CheckDisplay {
  if (check.severity === 'blocking') {
    if (check.count === 0) return { tone: 'complete', label: 'Erledigt', text: passedCheckText(check.code), opens: false };
    return {
      tone: 'blocking',
      label: `Blockiert · ${check.count} ${check.count === 1 ? 'Fall' : 'Fälle'}`,
      text: check.message,
      opens: Boolean(check.actionKey) && canOpen,
    };
  }
  return { tone: check.severity, label: checkSeverityLabel(check.severity), text: check.message, opens: false };
}

/** The check whose road leads to a new equity account (the chart has none to carry the result). */
export const CLOSING_ACCOUNT_CHECK = 'closing_account_invalid';

/** The archive version a report is shown for without a choice: the only one there is. */
export function preselectedArchiveVersion(archives: readonly ArchiveVersion[]): string {
  return archives.length === 1 ? archives[0].archiveVersionId : '';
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

/**
 * The closing account chosen when none is: the profit carried forward (2970,
 * "Gewinnvortrag …") where the options hold it, else the first option. The
 * options keep their order.
 */
export function defaultClosingAccountId(options: readonly AccountOption[]): string {
  const carried =
    options.find((option) => option.number.trim() === '2970') ??
    options.find((option) => option.name.trim().startsWith('Gewinnvortrag'));
  return (carried ?? options[0])?.accountId ?? '';
}

/** The checks whose cases the case list names (the others have no single cases). */
const CHECKS_WITH_CASES = new Set([
  'journal_drafts',
  'payment_drafts',
  'open_creditors',
  'open_debtors',
  'missing_allocations',
  'invalid_opening',
  'journal_imbalance',
  'closing_amount_bound',
]);

/** Whether the preflight counts a case that the case list can name. */
export function hasListedCases(checks: readonly ReadinessCheck[] | undefined): boolean {
  return openBlockingChecks(checks).some((check) => CHECKS_WITH_CASES.has(check.code));
}

/** Where one counted case is cleared. */
export type CaseRoad =
  | { kind: 'expense'; documentId: string }
  | { kind: 'expense-draft'; documentId: string }
  | { kind: 'journal'; entryId: string }
  | { kind: 'wbs-income'; documentId: string }
  | { kind: 'wbs-payment'; documentId: string }
  | { kind: 'action'; actionKey: string };

/**
 * The road of a case: a creditor document or a payment of one opens the
 * document's details in the expenses, a draft document opens where it is
 * booked or deleted (a cash expense in its dialog), a journal entry opens in
 * the journal, a WBS draft or document opens in the income view (a payment
 * draft on its payment tab), the opening in the set-up; a case without a
 * document leads where its check does.
 */
export function caseRoad(found: PreflightCase, checkActionKey: string | null): CaseRoad | null {
  const documentId = found.documentId?.trim() || null;
  const fallback: CaseRoad | null = checkActionKey ? { kind: 'action', actionKey: checkActionKey } : null;
  switch (found.sourceKind) {
    case 'journal_entry':
      return found.sourceId ? { kind: 'journal', entryId: found.sourceId } : fallback;
    case 'creditor_document':
      return { kind: 'expense', documentId: documentId ?? found.sourceId };
    case 'supplier_payment':
    case 'reimbursement_payment':
      return documentId ? { kind: 'expense', documentId } : { kind: 'action', actionKey: 'open_payments' };
    case 'wbs_sales_document':
      return { kind: 'wbs-income', documentId: documentId ?? found.sourceId };
    case 'creditor_draft':
      return { kind: 'expense-draft', documentId: documentId ?? found.sourceId };
    case 'wbs_revenue_draft':
      return documentId ? { kind: 'wbs-income', documentId } : { kind: 'action', actionKey: 'open_income' };
    case 'wbs_payment_draft':
      return documentId ? { kind: 'wbs-payment', documentId } : { kind: 'action', actionKey: 'open_income' };
    case 'tenant_setup':
      return { kind: 'action', actionKey: 'open_setup' };
    default:
      return fallback;
  }
}

export function caseRoadLabel(road: CaseRoad): string {
  switch (road.kind) {
    case 'expense':
      return 'Beleg öffnen';
    case 'expense-draft':
      return 'Entwurf öffnen';
    case 'journal':
      return 'Buchung öffnen';
    case 'wbs-income':
      return 'Dokument öffnen';
    case 'wbs-payment':
      return 'Zahlung öffnen';
    case 'action':
      return road.actionKey === 'open_setup' ? 'Einrichtung öffnen' : 'Öffnen';
  }
}

/** What a case row shows beside its description, each when known: reference, date (dd.mm.yyyy), amount. */
export function caseCells(found: PreflightCase): { reference: string | null; date: string | null; amount: string | null } {
  const reference = found.reference?.trim() || null;
  return {
    reference,
    date: found.date ? formatFullDate(found.date) : null,
    amount: typeof found.amountMinor === 'number' && Number.isFinite(found.amountMinor) ? formatMoney(found.amountMinor) : null,
  };
}

/** Whether the case list can name a check's cases. */
export function listsCasesOf(check: ReadinessCheck): boolean {
  return CHECKS_WITH_CASES.has(check.code);
}

/** One fiscal year as the fiscal-year list shows it (the fields the close reads). */
export interface ListedFiscalYear {
  fiscalYearId: string;
  startsOn: string;
  endsOn: string;
  status: string;
  closeRunSummary?: CloseRun | null;
}

/** The successor's own bookings that hold a reopening back, as the reopen view lists them. */
export type SuccessorBooking = YearEndSuccessorBookingRecord;

/** The check of the reopen eligibility that counts the successor's own bookings. */
export const SUCCESSOR_BOOKINGS_CHECK = 'successor_final_postings';

/** Where one of the successor's bookings is seen: a journal entry in the journal, a record where its method keeps it. */
export function successorBookingRoad(booking: SuccessorBooking): CaseRoad {
  switch (booking.sourceKind) {
    case 'journal_entry':
      return { kind: 'journal', entryId: booking.sourceId };
    case 'wbs_revenue_record':
      return { kind: 'action', actionKey: 'open_income' };
    default:
      return { kind: 'action', actionKey: 'open_expenses' };
  }
}

/** The successor's label from the fiscal-year list ("Folgejahr" when it is not listed). */
export function successorLabelOf(years: readonly ListedFiscalYear[] | null | undefined, fiscalYearId: string): string {
  const year = years?.find((y) => y.fiscalYearId === fiscalYearId);
  const start = year ? String(year.startsOn).slice(0, 4) : '';
  return /^\d{4}$/.test(start) ? `Geschäftsjahr ${start}` : 'Folgejahr';
}

/** The page's confirmation of a reopening: the year is the working year again. */
export function reopenedConfirmation(fiscalYearLabel: string, result: ReopenResult): string {
  return (
    `Das ${fiscalYearLabel} wurde mit nachvollziehbaren Gegenbuchungen wiedereröffnet und ist wieder das aktive ` +
    `Arbeitsjahr. Der nächste Abschluss erstellt Archivversion ${result.archiveVersion + 1}.`
  );
}
