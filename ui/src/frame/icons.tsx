import type { ReactNode } from 'react';
import type { ModuleIconName } from './modules';

const LINE = {
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 1.8,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
};

const MODULE_PATHS: Record<ModuleIconName, ReactNode> = {
  grid: (
    <>
      <rect x="4" y="4" width="6.5" height="6.5" rx="1.5" />
      <rect x="13.5" y="4" width="6.5" height="6.5" rx="1.5" />
      <rect x="4" y="13.5" width="6.5" height="6.5" rx="1.5" />
      <rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.5" />
    </>
  ),
  briefcase: (
    <>
      <rect x="3.5" y="7" width="17" height="12.5" rx="2" />
      <path d="M9 7V5.5A1.5 1.5 0 0 1 10.5 4h3A1.5 1.5 0 0 1 15 5.5V7M3.5 12.5h17" />
    </>
  ),
  ledger: (
    <>
      <path d="M6 4h11a2 2 0 0 1 2 2v14H7a2 2 0 0 1-2-2V5a1 1 0 0 1 1-1z" />
      <path d="M5 18a2 2 0 0 1 2-2h12M9 8h6M9 11.5h6" />
    </>
  ),
  landmark: (
    <>
      <path d="M3.5 9.5 12 4l8.5 5.5M5 20h14M6.5 10.5v7M10 10.5v7M14 10.5v7M17.5 10.5v7" />
    </>
  ),
  receipt: (
    <>
      <path d="M6 3.5h12v17l-2.5-1.6-2 1.6-1.5-1.2-1.5 1.2-2-1.6L6 20.5z" />
      <path d="M9 8h6M9 11.5h6M9 15h3.5" />
    </>
  ),
  users: (
    <>
      <circle cx="9" cy="8.5" r="3.2" />
      <path d="M3.5 19.5a5.5 5.5 0 0 1 11 0M15.5 5.6a3.2 3.2 0 0 1 0 6M17 14.3a5.5 5.5 0 0 1 3.5 5.2" />
    </>
  ),
  folder: <path d="M3.5 7a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z" />,
  chart: <path d="M4 4v16h16M8 16v-4M12 16V8M16 16v-6.5" />,
  settings: (
    <>
      <circle cx="12" cy="12" r="3" />
      <path d="M12 3.5v2.2M12 18.3v2.2M3.5 12h2.2M18.3 12h2.2M6 6l1.6 1.6M16.4 16.4 18 18M6 18l1.6-1.6M16.4 7.6 18 6" />
    </>
  ),
};

export function ModuleIcon({ icon }: { icon: ModuleIconName }) {
  return (
    <svg className="module-icon" viewBox="0 0 24 24" width="24" height="24" aria-hidden="true" focusable="false" {...LINE}>
      {MODULE_PATHS[icon] ?? null}
    </svg>
  );
}

export function LineIcon({ children, size = 24 }: { children: ReactNode; size?: number }) {
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} aria-hidden="true" focusable="false" {...LINE}>
      {children}
    </svg>
  );
}

export const ChevronIcon = ({ direction }: { direction: 'left' | 'right' }) => (
  <LineIcon>{direction === 'left' ? <path d="M14.5 6 8.5 12l6 6" /> : <path d="M9.5 6l6 6-6 6" />}</LineIcon>
);

export const ExitIcon = () => (
  <LineIcon>
    <path d="M10 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h4M15 16l4-4-4-4M19 12H9" />
  </LineIcon>
);

export const BellIcon = () => (
  <LineIcon>
    <path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15zM10 20.5a2.2 2.2 0 0 0 4 0" />
  </LineIcon>
);

export const BuildingIcon = () => (
  <LineIcon>
    <path d="M5 20.5V5a1.5 1.5 0 0 1 1.5-1.5h7A1.5 1.5 0 0 1 15 5v15.5M15 9.5h3.5A1.5 1.5 0 0 1 20 11v9.5M3.5 20.5h17M8.5 7.5h3M8.5 11h3M8.5 14.5h3" />
  </LineIcon>
);

export function BrandLogo({ compact = false, claim = false }: { compact?: boolean; claim?: boolean }) {
  return (
    <div className={compact ? 'vantorine-logo is-compact' : 'vantorine-logo'} aria-label="Vantorine">
      <svg className="vantorine-logo-mark" viewBox="0 0 44 40" aria-hidden="true" focusable="false">
        <path d="M2 3h11l9 22 9-22h11L27.5 37h-11z" fill="currentColor" />
        <path d="M13 3h9v22z" fill="var(--vt-color-primary)" opacity=".96" />
        <path d="M22 25l9-22h-9z" fill="var(--vt-color-primary)" opacity=".4" />
        <path d="M16.5 37h11L22 25z" fill="var(--vt-color-primary)" opacity=".72" />
      </svg>
      {compact ? null : (
        <div className="vantorine-logo-copy">
          <strong>
            Vant<span>orine</span>
          </strong>
          {claim ? <small>Buchhaltung, lokal und sicher</small> : null}
        </div>
      )}
    </div>
  );
}
