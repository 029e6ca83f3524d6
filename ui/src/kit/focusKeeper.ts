/**
 * Watches a part of the page for the one case where the focus is lost: the
 * control that had it went away or was locked, and the focus fell to the
 * page body, where neither Tab nor Escape reaches anything. Then `take` runs,
 * when `wanted` still agrees.
 *
 * A focus move the user makes (a click into another field, Tab, Shift+Tab)
 * also passes through the body: between the old control's focusout and the
 * new one's focus the active element is the body, and microtasks (a
 * MutationObserver's callback, a queued check) run right there. So the check
 * never runs inside that gap: it waits for the next task, when the browser has
 * finished moving the focus, and a focusout that names where the focus goes
 * (its relatedTarget) is no loss at all.
 *
 * Returns the function that stops watching.
 */
export function watchLostFocus(root: HTMLElement, wanted: () => boolean, take: () => void): () => void {
  let pending: ReturnType<typeof setTimeout> | null = null;
  const check = () => {
    pending = null;
    if (!root.isConnected) return;
    const active = document.activeElement;
    if (active !== null && active !== document.body) return;
    if (!wanted()) return;
    take();
  };
  const later = () => {
    if (pending === null) pending = setTimeout(check, 0);
  };
  const onFocusOut = (event: FocusEvent) => {
    if (event.relatedTarget instanceof Node) return;
    later();
  };
  const observer = typeof MutationObserver === 'undefined' ? null : new MutationObserver(later);
  observer?.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled', 'hidden'] });
  root.addEventListener('focusout', onFocusOut);
  return () => {
    observer?.disconnect();
    root.removeEventListener('focusout', onFocusOut);
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };
}
