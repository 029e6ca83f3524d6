import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { NOT_SERVED_TEXT, errorText, loadErrorText } from '../errorText';
import { ErrorBoundary } from '../kit/ErrorBoundary';
import { Notice } from '../kit/Notice';
import { createAccountingRepository } from '../repositories/accountingRepository';
import { createCreditorsRepository, type CreditorsRepository } from '../repositories/creditorsRepository';
import { createPortableBackupRepository } from '../repositories/portableBackupRepository';
import {
  createDashboardRepository,
  createDesktopLoginRepository,
  createReportingRepository,
  createWbsRepository,
} from '../repositories/smallRepositories';
import { createCall } from '../repositories/commandContract';
import type { Invoke, Subscribe } from '../repositories/types';
import { createYearEndRepository } from '../repositories/yearEndRepository';
import { detailsFocus } from '../expenses/pageStatus';
import { paymentFocus } from '../wbs/wbsIncome';
import { ClosingYearNotice, closingYearRefusal } from '../year_end/ClosingYearNotice';
import { YearEndRoadsContext, acknowledgementsIn, closingYearOf } from '../year_end/yearEndRoads';
import type { YearEndRoads } from '../year_end/yearEndRoads';
import { createActionQueue } from './actionQueue';
import {
  ClosedYearBanner,
  ClosedYearExpenses,
  ClosedYearPage,
  activationRefusalText,
  isReadOnlyYear,
  isWorkingYearPage,
  revealYearArchive,
  yearLabelOf,
} from './closedYearView';
import { listOf } from './listOf';
import { startSignInPoller } from './browserSignIn';
import type { BrowserLoginSession, DeliveredAuthorization, SignInIntegration, SignInPoller } from './browserSignIn';
import { DesktopShell } from './DesktopShell';
import { createSessionGenerations } from './generations';
import type { GenerationToken } from './generations';
import { availableModules, canBook as canBookFor, createActionsFor, effectiveModule, moduleCatalogue } from './modules';
import type { CreateActionId, ModuleId } from './modules';
import type { ExpenseActions, ExpensesScreenProps, ModuleScreens, TenantSetupForm } from './moduleSlots';
import { UserProfilePanel } from './profileView';
import { useFrameLookups } from './frameLookups';
import { useModuleData } from './useModuleData';
import { AccountingSlot, DashboardSlot } from './moduleSlotData';
import type { SearchTarget } from './search';
import { runGuardedTenantAction } from './tenantAction';
import type { AuthorizationStatus, CreditorsProfile, FiscalYearItem, SetupStatus, WorkspaceStatus } from './types';
import { CURRENT_VERSION, RELEASE_CHANNEL } from './updater';
import type { UpdaterClient } from './updater';
import { useWindowTitle } from './windowTitle';
import type { WindowTitleService } from './windowTitle';

export const FRAME_TEXTS = {
  fiscalYearChanged: 'Aktives Geschäftsjahr wurde gewechselt.',
  fiscalYearFailed: 'Das Geschäftsjahr konnte nicht aktiviert werden.',
  yearEndSaved: 'Der Jahresabschluss wurde gespeichert. Das Folgejahr ist jetzt das aktive Arbeitsjahr.',
  migrationNotice: 'Vor der lokalen Datenbankaktualisierung wurde eine Sicherung im Vantorine-Sicherungsordner erstellt.',
  signOutFailed: 'Die lokale Abmeldung konnte nicht abgeschlossen werden. Bitte versuchen Sie es erneut.',
  signedOut: 'Die lokale Desktop-Sitzung wurde beendet. Lokale Buchhaltungsdaten wurden nicht gelöscht.',
  signInTimedOut: 'Die Browser-Anmeldung wurde nicht abgeschlossen. Bitte erneut versuchen.',
  signInSuperseded: 'Die Desktop-Anmeldung wurde abgebrochen.',
  signInFlowFailed: 'Desktop-Anmeldung konnte nicht abgeschlossen werden.',
  signInStartFailed: 'Anmeldung konnte nicht gestartet werden.',
  signInCancelled: 'Die Anmeldung wurde abgebrochen.',
  incomeExpenseLoadFailed: 'Die native Konfiguration oder die Belegnachweise sind nicht vollständig.',
  cashBookLoadFailed: 'Kassenkonto, Eröffnungssaldo oder Bargeldnachweise sind nicht vollständig.',
  expensesLoadFailed: 'Die Ausgaben und offenen Posten konnten nicht geladen werden.',
  moduleFailed: 'Dieses Modul konnte nicht angezeigt werden.',
  openingBooked: 'Die Eröffnungsbuchung wurde gebucht. Die Eröffnungssalden stehen jetzt im Journal.',
  // A cash-book tenant keeps no journal: its opening is the cash on hand.
  cashOpeningSaved: 'Der Eröffnungsbestand der Kasse wurde gespeichert. Das Kassenbuch beginnt mit diesem Bestand.',
  cashOpeningSavedNotRefreshed:
    'Der Eröffnungsbestand der Kasse wurde gespeichert. Die Ansicht konnte danach nicht aktualisiert werden; bitte laden Sie die Seite neu.',
  openingBookedNotRefreshed:
    'Die Eröffnungsbuchung wurde gebucht. Die Ansicht konnte danach nicht aktualisiert werden; bitte laden Sie die Seite neu.',
  listNotRefreshed:
    'Die Aktion wurde ausgeführt. Die Liste konnte danach nicht aktualisiert werden und zeigt möglicherweise noch den vorherigen Stand.',
  incomeExpenseSavedNotRefreshed:
    'Methodendatensatz gespeichert. Die aktualisierte Ansicht konnte nicht geladen werden. Bitte Ansicht erneut laden.',
} as const;

const DEFAULT_OPEN_ITEM_FILTER = { query: '', statuses: ['open', 'partial', 'settled'] };

type OpenItemFilterState = { query: string; statuses: string[] };
type ExpenseData = Pick<
  ExpensesScreenProps,
  | 'worklist'
  | 'supplierCredits'
  | 'privateExpenses'
  | 'directExpenses'
  | 'finalizedAttachmentOwners'
  | 'reversalTargets'
  | 'supplierInvoiceDrafts'
  | 'creditorDrafts'
>;

type SupplierData = Pick<ExpensesScreenProps, 'suppliers' | 'supplierManagement' | 'accounts' | 'supplierInvoiceAccounts'>;

const NO_EXPENSE_DATA: ExpenseData = {
  worklist: null,
  supplierCredits: null,
  privateExpenses: null,
  directExpenses: null,
  finalizedAttachmentOwners: null,
  reversalTargets: null,
  supplierInvoiceDrafts: null,
  creditorDrafts: null,
};

/** The expense page's lists, read together (the page's load and the reload after an action). */
async function loadExpenseData(c: CreditorsRepository, filter: OpenItemFilterState): Promise<ExpenseData> {
  const [worklist, supplierCredits, privateExpenses, directExpenses, owners, reversalTargets, invoiceDrafts, creditorDrafts] =
    await Promise.all([
      c.getOpenItems({ query: filter.query, statuses: filter.statuses }),
      c.getSupplierCredits(),
      c.getPrivateExpenses(),
      c.getDirectExpenses(),
      c.getFinalizedAttachmentOwners(),
      c.getReversalTargets(),
      c.getSupplierInvoiceDrafts(),
      c.getCreditorDrafts(),
    ]);
  return {
    worklist: worklist ?? null,
    supplierCredits,
    privateExpenses,
    directExpenses,
    finalizedAttachmentOwners: owners,
    reversalTargets,
    supplierInvoiceDrafts: invoiceDrafts,
    creditorDrafts,
  };
}

