import { useCallback, useEffect, useRef, useState } from 'react';
import { loadErrorText } from '../errorText';

export interface ModuleData<T> {
  /** The last answer, or null before the first one (and after a failure of the first one). */
  data: T | null;
  /** The German failure text of the last load, empty when it succeeded. */
  error: string;
  loading: boolean;
  /**
   * Loads again; resolves when the answer (or its failure) is applied, with
   * the answer, or null when it failed or is no longer current (a caller that
   * words what it did from the fresh answer sees only a current one).
   */
  reload: () => Promise<T | null>;
}

/**
 * A module screen's own data: loaded when the screen is shown and whenever a
 * key changes, never applied after the screen is gone or a newer load began
 * (the live flag), with its failure as a German text in place of an endless
 * "wird geladen" (a command not served yet reads as such, not as the shell's
 * English answer). `load` null (e.g. a tenant not set up yet) loads nothing.
 * It is the screens' one guard against stale answers: a screen that keeps its
 * own copy of an answer (edited or shown on while the next one loads) takes
 * it over in `take`, which sees only the answers that are still current.
 */
export function useModuleData<T>(
  load: (() => Promise<T>) | null,
  failText: string,
  keys: readonly unknown[],
  take?: (answer: T) => void,
): ModuleData<T> {
  const [data, setData] = useState<T | null>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(load !== null);
  const ticket = useRef(0);
  const loadRef = useRef(load);
  loadRef.current = load;
  const takeRef = useRef(take);
  takeRef.current = take;

  const run = useCallback(async (): Promise<T | null> => {
    const current = loadRef.current;
    const mine = ++ticket.current;
    if (!current) {
      setLoading(false);
      return null;
    }
    setLoading(true);
    try {
      const answer = await current();
      if (mine !== ticket.current) return null;
      takeRef.current?.(answer);
      setData(answer);
      setError('');
      return answer;
    } catch (failure) {
      if (mine !== ticket.current) return null;
      setError(loadErrorText(failure, failText));
      return null;
    } finally {
      if (mine === ticket.current) setLoading(false);
    }
  }, [failText]);

  useEffect(() => {
    setData(null);
    setError('');
    void run();
    return () => {
      // Whatever is still on its way belongs to a screen or key that is gone.
      ticket.current += 1;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [run, load === null, ...keys]);

  return { data, error, loading, reload: run };
}

export interface DataOnUse<T> extends ModuleData<T> {
  /** The control was used: loads for the current keys unless that load already ran. */
  use: () => void;
}

const sameKeys = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((key, i) => Object.is(key, b[i]));

/**
 * Data that a control of the frame needs only when it is used (the search,
 * the task hints): nothing loads before `use`; then it loads once for the
 * current keys, and a change of the keys drops it until the next use.
 */
export function useDataOnUse<T>(load: (() => Promise<T>) | null, failText: string, keys: readonly unknown[]): DataOnUse<T> {
  const [usedFor, setUsedFor] = useState<readonly unknown[] | null>(null);
  const keysRef = useRef(keys);
  keysRef.current = keys;
  const used = usedFor !== null && sameKeys(usedFor, keys);
  const data = useModuleData(used ? load : null, failText, keys);
  const use = useCallback(() => {
    setUsedFor((previous) => (previous !== null && sameKeys(previous, keysRef.current) ? previous : [...keysRef.current]));
  }, []);
  return { ...data, use };
}
