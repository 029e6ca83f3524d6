import { useCallback, useEffect, useRef, useState } from 'react';
import type { ComponentType, FormEvent, ReactNode } from 'react';
import type { ChartSelection } from '../chart/chartTexts';
import { defaultKeyLabel, roleLabel } from '../chart/chartTexts';
import { Notice } from '../kit/Notice';
import { useRunAction } from '../frame/runAction';
import type { YearEndRepository } from '../repositories/yearEndRepository';
import { useModuleData } from '../frame/useModuleData';
import { onChartChange } from '../chart/chartRequests';
import {
  ACCOUNTING_METHODS,
  methodText,
  periodText,
  configurationCompleteForCard,
  fallbackRequirements,
  isChartReason,
  methodRequirements,
  reasonDetail,
  reasonText,
  refusalText,
  statusText,
  yearLabel,
  yearStart,
} from './fiscalYearTexts';
import type {
  ChartRequirement,
  CloseRunSummary,
  FiscalYearChartOption,
  FiscalYearManagementItem,
  MissingChartSetup,
} from './fiscalYearTexts';

// The settings section "Geschäftsjahre": every fiscal year of the active
// tenant with its readiness, the creation of drafts, the configuration of a
// draft (method, chart version, copied roles and defaults) and the switch of
// the working year. The back end holds all lasting state; the screen keeps
// view state only and drops it whenever the tenant or the generation changes.

/** The accounting repository methods this section calls. */
export interface FiscalYearRepository {
  getFiscalYearManagement: () => Promise<unknown>;
  getFiscalYearChartOptions: () => Promise<unknown>;
  createFiscalYearDraft: (startsOn: string, endsOn: string) => Promise<unknown>;
  confirmFiscalYearMethod: (fiscalYearId: string, accountingMethod: string) => Promise<unknown>;
  confirmFiscalYearChart: (fiscalYearId: string, chartVersionId: string) => Promise<unknown>;
  copyFiscalYearConfiguration: (sourceFiscalYearId: string, targetFiscalYearId: string) => Promise<unknown>;
  activateFiscalYear: (fiscalYearId: string) => Promise<unknown>;
  /** The chart section's reads, to name the roles and default accounts a year lacks. */
  getChartProvenance?: () => Promise<unknown>;
  previewChartTemplate?: (selection: ChartSelection) => Promise<unknown>;
  getAccountConfiguration?: () => Promise<unknown>;
  /** The tenant's legal form, which decides the clearing role a year needs. */
  getTenantSetupSettings?: () => Promise<unknown>;
}

/** What the year-end close panel of a card is given. */
export interface YearEndPanelProps {
  repository: YearEndRepository;
  fiscalYearId: string;
  fiscalYearLabel: string;
  fiscalYearStatus: string;
  canClose: boolean;
  pendingRun: CloseRunSummary | null;
  /** After a sealed close or a reopening, with the sentence that confirms it (else the host's own). */
  onCompleted: (confirmation?: string) => void;
  onNavigateToModule?: (moduleId: string) => void;
  /** Every year of the list (the close names a year that overlaps its successor). */
  fiscalYears?: readonly FiscalYearManagementItem[];
  /** After a started close: the year is closing now and its successor exists, so the list is read again. */
  onStarted?: () => unknown;
}

export const fiscalYearSettingsSection = {
  id: 'fiscal-years',
  category: 'accounting',
  title: 'Geschäftsjahre',
  description: 'Arbeitsjahre, Konfiguration und Aktivierung',
} as const;

export interface FiscalYearSettingsProps {
  repository?: FiscalYearRepository | null;
  accountingPermissions?: readonly string[] | null;
  generation?: number | null;
  tenantId?: string | null;
  yearEndRepository?: YearEndRepository | null;
  YearEndPanel?: ComponentType<YearEndPanelProps>;
  /** The page frame's completion handler of a close or reopening (reloads the workspace). */
  onYearEndCompleted?: (confirmation?: string) => unknown;
  /** After an activation: the page frame reloads the years it shows (top-bar switcher). */
  onFiscalYearActivated?: () => unknown;
  onNavigateToModule?: (moduleId: string) => void;
}