/** Where a tenant lands after its set-up: the methods without journal record in "Ausgaben". */
export function landingModule(method: unknown): ModuleId {
  return method === 'income_expense' || method === 'cash_book' ? 'expenses-receipts' : 'accounting';
}

/** What the accounting tab says to a tenant whose method keeps no journal of its own. */
const METHOD_ROADS: Record<string, { title: string; text: string }> = {
  income_expense: {
    title: 'Einnahmen-Ausgaben-Rechnung',
    text: 'Diese Buchhaltungsart bucht ihre Vorgänge nicht als Soll/Haben-Buchungen im Journal; dort steht höchstens die Eröffnungsbuchung (unter «Auswertungen» › Journal). Lieferantenrechnungen, Zahlungen, direkt bezahlte und private Ausgaben werden unter «Ausgaben» erfasst; jeder Vorgang wird dort als Eintrag der Einnahmen-Ausgaben-Rechnung gespeichert und kann dort storniert werden.',
  },
  cash_book: {
    title: 'Kassenbuch',
    text: 'Diese Buchhaltungsart bucht ihre Vorgänge nicht als Soll/Haben-Buchungen im Journal. Bargeldausgaben, Rückerstattungen, Barzahlungen und Rückvergütungen werden unter «Ausgaben» im Kassenbuch erfasst, mit dem laufenden Kassenbestand ab dem Eröffnungsbestand.',
  },
};

const NO_SUPPLIER_DATA: SupplierData = { suppliers: null, supplierManagement: null, accounts: null, supplierInvoiceAccounts: null };

export { listOf };

export interface DesktopAppProps {
  invoke: Invoke;
  subscribe: Subscribe;
  screens?: ModuleScreens;
  signIn?: SignInIntegration;
  windowTitleService?: WindowTitleService | null;
  updaterClient?: UpdaterClient | null;
  releaseChannel?: string;
}

type Outcome<T> = { ok: true; value: T } | { ok: false; failure: unknown };

/** A call's answer or its failure (a throw too), for a preload that applies either. */
function outcomeOf<T>(call: () => Promise<T>): Promise<Outcome<T>> {
  return new Promise<T>((resolve) => resolve(call())).then(
    (value) => ({ ok: true as const, value }),
    (failure: unknown) => ({ ok: false as const, failure }),
  );
}

