import type { ReactNode } from 'react';
import type { Tone } from './ExpandableCard';

export function StatusBadge({ label, tone = 'neutral' }: { label: ReactNode; tone?: Tone }) {
  return <span className={`ui-status-badge is-${tone}`}>{label}</span>;
}
