import { Notice } from './Notice';

export interface StatusToastProps {
  text: string;
  /** Takes the notice away before a later step replaces it. */
  onClose?: () => void;
}

/**
 * A success notice that stays in view however far the page is scrolled: it
 * stands at the lower right of the window (role status, read out when it
 * appears) until a later step replaces or clears it, or the user closes it.
 */
export function StatusToast({ text, onClose }: StatusToastProps) {
  if (text === '') return null;
  return (
    <Notice kind="status" as="div" className="ui-status-toast">
      <span>{text}</span>
      {onClose ? (
        <button type="button" aria-label="Schliessen" onClick={onClose}>
          ×
        </button>
      ) : null}
    </Notice>
  );
}