export function DesktopApp({
  invoke,
  subscribe,
  screens = {},
  signIn,
  windowTitleService = null,
  updaterClient = null,
  releaseChannel = RELEASE_CHANNEL,
}: DesktopAppProps) {
  const call = useMemo(() => createCall(invoke), [invoke]);
  const repositories = useMemo(() => {
    const yearEnd = createYearEndRepository(invoke, subscribe);
    return {
      accounting: createAccountingRepository(invoke),
      creditors: createCreditorsRepository(invoke),
      portableBackup: createPortableBackupRepository(invoke, subscribe),
      yearEnd,
      login: createDesktopLoginRepository(invoke),
      dashboard: createDashboardRepository(invoke),
      reporting: createReportingRepository(invoke),
      wbs: createWbsRepository(invoke),
    };
  }, [invoke, subscribe]);

  // Never reset while the page lives.
  const generations = useRef(createSessionGenerations()).current;
  const queue = useRef(createActionQueue()).current;
  const migrationNoticeTaken = useRef(false);
  const loginSession = useRef<BrowserLoginSession | null>(null);
  if (signIn && !loginSession.current) loginSession.current = signIn.createSession();
  const signInRun = useRef<{ loginId: number; poller: SignInPoller | null } | null>(null);

  const [authorizationStatus, setAuthorizationStatusState] = useState<AuthorizationStatus | null>(null);
  const [workspace, setWorkspaceState] = useState<WorkspaceStatus | null>(null);
  const [workspaces, setWorkspaces] = useState<unknown[]>([]);
  const [setupStatus, setSetupStatus] = useState<SetupStatus | null>(null);
  const [profile, setProfile] = useState<CreditorsProfile | null>(null);
  const [fiscalYears, setFiscalYears] = useState<FiscalYearItem[]>([]);
  const [activeModule, setActiveModule] = useState<ModuleId>('overview');
  const [errorNotice, setErrorNotice] = useState('');
  // A status line confirms what just happened on one screen: it belongs to
  // that screen and goes when another is opened (or the next step on the same
  // screen replaces it), so it never stands beside a later confirmation.
  const [statusLine, setStatusLine] = useState<{ text: string; module: ModuleId | null }>({ text: '', module: null });
  // The acknowledged archives of waiting closes, for this session.
  const [archiveAcknowledgements, setArchiveAcknowledgements] = useState(() => acknowledgementsIn(new Set()));
  const activeModuleRef = useRef(activeModule);
  activeModuleRef.current = activeModule;
  const setStatusNotice = useCallback(
    (text: string, module?: ModuleId) => setStatusLine({ text, module: module ?? activeModuleRef.current }),
    [],
  );
  const statusNotice = statusLine.module === activeModule ? statusLine.text : '';
  useEffect(() => {
    setStatusLine((line) => (line.text !== '' && line.module !== activeModule ? { text: '', module: null } : line));
  }, [activeModule]);
  const [loginRunning, setLoginRunning] = useState(false);
  const [fiscalYearChanging, setFiscalYearChanging] = useState(false);
  // A closed year chosen in the switch, shown for reading (never activated).
  const [viewedYearId, setViewedYearId] = useState<string | null>(null);
  const [refreshKey, setRefreshKey] = useState(0);
  const [accountsRevision, setAccountsRevision] = useState(0);
  const [sessionGeneration, setSessionGeneration] = useState(0);
  const [expenseData, setExpenseData] = useState<ExpenseData>(NO_EXPENSE_DATA);
  const [expenseLoadError, setExpenseLoadError] = useState('');
  // Whether each list only the expenses area shows has answered since the area was shown.
  const [expenseOnlyAnswered, setExpenseOnlyAnswered] = useState({ suppliers: false, incomeExpense: false, cashBook: false });
  const [supplierData, setSupplierData] = useState<SupplierData>(NO_SUPPLIER_DATA);
  const [incomeExpense, setIncomeExpense] = useState<{ model: ExpensesScreenProps['incomeExpense']; error: string }>({ model: null, error: '' });
  const [cashBook, setCashBook] = useState<{ model: ExpensesScreenProps['cashBook']; error: string }>({ model: null, error: '' });
  const [openItemFilter, setOpenItemFilter] = useState<OpenItemFilterState>(DEFAULT_OPEN_ITEM_FILTER);
  const [focusDocumentId, setFocusDocumentId] = useState<string | null>(null);
  const [focusJournalEntryId, setFocusJournalEntryId] = useState<string | null>(null);
  const [focusExpenseDocumentId, setFocusExpenseDocumentId] = useState<string | null>(null);
  const [settingsSectionRequest, setSettingsSectionRequest] = useState<{ id: string; requestId: number } | null>(null);
  const [externalCreateRequest, setExternalCreateRequest] = useState(0);
  const [globalCreateRequest, setGlobalCreateRequest] = useState<{ action: CreateActionId; requestId: number } | null>(null);

  // Async operations read the latest workspace and status through refs.
  const workspaceRef = useRef<WorkspaceStatus | null>(null);
  const openItemFilterRef = useRef(openItemFilter);
  openItemFilterRef.current = openItemFilter;
  const setWorkspace = (value: WorkspaceStatus | null) => {
    workspaceRef.current = value;
    setWorkspaceState(value);
  };
  const setAuthorizationStatus = (value: AuthorizationStatus | null) => setAuthorizationStatusState(value);

  const beginGeneration = useCallback(
    (tenantId?: string) => {
      const token = generations.begin(tenantId);
      setSessionGeneration(token.value);
      return token;
    },
    [generations],
  );

  const resetSession = useCallback((): GenerationToken => {
    const token = beginGeneration();
    setAuthorizationStatus(null);
    setWorkspace(null);
    setWorkspaces([]);
    setSetupStatus(null);
    setProfile(null);
    setFiscalYears([]);
    setActiveModule('overview');
    setArchiveAcknowledgements(acknowledgementsIn(new Set()));
    setErrorNotice('');
    setStatusNotice('');
    setFiscalYearChanging(false);
    setViewedYearId(null);
    setRefreshKey(0);
    setExpenseData(NO_EXPENSE_DATA);
    setExpenseLoadError('');
    setSupplierData(NO_SUPPLIER_DATA);
    setIncomeExpense({ model: null, error: '' });
    setCashBook({ model: null, error: '' });
    setOpenItemFilter(DEFAULT_OPEN_ITEM_FILTER);
    setFocusDocumentId(null);
    setFocusJournalEntryId(null);
    setFocusExpenseDocumentId(null);
    setSettingsSectionRequest(null);
    setExternalCreateRequest(0);
    setGlobalCreateRequest(null);
    return token;
  }, [beginGeneration]);

  const loadAuthorizationStatus = useCallback(
    async (token: GenerationToken): Promise<AuthorizationStatus> => {
      const status = await call('get_desktop_authorization_status');
      if (generations.isCurrent(token)) setAuthorizationStatus(status);
      return status;
    },
    [invoke, generations],
  );

  const loadWorkspace = useCallback(
    async (token: GenerationToken): Promise<void> => {
      const status = await call('get_local_workspace_status');
      if (!generations.isCurrent(token)) return;
      const tenantId = status.tenantId;
      const bound = beginGeneration(tenantId);
      const [choices, setup, loadedProfile] = await Promise.all([
        call('list_local_workspace_choices'),
        call('get_local_tenant_setup_status'),
        call('get_local_creditors_profile').catch(() => null),
      ]);
      const permissions = Array.isArray(status.accountingPermissions) ? status.accountingPermissions : [];
      const years: FiscalYearItem[] = permissions.includes('read')
        ? await call('get_local_fiscal_year_management').then(
            (answer) => listOf<FiscalYearItem>(answer, 'items', 'fiscalYears'),
            () => [],
          )
        : [];
      if (!generations.isCurrent(bound, tenantId)) return;
      setWorkspace(status);
      setWorkspaces(listOf(choices, 'items', 'workspaces', 'choices'));
      setSetupStatus(setup ?? null);
      setProfile(loadedProfile ?? null);
      setFiscalYears(years);
    },
    [invoke, generations, beginGeneration],
  );

  const enqueueAction = useCallback(<T,>(operation: () => Promise<T>) => queue.enqueue(operation), [queue]);

  // Page start.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const token = resetSession();
    void (async () => {
      try {
        const status = await loadAuthorizationStatus(token);
        if (status && status.valid === true) await loadWorkspace(token);
      } catch {
        // The page stays on the sign-in screen without a notice.
      }
    })();
  }, [resetSession, loadAuthorizationStatus, loadWorkspace]);

  const tenantId = workspace?.tenantId;
  const method = profile?.method ?? null;
  // Nothing of a module loads before the tenant is set up: a chart listing
  // before set-up would give the tenant the starter accounts.
  const setupReady = setupStatus?.setupStatus === 'ready';
  // The lists only the expenses area shows load while it is shown.
  const expensesShown = activeModule === 'expenses-receipts';

  // Start-up migration notice: fetched once per page life.
  useEffect(() => {
    if (!workspace || migrationNoticeTaken.current) return;
    migrationNoticeTaken.current = true;
    const askedFor = workspace.tenantId;
    repositories.portableBackup.takeStartupMigrationSafetyNotice().then(
      (notice: unknown) => {
        if (notice === undefined || notice === null) return;
        if (workspaceRef.current?.tenantId !== askedFor) return;
        setStatusNotice(FRAME_TEXTS.migrationNotice);
      },
      () => undefined,
    );
  }, [workspace, repositories]);

  // Preloads, through the module data guard: each applies its answer (or its
  // failure) only while the preload has not been restarted or ended since, and
  // while its start token is still the frame's current generation for the
  // tenant (a new generation begins before the frame renders with it). When
  // its page is not shown (`load` null) it drops what it holds.
  const usePreload = <T,>(
    load: (() => Promise<T>) | null,
    deps: unknown[],
    apply: (outcome: Outcome<T>) => void,
    drop: () => void,
  ) => {
    const token = { value: sessionGeneration, tenantId };
    const keys = [sessionGeneration, tenantId, setupReady, ...deps];
    useModuleData(
      load && tenantId !== undefined ? async () => ({ outcome: await outcomeOf(load), token }) : null,
      '',
      keys,
      (answer) => {
        if (answer.token.tenantId !== undefined && generations.isCurrent(answer.token, answer.token.tenantId)) apply(answer.outcome);
      },
    );
    useEffect(() => {
      if (!load || tenantId === undefined) drop();
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, keys);
  };

  // The expense lists: loaded each time the expenses page is shown, dropped when it is left.
  usePreload(
    tenantId && setupReady && expensesShown
      ? () => {
          return loadExpenseData(repositories.creditors, openItemFilter);
        }
      : null,
    [openItemFilter, expensesShown],
    (outcome) => {
      if (!outcome.ok) {
        setExpenseData(NO_EXPENSE_DATA);
        setExpenseLoadError(loadErrorText(outcome.failure, FRAME_TEXTS.expensesLoadFailed));
        return;
      }
      setExpenseLoadError('');
      setExpenseData(outcome.value);
    },
    () => {
      setExpenseData(NO_EXPENSE_DATA);
      setExpenseLoadError('');
    },
  );

  usePreload(
    tenantId && setupReady && expensesShown
      ? () =>
          Promise.all([
            repositories.creditors.getSuppliers(),
            repositories.creditors.getSupplierManagement(),
            repositories.accounting.getAccounts(),
            repositories.creditors.getSupplierInvoiceCodingAccounts(),
          ])
      : null,
    [accountsRevision, expensesShown],
    (outcome) => {
      if (outcome.ok) {
        const [suppliers, supplierManagement, accounts, supplierInvoiceAccounts] = outcome.value;
        setSupplierData({ suppliers, supplierManagement, accounts, supplierInvoiceAccounts });
      } else {
        setSupplierData(NO_SUPPLIER_DATA);
      }
      setExpenseOnlyAnswered((s) => ({ ...s, suppliers: true }));
    },
    () => {
      setSupplierData(NO_SUPPLIER_DATA);
      setExpenseOnlyAnswered((s) => ({ ...s, suppliers: false }));
    },
  );

  usePreload(
    tenantId && setupReady && expensesShown && method === 'income_expense'
      ? () => repositories.creditors.getIncomeExpenseEntryViewModel()
      : null,
    [accountsRevision, profile, expensesShown],
    (outcome) => {
      if (outcome.ok) setIncomeExpense({ model: outcome.value, error: '' });
      else setIncomeExpense((s) => ({ ...s, error: loadErrorText(outcome.failure, FRAME_TEXTS.incomeExpenseLoadFailed) }));
      setExpenseOnlyAnswered((s) => ({ ...s, incomeExpense: true }));
    },
    () => {
      setIncomeExpense({ model: null, error: '' });
      setExpenseOnlyAnswered((s) => ({ ...s, incomeExpense: expensesShown && method !== 'income_expense' }));
    },
  );

  usePreload(
    tenantId && setupReady && expensesShown && method === 'cash_book'
      ? () => repositories.creditors.getCashBookMovementViewModel()
      : null,
    [accountsRevision, profile, expensesShown],
    (outcome) => {
      if (outcome.ok) setCashBook({ model: outcome.value, error: '' });
      else setCashBook((s) => ({ ...s, error: loadErrorText(outcome.failure, FRAME_TEXTS.cashBookLoadFailed) }));
      setExpenseOnlyAnswered((s) => ({ ...s, cashBook: true }));
    },
    () => {
      setCashBook({ model: null, error: '' });
      setExpenseOnlyAnswered((s) => ({ ...s, cashBook: expensesShown && method !== 'cash_book' }));
    },
  );

  // The search and the task hints load what they need when they are used.
  const lookups = useFrameLookups(repositories, Boolean(tenantId) && setupReady, [sessionGeneration, tenantId, refreshKey]);

  // Guarded actions on behalf of the screens of this generation.
  const runTenantAction = useCallback(
    <T,>(operation: () => Promise<T>) => runGuardedTenantAction(queue, generations, sessionGeneration, tenantId, operation),
    [queue, generations, sessionGeneration, tenantId],
  );

  const reloadExpenseWorklists = useCallback(async () => {
    const current = workspaceRef.current;
    if (!current) return;
    const token = generations.current();
    const c = repositories.creditors;
    const [data, suppliers, supplierManagement] = await Promise.all([
      loadExpenseData(c, openItemFilterRef.current),
      c.getSuppliers(),
      c.getSupplierManagement(),
    ]);
    if (!generations.isCurrent(token, current.tenantId)) return;
    setExpenseData(data);
    setSupplierData((s) => ({ ...s, suppliers, supplierManagement }));
    setRefreshKey((k) => k + 1);
  }, [generations, repositories]);

  // An action's answer is what its command said: a list that cannot be
  // refreshed after it is named, and does not turn the done action into a failure.
  const refreshAfterAction = useCallback(async (reload: () => Promise<void>) => {
    const token = generations.current();
    try {
      await reload();
    } catch (error) {
      if (!generations.isCurrent(token, workspaceRef.current?.tenantId)) return;
      const reason = errorText(error, '');
      setErrorNotice(reason === '' ? FRAME_TEXTS.listNotRefreshed : `${FRAME_TEXTS.listNotRefreshed} (${reason})`);
    }
  }, [generations]);

  const reloadIncomeExpenseViewModel = useCallback(async () => {
    const current = workspaceRef.current;
    if (!current) return;
    const token = generations.current();
    try {
      const model = await repositories.creditors.getIncomeExpenseEntryViewModel();
      if (generations.isCurrent(token, current.tenantId)) setIncomeExpense({ model, error: '' });
    } catch (error) {
      if (generations.isCurrent(token, current.tenantId)) {
        setIncomeExpense((s) => ({ ...s, error: loadErrorText(error, FRAME_TEXTS.incomeExpenseLoadFailed) }));
      }
    }
  }, [generations, repositories]);

  const reloadCashBookViewModel = useCallback(async () => {
    const current = workspaceRef.current;
    if (!current) return;
    const token = generations.current();
    try {
      const model = await repositories.creditors.getCashBookMovementViewModel();
      if (generations.isCurrent(token, current.tenantId)) setCashBook({ model, error: '' });
    } catch (error) {
      if (generations.isCurrent(token, current.tenantId)) {
        setCashBook((s) => ({ ...s, error: loadErrorText(error, FRAME_TEXTS.cashBookLoadFailed) }));
      }
    }
  }, [generations, repositories]);

  const submitIncomeExpenseEntry = useCallback(
    async (entry: Record<string, unknown>) => {
      const current = workspaceRef.current;
      const token = generations.current();
      const saved = await repositories.creditors.submitIncomeExpense(entry);
      let outcome: { saved: unknown; refreshed: boolean; viewModel?: unknown };
      try {
        const model = await repositories.creditors.getIncomeExpenseEntryViewModel();
        outcome = { saved, refreshed: true, viewModel: model };
        if (current && generations.isCurrent(token, current.tenantId)) setIncomeExpense({ model, error: '' });
      } catch {
        outcome = { saved, refreshed: false };
        if (current && generations.isCurrent(token, current.tenantId)) {
          setIncomeExpense((s) => ({ ...s, error: FRAME_TEXTS.incomeExpenseSavedNotRefreshed }));
        }
      }
      return outcome;
    },
    [generations, repositories],
  );

  const reloadCurrentWorkspace = useCallback(async () => {
    const current = workspaceRef.current;
    const token = beginGeneration(current?.tenantId);
    await loadWorkspace(token);
    setRefreshKey((k) => k + 1);
  }, [beginGeneration, loadWorkspace]);

  const changeActiveFiscalYear = useCallback(
    async (fiscalYearId: string) => {
      if (!workspaceRef.current) return;
      const chosen = fiscalYears.find((year) => year.fiscalYearId === fiscalYearId);
      // The working year again: a closed year shown for reading is left.
      if (chosen?.isActiveWorkingYear) {
        setViewedYearId(null);
        return;
      }
      // A closed year is shown for reading; the back end activates open years only.
      if (isReadOnlyYear(chosen)) {
        setErrorNotice('');
        setViewedYearId(fiscalYearId);
        return;
      }
      setFiscalYearChanging(true);
      setErrorNotice('');
      try {
        await repositories.accounting.activateFiscalYear(fiscalYearId);
        setViewedYearId(null);
        await reloadCurrentWorkspace();
        setStatusNotice(FRAME_TEXTS.fiscalYearChanged);
      } catch (error) {
        setErrorNotice(activationRefusalText(errorText(error, FRAME_TEXTS.fiscalYearFailed)));
      } finally {
        setFiscalYearChanging(false);
      }
    },
    [fiscalYears, repositories, reloadCurrentWorkspace],
  );

  const switchWorkspace = useCallback(
    async (nextTenantId: string) => {
      const token = resetSession();
      await enqueueAction(() => call('select_local_workspace', { input: { tenantId: nextTenantId } }));
      const status = await loadAuthorizationStatus(token);
      if (status?.valid === true && generations.isCurrent(token)) await loadWorkspace(token);
    },
    [resetSession, enqueueAction, invoke, loadAuthorizationStatus, loadWorkspace, generations],
  );

  // Browser sign-in.
  const abandonSignIn = useCallback(() => {
    loginSession.current?.logout();
    signInRun.current?.poller?.stop();
    signInRun.current = null;
  }, []);

  const cancelBrowserSignIn = useCallback(
    async (text: string = FRAME_TEXTS.signInCancelled) => {
      abandonSignIn();
      resetSession();
      setLoginRunning(false);
      await call('cancel_desktop_login').catch(() => undefined);
      setErrorNotice(text);
    },
    [abandonSignIn, resetSession, invoke],
  );

  const startBrowserSignIn = useCallback(
    async (otherAccount: boolean) => {
      if (signInRun.current) await cancelBrowserSignIn('');
      const token = resetSession();
      setErrorNotice('');
      setLoginRunning(true);
      const session = loginSession.current;
      const loginId = session ? session.beginLogin() : 0;
      const isCurrentLogin = () => signInRun.current?.loginId === loginId && (!session || session.isCurrent(loginId));
      signInRun.current = { loginId, poller: null };
      try {
        if (otherAccount) await repositories.login.beginDesktopLoginForOtherAccount();
        else await repositories.login.beginDesktopLogin();
      } catch (error) {
        if (signInRun.current?.loginId === loginId) {
          signInRun.current = null;
          setErrorNotice(errorText(error, FRAME_TEXTS.signInStartFailed));
          setLoginRunning(false);
        }
        return;
      }
      if (!isCurrentLogin()) return;
      const storeAuthorization = (authorization: DeliveredAuthorization) => {
        if (!isCurrentLogin()) return Promise.reject(new Error(FRAME_TEXTS.signInSuperseded));
        return enqueueAction(async () => {
          if (!isCurrentLogin()) throw new Error(FRAME_TEXTS.signInSuperseded);
          await call('store_desktop_authorization', {
            input: { entitlement: authorization.entitlement, tenantId: authorization.tenantId },
          });
        });
      };
      const refreshAuthorization = async () => {
        const status = await loadAuthorizationStatus(token);
        if (status?.valid === true) await loadWorkspace(token);
        return status;
      };
      const round = () =>
        signIn && session
          ? signIn.runRound({
              loginId,
              session,
              invoke,
              storeAuthorization,
              refreshAuthorization,
              onError: (error) => {
                if (isCurrentLogin()) setErrorNotice(errorText(error, FRAME_TEXTS.signInFlowFailed));
              },
              onFinished: () => {
                if (!isCurrentLogin()) return;
                signInRun.current?.poller?.stop();
                signInRun.current = null;
                setLoginRunning(false);
              },
            })
          : Promise.resolve(false);
      const poller = startSignInPoller(round, () => {
        if (isCurrentLogin()) void cancelBrowserSignIn(FRAME_TEXTS.signInTimedOut);
      });
      if (signInRun.current?.loginId === loginId) signInRun.current.poller = poller;
      else poller.stop();
    },
    [cancelBrowserSignIn, resetSession, repositories, enqueueAction, invoke, loadAuthorizationStatus, loadWorkspace, signIn],
  );

  useEffect(() => () => signInRun.current?.poller?.stop(), []);

  const signOut = useCallback(async () => {
    abandonSignIn();
    const token = resetSession();
    setLoginRunning(false);
    try {
      await enqueueAction(() => call('end_local_desktop_session'));
      setAuthorizationStatus({ valid: false });
      setErrorNotice('');
    } catch (failure) {
      // The session was not ended (a prepared restore, for one, refuses it):
      // the page shows again what the back end still holds, so it never says
      // "abgemeldet" while a reload would show the user signed in, and the
      // notice names the back end's reason.
      try {
        const status = await loadAuthorizationStatus(token);
        if (status && status.valid === true) await loadWorkspace(token);
      } catch {
        // The sign-in screen stays; the notice below still says what happened.
      }
      const reason = errorText(failure, '');
      setErrorNotice(reason === '' ? FRAME_TEXTS.signOutFailed : `${FRAME_TEXTS.signOutFailed} ${reason}`);
    }
  }, [abandonSignIn, resetSession, enqueueAction, invoke, loadAuthorizationStatus, loadWorkspace]);

  const completeTenantSetup = useCallback(
    async (form: TenantSetupForm) => {
      const { chartSelection, chartAccounts, ...input } = form;
      const answer = await call('initialize_local_tenant_setup', {
        request: { input, accountingMethod: form.accountingMethod, chartSelection, chartAccounts },
      });
      await reloadCurrentWorkspace();
      if (answer?.setupStatus === 'ready') setActiveModule(landingModule(answer?.accountingMethod));
      return answer;
    },
    [invoke, reloadCurrentWorkspace],
  );

  // The opening booking is booked when this runs: a failed reload afterwards
  // is named, and never turns the booking into a failure on its screen.
  const completeOpeningBooking = useCallback(async () => {
    const method = setupStatus?.accountingMethod;
    try {
      await reloadCurrentWorkspace();
    } catch (error) {
      const reason = errorText(error, '');
      const text = method === 'cash_book' ? FRAME_TEXTS.cashOpeningSavedNotRefreshed : FRAME_TEXTS.openingBookedNotRefreshed;
      setErrorNotice(reason === '' ? text : `${text} (${reason})`);
      return;
    }
    setActiveModule(landingModule(method));
    // The cash book keeps its opening balance in its own records, not in a journal.
    setStatusNotice(method === 'cash_book' ? FRAME_TEXTS.cashOpeningSaved : FRAME_TEXTS.openingBooked, landingModule(method));
  }, [reloadCurrentWorkspace, setupStatus]);

  // A sealed close or a reopening changes the working year: the whole
  // workspace loads again and the status line confirms what happened.
  const completeYearEnd = useCallback(
    async (confirmation?: string) => {
      if (!workspaceRef.current) return;
      setViewedYearId(null);
      await reloadCurrentWorkspace();
      setStatusNotice(confirmation || FRAME_TEXTS.yearEndSaved);
    },
    [reloadCurrentWorkspace],
  );

  // The fiscal years alone, read again (a started close sets its year closing
  // and adds the successor) without a new generation: the open screens keep
  // what they show.
  const refreshFiscalYears = useCallback(async () => {
    // A started close is the moment now: an earlier confirmation (a reopening) is over.
    setStatusNotice('');
    const token = generations.current();
    if (!(workspaceRef.current?.accountingPermissions ?? []).includes('read')) return;
    const years = await call('get_local_fiscal_year_management').then(
      (answer) => listOf<FiscalYearItem>(answer, 'items', 'fiscalYears'),
      () => null,
    );
    if (years && generations.isCurrent(token)) setFiscalYears(years);
  }, [call, generations, setStatusNotice]);

  const openSearchResult = useCallback((target: SearchTarget) => {
    if (target.kind === 'wbs-document') {
      setFocusDocumentId(target.id);
      setActiveModule('documents');
    } else if (target.kind === 'wbs-income') {
      setFocusDocumentId(target.id);
      setActiveModule('sales-wbs');
    } else if (target.kind === 'expense') {
      setFocusExpenseDocumentId(target.id);
      setActiveModule('expenses-receipts');
    } else if (target.kind === 'journal') {
      setFocusJournalEntryId(target.id);
      setActiveModule('accounting');
    }
  }, []);

  // The year-end close's roads to the records its checks count and back to
  // the close itself, and the working year whose close waits for its archive.
  const yearEndRoads = useMemo<YearEndRoads>(
    () => ({
      openExpenseDetails: (documentId) => {
        setFocusExpenseDocumentId(detailsFocus(documentId));
        setActiveModule('expenses-receipts');
      },
      openExpenseDraft: (documentId) => {
        setFocusExpenseDocumentId(documentId);
        setActiveModule('expenses-receipts');
      },
      openJournalEntry: (entryId) => {
        setFocusJournalEntryId(entryId);
        setActiveModule('accounting');
      },
      openWbsIncome: (documentId) => {
        setFocusDocumentId(documentId);
        setActiveModule('sales-wbs');
      },
      openWbsPayment: (documentId) => {
        setFocusDocumentId(paymentFocus(documentId));
        setActiveModule('sales-wbs');
      },
      openYearEndClose: () => {
        setSettingsSectionRequest((r) => ({ id: 'fiscal-years', requestId: (r?.requestId ?? 0) + 1 }));
        setActiveModule('settings');
      },
      refreshFiscalYears,
      closingYear: closingYearOf(fiscalYears),
      archiveAcknowledgements,
    }),
    [fiscalYears, refreshFiscalYears, archiveAcknowledgements],
  );

  const requestCreate = useCallback((action: CreateActionId) => {
    if (action === 'manual-booking') {
      setExternalCreateRequest((n) => n + 1);
      setActiveModule('accounting');
    } else {
      setGlobalCreateRequest((previous) => ({ action, requestId: (previous?.requestId ?? 0) + 1 }));
      setActiveModule('expenses-receipts');
    }
  }, []);

  // Derived values.
  const signedIn = authorizationStatus?.valid === true && workspace !== null;
  const modules = useMemo(() => availableModules(workspace), [workspace]);
  const shownModule = effectiveModule(activeModule, modules);
  const bookingAllowed = canBookFor(authorizationStatus);
  // The closed year shown for reading, while the list still holds it as such.
  const viewedYear = fiscalYears.find((year) => year.fiscalYearId === viewedYearId && isReadOnlyYear(year)) ?? null;
  const workingYearLabel = yearLabelOf(fiscalYears.find((year) => year.isActiveWorkingYear));
  const createActions = useMemo(
    () => (viewedYear ? [] : createActionsFor(bookingAllowed, method)),
    [bookingAllowed, method, viewedYear],
  );

  useWindowTitle(signedIn ? workspace?.displayName : undefined, windowTitleService);

  // The frame's notices stand above the module screen, which may be scrolled
  // down when the top bar's action they answer was used: they come into view.
  const notices = (
    <>
      {/* The expenses page says it in its own words, beside the year's documents. */}
      {viewedYear && shownModule !== 'expenses-receipts' && !isWorkingYearPage(shownModule) ? (
        <ClosedYearBanner label={yearLabelOf(viewedYear) ?? ''} working={workingYearLabel} onLeave={() => setViewedYearId(null)} />
      ) : null}
      {errorNotice !== '' ? (
        <Notice kind="error" as="section" reach="view">
          {errorNotice}
        </Notice>
      ) : null}
      {statusNotice !== '' ? (
        <Notice kind="status" as="section" reach="view">
          {statusNotice}
        </Notice>
      ) : null}
    </>
  );

  if (!signedIn || !workspace) {
    const Screen = signIn?.Screen;
    return Screen ? (
      <Screen
        loginRunning={loginRunning}
        error={errorNotice}
        onLogin={() => void startBrowserSignIn(false)}
        onOtherAccount={() => void startBrowserSignIn(true)}
        onCancel={() => void cancelBrowserSignIn()}
      />
    ) : (
      <SignedOutSlot loginRunning={loginRunning} errorNotice={errorNotice} />
    );
  }

  const key = (prefix: string) => `${prefix}-${sessionGeneration}-${workspace.tenantId}`;
  const content = renderContent();

  return (
    <DesktopShell
      modules={modules}
      activeModule={shownModule}
      onSelectModule={setActiveModule}
      loginRunning={loginRunning}
      workspace={workspace}
      workspaces={workspaces}
      fiscalYears={fiscalYears}
      viewedFiscalYearId={viewedYear?.fiscalYearId ?? null}
      fiscalYearChanging={fiscalYearChanging}
      searchRecords={lookups.searchRecords}
      createActions={createActions}
      alerts={lookups.alerts}
      onSearchUsed={lookups.onSearchUsed}
      onHintsUsed={lookups.onHintsUsed}
      onLogin={() => void startBrowserSignIn(false)}
      onActivateFiscalYear={(id) => void changeActiveFiscalYear(id)}
      onLogout={() => void signOut()}
      onSelectSearchResult={openSearchResult}
      onCreate={requestCreate}
      onSelectWorkspace={(id) => void switchWorkspace(id).catch(() => undefined)}
      releaseChannel={releaseChannel}
      updaterClient={updaterClient}
      currentVersion={CURRENT_VERSION}
      loadRestoreStatus={repositories.portableBackup.getRestoreStatus}
      takeRestoreNotice={repositories.portableBackup.takeRestoreNotice}
    >
      {notices}
      <ErrorBoundary failText={FRAME_TEXTS.moduleFailed} resetKey={`${shownModule}:${sessionGeneration}:${workspace.tenantId}`}>
        <YearEndRoadsContext.Provider value={yearEndRoads}>{content}</YearEndRoadsContext.Provider>
      </ErrorBoundary>
    </DesktopShell>
  );

  function renderContent(): ReactNode {
    if (!workspace) return null;
    // A module whose screen this version does not have says so where its
    // screen would be, instead of leaving the page blank.
    const slot = (id: string) => {
      const title = moduleCatalogue.find((entry) => entry.id === id)?.label;
      return (
        <section className="desktop-empty-state module-placeholder" data-module-slot={id}>
          {title ? <h2>{title} nicht verfügbar</h2> : null}
          <Notice kind="status" live="off">
            {NOT_SERVED_TEXT}
          </Notice>
        </section>
      );
    };
    const setup = setupStatus?.setupStatus;
    if (setup === 'opening_booking_required') {
      const Screen = screens.OpeningBookingScreen;
      return Screen ? (
        <Screen
          repository={repositories.accounting}
          onComplete={completeOpeningBooking}
          accountingMethod={typeof setupStatus?.accountingMethod === 'string' ? setupStatus.accountingMethod : null}
        />
      ) : (
        slot('opening-booking')
      );
    }
    if (setup === 'not_started' || setup === 'in_progress') {
      const Screen = screens.TenantSetupWizard;
      return Screen ? (
        <Screen
          key={key('setup')}
          displayName={workspace.displayName}
          existingSetup={setup === 'in_progress' ? setupStatus : null}
          onComplete={completeTenantSetup}
        />
      ) : (
        slot('tenant-setup')
      );
    }
    const activeYear = fiscalYears.find((year) => year.isActiveWorkingYear);
    const activePeriod = activeYear ? { startsOn: activeYear.startsOn, endsOn: activeYear.endsOn } : null;
    // A closed year chosen: the pages of the working year's figures say so
    // instead of showing another year than the chosen one.
    if (viewedYear && isWorkingYearPage(shownModule)) {
      const label = yearLabelOf(viewedYear) ?? '';
      const shown = viewedYear.fiscalYearId;
      return (
        <ClosedYearPage
          key={key(`closed-year-page-${shown}`)}
          page={shownModule}
          label={label}
          working={workingYearLabel}
          onOpenArchive={() => {
            setSettingsSectionRequest((r) => ({ id: 'fiscal-years', requestId: (r?.requestId ?? 0) + 1 }));
            setActiveModule('settings');
            revealYearArchive(shown);
          }}
          onLeave={() => setViewedYearId(null)}
        />
      );
    }
    switch (shownModule) {
      case 'overview': {
        const Screen = screens.DashboardScreen;
        return Screen ? (
          <DashboardSlot
            key={key('dashboard')}
            Screen={Screen}
            creditors={repositories.creditors}
            repository={repositories.dashboard}
            authorizationStatus={authorizationStatus}
            refreshKey={refreshKey}
            sessionGeneration={sessionGeneration}
            tenantId={workspace.tenantId}
            displayName={workspace.profileDisplayName || workspace.displayName}
            createActions={createActions}
            onCreate={requestCreate}
            onNavigate={setActiveModule}
          />
        ) : (
          slot('overview')
        );
      }
      case 'accounting': {
        const road = method ? METHOD_ROADS[method] : undefined;
        if (road) {
          // These methods keep no journal of their own: the tab says where they record.
          return (
            <section className="desktop-panel" role="status" aria-label={road.title}>
              <div className="panel-heading">
                <p className="section-kicker">Buchhaltungsprofil</p>
                <h2>{road.title}</h2>
              </div>
              <p>{road.text}</p>
              <button type="button" data-tone="primary" onClick={() => setActiveModule('expenses-receipts')}>
                Zu den Ausgaben
              </button>
            </section>
          );
        }
        if (method !== 'accrual' && method !== 'cash') {
          const text =
            (method
              ? 'Für diese Buchhaltungsart ist keine passende Erfassungsoberfläche verfügbar.'
              : 'Für das aktive Geschäftsjahr ist keine unterstützte Buchhaltungsart konfiguriert.') +
            ' Es wird keine generische Soll/Haben-Erfassung angezeigt.';
          return (
            <section className="desktop-panel" role="status">
              <div className="panel-heading">
                <p className="section-kicker">Buchhaltungsprofil</p>
                <h2>Buchhaltungsart nicht verfügbar</h2>
              </div>
              <p>{text}</p>
            </section>
          );
        }
        const Screen = screens.AccountingJournalScreen;
        const c = repositories.creditors;
        const finalizers: Record<string, (documentId: string) => Promise<unknown>> = {
          supplier_invoice: c.finalizeSupplierInvoice,
          direct_expense: c.finalizeDirectExpense,
          private_expense: c.finalizePrivateExpense,
        };
        return Screen ? (
          <AccountingSlot
            key={key('accounting')}
            Screen={Screen}
            creditors={c}
            accountingRepository={repositories.accounting}
            wbsRepository={repositories.wbs}
            canBook={bookingAllowed}
            sessionGeneration={sessionGeneration}
            tenantId={workspace.tenantId}
            fiscalYears={fiscalYears}
            focusJournalEntryId={focusJournalEntryId}
            externalCreateRequest={externalCreateRequest}
            onJournalChanged={() => setRefreshKey((k) => k + 1)}
            onOpenWbsWorklistItem={(id) => {
              setFocusDocumentId(id);
              setActiveModule('sales-wbs');
            }}
            onOpenExpenseDraft={(id) => {
              setFocusExpenseDocumentId(id);
              setActiveModule('expenses-receipts');
            }}
            onFinalizeExpenseDraft={async ({ documentId, documentType }) => {
              const finalize = Object.hasOwn(finalizers, documentType) ? finalizers[documentType] : undefined;
              if (!finalize) return undefined;
              const answer = await runTenantAction(() => finalize(documentId));
              await refreshAfterAction(reloadExpenseWorklists);
              return answer;
            }}
            onFocusConsumed={() => setFocusJournalEntryId(null)}
            onCreateRequestConsumed={() => setExternalCreateRequest(0)}
          />
        ) : (
          slot('accounting')
        );
      }
      case 'reports': {
        const Screen = screens.ReportsScreen;
        return Screen ? (
          <Screen
            key={key('reports')}
            repository={repositories.reporting}
            initialPeriod={activeYear ? { from: activeYear.startsOn, to: activeYear.endsOn } : null}
            onReportChanged={() => setRefreshKey((k) => k + 1)}
            tenantName={workspace.displayName}
            accountingMethod={method}
          />
        ) : (
          slot('reports')
        );
      }
      case 'documents':
      case 'sales-wbs': {
        const Screen = screens.WbsDocumentsScreen;
        if (!Screen) return slot(shownModule);
        return shownModule === 'documents' ? (
          <Screen
            key={key('wbs-documents')}
            mode="documents"
            activeYear={activePeriod}
            repository={repositories.wbs}
            sessionGeneration={sessionGeneration}
            tenantId={workspace.tenantId}
            focusDocumentId={focusDocumentId}
            onGoToIncome={(id) => {
              setFocusDocumentId(id);
              setActiveModule('sales-wbs');
            }}
            onFocusConsumed={() => setFocusDocumentId(null)}
          />
        ) : (
          <Screen
            key={key('wbs-income')}
            mode="income"
            activeYear={activePeriod}
            repository={repositories.wbs}
            sessionGeneration={sessionGeneration}
            tenantId={workspace.tenantId}
            focusDocumentId={focusDocumentId}
            onGoToDocuments={(id) => {
              setFocusDocumentId(id);
              setActiveModule('documents');
            }}
            onGoToAccounting={(id) => {
              setFocusJournalEntryId(id);
              setActiveModule('accounting');
            }}
            onOpenSettingsSection={(id) => {
              setSettingsSectionRequest((r) => ({ id, requestId: (r?.requestId ?? 0) + 1 }));
              setActiveModule('settings');
            }}
            onFocusConsumed={() => setFocusDocumentId(null)}
          />
        );
      }
      case 'expenses-receipts': {
        if (!profile) {
          return (
            <section className="desktop-empty-state" role="status">
              <h2>Buchhaltungsprofil wird nativ geprüft</h2>
            </section>
          );
        }
        const ClosedYearScreen = screens.ExpensesScreen;
        if (ClosedYearScreen && viewedYear) {
          // A closed year: its own documents, read-only, not the working year's lists.
          return (
            <ClosedYearExpenses
              key={key(`closed-year-${viewedYear.fiscalYearId}`)}
              Screen={ClosedYearScreen}
              creditors={repositories.creditors}
              year={viewedYear}
              workingYearLabel={workingYearLabel}
              actions={expenseActions()}
              onLeave={() => setViewedYearId(null)}
              moduleId={shownModule}
              profile={profile}
              suppliers={supplierData.suppliers}
              supplierManagement={supplierData.supplierManagement}
              accounts={supplierData.accounts}
              supplierInvoiceAccounts={supplierData.supplierInvoiceAccounts}
              focusExpenseDocumentId={focusExpenseDocumentId}
              globalCreateRequest={globalCreateRequest}
              onFocusConsumed={() => setFocusExpenseDocumentId(null)}
              onCreateRequestConsumed={() => setGlobalCreateRequest(null)}
            />
          );
        }
        if (method !== 'cash_book' && !expenseData.worklist && expenseLoadError !== '') {
          return (
            <section className="desktop-empty-state" role="alert">
              <h2>Ausgaben nicht verfügbar</h2>
              <ClosingYearNotice text={expenseLoadError}>
                <Notice kind="error" live="off">
                  {expenseLoadError}
                </Notice>
              </ClosingYearNotice>
            </section>
          );
        }
        if (
          (method !== 'cash_book' && !expenseData.worklist) ||
          !expenseOnlyAnswered.suppliers ||
          !expenseOnlyAnswered.incomeExpense ||
          !expenseOnlyAnswered.cashBook
        ) {
          return (
            <section className="desktop-empty-state" role="status">
              <h2>Offene Posten werden nativ geladen</h2>
            </section>
          );
        }
        const Screen = screens.ExpensesScreen;
        return Screen ? (
          <Screen
            moduleId={shownModule}
            activeYear={activePeriod}
            fiscalYears={fiscalYears}
            profile={profile}
            worklist={expenseData.worklist}
            supplierCredits={expenseData.supplierCredits}
            privateExpenses={expenseData.privateExpenses}
            directExpenses={expenseData.directExpenses}
            finalizedAttachmentOwners={expenseData.finalizedAttachmentOwners}
            reversalTargets={expenseData.reversalTargets}
            incomeExpense={incomeExpense.model}
            cashBook={cashBook.model}
            incomeExpenseLoadError={closingYearRefusal(incomeExpense.error, closingYearOf(fiscalYears))}
            cashBookLoadError={closingYearRefusal(cashBook.error, closingYearOf(fiscalYears))}
            suppliers={supplierData.suppliers}
            supplierManagement={supplierData.supplierManagement}
            supplierInvoiceDrafts={expenseData.supplierInvoiceDrafts}
            creditorDrafts={expenseData.creditorDrafts}
            accounts={supplierData.accounts}
            supplierInvoiceAccounts={supplierData.supplierInvoiceAccounts}
            focusExpenseDocumentId={focusExpenseDocumentId}
            globalCreateRequest={globalCreateRequest}
            actions={expenseActions()}
            onSupplierManagementChanged={reloadExpenseWorklists}
            onSupplierInvoiceCompleted={reloadExpenseWorklists}
            onDocumentChanged={reloadExpenseWorklists}
            onOpenItemFilterChange={(filter) => setOpenItemFilter({ query: filter.query, statuses: [...filter.statuses] })}
            onReloadIncomeExpense={reloadIncomeExpenseViewModel}
            onReloadCashBook={reloadCashBookViewModel}
            onSubmitIncomeExpense={submitIncomeExpenseEntry}
            onFocusConsumed={() => setFocusExpenseDocumentId(null)}
            onOpenSettingsSection={(id) => {
              setSettingsSectionRequest((r) => ({ id, requestId: (r?.requestId ?? 0) + 1 }));
              setActiveModule('settings');
            }}
            onCreateRequestConsumed={() => setGlobalCreateRequest(null)}
          />
        ) : (
          slot('expenses-receipts')
        );
      }
      case 'settings': {
        const Screen = screens.SettingsScreen;
        return Screen ? (
          <Screen
            workspace={workspace}
            setupStatus={setupStatus}
            accountingRepository={repositories.accounting}
            portableBackupRepository={repositories.portableBackup}
            yearEndRepository={repositories.yearEnd}
            wbsRepository={repositories.wbs}
            accountingPermissions={workspace.accountingPermissions ?? []}
            accountingMethod={method}
            sessionGeneration={sessionGeneration}
            tenantId={workspace.tenantId}
            onAccountsChanged={() => setAccountsRevision((n) => n + 1)}
            onYearEndCompleted={completeYearEnd}
            onFiscalYearsChanged={reloadCurrentWorkspace}
            onNavigateToModule={setActiveModule}
            sectionRequest={settingsSectionRequest}
            onSectionRequestConsumed={() => setSettingsSectionRequest(null)}
            userProfilePanel={
              <UserProfilePanel email={workspace.profileEmail} tenantId={workspace.tenantId} displayName={workspace.profileDisplayName} />
            }
          />
        ) : (
          slot('settings')
        );
      }
      default:
        return null;
    }
  }

  /** The expenses screen's actions: guarded tenant actions with their follow-up reloads. */
  function expenseActions(): Required<ExpenseActions> {
    const c = repositories.creditors;
    const guarded =
      <A extends unknown[], R>(operation: (...args: A) => Promise<R>, after: () => Promise<void> = async () => undefined) =>
      async (...args: A): Promise<R> => {
        const answer = await runTenantAction(() => operation(...args));
        await refreshAfterAction(after);
        return answer;
      };
    const lists = reloadExpenseWorklists;
    const cash = reloadCashBookViewModel;
    const both = async () => {
      await reloadExpenseWorklists();
      await reloadCashBookViewModel();
    };
    return {
      updateSupplier: guarded(c.updateSupplier),
      archiveSupplier: guarded(c.archiveSupplier),
      deleteUnusedSupplier: guarded(c.deleteUnusedSupplier),
      // A new supplier joins the choosers' list at once.
      createSupplier: async (displayName: string) => {
        const created = await runTenantAction(() => c.createSupplier(displayName));
        setSupplierData((s) => ({ ...s, suppliers: [...(s.suppliers ?? []), created] }));
        return created;
      },
      createDraft: guarded(c.createDraft),
      updateSupplierInvoiceDraft: guarded(c.updateSupplierInvoiceDraft),
      confirmDuplicateOverride: guarded(c.confirmDuplicateOverride),
      importDraftAttachment: guarded(c.importDraftAttachment),
      finalizeSupplierInvoice: guarded(c.finalizeSupplierInvoice),
      deleteDraft: guarded(c.deleteDraft),
      bookSupplierInvoiceDirect: guarded(c.bookSupplierInvoiceDirect, lists),
      createPrivateExpenseDraft: guarded(c.createPrivateExpenseDraft),
      updatePrivateExpenseDraft: guarded(c.updatePrivateExpenseDraft),
      bookPrivateExpenseDirect: guarded(c.bookPrivateExpenseDirect, lists),
      finalizePrivateExpense: guarded(c.finalizePrivateExpense),
      createDirectExpenseDraft: guarded(c.createDirectExpenseDraft),
      updateDirectExpenseDraft: guarded(c.updateDirectExpenseDraft),
      bookDirectExpenseDirect: guarded(c.bookDirectExpenseDirect, lists),
      finalizeDirectExpense: guarded(c.finalizeDirectExpense),
      recordPrivateExpenseReimbursement: guarded(c.recordPrivateExpenseReimbursement),
      recordPrivateExpenseBatchReimbursement: guarded(c.recordPrivateExpenseBatchReimbursement),
      recordSupplierPayment: guarded(c.recordSupplierPayment),
      recordSupplierBatchPayment: guarded(c.recordSupplierBatchPayment),
      createSupplierCreditDraft: guarded(c.createSupplierCreditDraft),
      finalizeSupplierCredit: guarded(c.finalizeSupplierCredit),
      recordSupplierRefund: guarded(c.recordSupplierRefund),
      createCashBookExpenseDraft: guarded(c.createCashBookExpenseDraft),
      finalizeCashBookExpense: guarded(c.finalizeCashBookExpense, cash),
      recordCashBookRefund: guarded(c.recordCashBookRefund, cash),
      recordCashBookSupplierPayment: guarded(c.recordCashBookSupplierPayment, both),
      recordCashBookPrivateReimbursement: guarded(c.recordCashBookPrivateReimbursement, both),
      reverseCashBookMovement: guarded(c.reverseCashBookMovement, both),
      listDocumentAttachments: guarded(c.listDocumentAttachments),
      removeDraftAttachment: guarded(c.removeDraftAttachment),
      readDocumentAttachment: guarded(c.readDocumentAttachment),
      exportDocumentAttachment: guarded(c.exportDocumentAttachment),
      getDocumentDetail: guarded(c.getDocumentDetail),
      getDocumentSettlements: guarded(c.getDocumentSettlements),
      setDocumentReviewStatus: guarded(c.setDocumentReviewStatus),
      archiveDocument: guarded(c.archiveDocument),
      archiveMetadata: guarded(c.archiveMetadata),
      // Reversals go through the same guard; the screen reloads what it shows.
      reverseDocument: guarded(c.reverseDocument),
      reverseSupplierPayment: guarded(c.reverseSupplierPayment),
      reverseReimbursementPayment: guarded(c.reverseReimbursementPayment),
      // The chart's roles and default accounts, for the screen's hints on role refusals.
      getAccountRoles: guarded(c.getAccountRoles),
      // The year's reversed documents, read by the screen while it shows them.
      getReversedDocuments: guarded(c.getReversedDocuments),
      // Who the direct expenses were paid to, read by the screen with its lists.
      getDirectExpenseSuppliers: guarded(c.getDirectExpenseSuppliers),
    };
  }
}

function SignedOutSlot({ loginRunning, errorNotice }: { loginRunning: boolean; errorNotice: string }) {
  return (
    <main className="desktop-sign-in-page">
      <section className="desktop-empty-state" aria-label="Anmeldung" data-slot="sign-in">
        <h1>Vantorine</h1>
        <p>{loginRunning ? 'Browser-Anmeldung läuft …' : 'Sie sind abgemeldet'}</p>
        {errorNotice !== '' ? (
          <Notice kind="error" as="section" reach="none">
            {errorNotice}
          </Notice>
        ) : null}
      </section>
    </main>
  );
}
