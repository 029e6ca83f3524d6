import { createContext, useContext } from 'react';
import { ROLE_HINT_TEXTS, needsOfMethod, roleHint } from './roleHints';
import type { AccountRoles, RoleNeed } from './roleHints';

/** What the page knows for the hints: the chart's roles and the way to the chart settings. */
export interface RoleHintSource {
  roles: AccountRoles[] | null;
  onOpenChartSettings?: () => void;
  /** The active year's accounting method: what the booking tests depends on it. */
  method?: string | null;
}

export const RoleHintContext = createContext<RoleHintSource>({ roles: null });

/**
 * Beside a dialog's refusal on account roles or default accounts: which
 * role or default the booking lacks, and the link to where it is assigned.
 * Nothing for any other error.
 */
export function RoleHint({ error, needs }: { error: string; needs: readonly RoleNeed[] }) {
  const { roles, onOpenChartSettings, method } = useContext(RoleHintContext);
  const text = roleHint(error, needsOfMethod(needs, method), roles);
  if (!text) return null;
  return (
    <div className="role-hint" role="note" aria-label="Kontorollen">
      <p>{text}</p>
      {onOpenChartSettings ? (
        <button type="button" className="role-hint-link" onClick={onOpenChartSettings}>
          {ROLE_HINT_TEXTS.link}
        </button>
      ) : null}
    </div>
  );
}