/** The calendar day after a "YYYY-MM-DD" date, in the same form; empty for another text. */
function dayAfter(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return '';
  const next = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]) + 1));
  return next.toISOString().slice(0, 10);
}

const TEXT = {
  unavailable: 'Geschäftsjahre können mit der aktuellen Berechtigung nicht verwaltet werden.',
  loadFailed: 'Geschäftsjahre konnten nicht geladen werden.',
  activateFailed: 'Das Geschäftsjahr konnte nicht aktiviert werden.',
  successorWaits: 'Das Folgejahr wird erst aktiv, wenn das Jahresarchiv des Vorjahres versiegelt ist.',
  createFailed: 'Das Geschäftsjahr konnte nicht angelegt werden.',
  configureFailed: 'Die Geschäftsjahr-Konfiguration konnte nicht gespeichert werden.',
  activatePermission: 'Für den Aktivwechsel ist die Berechtigung «Prüfen» erforderlich.',
  createPermission: 'Für ein neues Geschäftsjahr ist die Berechtigung «Prüfen» erforderlich.',
  configurePermission: 'Für die Konfiguration ist die Berechtigung «Prüfen» erforderlich.',
};

function listOf<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}

/** The section as the settings page places it: the screen, or the permission sentence. */
export function FiscalYearSettings(props: FiscalYearSettingsProps) {
  const { repository, accountingPermissions, generation, tenantId } = props;
  if (!repository || !accountingPermissions || generation === null || generation === undefined || !tenantId) {
    return (
      <Notice kind="status" live="off">
        {TEXT.unavailable}
      </Notice>
    );
  }
  return (
    <FiscalYearSettingsScreen
      {...props}
      repository={repository}
      accountingPermissions={accountingPermissions}
      generation={generation}
      tenantId={tenantId}
    />
  );
}

interface ScreenProps extends FiscalYearSettingsProps {
  repository: FiscalYearRepository;
  accountingPermissions: readonly string[];
  generation: number;
  tenantId: string;
}

