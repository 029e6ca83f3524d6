import { useEffect, useRef } from 'react';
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

export function ActionMenu({ items, label = 'Weitere Aktionen', open, onOpenChange }: ActionMenuProps) {
  const [isOpen, setOpen] = useControllableFlag(open, false, onOpenChange);
  const root = useRef<HTMLDivElement>(null);
  const visible = items.filter((item) => !item.disabled || !isBlank(item.disabledReason));

  useEffect(() => {
    if (!isOpen) return undefined;
    const onPointerDown = (event: Event) => {
      if (root.current && event.target instanceof Node && !root.current.contains(event.target)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointerDown);
    document.addEventListener('mousedown', onPointerDown);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      document.removeEventListener('mousedown', onPointerDown);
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
        onClick={() => setOpen(!isOpen)}
      >
        ⋮
      </button>
      {isOpen ? (
        <div className="ui-action-menu-items" role="menu">
          {visible.map((item) => (
            <div key={item.label} className="ui-action-menu-item" role="none">
              <button
                type="button"
                role="menuitem"
                disabled={item.disabled}
                onClick={() => {
                  item.onSelect();
                  setOpen(false);
                }}
              >
                {item.label}
              </button>
              {item.disabled ? <small>{item.disabledReason}</small> : null}
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
