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

const FIELD = 'input, select, textarea';

/** A field's name as its label gives it. */
function fieldName(field: Element): string {
  const labels = (field as HTMLInputElement).labels;
  return (field.getAttribute('aria-label') ?? (labels && labels.length > 0 ? labels[0].textContent : '') ?? '').trim();
}

/**
 * The field drawn anew in place of one that went away under the focus (its
 * form read again): the one field of the part of its kind and name. Only a
 * field: another button of the same name may be another row's action.
 */
function redrawnField(root: HTMLElement, lost: { tag: string; type: string; name: string }): HTMLElement | null {
  if (lost.name === '') return null;
  const same = Array.from(root.querySelectorAll<HTMLElement>(FIELD)).filter(
    (field) => field.tagName === lost.tag && (field as HTMLInputElement).type === lost.type && fieldName(field) === lost.name && !isLocked(field),
  );
  return same.length === 1 ? same[0] : null;
}

/**
 * Watches a part of the page for the one case where the focus is lost: the
 * control that had it went away or was locked, and the focus fell to the
 * page body, where neither Tab nor Escape reaches anything. Then `take` runs,
 * when `wanted` still agrees; `take` puts the focus on `root`. A control that
 * was only locked gets the focus back once unlocked, unless the user went on
 * meanwhile (see `returnFocusWhenUnlocked`); a field drawn anew in place of
 * the one that had the focus gets it at once.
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
  // The control inside the part that had the focus last, and what names it as a field.
  let last: HTMLElement | null = null;
  let lastField: { tag: string; type: string; name: string } | null = null;
  const remember = (element: HTMLElement | null) => {
    last = element;
    lastField = element?.matches(FIELD) ? { tag: element.tagName, type: (element as HTMLInputElement).type, name: fieldName(element) } : null;
  };
  if (document.activeElement instanceof HTMLElement && document.activeElement !== root && root.contains(document.activeElement)) remember(document.activeElement);
  let endReturn: (() => void) | null = null;
  const check = () => {
    pending = null;
    if (!root.isConnected) return;
    const active = document.activeElement;
    if (active !== null && active !== document.body) return;
    if (!wanted()) return;
    const lost = last;
    const redrawn = lost && !lost.isConnected && lastField ? redrawnField(root, lastField) : null;
    if (redrawn) {
      redrawn.focus({ preventScroll: true });
      if (document.activeElement === redrawn) return;
    }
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
    remember(event.target instanceof HTMLElement && root.contains(event.target) ? event.target : null);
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