function FiscalYearSettingsScreen({
  repository,
  accountingPermissions,
  generation,
  tenantId,
  yearEndRepository,
  YearEndPanel,
  onYearEndCompleted,
  onFiscalYearActivated,
  onNavigateToModule,
}: ScreenProps) {
  const mayManage = accountingPermissions.includes('review');
  const mayClose = accountingPermissions.includes('close');
  const activation = useRunAction();
  const activating = useRef<FiscalYearManagementItem | null>(null);

  // The screen's own data, loaded when it is shown and for each generation and tenant.
  const loadYears = useCallback(async () => {
    const management = listOf<FiscalYearManagementItem>(await repository.getFiscalYearManagement());
    const options = mayManage ? listOf<FiscalYearChartOption>(await repository.getFiscalYearChartOptions()) : [];
    return { management, options };
  }, [repository, mayManage]);
  const years = useModuleData(loadYears, TEXT.loadFailed, [loadYears, generation, tenantId]);
  const items = years.data?.management ?? [];
  const chartOptions = years.data?.options ?? [];
  const loadError = years.error;
  const load = years.reload;

  // What the chart needs and what the active year has, read only while some
  // year lacks roles or default accounts, to name them.
  const needsChartSetup =
    typeof repository.getAccountConfiguration === 'function' &&
    items.some((item) => item.configurationReasons.some(isChartReason));
  const loadChartSetup = useCallback(async () => {
    // A stored template names the chart's needs; without one they follow the
    // method and the legal form (null: per year, below).
    let required: readonly ChartRequirement[] | null = null;
    const provenance = (await repository.getChartProvenance?.()) as { selection?: ChartSelection } | null | undefined;
    if (provenance?.selection && repository.previewChartTemplate) {
      const resolved = (await repository.previewChartTemplate(provenance.selection)) as { defaults?: ChartRequirement[] } | null;
      if (resolved?.defaults && resolved.defaults.length > 0)
        required = resolved.defaults.map(({ defaultKey, roleKey }) => ({ defaultKey, roleKey }));
    }
    let organizationForm: string | null = null;
    if (!required && repository.getTenantSetupSettings) {
      const settings = (await repository.getTenantSetupSettings().catch(() => null)) as { organizationForm?: unknown } | null;
      organizationForm = typeof settings?.organizationForm === 'string' ? settings.organizationForm : null;
    }
    const accounts = listOf<{ assignedRoleKeys?: string[]; defaultKeys?: string[] }>(
      await repository.getAccountConfiguration?.(),
    );
    return {
      required,
      organizationForm,
      roles: new Set(accounts.flatMap((a) => a.assignedRoleKeys ?? [])),
      defaults: new Set(accounts.flatMap((a) => a.defaultKeys ?? [])),
    };
  }, [repository]);
  const yearsKey = items.map((item) => `${item.fiscalYearId}:${item.configurationReasons.join(',')}`).join('|');
  // A saved change in the chart section (on the same page) changes what a
  // year lacks: the years and the names of what they lack are read again.
  const [chartChanges, setChartChanges] = useState(0);
  const reloadYears = years.reload;
  useEffect(
    () =>
      onChartChange(() => {
        setChartChanges((n) => n + 1);
        void reloadYears();
      }),
    [reloadYears],
  );
  const chartSetup = useModuleData(needsChartSetup ? loadChartSetup : null, '', [
    loadChartSetup,
    generation,
    tenantId,
    yearsKey,
    chartChanges,
  ]);
  const missingFor = (item: FiscalYearManagementItem | null): MissingChartSetup | null => {
    const known = chartSetup.data;
    if (!known || !item) return null;
    // The account configuration is the active year's; another year has nothing yet.
    // A company's clearing need is met by any clearing role (see fallbackRequirements).
    const CLEARING = ['owner_clearing', 'shareholder_clearing', 'employee_clearing'];
    const has = (set: Set<string>, key: string) =>
      item.isActiveWorkingYear &&
      (set.has(key) || (key === 'shareholder_clearing' && set === known.roles && CLEARING.some((k) => set.has(k))));
    const chart = known.required ?? fallbackRequirements(item.accountingMethod, known.organizationForm);
    const required = [...chart, ...methodRequirements(item.accountingMethod)].filter(
      (r, index, all) => all.findIndex((o) => o.defaultKey === r.defaultKey && o.roleKey === r.roleKey) === index,
    );
    const unique = (names: string[]) => names.filter((name, index) => names.indexOf(name) === index);
    return {
      roles: unique(required.filter((r) => !has(known.roles, r.roleKey)).map((r) => roleLabel(r.roleKey))),
      defaults: unique(
        required.filter((r) => r.defaultKey !== '' && !has(known.defaults, r.defaultKey)).map((r) => defaultKeyLabel(r.defaultKey)),
      ),
    };
  };
  const actionError = refusalText(activation.error, missingFor(activating.current));

  const clearActivationError = activation.clearError;
  useEffect(() => clearActivationError(), [clearActivationError, generation, tenantId]);

  const activeYear = items.find((item) => item.isActiveWorkingYear) ?? null;

  async function activate(item: FiscalYearManagementItem) {
    if (!mayManage) return;
    activating.current = item;
    const activated = await activation.runAction(TEXT.activateFailed, async () => {
      await repository.activateFiscalYear(item.fiscalYearId);
      return true;
    });
    if (!activated) return;
    await load();
    if (onFiscalYearActivated) await onFiscalYearActivated();
  }

  // The year whose close waits for its archive right before this one: its
  // successor becomes the working year only when that archive is sealed.
  function closingBefore(item: FiscalYearManagementItem): FiscalYearManagementItem | undefined {
    return items.find((other) => other.status === 'closing' && dayAfter(other.endsOn) === item.startsOn);
  }

  function showYear(fiscalYearId: string) {
    const card = document.querySelector<HTMLElement>(`[data-fiscal-year-id="${CSS.escape(fiscalYearId)}"]`);
    card?.scrollIntoView?.({ block: 'start' });
    card?.querySelector<HTMLElement>('input, button')?.focus({ preventScroll: true });
  }

  function yearEndCompleted(confirmation?: string) {
    if (onYearEndCompleted) void onYearEndCompleted(confirmation);
    else void load();
  }

  if (loadError) {
    return (
      <section aria-label="Geschäftsjahre" className="desktop-panel fiscal-year-settings">
        <Notice kind="error" reach="none">
          {loadError}
        </Notice>
      </section>
    );
  }

  return (
    <section aria-label="Geschäftsjahre" className="desktop-panel fiscal-year-settings">
      <header className="panel-heading">
        <p className="section-kicker">Buchhaltung</p>
        <h2>Geschäftsjahre</h2>
        <p>Arbeitsjahre werden lokal und mandantenbezogen verwaltet. Ein geschlossenes Jahr bleibt geschlossen.</p>
      </header>
      {actionError ? (
        <Notice kind="error">
          {actionError}
        </Notice>
      ) : null}
      <div className="fiscal-year-cards">
        {items.map((item) => {
          const label = yearLabel(item.startsOn);
          const showYearEnd =
            Boolean(yearEndRepository && YearEndPanel) &&
            ((mayClose && item.isActiveWorkingYear && (item.status === 'open' || item.status === 'closing')) ||
              item.status === 'closed');
          return (
            <article
              key={item.fiscalYearId}
              className="fiscal-year-card"
              aria-label={label}
              data-fiscal-year-id={item.fiscalYearId}
            >
              <h3>{label}</h3>
              <p>{periodText(item.startsOn, item.endsOn)}</p>
              <p>{item.isActiveWorkingYear ? 'Aktives Arbeitsjahr' : statusText(item.status)}</p>
              <p>
                {configurationCompleteForCard(item.configurationReasons)
                  ? 'Konfiguration vollständig'
                  : 'Konfiguration unvollständig'}
              </p>
              {item.accountingMethod ? <p>{methodText(item.accountingMethod)}</p> : null}
              {item.chartLabel ? <p>{item.chartLabel}</p> : null}
              {item.status === 'open' && !item.configurationComplete ? (
                <DraftConfiguration
                  item={item}
                  activeYear={activeYear}
                  chartOptions={chartOptions}
                  mayManage={mayManage}
                  repository={repository}
                  onChanged={load}
                  missing={missingFor(item)}
                  onOpenChartSection={onNavigateToModule ? () => onNavigateToModule('account-plan') : undefined}
                />
              ) : null}
              {item.status === 'open' && item.configurationComplete && !item.isActiveWorkingYear && closingBefore(item) ? (
                <div className="fiscal-year-activation">
                  <p>{TEXT.successorWaits}</p>
                  {/* The archive is continued in the closing year's card, the one place that can. */}
                  <button type="button" onClick={() => showYear(closingBefore(item)?.fiscalYearId ?? '')}>
                    Zum Jahresabschluss
                  </button>
                </div>
              ) : null}
              {item.status === 'open' && item.configurationComplete && !item.isActiveWorkingYear && !closingBefore(item) ? (
                <div className="fiscal-year-activation">
                  <button
                    type="button"
                    data-tone="primary"
                    disabled={!mayManage}
                    title={mayManage ? undefined : TEXT.activatePermission}
                    onClick={() => void activate(item)}
                  >
                    Als Arbeitsjahr verwenden
                  </button>
                  {mayManage ? null : <p>{TEXT.activatePermission}</p>}
                </div>
              ) : null}
              {showYearEnd && YearEndPanel && yearEndRepository ? (
                <YearEndPanel
                  repository={yearEndRepository}
                  fiscalYearId={item.fiscalYearId}
                  fiscalYearLabel={label}
                  fiscalYearStatus={item.status}
                  canClose={mayClose}
                  pendingRun={item.closeRunSummary}
                  onCompleted={yearEndCompleted}
                  onNavigateToModule={onNavigateToModule}
                  fiscalYears={items}
                  onStarted={load}
                />
              ) : null}
            </article>
          );
        })}
      </div>
      <NewFiscalYearForm items={items} mayManage={mayManage} repository={repository} onCreated={load} />
    </section>
  );
}

