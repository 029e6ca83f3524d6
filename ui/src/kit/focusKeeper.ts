const LOCKING = { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled', 'hidden'] };

/**
 * Gives `control`, locked while it had the focus (a button while its action
 * runs, a tool while its page reads again), the focus back once it can take
 * it again, as long as the focus still stands on `holder`, where it was kept
 * in the meantime. Any press and any focus moved elsewhere are the user's and
 * end the wait, as does `control` going away.
 *
 * Returns the function that ends the wait.
 */
export function returnFocusWhenUnlocked(control: HTMLElement, holder: HTMLElement): () => void {
  let pending: ReturnType<typeof setTimeout> | null = null;
  let ended = false;
  const end = () => {
    if (ended) return;
    ended = true;
    observer?.disconnect();
    document.removeEventListener('focusin', onFocusIn, true);
    document.removeEventListener('pointerdown', end, true);
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };
  const check = () => {
    pending = null;
    if (!control.isConnected || !holder.isConnected) {
      end();
      return;
    }
    if (document.activeElement !== holder) return;
    control.focus({ preventScroll: true });
    if (document.activeElement === control) end();
  };
  // A change that may unlock the control is looked at a task later, once the page has settled.
  const later = () => {
    if (pending === null && !ended) pending = setTimeout(check, 0);
  };
  const onFocusIn = (event: FocusEvent) => {
    if (event.target !== holder) end();
  };
  const observer = typeof MutationObserver === 'undefined' ? null : new MutationObserver(later);
  observer?.observe(holder, LOCKING);
  document.addEventListener('focusin', onFocusIn, true);
  document.addEventListener('pointerdown', end, true);
  return end;
}

/** Whether the control is still on the page but cannot take the focus (locked or hidden). */
export function isLocked(control: HTMLElement): boolean {
  return control.isConnected && (control.matches(':disabled') || control.closest('[hidden]') !== null);
}

/**
 * Watches a part of the page for the one case where the focus is lost: the
 * control that had it went away or was locked, and the focus fell to the
 * page body, where neither Tab nor Escape reaches anything. Then `take` runs,
 * when `wanted` still agrees; `take` puts the focus on `root`. A control that
 * was only locked gets the focus back once unlocked, unless the user went on
 * meanwhile (see `returnFocusWhenUnlocked`).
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
  // The control inside the part that had the focus last.
  let last: HTMLElement | null = root.contains(document.activeElement) && document.activeElement !== root ? (document.activeElement as HTMLElement) : null;
  let endReturn: (() => void) | null = null;
  const check = () => {
    pending = null;
    if (!root.isConnected) return;
    const active = document.activeElement;
    if (active !== null && active !== document.body) return;
    if (!wanted()) return;
    const lost = last;
    take();
    endReturn?.();
    endReturn = lost && document.activeElement === root && root.contains(lost) && isLocked(lost) ? returnFocusWhenUnlocked(lost, root) : null;
  };
  const later = () => {
    if (pending === null) pending = setTimeout(check, 0);
  };
  const onFocusOut = (event: FocusEvent) => {
    if (event.relatedTarget instanceof Node) return;
    later();
  };
  const onFocusIn = (event: FocusEvent) => {
    if (event.target === root) return;
    last = event.target instanceof HTMLElement && root.contains(event.target) ? event.target : null;
  };
  const observer = typeof MutationObserver === 'undefined' ? null : new MutationObserver(later);
  observer?.observe(root, LOCKING);
  root.addEventListener('focusout', onFocusOut);
  document.addEventListener('focusin', onFocusIn, true);
  return () => {
    observer?.disconnect();
    root.removeEventListener('focusout', onFocusOut);
    document.removeEventListener('focusin', onFocusIn, true);
    endReturn?.();
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };
}

/**
 * Whether the focus is still where an action the user began left it: on the
 * control that began it (`origin`), fallen to the page body because that
 * control was locked, or on the part around it that a keeper gave it to (an
 * element Tab does not reach). An action that ends may then move the focus
 * on; a focus the user has put elsewhere in the meantime is theirs.
 */
export function focusUntouchedSince(origin: Element | null): boolean {
  const active = document.activeElement;
  if (active === null || active === document.body || active === origin) return true;
  return origin !== null && active instanceof HTMLElement && active.tabIndex < 0 && active.contains(origin);
}
