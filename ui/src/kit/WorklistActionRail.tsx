import type { ReactNode } from 'react';
import { isBlank, useControllableFlag } from './controlled';

export interface RailAction {
  label: string;
  icon: ReactNode;
  tone?: 'primary' | 'secondary' | 'danger';
  disabled?: boolean;
  disabledReason?: string;
  onClick?: () => void;
}

export interface WorklistActionRailProps {
  title: string;
  actions: RailAction[];
  collapsed?: boolean;
  onCollapsedChange?: (collapsed: boolean) => void;
  /** The window width (pixels) up to which the rail starts collapsed; 1100 unless given. */
  collapsedUpTo?: number;
}

function PanelIcon({ collapsed }: { collapsed: boolean }) {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="1.8"
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <rect x="3" y="4" width="18" height="16" rx="2" />
      <path d="M9 4v16" />
      {collapsed ? <path d="M13 9l3 3-3 3" /> : <path d="M16 9l-3 3 3 3" />}
    </svg>
  );
}

// Up to this window width the rail starts as a column of icons (their labels
// as tooltips), so the worklist beside it keeps its width.
const NARROW_WINDOW = 1100;

function startsCollapsed(upTo: number): boolean {
  return (
    typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(`(max-width: ${upTo}px)`).matches
  );
}

export function WorklistActionRail({ title, actions, collapsed, onCollapsedChange, collapsedUpTo }: WorklistActionRailProps) {
  const [isCollapsed, setCollapsed] = useControllableFlag(collapsed, startsCollapsed(collapsedUpTo ?? NARROW_WINDOW), onCollapsedChange);
  return (
    <aside className={isCollapsed ? 'ui-worklist-action-rail is-collapsed' : 'ui-worklist-action-rail'} aria-label={title}>
      <button
        type="button"
        className="ui-worklist-action-rail-toggle"
        aria-label={isCollapsed ? 'Werkzeugleiste öffnen' : 'Werkzeugleiste minimieren'}
        aria-expanded={!isCollapsed}
        onClick={() => setCollapsed(!isCollapsed)}
      >
        <PanelIcon collapsed={isCollapsed} />
      </button>
      {isCollapsed ? null : <h2>{title}</h2>}
      <div className="ui-worklist-action-rail-actions">
        {actions.map((action) => (
          <button
            key={action.label}
            type="button"
            data-tone={action.tone ?? 'secondary'}
            aria-label={action.label}
            title={action.disabled && !isBlank(action.disabledReason) ? action.disabledReason : action.label}
            disabled={action.disabled}
            onClick={action.onClick}
          >
            <span aria-hidden="true">{action.icon}</span>
            {isCollapsed ? null : <span>{action.label}</span>}
          </button>
        ))}
      </div>
    </aside>
  );
}
