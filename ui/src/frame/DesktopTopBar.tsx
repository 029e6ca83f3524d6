import { useEffect, useMemo, useRef, useState } from 'react';
import { MarkIcon } from '../kit/MarkIcon';
import type { KeyboardEvent as ReactKeyboardEvent } from 'react';
import { GlobalSearchOverlay } from './GlobalSearchOverlay';
import { FiscalYearSwitcher } from './FiscalYearSwitcher';
import { BellIcon, BuildingIcon } from './icons';
import { createActionCatalogue } from './modules';
import type { Alert, CreateAction, CreateActionId, ModuleId } from './modules';
import { ProfileAvatar, useProfilePreferences } from './profileView';
import { filterSearchRecords } from './search';
import type { SearchRecord, SearchTarget } from './search';
import type { FiscalYearItem, WorkspaceStatus } from './types';
import type { DesktopUpdate } from './updater';

export interface DesktopTopBarProps {
  activeModule: ModuleId;
  loginRunning: boolean;
  workspace: WorkspaceStatus | null;
  workspaces?: readonly unknown[];
  fiscalYears: readonly FiscalYearItem[];
  /** A closed year shown for reading instead of the working year. */
  viewedFiscalYearId?: string | null;
  fiscalYearChanging: boolean;
  searchRecords: readonly SearchRecord[];
  createActions: readonly CreateAction[];
  alerts: readonly Alert[];
  /** The search field is used (focused or typed in): its records are wanted. */
  onSearchUsed?: () => void;
  /** The task and hint panel is opened: its hints are wanted. */
  onHintsUsed?: () => void;
  onLogin: () => void;
  onActivateFiscalYear: (fiscalYearId: string) => void;
  onLogout: () => void;
  onSelectSearchResult: (target: SearchTarget) => void;
  onCreate: (action: CreateActionId) => void;
  onSelectWorkspace?: (tenantId: string) => void;
  onOpenSettings: () => void;
  onNavigateModule: (module: ModuleId) => void;
  availableModuleIds: readonly ModuleId[];
  desktopUpdate: DesktopUpdate;
}

const EDITABLE = "input, textarea, select, [role='textbox']";

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target.matches(EDITABLE);
}

