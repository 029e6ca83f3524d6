import { useEffect, useRef } from 'react';
import type { KeyboardEvent, ReactNode } from 'react';
import { Notice } from './Notice';
import { isLocked, returnFocusWhenUnlocked, watchLostFocus } from './focusKeeper';

export interface ModalProps {
  title: string;
  children?: ReactNode;
  onClose?: () => void;
  className?: string;
  size?: string;
  footer?: ReactNode;
  /** A failure of the dialog's own action, shown inside the dialog above its content. */
  error?: string;
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

const FIELD = 'input, select, textarea';

/**
 * The controls a user can reach with Tab: not taken out of the order
 * (tabindex -1, like a file choice's hidden browser input), not locked (also
 * not through a locked fieldset around them), not hidden, and, where the page
 * is laid out, actually drawn.
 */
function focusableIn(root: HTMLElement): HTMLElement[] {
  const laidOut = root.getClientRects().length > 0;
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) =>
      element.tabIndex >= 0 &&
      !element.matches(':disabled') &&
      !element.closest('[hidden], .visually-hidden') &&
      (!laidOut || element.getClientRects().length > 0),
  );
}

/**
 * Where a dialog starts: its first visible field; a dialog without one (a
 * details view) starts at its top, so its body is not scrolled to a button
 * further down, and Tab goes on from there.
 */
function firstFocus(root: HTMLElement): HTMLElement {
  const content = root.querySelector<HTMLElement>('.ui-modal-content');
  const inContent = content ? focusableIn(content) : [];
  return inContent.find((element) => element.matches(FIELD)) ?? root;
}

/** The opener's name, to find it again when its row was drawn anew while the dialog was open. */
function nameOf(element: HTMLElement): string {
  return (element.getAttribute('aria-label') ?? element.textContent ?? '').trim();
}

/** Focuses `element` and tells whether it took the focus (a locked or hidden control does not). */
function tookFocus(element: HTMLElement): boolean {
  element.focus();
  return document.activeElement === element;
}

/**
 * Gives the focus back to the control that opened a dialog. When that control
 * is gone (its list was reloaded behind the dialog), the control of the same
 * kind and name that took its place gets it; when neither takes the focus
 * (locked while its page reads again), the nearest part of the page that
 * still stands, so the focus never falls to the page body, and a locked
 * opener gets it once unlocked.
 */
function restoreFocus(before: HTMLElement | null, ancestors: HTMLElement[]) {
  if (!before) return;
  if (before.isConnected) {
    if (tookFocus(before)) return;
  } else {
    const name = nameOf(before);
    const twin =
      name === ''
        ? undefined
        : Array.from(document.querySelectorAll<HTMLElement>(before.tagName)).find(
            (element) => !element.closest('[role="dialog"]') && nameOf(element) === name,
          );
    if (twin && tookFocus(twin)) return;
  }
  const standing = ancestors.find((element) => element.isConnected && element !== document.body);
  if (standing) {
    if (standing.tabIndex < 0 && !standing.hasAttribute('tabindex')) standing.setAttribute('tabindex', '-1');
    standing.focus({ preventScroll: true });
    // A locked opener gets the focus once it is unlocked, unless the user went on.
    if (isLocked(before) && standing.contains(before) && document.activeElement === standing) returnFocusWhenUnlocked(before, standing);
  }
}

/**
 * A dialog that closes through its own buttons and, where it has a close
 * button, through Escape (not by a click on the backdrop). Opening it moves
 * the focus to its first visible field and Tab stays inside; closing it gives
 * the focus back to the control that had it before. Its own failure notice is
 * shown where the user is, scrolled into view and focused.
 */
export function Modal({ title, children, onClose, className, size = 'large', footer, error }: ModalProps) {
  const sizeClass = size === 'large' ? 'ui-modal-large' : size === 'confirm' ? 'ui-modal-confirm' : undefined;
  const classes = ['ui-modal', sizeClass, className].filter(Boolean).join(' ');
  const dialog = useRef<HTMLElement>(null);
  const notice = useRef<HTMLElement>(null);

  useEffect(() => {
    const root = dialog.current;
    if (!root) return undefined;
    const before = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    const ancestors: HTMLElement[] = [];
    for (let at = before?.parentElement ?? null; at && at !== document.body; at = at.parentElement) ancestors.push(at);
    firstFocus(root).focus({ preventScroll: true });
    return () => restoreFocus(before, ancestors);
  }, []);

  // A control that goes away or is locked while it has the focus (a button
  // whose action is done, a part of the dialog read again) leaves the focus
  // on the page body, where neither Tab nor Escape reaches the dialog: the
  // dialog takes it back. A dialog opened over this one keeps its own, and a
  // focus move the user makes inside the dialog is never taken.
  useEffect(() => {
    const root = dialog.current;
    if (!root) return undefined;
    const topmost = () => {
      const dialogs = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
      return dialogs[dialogs.length - 1] === root;
    };
    return watchLostFocus(root, topmost, () => root.focus({ preventScroll: true }));
  }, []);

  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (!error || !notice.current) return;
    notice.current.scrollIntoView?.({ block: 'nearest' });
    notice.current.focus();
  }, [error]);

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key === 'Escape') {
      // An open menu or account list inside the dialog closes first, on its own.
      if (event.defaultPrevented || dialog.current?.querySelector('[aria-expanded="true"]')) return;
      event.stopPropagation();
      if (!closeRef.current) return;
      event.preventDefault();
      closeRef.current();
      return;
    }
    keepFocusInside(event);
  };

  const keepFocusInside = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Tab' || !dialog.current) return;
    // A dialog drawn inside this one keeps Tab to itself.
    if (event.target instanceof Element && event.target.closest('[role="dialog"]') !== dialog.current) return;
    const items = focusableIn(dialog.current);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || !dialog.current.contains(active)) {
      event.preventDefault();
      (event.shiftKey ? last : first).focus();
      return;
    }
    if (!items.includes(active)) {
      // The focus stands on the dialog's frame or on a part of it that Tab
      // does not reach (where it was kept when its control went away): Tab
      // goes on to the next control after it, Shift+Tab to the one before,
      // never out of the dialog.
      const after = (item: HTMLElement) => (active.compareDocumentPosition(item) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
      event.preventDefault();
      if (event.shiftKey) (items.filter((item) => !after(item) && !item.contains(active)).pop() ?? last).focus();
      else (items.find(after) ?? first).focus();
      return;
    }
    if (event.shiftKey && active === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div className="ui-modal-backdrop">
      <section
        className={classes}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-size={size}
        ref={dialog}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <header>
          <h2>{title}</h2>
          {onClose ? (
            <button type="button" aria-label="Schliessen" onClick={onClose}>
              ×
            </button>
          ) : null}
        </header>
        <div className="ui-modal-content">
          {error ? (
            <Notice kind="error" as="div" className="ui-modal-error" reach="none" tabIndex={-1} ref={notice}>
              {error}
            </Notice>
          ) : null}
          {children}
        </div>
        {footer !== undefined && footer !== null ? <footer className="ui-modal-footer">{footer}</footer> : null}
      </section>
    </div>
  );
}
