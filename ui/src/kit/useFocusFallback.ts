import { useEffect } from 'react';
import type { RefObject } from 'react';
import { watchLostFocus } from './focusKeeper';

/**
 * For a part of a page whose controls go away after their action (a row's
 * "Definitiv buchen" once the row is booked): when the focus falls to the
 * page body because the focused control inside it went away or was locked,
 * the part itself takes the focus, so Tab goes on from where the user was; a
 * locked control gets it back once unlocked, unless the user went on.
 * Once the user has put the focus elsewhere (a click or Tab out of the part)
 * it is theirs. While a dialog is open the dialog looks after the focus.
 */
export function useFocusFallback(ref: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const root = ref.current;
    if (!root) return undefined;
    let hadFocus = root.contains(document.activeElement);
    const track = () => {
      hadFocus = root.contains(document.activeElement);
    };
    // A press outside the part moves the focus there even when it lands on
    // nothing focusable (the body): the part has given it up.
    const pressed = (event: Event) => {
      if (!(event.target instanceof Node) || !root.contains(event.target)) hadFocus = false;
    };
    const wanted = () => hadFocus && !document.querySelector('[role="dialog"][aria-modal="true"]');
    const stop = watchLostFocus(root, wanted, () => {
      if (!root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
      root.focus({ preventScroll: true });
    });
    document.addEventListener('focusin', track);
    document.addEventListener('pointerdown', pressed, true);
    return () => {
      stop();
      document.removeEventListener('focusin', track);
      document.removeEventListener('pointerdown', pressed, true);
    };
  }, [ref]);
}