function NewFiscalYearForm({
  items,
  mayManage,
  repository,
  onCreated,
}: {
  items: FiscalYearManagementItem[];
  mayManage: boolean;
  repository: FiscalYearRepository;
  onCreated: () => Promise<unknown>;
}) {
  const [startsOn, setStartsOn] = useState('');
  const [endsOn, setEndsOn] = useState('');
  const [status, setStatus] = useState('');
  const creation = useRunAction();
  const { error, working: running } = creation;

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (!mayManage || running) return;
    setStatus('');
    creation.clearError();
    const existing = items.find((item) => item.startsOn === startsOn && item.endsOn === endsOn);
    if (existing) {
      setStatus(
        `${yearLabel(existing.startsOn)} besteht bereits${existing.isActiveWorkingYear ? ' und ist das aktive Arbeitsjahr.' : '.'}`,
      );
      return;
    }
    await creation.runAction(TEXT.createFailed, async () => {
      await repository.createFiscalYearDraft(startsOn, endsOn);
      setStartsOn('');
      setEndsOn('');
      await onCreated();
    });
  }

  return (
    <form aria-label="Neues Geschäftsjahr" className="fiscal-year-create" onSubmit={(event) => void submit(event)}>
      <h3>Neues Geschäftsjahr</h3>
      <label>
        Beginn
        <input
          type="date"
          required
          disabled={!mayManage}
          value={startsOn}
          onChange={(event) => {
            setStartsOn(event.target.value);
            setStatus('');
          }}
        />
      </label>
      <label>
        Ende
        <input
          type="date"
          required
          disabled={!mayManage}
          value={endsOn}
          onChange={(event) => {
            setEndsOn(event.target.value);
            setStatus('');
          }}
        />
      </label>
      {status ? <p role="status">{status}</p> : null}
      {error ? (
        <Notice kind="error" reach="none">
          {error}
        </Notice>
      ) : null}
      {mayManage ? null : <p>{TEXT.createPermission}</p>}
      <button type="submit" data-tone="primary" disabled={running || !mayManage}>
        {running ? 'Legt an …' : 'Geschäftsjahr anlegen'}
      </button>
    </form>
  );
}

