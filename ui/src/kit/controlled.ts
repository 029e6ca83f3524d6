import { useCallback, useState } from 'react';

/**
 * A flag that the parent may rule: when `controlled` is given it wins and a
 * change is only reported; otherwise the component keeps the flag itself and
 * still reports every change.
 */
export function useControllableFlag(
  controlled: boolean | undefined,
  initial: boolean,
  onChange?: (value: boolean) => void,
): [boolean, (value: boolean) => void] {
  const [own, setOwn] = useState(initial);
  const isControlled = controlled !== undefined;
  const value = isControlled ? controlled : own;
  const set = useCallback(
    (next: boolean) => {
      if (!isControlled) setOwn(next);
      onChange?.(next);
    },
    [isControlled, onChange],
  );
  return [value, set];
}

export function isBlank(text: string | null | undefined): boolean {
  return text === null || text === undefined || text.trim() === '';
}
