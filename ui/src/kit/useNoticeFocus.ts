import { useEffect, useLayoutEffect, useRef } from 'react';

/**
 * A failure notice that may be far from the control the user pressed: when
 * its text appears or changes, it scrolls into view and takes the focus (the
 * element needs tabIndex -1), so the user meets it where they are. The focus
 * moves in the commit that shows the notice, before the browser paints it, so
 * no key pressed in between lands on the control it leaves.
 */
export function useNoticeFocus<T extends HTMLElement>(text: string) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    if (!text || !ref.current) return;
    ref.current.scrollIntoView?.({ block: 'nearest' });
    ref.current.focus({ preventScroll: true });
  }, [text]);
  return ref;
}

/**
 * A success or progress line that may be far from the control the user
 * pressed: when its text appears or changes it scrolls into view, leaving
 * the focus where it is.
 */
export function useNoticeInView<T extends HTMLElement>(text: string) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (!text || !ref.current) return;
    ref.current.scrollIntoView?.({ block: 'nearest' });
  }, [text]);
  return ref;
}