function DraftConfiguration({
  item,
  activeYear,
  chartOptions,
  mayManage,
  repository,
  onChanged,
  onOpenChartSection,
  missing,
}: {
  item: FiscalYearManagementItem;
  activeYear: FiscalYearManagementItem | null;
  chartOptions: FiscalYearChartOption[];
  mayManage: boolean;
  repository: FiscalYearRepository;
  onChanged: () => Promise<unknown>;
  onOpenChartSection?: () => void;
  missing: MissingChartSetup | null;
}) {
  const label = yearLabel(item.startsOn);
  const [method, setMethod] = useState(item.accountingMethod ?? '');
  const [chartVersionId, setChartVersionId] = useState(item.chartVersionId ?? '');
  const [copyChecked, setCopyChecked] = useState(true);
  const [running, setRunning] = useState<'method' | 'chart' | 'copy' | null>(null);
  const [error, setError] = useState('');
  // A refusal names the missing roles and defaults of the chart section.
  const step = useRunAction({ onStart: () => setError(''), onFailure: (text) => setError(refusalText(text, missing)) });

  // A reload that brings other stored values puts the selects back to them.
  useEffect(() => setMethod(item.accountingMethod ?? ''), [item.accountingMethod]);
  useEffect(() => setChartVersionId(item.chartVersionId ?? ''), [item.chartVersionId]);

  const locked = !mayManage || running !== null;
  const copySource = activeYear && activeYear.fiscalYearId !== item.fiscalYearId ? activeYear : null;

  async function perform(kind: 'method' | 'chart' | 'copy', call: () => Promise<unknown>) {
    if (locked) return;
    setRunning(kind);
    await step.runAction(TEXT.configureFailed, async () => {
      await call();
      await onChanged();
    });
    setRunning(null);
  }

  // Method and chart version are confirmed on a draft only; the working year
  // took both from the set-up (or its activation), so its card names only
  // what its chart still lacks.
  const confirmable = !item.isActiveWorkingYear;
  const steps: ReactNode[] = [
    <li key="period">
      <h5>Zeitraum</h5>
      <p>{periodText(item.startsOn, item.endsOn)}</p>
    </li>,
  ];
  if (confirmable) steps.push(
    <li key="method">
      <h5>Buchhaltungsart</h5>
      <select
        aria-label="Buchhaltungsart"
        value={method}
        disabled={locked}
        onChange={(event) => setMethod(event.target.value)}
      >
        <option value="">Bitte bestätigen</option>
        {ACCOUNTING_METHODS.map((m) => (
          <option key={m.value} value={m.value}>
            {m.label}
          </option>
        ))}
      </select>
      <button
        type="button"
        disabled={locked || method === ''}
        onClick={() => void perform('method', () => repository.confirmFiscalYearMethod(item.fiscalYearId, method))}
      >
        Buchhaltungsart bestätigen
      </button>
    </li>,
    <li key="chart">
      <h5>Kontenplanversion</h5>
      <select
        aria-label="Kontenplanversion"
        value={chartVersionId}
        disabled={locked}
        onChange={(event) => setChartVersionId(event.target.value)}
      >
        <option value="">Bitte bestätigen</option>
        {chartOptions.map((option) => (
          <option key={option.chartVersionId} value={option.chartVersionId}>
            {option.label}
          </option>
        ))}
      </select>
      <button
        type="button"
        disabled={locked || chartVersionId === ''}
        onClick={() =>
          void perform('chart', () => repository.confirmFiscalYearChart(item.fiscalYearId, chartVersionId))
        }
      >
        Kontenplan bestätigen
      </button>
    </li>,
  );
  if (copySource) {
    steps.push(
      <li key="copy">
        <label>
          <input
            type="checkbox"
            checked={copyChecked}
            disabled={locked}
            onChange={(event) => setCopyChecked(event.target.checked)}
          />
          {` Rollen und Standardkonten aus ${yearStart(copySource.startsOn)} übernehmen`}
        </label>
        {copyChecked ? (
          <button
            type="button"
            disabled={locked || !item.chartVersionId}
            onClick={() =>
              void perform('copy', () =>
                repository.copyFiscalYearConfiguration(copySource.fiscalYearId, item.fiscalYearId),
              )
            }
          >
            Konfiguration übernehmen
          </button>
        ) : null}
      </li>,
    );
  }
  steps.push(
    <li key="check">
      <h5>Prüfung</h5>
      <ul>
        {item.configurationReasons.map((code) => (
          <li key={code}>
            <span>{reasonText(code)}</span>
            {reasonDetail(code, missing) ? (
              <small className="fiscal-year-reason-detail"> {reasonDetail(code, missing)}</small>
            ) : null}
          </li>
        ))}
      </ul>
      {onOpenChartSection && item.configurationReasons.some(isChartReason) ? (
        <button type="button" className="fiscal-year-chart-link" onClick={onOpenChartSection}>
          Kontenplan &amp; Kontorollen öffnen
        </button>
      ) : null}
    </li>,
  );

  return (
    <section aria-label={`Einrichtung ${label}`} className="fiscal-year-draft">
      <h4>{`Einrichtung für ${label}`}</h4>
      {mayManage ? null : <p>{TEXT.configurePermission}</p>}
      <ol>{steps}</ol>
      {error ? (
        <Notice kind="error" reach="none">
          {error}
        </Notice>
      ) : null}
    </section>
  );
}
