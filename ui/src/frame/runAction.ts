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

export interface ActionRunnerOptions {
  /** Where a screen shows its failures itself (its notice), in place of `error`. */
  onFailure?: (text: string) => void;
  /** A screen's own working flag (one shared with its dialogs), in addition to `working`. */
  onWorking?: (working: boolean) => void;
  /** Clears a screen's own notice when the next action starts. */
  onStart?: () => void;
}

export function useRunAction(options: ActionRunnerOptions = {}): ActionRunner {
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  const busy = useRef(false);
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const runAction = useCallback(async <T,>(failText: string, action: () => Promise<T>) => {
    if (busy.current) return undefined;
    busy.current = true;
    const { onFailure, onWorking, onStart } = optionsRef.current;
    setError('');
    onStart?.();
    setWorking(true);
    onWorking?.(true);
    try {
      return await action();
    } catch (failure) {
      const text = errorText(failure, failText);
      if (onFailure) onFailure(text);
      else setError(text);
      return undefined;
    } finally {
      busy.current = false;
      setWorking(false);
      onWorking?.(false);
    }
  }, []);

  const clearError = useCallback(() => setError(''), []);
  return { working, error, runAction, clearError };
}
