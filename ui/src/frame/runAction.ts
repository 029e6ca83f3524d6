import { useCallback, useRef, useState } from 'react';
import { errorText } from '../errorText';

export interface ActionRunner {
  /** An action is under way (its controls are disabled). */
  working: boolean;
  /** The German failure text of the last action, empty when none. */
  error: string;
  /**
   * Runs one action: clears the previous failure, marks the work, and on a
   * failure keeps the error's own text or `failText`. Resolves with the
   * action's answer, or undefined when it failed or another action is running.
   */
  runAction: <T>(failText: string, action: () => Promise<T>) => Promise<T | undefined>;
  clearError: () => void;
}

export function useRunAction(): ActionRunner {
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  const busy = useRef(false);

  const runAction = useCallback(async <T,>(failText: string, action: () => Promise<T>) => {
    if (busy.current) return undefined;
    busy.current = true;
    setError('');
    setWorking(true);
    try {
      return await action();
    } catch (failure) {
      setError(errorText(failure, failText));
      return undefined;
    } finally {
      busy.current = false;
      setWorking(false);
    }
  }, []);

  const clearError = useCallback(() => setError(''), []);
  return { working, error, runAction, clearError };
}
