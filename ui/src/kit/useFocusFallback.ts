import { useEffect } from 'react';
import type { RefObject } from 'react';

/**
 * For a part of a page whose controls go away after their action (a row's
 * "Definitiv buchen" once the row is booked): when the focus falls to the
 * page body because the focused control inside it went away or was locked,
 * the part itself takes the focus, so Tab goes on from where the user was.
 * While a dialog is open the dialog looks after the focus.
 */
export function useFocusFallback(ref: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const root = ref.current;
    if (!root || typeof MutationObserver === 'undefined') return undefined;
    let hadFocus = false;
    const track = () => {
      hadFocus = root.contains(document.activeElement);
    };
    const keep = () => {
      if (!hadFocus || !root.isConnected || document.activeElement !== document.body) return;
      if (document.querySelector('[role="dialog"][aria-modal="true"]')) return;
      if (!root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
      root.focus({ preventScroll: true });
    };
    const observer = new MutationObserver(keep);
    observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled', 'hidden'] });
    root.addEventListener('focusin', track);
    document.addEventListener('focusin', track);
    return () => {
      observer.disconnect();
      root.removeEventListener('focusin', track);
      document.removeEventListener('focusin', track);
    };
  }, [ref]);
}
