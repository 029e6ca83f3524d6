import type { ReactNode } from 'react';

export interface ModalProps {
  title: string;
  children?: ReactNode;
  onClose?: () => void;
  className?: string;
  size?: string;
  footer?: ReactNode;
}

/** A dialog that closes only through its own buttons (no Escape, no backdrop click). */
export function Modal({ title, children, onClose, className, size = 'large', footer }: ModalProps) {
  const sizeClass = size === 'large' ? 'ui-modal-large' : size === 'confirm' ? 'ui-modal-confirm' : undefined;
  const classes = ['ui-modal', sizeClass, className].filter(Boolean).join(' ');
  return (
    <div className="ui-modal-backdrop">
      <section className={classes} role="dialog" aria-modal="true" aria-label={title} data-size={size}>
        <header>
          <h2>{title}</h2>
          {onClose ? (
            <button type="button" aria-label="Schliessen" onClick={onClose}>
              ×
            </button>
          ) : null}
        </header>
        <div className="ui-modal-content">{children}</div>
        {footer !== undefined && footer !== null ? <footer className="ui-modal-footer">{footer}</footer> : null}
      </section>
    </div>
  );
}
