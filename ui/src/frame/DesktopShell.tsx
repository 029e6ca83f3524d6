import { useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { useFocusFallback } from '../kit';
import { DesktopTopBar } from './DesktopTopBar';
import { RestorePendingBanner } from './RestorePendingBanner';
import { RestoreAppliedNotice } from '../portable_backup/RestoreAppliedNotice';
import type { PortableRestoreNotice } from '../repositories/commandContract';
import type { DesktopTopBarProps } from './DesktopTopBar';
import { BrandLogo, ChevronIcon, ExitIcon, ModuleIcon } from './icons';
import type { ModuleEntry, ModuleId } from './modules';
import { browserStorage, readSidebarCollapsed, writeSidebarCollapsed } from './storage';
import type { WorkspaceStatus } from './types';
import { useDesktopUpdater } from './updater';
import type { UpdaterClient } from './updater';

export interface DesktopSidebarProps {
  modules: readonly ModuleEntry[];
  activeModule: ModuleId;
  onSelect: (module: ModuleId) => void;
  workspace: WorkspaceStatus | null;
  onLogout: () => void;
  collapsed: boolean;
  onToggleCollapsed: () => void;
}

export function DesktopSidebar({ modules, activeModule, onSelect, workspace, onLogout, collapsed, onToggleCollapsed }: DesktopSidebarProps) {
  const toggleText = collapsed ? 'Navigation einblenden' : 'Navigation minimieren';
  return (
    <aside className="desktop-sidebar" aria-label="Hauptnavigation">
      <button
        type="button"
        className="desktop-sidebar-collapse-button"
        aria-label={toggleText}
        title={toggleText}
        aria-expanded={!collapsed}
        aria-controls="desktop-main-module-navigation"
        onClick={onToggleCollapsed}
      >
        <ChevronIcon direction={collapsed ? 'right' : 'left'} />
      </button>
      <div className="desktop-brand">
        <BrandLogo claim />
      </div>
      <p className="desktop-sidebar-label">Arbeitsbereich</p>
      <nav id="desktop-main-module-navigation" className="desktop-navigation desktop-main-module-navigation">
        {modules.map((module) => {
          const active = module.id === activeModule;
          return (
            <button
              key={module.id}
              type="button"
              className={active ? 'desktop-nav-item is-active' : 'desktop-nav-item'}
              aria-current={active ? 'page' : undefined}
              title={collapsed ? module.label : undefined}
              onClick={() => onSelect(module.id)}
            >
              <ModuleIcon icon={module.icon} />
              <span className="desktop-nav-item-label">{module.label}</span>
            </button>
          );
        })}
      </nav>
      <div className="desktop-sidebar-footer">
        <span className="desktop-presence" aria-hidden="true" />
        <div className="desktop-sidebar-footer-copy">
          <strong>{workspace?.displayName || 'Lokaler Arbeitsplatz'}</strong>
          <small>Offline-First</small>
        </div>
        <button type="button" aria-label="Abmelden" onClick={onLogout}>
          <ExitIcon />
          <span>Abmelden</span>
        </button>
      </div>
    </aside>
  );
}

export function DesktopPageFrame({ breadcrumb, title, children }: { breadcrumb: string; title: string; children?: ReactNode }) {
  return (
    <section className="desktop-page-frame">
      <header className="desktop-page-frame-header">
        <p className="desktop-breadcrumb">{breadcrumb}</p>
        <h1>{title}</h1>
      </header>
      <div className="desktop-page-frame-body">
        <div className="desktop-page-frame-workspace">{children}</div>
      </div>
    </section>
  );
}

type TopBarInputs = Omit<
  DesktopTopBarProps,
  'onOpenSettings' | 'onNavigateModule' | 'availableModuleIds' | 'desktopUpdate'
>;

export interface DesktopShellProps extends TopBarInputs {
  modules: readonly ModuleEntry[];
  onSelectModule: (module: ModuleId) => void;
  releaseChannel: string;
  updaterClient: UpdaterClient | null;
  currentVersion: string;
  /** Whether a prepared restore waits for the restart (shown above every page). */
  loadRestoreStatus?: () => Promise<{ restorePending: boolean }>;
  /** Takes the notice of a restore this start applied (once). */
  takeRestoreNotice?: () => Promise<PortableRestoreNotice | null | undefined>;
  children?: ReactNode;
}

export function DesktopShell(props: DesktopShellProps) {
  const { modules, activeModule, onSelectModule, children, releaseChannel, updaterClient, currentVersion, loadRestoreStatus, takeRestoreNotice, ...topBar } =
    props;
  const [collapsed, setCollapsed] = useState(() => readSidebarCollapsed(browserStorage()));
  useEffect(() => {
    writeSidebarCollapsed(browserStorage(), collapsed);
  }, [collapsed]);
  const desktopUpdate = useDesktopUpdater(releaseChannel, updaterClient, currentVersion);
  const availableModuleIds = useMemo(() => modules.map((module) => module.id), [modules]);
  const shown = modules.find((module) => module.id === activeModule) ?? modules[0];
  // The content area scrolls on its own: another module starts at its top,
  // not at the offset the previous one was left at.
  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (content.current) content.current.scrollTop = 0;
  }, [activeModule]);
  // A control of a page that is locked or goes away while it has the focus
  // (a tool button while the page reads again) leaves the focus in the page,
  // and a locked one gets it back once unlocked.
  useFocusFallback(content);

  return (
    <main className={collapsed ? 'desktop-application is-sidebar-collapsed' : 'desktop-application'}>
      <DesktopSidebar
        modules={modules}
        activeModule={activeModule}
        onSelect={onSelectModule}
        workspace={props.workspace}
        onLogout={props.onLogout}
        collapsed={collapsed}
        onToggleCollapsed={() => setCollapsed((value) => !value)}
      />
      <section className="desktop-workspace">
        <DesktopTopBar
          {...topBar}
          activeModule={activeModule}
          onOpenSettings={() => onSelectModule('settings')}
          onNavigateModule={onSelectModule}
          availableModuleIds={availableModuleIds}
          desktopUpdate={desktopUpdate}
        />
        <RestorePendingBanner loadStatus={loadRestoreStatus} />
        <RestoreAppliedNotice take={takeRestoreNotice} />
        {/* One content element for every module: its focus keeper watches it from the start. */}
        <div ref={content} className={activeModule === 'overview' ? 'desktop-content is-dashboard-content' : 'desktop-content'}>
          {activeModule === 'overview' ? (
            children
          ) : (
            <DesktopPageFrame breadcrumb={`Vantorine / ${shown?.label ?? ''}`} title={shown?.label ?? ''}>
              {children}
            </DesktopPageFrame>
          )}
        </div>
      </section>
    </main>
  );
}