export function DesktopTopBar(props: DesktopTopBarProps) {
  const { workspace, createActions, alerts, desktopUpdate } = props;
  const [query, setQuery] = useState('');
  const [resultsOpen, setResultsOpen] = useState(false);
  const [activeIndex, setActiveIndex] = useState(0);
  const [createOpen, setCreateOpen] = useState(false);
  const bar = useRef<HTMLElement>(null);
  const searchInput = useRef<HTMLInputElement>(null);
  const profileMenu = useRef<HTMLDetailsElement>(null);

  const results = useMemo(() => filterSearchRecords(query, props.searchRecords), [query, props.searchRecords]);

  // The document listeners read the latest inputs through a ref, so they are
  // registered once per mount of the top bar.
  const latest = useRef({ props, query });
  latest.current = { props, query };

  useEffect(() => {
    const onPointerDown = (event: Event) => {
      const target = event.target instanceof Node ? event.target : null;
      if (bar.current && target && !bar.current.contains(target)) {
        setResultsOpen(false);
        setCreateOpen(false);
      }
      if (profileMenu.current && target && !profileMenu.current.contains(target)) {
        profileMenu.current.open = false;
      }
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current.props;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if ((event.ctrlKey || event.metaKey) && key === 'k') {
        event.preventDefault();
        searchInput.current?.focus();
        if (latest.current.query.trim() !== '') setResultsOpen(true);
        return;
      }
      if (event.key === 'Escape') {
        setResultsOpen(false);
        setCreateOpen(false);
        bar.current?.querySelectorAll('details[open]').forEach((details) => {
          (details as HTMLDetailsElement).open = false;
        });
        return;
      }
      if (!event.altKey || event.ctrlKey || event.metaKey) return;
      if (isEditable(event.target) || isEditable(document.activeElement)) return;
      const offered = current.workspace ? current.createActions : [];
      const action = Object.values(createActionCatalogue).find((entry) => entry.key === key);
      if (action) {
        if (!offered.some((entry) => entry.id === action.id)) return;
        event.preventDefault();
        setCreateOpen(false);
        current.onCreate(action.id);
      } else if (key === 'n') {
        if (offered.length === 0) return;
        event.preventDefault();
        setCreateOpen(true);
      } else if (key === 'e' || key === 'd') {
        const module: ModuleId = key === 'e' ? 'sales-wbs' : 'documents';
        if (!current.availableModuleIds.includes(module)) return;
        event.preventDefault();
        current.onNavigateModule(module);
      }
    };
    document.addEventListener('pointerdown', onPointerDown);
    document.addEventListener('mousedown', onPointerDown);
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      document.removeEventListener('mousedown', onPointerDown);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, []);

  const selectResult = (result: SearchRecord) => {
    props.onSelectSearchResult(result.target);
    setQuery('');
    setResultsOpen(false);
    setActiveIndex(0);
  };

  const onSearchKey = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') {
      setResultsOpen(false);
    } else if (event.key === 'ArrowDown') {
      if (results.length === 0) return;
      event.preventDefault();
      setResultsOpen(true);
      setActiveIndex((index) => Math.min(index + 1, results.length - 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setActiveIndex((index) => Math.max(index - 1, 0));
    } else if (event.key === 'Enter') {
      if (resultsOpen && results[activeIndex]) {
        event.preventDefault();
        selectResult(results[activeIndex]);
      }
    }
  };

  return (
    <header className="desktop-top-bar" ref={bar}>
      <div className="desktop-global-search">
        <span className="desktop-global-search-icon" aria-hidden="true">
          ⌕
        </span>
        <input
          ref={searchInput}
          type="search"
          aria-label="Global suchen"
          aria-autocomplete="list"
          aria-expanded={resultsOpen}
          aria-controls={resultsOpen ? 'desktop-global-search-results' : undefined}
          placeholder="Suche (z.B. Rechnung, Kontakt, Beleg …)"
          value={query}
          onChange={(event) => {
            props.onSearchUsed?.();
            const next = event.target.value;
            setQuery(next);
            setActiveIndex(0);
            setResultsOpen(next.trim() !== '');
          }}
          onFocus={() => {
            props.onSearchUsed?.();
            setResultsOpen(query.trim() !== '');
          }}
          onKeyDown={onSearchKey}
        />
        <kbd>Ctrl K</kbd>
        {resultsOpen ? (
          <div id="desktop-global-search-results">
            <GlobalSearchOverlay results={results} activeIndex={activeIndex} onActiveIndexChange={setActiveIndex} onSelect={selectResult} />
          </div>
        ) : null}
      </div>
      <div className="desktop-top-bar-actions">
        {workspace && createActions.length > 0 ? (
          <div className="desktop-topbar-create-menu">
            <button
              type="button"
              className="desktop-topbar-new-action"
              aria-label="Neu"
              aria-haspopup="menu"
              aria-expanded={createOpen}
              onClick={() => setCreateOpen(!createOpen)}
            >
              <MarkIcon name="plus" /> Neu <span className="desktop-topbar-chevron">⌄</span>
            </button>
            {createOpen ? (
              <div className="desktop-topbar-create-options" role="menu" aria-label="Neu erstellen">
                {createActions.map((action) => (
                  <button
                    key={action.id}
                    type="button"
                    role="menuitem"
                    onClick={(event) => {
                      // The menu goes away: "Neu" takes the focus, so the form
                      // the action opens gives it back there when it closes.
                      (event.currentTarget.closest('.desktop-topbar-create-menu')?.querySelector('.desktop-topbar-new-action') as HTMLElement | null)?.focus();
                      setCreateOpen(false);
                      props.onCreate(action.id);
                    }}
                  >
                    <span>{action.label}</span>
                    <kbd>{action.shortcut}</kbd>
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        ) : null}
        {workspace ? (
          <>
            <NotificationsPanel alerts={alerts} onNavigateModule={props.onNavigateModule} onOpen={props.onHintsUsed} />
            <div className="desktop-topbar-organization" aria-label={`Mandant ${workspace.displayName}`}>
              <BuildingIcon />
              <strong title={workspace.displayName}>{workspace.displayName}</strong>
            </div>
            <FiscalYearSwitcher
              fiscalYears={props.fiscalYears}
              viewedFiscalYearId={props.viewedFiscalYearId ?? null}
              disabled={props.fiscalYearChanging}
              onActivateFiscalYear={props.onActivateFiscalYear}
            />
            <ProfileMenu
              menuRef={profileMenu}
              workspace={workspace}
              loginRunning={props.loginRunning}
              onLogin={props.onLogin}
              onLogout={props.onLogout}
              onOpenSettings={props.onOpenSettings}
              desktopUpdate={desktopUpdate}
            />
          </>
        ) : null}
      </div>
    </header>
  );
}

function NotificationsPanel({
  alerts,
  onNavigateModule,
  onOpen,
}: {
  alerts: readonly Alert[];
  onNavigateModule: (module: ModuleId) => void;
  onOpen?: () => void;
}) {
  const details = useRef<HTMLDetailsElement>(null);
  const count = alerts.length;
  return (
    <details
      className="desktop-topbar-notifications"
      ref={details}
      onToggle={(event) => {
        if ((event.currentTarget as HTMLDetailsElement).open) onOpen?.();
      }}
    >
      <summary aria-label={count > 0 ? `Hinweise, ${count} offen` : 'Hinweise'} title="Aufgaben und Hinweise">
        <BellIcon />
        {count > 0 ? <span className="desktop-notification-count">{count > 9 ? '9+' : count}</span> : null}
      </summary>
      <div className="desktop-topbar-notifications-panel" aria-label="Aufgaben und Hinweise" role="region">
        <h2>Aufgaben &amp; Hinweise</h2>
        {count === 0 ? (
          <p>Keine offenen Hinweise vorhanden.</p>
        ) : (
          alerts.map((alert) => (
            <button
              key={alert.id}
              type="button"
              className={`desktop-notification-item is-${alert.tone}`}
              onClick={() => {
                if (alert.module) {
                  onNavigateModule(alert.module);
                  if (details.current) details.current.open = false;
                }
              }}
            >
              <span>{alert.label}</span>
              <small>{alert.detail}</small>
            </button>
          ))
        )}
      </div>
    </details>
  );
}

interface ProfileMenuProps {
  menuRef: React.RefObject<HTMLDetailsElement | null>;
  workspace: WorkspaceStatus;
  loginRunning: boolean;
  onLogin: () => void;
  onLogout: () => void;
  onOpenSettings: () => void;
  desktopUpdate: DesktopUpdate;
}

function ProfileMenu({ menuRef, workspace, loginRunning, onLogin, onLogout, onOpenSettings, desktopUpdate }: ProfileMenuProps) {
  const preferences = useProfilePreferences(workspace.profileEmail, workspace.tenantId);
  const shownName = preferences.displayName || workspace.profileDisplayName || '';
  const close = () => {
    if (menuRef.current) menuRef.current.open = false;
  };
  return (
    <details className="desktop-profile-menu" ref={menuRef}>
      <summary aria-label={`Profil öffnen: ${shownName || 'Benutzer'}`}>
        <ProfileAvatar name={shownName} preferences={preferences} />
      </summary>
      <div className="desktop-profile-panel">
        {shownName ? <strong>{shownName}</strong> : <strong>Profilinformationen sind im Berechtigungsvertrag nicht verfügbar.</strong>}
        {workspace.profileEmail ? <small>{workspace.profileEmail}</small> : null}
        <span>Rolle: {workspace.role}</span>
        <span>Mandant: {workspace.displayName}</span>
        <button
          type="button"
          onClick={() => {
            close();
            onOpenSettings();
          }}
        >
          Profil &amp; Einstellungen
        </button>
        <button type="button" disabled={loginRunning} onClick={onLogin}>
          {loginRunning ? 'Browser-Anmeldung läuft …' : 'Online anmelden'}
        </button>
        {desktopUpdate.enabled ? <UpdateSection update={desktopUpdate} /> : null}
        <button
          type="button"
          onClick={() => {
            close();
            onLogout();
          }}
        >
          Abmelden
        </button>
        <small>Lokale Buchhaltungsdaten bleiben erhalten. Die Browser-Anmeldung bleibt beim bestehenden Anmeldedienst.</small>
      </div>
    </details>
  );
}

export function UpdateSection({ update, confirm = (text) => window.confirm(text) }: { update: DesktopUpdate; confirm?: (text: string) => boolean }) {
  const { phase, available } = update;
  return (
    <section className="desktop-profile-update" aria-label="Vantorine-Updates">
      <span>Version {update.currentVersion}</span>
      <button type="button" disabled={phase === 'checking' || phase === 'downloading'} onClick={() => void update.checkNow()}>
        {phase === 'checking' ? 'Updates werden geprüft …' : 'Auf Updates prüfen'}
      </button>
      {phase === 'available' && available ? (
        <>
          <strong>Version {available.version} ist verfügbar</strong>
          {available.notes ? <small>{available.notes}</small> : null}
          <button
            type="button"
            onClick={() => {
              const question =
                `Vantorine ${available.version} herunterladen und danach neu starten?` +
                (available.notes ? `\n\n${available.notes}` : '');
              if (confirm(question)) void update.installConfirmedUpdate();
            }}
          >
            Herunterladen und neu starten
          </button>
        </>
      ) : null}
      {phase === 'downloading' ? (
        <span>
          {update.totalBytes === undefined
            ? 'Update wird heruntergeladen …'
            : `${update.downloadedBytes ?? 0} von ${update.totalBytes} Bytes heruntergeladen …`}
        </span>
      ) : null}
      {update.message ? <small role={phase === 'error' ? 'alert' : 'status'}>{update.message}</small> : null}
    </section>
  );
}
