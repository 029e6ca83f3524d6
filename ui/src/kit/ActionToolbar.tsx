import type { ReactNode } from 'react';

export function ActionToolbar({ children, label = 'Aktionen' }: { children?: ReactNode; label?: string }) {
  return (
    <div className="ui-action-toolbar" aria-label={label}>
      {children}
    </div>
  );
}
