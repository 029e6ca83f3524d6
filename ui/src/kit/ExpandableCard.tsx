import type { ReactNode } from 'react';

export type Tone = 'neutral' | 'success' | 'warning' | 'danger' | 'info';

export interface ExpandableCardProps {
  title: ReactNode;
  count?: number;
  icon?: ReactNode;
  tone?: Tone;
  open?: boolean;
  className?: string;
  children?: ReactNode;
}

export function ExpandableCard({ title, count, icon, tone = 'neutral', open = false, className, children }: ExpandableCardProps) {
  const classes = ['ui-expandable-card', `is-${tone}`, className].filter(Boolean).join(' ');
  return (
    <details className={classes} open={open || undefined}>
      <summary>
        {icon !== undefined && icon !== null ? (
          <span className="ui-expandable-card-icon" aria-hidden="true">
            {icon}
          </span>
        ) : null}
        <strong>{title}</strong>
        {count !== undefined && count !== null ? <span className="ui-expandable-card-count">{count}</span> : null}
        <span className="ui-expandable-card-chevron" aria-hidden="true" />
      </summary>
      <div className="ui-expandable-card-content">{children}</div>
    </details>
  );
}
