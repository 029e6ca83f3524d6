import './yearEnd.css';
import { useEffect, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { useModuleData } from '../frame/useModuleData';
import { ActionToolbar, DenseTable, Notice, formatMoney } from '../kit';
import { formatFullDate } from '../kit/dates';
import { onChartChange, requestAccountCreation } from '../chart/chartRequests';
import { useYearEndRoads } from './yearEndRoads';
import {
  CLOSE_TEXTS,
  CLOSING_ACCOUNT_CHECK,
  preselectedArchiveVersion,
  REPORT_KEYS,
  caseCells,
  caseRoad,
  caseRoadLabel,
  checkSeverityLabel,
  defaultClosingAccountId,
  describeReadinessCheck,
  failureText,
  formatYearResult,
  hasListedCases,
  isPendingCloseRun,
  listsCasesOf,
  openBlockingChecks,
  reopenedConfirmation,
  reopenedText,
  SUCCESSOR_BOOKINGS_CHECK,
  successorBookingRoad,
  successorLabelOf,
} from './closePanelLogic';
import type {
  ArchiveProgress,
  CaseRoad,
  ListedFiscalYear,
  PreflightCase,
  ArchiveReport,
  ArchiveSummary,
  ArchiveVersion,
  ClosePreview,
  CloseRun,
  Preflight,
  ReadinessCheck,
  ReopenEligibility,
  ReopenResult,
  SuccessorBooking,
} from './closePanelLogic';

// The year-end close of one fiscal year inside its card: the technical
// preflight, the closing account and the read-only preview, two
// confirmations and the start of the close; then the archive of the waiting
// close; for a closed year the reopen check, the reopening and the archive
// versions with their reports. One operation at a time; answers that arrive
// after the year or the inputs changed are dropped.

export interface YearEndClosePanelInputs {
  fiscalYearId: string;
  fiscalYearLabel: string;
  fiscalYearStatus?: string;
  canClose: boolean;
  pendingRun?: CloseRun | null;
  loadPreflight: (fiscalYearId: string) => Promise<Preflight>;
  /** The cases the blocking checks count; without it (or when it fails) the checks show their counts only. */
  loadPreflightCases?: (fiscalYearId: string) => Promise<PreflightCase[]>;
  loadPreview: (fiscalYearId: string, closingAccountId: string) => Promise<ClosePreview>;
  startClose: (fiscalYearId: string, closingAccountId: string) => Promise<CloseRun>;
  loadReopenEligibility?: (fiscalYearId: string) => Promise<ReopenEligibility>;
  /** The successor's own bookings that hold a reopening back; without it the check shows their count only. */
  loadReopenCases?: (fiscalYearId: string) => Promise<SuccessorBooking[]>;
  reopenYear?: (fiscalYearId: string, reason: string) => Promise<ReopenResult>;
  loadArchives?: (fiscalYearId: string) => Promise<ArchiveVersion[]>;
  loadArchiveReport?: (fiscalYearId: string, archiveVersionId: string, reportKey: string) => Promise<ArchiveReport>;
  createArchive: (fiscalYearId: string, closeRunId: string, acknowledged: boolean) => Promise<ArchiveSummary | undefined>;
  onArchiveProgress?: (handler: (payload: ArchiveProgress) => void) => Promise<() => void>;
  onOpenAction?: (actionKey: string) => void;
  /** Leads a counted case to where it is cleared; without it a case leads where its check does. */
  onOpenCase?: (road: CaseRoad) => void;
  /** The host's refresh after a sealed archive or a reopening, with the sentence that confirms a reopening. */
  onCompleted: (confirmation?: string) => unknown;
  /** After a started close: the host reads its fiscal years again. */
  onStarted?: () => unknown;
  /** The tenant's fiscal years as the fiscal-year list shows them (to name the successor of a closed year). */
  fiscalYears?: readonly ListedFiscalYear[] | null;
  preflight?: Preflight | null;
  reopenEligibility?: ReopenEligibility | null;
  archives?: ArchiveVersion[] | null;
  initialClosingAccountId?: string | null;
  onClosingAccountChange?: (accountId: string) => void;
  workpaperSaving?: boolean;
}

const PREVIEW_COLUMNS = ['Konto', 'Soll', 'Haben'];

type Busy = 'preflight' | 'preview' | 'close' | 'archive' | 'reopen' | null;

/** The checks with the cases they count; `cases` null when the cases could not be read. */
interface LoadedChecks {
  preflight: Preflight;
  cases: PreflightCase[] | null;
}

/** A call's answer, or the German text of its failure. */
type Outcome<T> = { ok: true; value: T } | { ok: false; failure: string };

function outcomeOf<T>(call: () => Promise<T>, fallback: string): Promise<Outcome<T>> {
  return new Promise<T>((resolve) => resolve(call())).then(
    (value) => ({ ok: true as const, value }),
    (failure: unknown) => ({ ok: false as const, failure: failureText(failure, fallback) }),
  );
}

const sameValues = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((value, i) => Object.is(value, b[i]));

/** A new number whenever one of `inputs` is another value than at the last render. */
function useInputsCount(inputs: readonly unknown[]): number {
  const [seen, setSeen] = useState({ inputs, count: 0 });
  if (sameValues(seen.inputs, inputs)) return seen.count;
  setSeen({ inputs, count: seen.count + 1 });
  return seen.count + 1;
}

export function YearEndClosePanel(props: YearEndClosePanelInputs) {
  // Each answer belongs to the inputs it was asked under: other inputs are a
  // panel of their own, afresh, and an answer still on its way for the last
  // ones is dropped with the panel it was asked in.
  const inputs = useInputsCount([props.fiscalYearId, props.archives, props.preflight, props.pendingRun, props.reopenEligibility]);
  return <ClosePanelForInputs key={inputs} {...props} />;
}

function ClosePanelForInputs(props: YearEndClosePanelInputs) {
  const { fiscalYearId, fiscalYearLabel, canClose } = props;
  const status = props.fiscalYearStatus || 'open';
  const [preflight, setPreflight] = useState<Preflight | null>(props.preflight ?? null);
  const [cases, setCases] = useState<PreflightCase[] | null>([]);
  const [accountId, setAccountId] = useState<string>(props.initialClosingAccountId ?? '');
  const [preview, setPreview] = useState<ClosePreview | null>(null);
  const [pendingRun, setPendingRun] = useState<CloseRun | null>(props.pendingRun ?? null);
  const [archiveResult, setArchiveResult] = useState<ArchiveSummary | null>(null);
  const [eligibility, setEligibility] = useState<ReopenEligibility | null>(props.reopenEligibility ?? null);
  const [reason, setReason] = useState('');
  const [reopenConfirmed, setReopenConfirmed] = useState(false);
  const [archiveKeptConfirmed, setArchiveKeptConfirmed] = useState(false);
  const [archives, setArchivesState] = useState<ArchiveVersion[]>(props.archives ?? []);
  // With a single version there is nothing to choose: it is the one shown.
  const [selectedVersion, setSelectedVersion] = useState(() => preselectedArchiveVersion(props.archives ?? []));
  const setArchives = (list: ArchiveVersion[]) => {
    setArchivesState(list);
    setSelectedVersion((current) =>
      current !== '' && list.some((archive) => archive.archiveVersionId === current) ? current : preselectedArchiveVersion(list),
    );
  };
  const [reportKey, setReportKey] = useState('journal');
  const [report, setReport] = useState<ArchiveReport | null>(null);
  const [finalConfirmed, setFinalConfirmed] = useState(false);
  // The acknowledgement given for a waiting close stands until its archive is sealed.
  const roads = useYearEndRoads();
  const acknowledgements = roads?.archiveAcknowledgements;
  const acknowledgementsRef = useRef(acknowledgements);
  acknowledgementsRef.current = acknowledgements;
  const setArchiveAcknowledged = (closeRunId: string | null | undefined, acknowledged: boolean) => {
    if (closeRunId) acknowledgementsRef.current?.setAcknowledged(closeRunId, acknowledged);
  };
  const [unencryptedConfirmed, setUnencryptedConfirmedState] = useState(() =>
    Boolean(props.pendingRun?.closeRunId && acknowledgements?.isAcknowledged(props.pendingRun.closeRunId)),
  );
  const [acting, setActing] = useState<Busy>(null);
  const [progress, setProgress] = useState<ArchiveProgress | null>(null);
  const [error, setError] = useState('');
  // A waiting close shown afresh right after its start still confirms the start.
  const [statusText, setStatusText] = useState(() =>
    props.pendingRun?.closeRunId && acknowledgements?.takeStarted(props.pendingRun.closeRunId) ? CLOSE_TEXTS.started : '',
  );
  const setUnencryptedConfirmed = (checked: boolean) => {
    setUnencryptedConfirmedState(checked);
    if (pendingRun && isPendingCloseRun(pendingRun)) setArchiveAcknowledged(pendingRun.closeRunId, checked);
  };

  // The operation under way, started by the user's control: its answer is
  // applied through the module data guard, so only while the panel stands and
  // no later operation was asked (one at a time).
  const [asked, setAsked] = useState<Promise<{ finish: () => Promise<void> }> | null>(null);
  useModuleData(asked ? () => asked : null, '', [asked], (answered) => void answered.finish());

  /** Runs one operation; its answer (or failure) is applied while it is the panel's current one. */
  function run<T>(
    operation: Exclude<Busy, null>,
    call: () => Promise<T>,
    fallback: string,
    apply: (value: T) => unknown,
  ): void {
    setError('');
    setStatusText('');
    setActing(operation);
    setAsked(
      outcomeOf(call, fallback).then((outcome) => ({
        finish: async () => {
          try {
            if (outcome.ok) await apply(outcome.value);
            else setError(outcome.failure);
          } catch (failure) {
            setError(failureText(failure, fallback));
          } finally {
            setActing(null);
          }
        },
      })),
    );
  }

  /** A load's answer applied, or its failure as the panel's notice. */
  const settle =
    <T,>(apply: (value: T) => unknown) =>
    (outcome: Outcome<T>) => {
      if (outcome.ok) apply(outcome.value);
      else setError(outcome.failure);
    };

  const closed = status === 'closed';

  /** The preflight and, when it counts cases, the cases; a failed case list leaves the counts alone. */
  async function loadChecks(): Promise<LoadedChecks> {
    const answer = await props.loadPreflight(fiscalYearId);
    const loadCases = props.loadPreflightCases;
    if (!loadCases || !hasListedCases(answer.checks)) return { preflight: answer, cases: [] };
    const listed = await loadCases(fiscalYearId).then(
      (list) => (Array.isArray(list) ? list : null),
      () => null,
    );
    return { preflight: answer, cases: listed };
  }
  const applyChecks = (loaded: LoadedChecks) => {
    setPreflight(loaded.preflight);
    setCases(loaded.cases);
  };

  // Loading while shown, through the module data guard.
  const checksShown = useModuleData(
    !closed && !props.preflight && !isPendingCloseRun(props.pendingRun) && canClose
      ? () => outcomeOf(loadChecks, CLOSE_TEXTS.preflightFailed)
      : null,
    '',
    [closed, canClose],
    settle(applyChecks),
  );
  const loadEligibility = props.reopenEligibility ? undefined : props.loadReopenEligibility;
  const eligibilityShown = useModuleData(
    closed && loadEligibility ? () => outcomeOf(() => loadEligibility(fiscalYearId), CLOSE_TEXTS.eligibilityFailed) : null,
    '',
    [closed],
    settle(setEligibility),
  );
  // The successor's own bookings, read once the eligibility says they hold the reopening back.
  const [bookings, setBookings] = useState<SuccessorBooking[] | null>(null);
  const blockingBookings = eligibility?.checks.find(
    (check) => check.code === SUCCESSOR_BOOKINGS_CHECK && check.severity === 'blocking' && check.count > 0,
  );
  const loadReopenCases = props.loadReopenCases;
  useModuleData(
    closed && blockingBookings && loadReopenCases
      ? () => outcomeOf(() => loadReopenCases(fiscalYearId), CLOSE_TEXTS.successorBookingsFailed)
      : null,
    '',
    [closed, Boolean(blockingBookings)],
    (outcome: Outcome<SuccessorBooking[]>) => setBookings(outcome.ok && Array.isArray(outcome.value) ? outcome.value : []),
  );
  const loadArchives = props.archives ? undefined : props.loadArchives;
  useModuleData(
    closed && loadArchives ? () => outcomeOf(() => loadArchives(fiscalYearId), CLOSE_TEXTS.archivesFailed) : null,
    '',
    [closed],
    settle((list: ArchiveVersion[]) => setArchives(Array.isArray(list) ? list : [])),
  );
  const busy: Busy = acting ?? (checksShown.loading || eligibilityShown.loading ? 'preflight' : null);
  useEffect(() => {
    if (accountId || !preflight || preflight.closingAccountOptions.length === 0) return;
    setAccountId(defaultClosingAccountId(preflight.closingAccountOptions));
  }, [accountId, preflight]);
  useEffect(() => {
    const subscribe = props.onArchiveProgress;
    if (!subscribe) return;
    let gone = false;
    let stop: (() => void) | null = null;
    void subscribe((payload) => {
      if (!gone) setProgress(payload);
    }).then((unsubscribe) => {
      if (gone) unsubscribe();
      else stop = unsubscribe;
    });
    return () => {
      gone = true;
      stop?.();
    };
    // Once per panel.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A change in the chart (a new equity account, for one) changes what the
  // checks find: they are read again unless an operation is under way.
  const actingRef = useRef(acting);
  actingRef.current = acting;
  const checksWanted = !closed && canClose && !(pendingRun && isPendingCloseRun(pendingRun));
  const reloadChecksRef = useRef<() => void>(() => {});
  reloadChecksRef.current = () => {
    if (!checksWanted || actingRef.current !== null) return;
    run('preflight', loadChecks, CLOSE_TEXTS.preflightFailed, (loaded) => {
      applyChecks(loaded);
      setPreview(null);
    });
  };
  useEffect(() => onChartChange(() => reloadChecksRef.current()), []);

  // The equity account created on the check's road leads back to the check,
  // which reads the chart again.
  const checksRef = useRef<HTMLDivElement>(null);
  const roadsRef = useRef(roads);
  roadsRef.current = roads;
  const sectionLabel = `Jahresabschluss ${fiscalYearLabel}`;
  const backToChecks = useRef(() => {
    // The panel may have been drawn anew for the changed chart meanwhile: the year's check block then.
    const block = checksRef.current?.isConnected
      ? checksRef.current
      : [...document.querySelectorAll<HTMLElement>('.year-end-close-panel')]
          .find((panel) => panel.getAttribute('aria-label') === sectionLabel)
          ?.querySelector<HTMLElement>('[role="group"][aria-label="Technische Abschlussprüfung"]');
    if (block) {
      block.scrollIntoView?.({ block: 'start' });
      block.focus({ preventScroll: true });
    } else roadsRef.current?.openYearEndClose();
  }).current;

  const notices = (
    <>
      {error ? <Notice kind="error">{error}</Notice> : null}
      {statusText ? (
        <Notice kind="status" reach="view">
          {statusText}
        </Notice>
      ) : null}
    </>
  );

  // 1. No permission.
  if (!canClose && !closed) {
    return (
      <section className="year-end-close-panel" aria-label={sectionLabel}>
        <h3>Jahresabschluss</h3>
        <p>{CLOSE_TEXTS.noPermission}</p>
      </section>
    );
  }

  // 2. A closed year: reopening and its archives.
  if (closed) {
    const blocked = openBlockingChecks(eligibility?.checks).length > 0;
    const reopenAllowed =
      Boolean(eligibility?.canReopen) &&
      reason.trim() !== '' &&
      reopenConfirmed &&
      archiveKeptConfirmed &&
      Boolean(props.reopenYear) &&
      busy !== 'reopen';
    const reopen = () => {
      const reopenYear = props.reopenYear;
      if (!reopenYear) return;
      void run('reopen', () => reopenYear(fiscalYearId, reason.trim()), CLOSE_TEXTS.reopenFailed, async (result) => {
        await props.onCompleted(reopenedConfirmation(fiscalYearLabel, result));
        setStatusText(reopenedText(result));
      });
    };
    const showReport = () => {
      const load = props.loadArchiveReport;
      if (!load || !selectedVersion) return;
      void run('preflight', () => load(fiscalYearId, selectedVersion, reportKey), CLOSE_TEXTS.reportFailed, setReport);
    };
    return (
      <section className="year-end-close-panel" aria-label={sectionLabel}>
        <header className="year-end-close-heading">
          <p className="section-kicker">Geschlossenes Geschäftsjahr</p>
          <h3>Geschäftsjahr wiedereröffnen</h3>
          <p>{fiscalYearLabel}</p>
        </header>
        <Notice kind="warning" live="off">
          <strong>Achtung:</strong>
          {' Die Abschluss- und Eröffnungsbuchung werden nicht gelöscht. Vantorine erzeugt stattdessen nachvollziehbare ' +
            'Gegenbuchungen. Das bestehende Jahresarchiv bleibt als überholt erhalten; beim erneuten Abschluss entsteht ' +
            `Archivversion ${pendingRun ? pendingRun.archiveVersion + 1 : 2}.`}
        </Notice>
        <div className="year-end-close-block">
          <h4>Prüfung Wiedereröffnung</h4>
          {eligibility ? (
            eligibility.checks.map((check) => (
              <article key={check.code} className={`year-end-check is-${check.severity}`}>
                <span className="year-end-check-label">{checkSeverityLabel(check.severity)}</span>
                <p>{check.message}</p>
                {check.count > 0 ? <span className="year-end-check-count">{check.count}</span> : null}
                {check === blockingBookings ? (
                  <SuccessorBookings
                    bookings={bookings}
                    count={check.count}
                    successorLabel={successorLabelOf(props.fiscalYears, bookings?.[0]?.fiscalYearId ?? '')}
                    onOpenAction={props.onOpenAction}
                    onOpenCase={props.onOpenCase}
                  />
                ) : null}
              </article>
            ))
          ) : (
            <p className="year-end-loading">Prüfung wird geladen …</p>
          )}
        </div>
        <div className="year-end-close-block">
          <h4>Archivversionen</h4>
          {archives.length === 0 ? (
            <p>Für dieses Geschäftsjahr ist lokal keine versiegelte Archivversion hinterlegt.</p>
          ) : (
            <>
              <div className="year-end-archive-versions">
                {archives.map((archive) => (
                  <label key={archive.archiveVersionId}>
                    <input
                      type="radio"
                      name={`archive-${fiscalYearId}`}
                      value={archive.archiveVersionId}
                      checked={selectedVersion === archive.archiveVersionId}
                      onChange={() => {
                        setSelectedVersion(archive.archiveVersionId);
                        setReport(null);
                      }}
                    />
                    {` Version ${archive.version}${archive.status === 'superseded' ? ' – überholt' : ' – versiegelt'}`}
                  </label>
                ))}
              </div>
              <label className="field">
                Auswertung
                <select value={reportKey} onChange={(event) => setReportKey(event.target.value)}>
                  {REPORT_KEYS.map((entry) => (
                    <option key={entry.key} value={entry.key}>
                      {entry.label}
                    </option>
                  ))}
                </select>
              </label>
              <ActionToolbar label="Archivansicht">
                <button
                  type="button"
                  disabled={!selectedVersion || !props.loadArchiveReport || busy !== null}
                  onClick={showReport}
                >
                  {busy === 'preflight' ? 'Archiv wird geprüft …' : 'Auswertung anzeigen'}
                </button>
              </ActionToolbar>
              {report ? (
                <pre className="year-end-archive-report" aria-label={`Archivreport ${report.reportKey || reportKey}`}>
                  {JSON.stringify(report.content, null, 2)}
                </pre>
              ) : null}
            </>
          )}
        </div>
        {canClose ? (
          <div className="year-end-close-block">
            <label className="field">
              Begründung
              <textarea
                required
                placeholder="Warum muss dieses Geschäftsjahr wiedereröffnet werden?"
                value={reason}
                disabled={busy === 'reopen'}
                onChange={(event) => setReason(event.target.value)}
              />
            </label>
            <label className="year-end-confirm">
              <input
                type="checkbox"
                checked={reopenConfirmed}
                disabled={busy === 'reopen'}
                onChange={(event) => setReopenConfirmed(event.target.checked)}
              />
              {' Ich bestätige die Wiedereröffnung und die automatisch erzeugten Gegenbuchungen.'}
            </label>
            <label className="year-end-confirm">
              <input
                type="checkbox"
                checked={archiveKeptConfirmed}
                disabled={busy === 'reopen'}
                onChange={(event) => setArchiveKeptConfirmed(event.target.checked)}
              />
              {' Ich bestätige, dass das bestehende Archiv unverändert als überholte Version erhalten bleibt.'}
            </label>
            {blocked ? (
              <Notice kind="error" live="off">
                Die Wiedereröffnung ist blockiert, weil im Folgejahr bereits eigene definitive Buchungen bestehen.
              </Notice>
            ) : null}
          </div>
        ) : (
          <p>
            Die Archivansicht ist schreibgeschützt. Für eine Wiedereröffnung ist die Berechtigung «Abschluss» und eine
            Mandantenadministratorrolle erforderlich.
          </p>
        )}
        {notices}
        {canClose ? (
          <ActionToolbar label="Wiedereröffnung">
            <button type="button" data-tone="primary" disabled={!reopenAllowed} onClick={reopen}>
              {busy === 'reopen' ? 'Geschäftsjahr wird wiedereröffnet …' : 'Geschäftsjahr wiedereröffnen'}
            </button>
          </ActionToolbar>
        ) : null}
      </section>
    );
  }

  // 3. The archive was created.
  if (archiveResult) {
    return (
      <section className="year-end-close-panel" aria-label={sectionLabel}>
        <header className="year-end-close-heading">
          <p className="section-kicker">Jahresabschluss abgeschlossen</p>
          <h3>{fiscalYearLabel}</h3>
        </header>
        <p>
          {`Archivversion ${archiveResult.archiveVersion} wurde nativ geprüft und versiegelt. Das Folgejahr enthält die automatisch erzeugte Eröffnungsbuchung.`}
        </p>
        <p>
          <strong>{archiveResult.attachmentCount}</strong> Belege wurden in das Jahresarchiv aufgenommen.
        </p>
        {notices}
      </section>
    );
  }

  // 4. The close waits for its archive.
  if (pendingRun && isPendingCloseRun(pendingRun)) {
    const run_ = pendingRun;
    const continueArchive = () => {
      setProgress(null);
      void run(
        'archive',
        () => props.createArchive(fiscalYearId, run_.closeRunId, true),
        CLOSE_TEXTS.archiveFailed,
        async (result) => {
          if (!result) {
            setStatusText(CLOSE_TEXTS.archiveCancelled);
            return;
          }
          setArchiveAcknowledged(run_.closeRunId, false);
          setArchiveResult(result);
          await props.onCompleted();
          setStatusText(CLOSE_TEXTS.archiveSealed);
        },
      );
    };
    return (
      <section className="year-end-close-panel" aria-label={sectionLabel}>
        <header className="year-end-close-heading">
          <p className="section-kicker">Jahresabschluss fortsetzen</p>
          <h3>{fiscalYearLabel}</h3>
        </header>
        <p>
          Die Abschluss- und Eröffnungsbuchung wurde bereits einmalig vorbereitet. Es fehlt nur noch die geprüfte
          Archivdatei.
        </p>
        <p className="year-end-archive-version">{`Archivversion ${run_.archiveVersion}`}</p>
        <label className="year-end-confirm">
          <input
            type="checkbox"
            checked={unencryptedConfirmed}
            disabled={busy === 'archive'}
            onChange={(event) => setUnencryptedConfirmed(event.target.checked)}
          />
          {' Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'}
        </label>
        {notices}
        {progress ? (
          <p className="year-end-progress">{`${progress.message} (${progress.completedItems}/${progress.totalItems})`}</p>
        ) : null}
        <ActionToolbar label="Archiv-Aktionen">
          <button
            type="button"
            data-tone="primary"
            disabled={!unencryptedConfirmed || busy === 'archive'}
            onClick={continueArchive}
          >
            {busy === 'archive' ? 'Jahresarchiv wird gespeichert …' : 'Jahresarchiv fortsetzen'}
          </button>
        </ActionToolbar>
      </section>
    );
  }

  // 5. The close.
  const blocking = openBlockingChecks(preflight?.checks);
  const options = preflight?.closingAccountOptions ?? [];
  const chosen = options.find((option) => option.accountId === accountId) ?? null;
  const closeAllowed =
    canClose &&
    !props.workpaperSaving &&
    Boolean(preflight?.canClose) &&
    chosen !== null &&
    preview !== null &&
    blocking.length === 0 &&
    finalConfirmed &&
    unencryptedConfirmed;
  const refresh = () =>
    void run('preflight', loadChecks, CLOSE_TEXTS.preflightFailed, (loaded) => {
      applyChecks(loaded);
      setPreview(null);
    });
  const choose = (id: string) => {
    setAccountId(id);
    props.onClosingAccountChange?.(id);
    setPreview(null);
  };
  const loadPreview = () => {
    if (!accountId) return;
    void run('preview', () => props.loadPreview(fiscalYearId, accountId), CLOSE_TEXTS.previewFailed, setPreview);
  };
  const start = () => {
    if (!closeAllowed) return;
    void run('close', () => props.startClose(fiscalYearId, accountId), CLOSE_TEXTS.startFailed, (answer) => {
      // The close was started with the acknowledgement ticked: its archive step keeps it.
      setArchiveAcknowledged(answer?.closeRunId, unencryptedConfirmed);
      if (answer?.closeRunId) acknowledgementsRef.current?.noteStarted(answer.closeRunId);
      setPendingRun(answer);
      setStatusText(CLOSE_TEXTS.started);
      void props.onStarted?.();
    });
  };
  const amount = (minor: number) => (minor === 0 ? '—' : formatMoney(minor));
  return (
    <section className="year-end-close-panel" aria-label={sectionLabel}>
      <header className="year-end-close-heading">
        <p className="section-kicker">Jahresabschluss</p>
        <h3>{fiscalYearLabel}</h3>
        <p>
          Die folgenden Punkte sind eine technische Prüfung. Sie ersetzen keine Prüfung durch Treuhand oder
          Steuerberatung.
        </p>
      </header>
      <div className="year-end-close-block" role="group" ref={checksRef} tabIndex={-1} aria-label="Technische Abschlussprüfung">
        <div className="year-end-close-block-heading">
          <h4>Technische Abschlussprüfung</h4>
          <button type="button" disabled={busy === 'preflight'} onClick={refresh}>
            {busy === 'preflight' ? 'Prüft …' : 'Prüfung aktualisieren'}
          </button>
        </div>
        {preflight ? (
          <>
            {preflight.checks.map((check) => (
              <CheckArticle
                key={check.code}
                check={check}
                cases={cases}
                onOpenAction={props.onOpenAction}
                onOpenCase={props.onOpenCase}
                onAccountSaved={backToChecks}
              />
            ))}
            {cases === null && hasListedCases(preflight.checks) ? (
              <Notice kind="status" className="year-end-cases-missing" live="off">
                {CLOSE_TEXTS.casesFailed}
              </Notice>
            ) : null}
          </>
        ) : (
          <p className="year-end-loading">Prüfung wird geladen …</p>
        )}
      </div>
      {preflight ? (
        <div className="year-end-close-block">
          <h4>Abschlusskonto und Vorschau</h4>
          <label className="field">
            Ergebnis auf Konto übertragen
            <select value={accountId} disabled={busy !== null} onChange={(event) => choose(event.target.value)}>
              {chosen ? null : <option value="">Konto wählen</option>}
              {options.map((option) => (
                <option key={option.accountId} value={option.accountId}>
                  {`${option.number} – ${option.name}`}
                </option>
              ))}
            </select>
          </label>
          <ActionToolbar label="Vorschau-Aktionen">
            <button type="button" disabled={!chosen || busy !== null || blocking.length > 0} onClick={loadPreview}>
              {busy === 'preview' ? 'Vorschau wird erstellt …' : 'Abschlussvorschau laden'}
            </button>
          </ActionToolbar>
          {preview ? (
            <div className="year-end-preview">
              <h5>Unveränderbare Abschlussvorschau</h5>
              <p className="year-end-result">{formatYearResult(preview.resultMinor)}</p>
              <DenseTable
                columns={PREVIEW_COLUMNS}
                rows={preview.closingLines.map((line) => ({
                  key: line.accountId,
                  cells: [
                    `${line.accountNumber} – ${line.accountName}`,
                    <span className="is-amount">{amount(line.debitMinor)}</span>,
                    <span className="is-amount">{amount(line.creditMinor)}</span>,
                  ],
                }))}
              />
              <p className="year-end-preview-note">
                Die Beträge und Kontierungen sind nur lesbar und werden beim Abschluss erneut nativ berechnet.
              </p>
            </div>
          ) : null}
        </div>
      ) : null}
      <div className="year-end-close-block">
        <h4>Verbindliche Bestätigung</h4>
        <label className="year-end-confirm">
          <input
            type="checkbox"
            checked={finalConfirmed}
            disabled={busy !== null}
            onChange={(event) => setFinalConfirmed(event.target.checked)}
          />
          {' Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.'}
        </label>
        <label className="year-end-confirm">
          <input
            type="checkbox"
            checked={unencryptedConfirmed}
            disabled={busy !== null}
            onChange={(event) => setUnencryptedConfirmed(event.target.checked)}
          />
          {' Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'}
        </label>
        <p className="year-end-preview-note">
          Nach der Abschlussbuchung bleibt dieses Geschäftsjahr geschützt, bis das Jahresarchiv erfolgreich versiegelt
          wurde.
        </p>
        {blocking.length > 0 ? (
          <Notice kind="error" live="off">
            Der Abschluss ist erst möglich, wenn alle blockierenden Punkte erledigt sind.
          </Notice>
        ) : null}

      </div>
      {notices}
      <ActionToolbar label="Abschluss-Aktionen">
        <button type="button" data-tone="primary" disabled={!closeAllowed || busy !== null} onClick={start}>
          {busy === 'close' ? 'Abschluss wird vorbereitet …' : 'Abschlussbuchung vorbereiten'}
        </button>
      </ActionToolbar>
    </section>
  );
}

function CheckArticle({
  check,
  cases,
  onOpenAction,
  onOpenCase,
  onAccountSaved,
}: {
  check: ReadinessCheck;
  cases: readonly PreflightCase[] | null;
  onOpenAction?: (actionKey: string) => void;
  onOpenCase?: (road: CaseRoad) => void;
  onAccountSaved?: () => void;
}): ReactNode {
  const display = describeReadinessCheck(check, Boolean(onOpenAction));
  const listing = display.tone === 'blocking' && listsCasesOf(check) && cases !== null;
  const listed = listing ? cases.filter((found) => found.code === check.code) : [];
  // A case of a record leads to the record; one without leads where its check does.
  const follow = (road: CaseRoad) => {
    if (road.kind === 'action') onOpenAction?.(road.actionKey);
    else if (onOpenCase) onOpenCase(road);
    else if (check.actionKey) onOpenAction?.(check.actionKey);
  };
  const reachable = (road: CaseRoad | null): road is CaseRoad =>
    road !== null && (road.kind === 'action' ? Boolean(onOpenAction) : Boolean(onOpenCase || (check.actionKey && onOpenAction)));
  return (
    <article className={`year-end-check is-${display.tone}`}>
      <span className="year-end-check-label">{display.label}</span>
      <p>{display.text}</p>
      {display.opens && check.actionKey && onOpenAction ? (
        <button
          type="button"
          onClick={() => {
            // The chart lacks the account that carries the result: its road ends in the creation dialog.
            if (check.code === CLOSING_ACCOUNT_CHECK) requestAccountCreation({ kind: 'equity', onSaved: onAccountSaved });
            onOpenAction(check.actionKey as string);
          }}
        >
          Öffnen
        </button>
      ) : null}
      {listed.length > 0 ? (
        <ul className="year-end-cases" aria-label={`Fälle: ${check.message}`}>
          {listed.map((found, index) => {
            const road = caseRoad(found, check.actionKey);
            const cells = caseCells(found);
            return (
              <li key={`${found.sourceKind}:${found.sourceId}:${index}`} className="year-end-case">
                <span className="year-end-case-description">{found.description}</span>
                {cells.reference ? <span className="year-end-case-detail">{cells.reference}</span> : null}
                {cells.date ? <span className="year-end-case-detail">{cells.date}</span> : null}
                {cells.amount ? <span className="year-end-case-detail is-amount">{cells.amount}</span> : null}
                {reachable(road) ? (
                  <button type="button" onClick={() => follow(road)}>
                    {caseRoadLabel(road)}
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
      {listing && listed.length < check.count ? <p className="year-end-cases-missing">{CLOSE_TEXTS.casesIncomplete}</p> : null}
    </article>
  );
}

/**
 * The successor's own bookings under the check that counts them: each with
 * its date, text, reference and amount and the road to it, then what still
 * allows the reopening.
 */
function SuccessorBookings({
  bookings,
  count,
  successorLabel,
  onOpenAction,
  onOpenCase,
}: {
  bookings: readonly SuccessorBooking[] | null;
  count: number;
  successorLabel: string;
  onOpenAction?: (actionKey: string) => void;
  onOpenCase?: (road: CaseRoad) => void;
}): ReactNode {
  const follow = (road: CaseRoad) => {
    if (road.kind === 'action') onOpenAction?.(road.actionKey);
    else onOpenCase?.(road);
  };
  const reachable = (road: CaseRoad) => (road.kind === 'action' ? Boolean(onOpenAction) : Boolean(onOpenCase));
  return (
    <div className="year-end-successor-bookings">
      {bookings && bookings.length > 0 ? (
        <ul className="year-end-cases" aria-label={CLOSE_TEXTS.successorBookingsTitle}>
          {bookings.map((booking) => {
            const road = successorBookingRoad(booking);
            return (
              <li key={`${booking.sourceKind}:${booking.sourceId}`} className="year-end-case">
                <span className="year-end-case-description">{booking.text}</span>
                {booking.reference ? <span className="year-end-case-detail">{booking.reference}</span> : null}
                <span className="year-end-case-detail">{formatFullDate(booking.date)}</span>
                {typeof booking.amountMinor === 'number' ? (
                  <span className="year-end-case-detail is-amount">{formatMoney(booking.amountMinor)}</span>
                ) : null}
                {reachable(road) ? (
                  <button type="button" onClick={() => follow(road)}>
                    Öffnen
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
      {bookings !== null && bookings.length < count ? (
        <p className="year-end-cases-missing">{CLOSE_TEXTS.successorBookingsFailed}</p>
      ) : null}
      <p className="year-end-successor-road">{CLOSE_TEXTS.successorBookingsRoad(successorLabel)}</p>
      {onOpenAction ? (
        <button type="button" onClick={() => onOpenAction('open_setup')}>
          {CLOSE_TEXTS.backupRoad}
        </button>
      ) : null}
    </div>
  );
}
