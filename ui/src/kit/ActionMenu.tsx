import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { isBlank, useControllableFlag } from './controlled';

export interface ActionMenuItem {
  label: string;
  onSelect: () => void;
  disabled?: boolean;
  disabledReason?: string;
}

export interface ActionMenuProps {
  items: ActionMenuItem[];
  label?: string;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

const GAP = 5;
const MARGIN = 8;

/**
 * Where the open panel goes: fixed to the window, below the trigger and
 * right-aligned with it, or above it when the window has no room below. The
 * panel lives in the document body, so no scroll container of a table clips it.
 */
function panelPosition(trigger: DOMRect, panelHeight: number): CSSProperties {
  const right = Math.max(MARGIN, window.innerWidth - trigger.right);
  const below = trigger.bottom + GAP;
  if (below + panelHeight + MARGIN <= window.innerHeight || trigger.top - GAP - panelHeight < MARGIN) {
    return { position: 'fixed', top: below, right };
  }
  return { position: 'fixed', top: trigger.top - GAP - panelHeight, right };
}

/** The items of an open panel that take the focus (a disabled one shows its reason and is skipped). */
function menuItems(panel: HTMLElement | null): HTMLButtonElement[] {
  if (!panel) return [];
  return Array.from(panel.querySelectorAll<HTMLButtonElement>('button[role="menuitem"]')).filter((b) => !b.disabled);
}

export function ActionMenu({ items, label = 'Weitere Aktionen', open, onOpenChange }: ActionMenuProps) {
  const [isOpen, setOpen] = useControllableFlag(open, false, onOpenChange);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<CSSProperties>({ position: 'fixed', visibility: 'hidden' });
  const visible = items.filter((item) => !item.disabled || !isBlank(item.disabledReason));

  useLayoutEffect(() => {
    if (!isOpen) return undefined;
    const place = () => {
      if (!trigger.current) return;
      setPosition(panelPosition(trigger.current.getBoundingClientRect(), panel.current?.offsetHeight ?? 0));
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [isOpen]);

  // Opened, the menu takes the focus on its first item that can be chosen.
  // (once placed: a hidden panel takes no focus; a later placement keeps it).
  useEffect(() => {
    if (!isOpen || position.visibility === 'hidden') return;
    const active = document.activeElement;
    if (panel.current?.contains(active)) return;
    // Only from where the opening left the focus: a later placement (a scroll, a resize) takes no focus from elsewhere.
    if (active !== null && active !== document.body && active !== trigger.current) return;
    menuItems(panel.current)[0]?.focus();
  }, [isOpen, position]);

  useEffect(() => {
    if (!isOpen) return undefined;
    const onPointerDown = (event: Event) => {
      if (!(event.target instanceof Node)) return;
      if (root.current?.contains(event.target) || panel.current?.contains(event.target)) return;
      setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        setOpen(false);
        trigger.current?.focus();
        return;
      }
      // The panel lives at the end of the document: the arrow keys move
      // among its items, and Tab leaves the menu from its trigger, so the
      // keyboard never wanders through the page to reach the items.
      const items = menuItems(panel.current);
      if (items.length === 0) return;
      const at = items.indexOf(document.activeElement as HTMLButtonElement);
      const inside = at >= 0 || document.activeElement === trigger.current;
      if (!inside) return;
      let next = -1;
      if (event.key === 'ArrowDown') next = at < 0 ? 0 : (at + 1) % items.length;
      else if (event.key === 'ArrowUp') next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length;
      else if (event.key === 'Home') next = 0;
      else if (event.key === 'End') next = items.length - 1;
      else if (event.key === 'Tab' && at >= 0) {
        event.preventDefault();
        setOpen(false);
        trigger.current?.focus();
        return;
      }
      if (next < 0) return;
      event.preventDefault();
      items[next].focus();
    };
    document.addEventListener('pointerdown', onPointerDown);
    document.addEventListener('mousedown', onPointerDown);
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      document.removeEventListener('mousedown', onPointerDown);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, [isOpen, setOpen]);

  if (visible.length === 0) return null;
  return (
    <div className="ui-action-menu" aria-label={label} ref={root}>
      <button
        type="button"
        className="ui-action-menu-trigger"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={isOpen}
        ref={trigger}
        onClick={() => setOpen(!isOpen)}
      >
        <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false">
          <circle cx="12" cy="5" r="1.8" fill="currentColor" />
          <circle cx="12" cy="12" r="1.8" fill="currentColor" />
          <circle cx="12" cy="19" r="1.8" fill="currentColor" />
        </svg>
      </button>
      {isOpen
        ? createPortal(
            <div className="ui-action-menu-items" role="menu" aria-label={label} ref={panel} style={position}>
              {visible.map((item) => (
                <div key={item.label} className="ui-action-menu-item" role="none">
                  <button
                    type="button"
                    role="menuitem"
                    disabled={item.disabled}
                    onClick={() => {
                      // The item goes away with the menu: the focus returns to the
                      // trigger first, so a dialog the item opens gives it back there.
                      trigger.current?.focus();
                      setOpen(false);
                      item.onSelect();
                    }}
                  >
                    {item.label}
                  </button>
                  {item.disabled ? <small>{item.disabledReason}</small> : null}
                </div>
              ))}
            </div>,
            document.body,
          )
        : null}
    </div>
  );
}
