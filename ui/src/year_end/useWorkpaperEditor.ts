import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../errorText';
import { useModuleData } from '../frame/useModuleData';
import type { YearEndWorkpaperRepository } from '../repositories/yearEndRepository';
import { WORKPAPER_TEXTS, withStep } from './workpaperLogic';
import type { WorkpaperInput, WorkpaperView } from './workpaperLogic';

// The workpaper's editing state and its saves. The back end holds the
// workpaper under a revision: every save names the revision of the last
// answer, so only one save may be under way at a time (a later one waits
// for it and is dropped when it failed), and an answer replaces the edited
// input only when nothing was edited while it was under way.

export const AUTOSAVE_DELAY_MS = 700;

/** The workpaper repository methods the screen calls. */
export type WorkpaperRepository = Pick<YearEndWorkpaperRepository, 'load' | 'save' | 'action'>;

export interface WorkpaperEditor {
  view: WorkpaperView | null;
  input: WorkpaperInput | null;
  error: string;
  loadError: string;
  saving: boolean;
  /**
   * A step change or an item's action under way: its answer replaces the
   * form, so the form's fields wait for it. An autosave locks no field: what
   * is typed while it runs is kept and saved next.
   */
  acting: boolean;
  dirty: boolean;
  /** Every edit: the input replaced; `positions` when a position was added, changed or removed. */
  change: (next: WorkpaperInput, positions: boolean) => void;
  save: () => Promise<boolean>;
  changeStep: (step: string) => Promise<boolean>;
  runAction: (itemId: string, action: 'draft' | 'note' | 'discard', note?: string | null) => Promise<boolean>;
}

export function useWorkpaperEditor(repository: WorkpaperRepository, fiscalYearId: string): WorkpaperEditor {
  const [view, setView] = useState<WorkpaperView | null>(null);
  const [input, setInput] = useState<WorkpaperInput | null>(null);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const [acting, setActing] = useState(false);
  const [dirty, setDirty] = useState(false);
  // Restarts the autosave wait on every edit.
  const [editTick, setEditTick] = useState(0);

  // Outside the rendered state: what the next call needs.
  const lastView = useRef<WorkpaperView | null>(null);
  const latestInput = useRef<WorkpaperInput | null>(null);
  const edits = useRef(0);
  const pending = useRef<Promise<boolean> | null>(null);
  const shown = useRef(true);
  const dirtyNow = useRef(false);

  const markDirty = useCallback((value: boolean) => {
    dirtyNow.current = value;
    setDirty(value);
  }, []);

  // Another year (or repository) starts from its own answer; one still on its way for the last is dropped.
  useEffect(() => {
    shown.current = true;
    lastView.current = null;
    latestInput.current = null;
    setView(null);
    setInput(null);
  }, [repository, fiscalYearId]);
  const loaded = useModuleData(() => repository.load(fiscalYearId), WORKPAPER_TEXTS.loadFailed, [repository, fiscalYearId], (answer) => {
    lastView.current = answer;
    latestInput.current = answer.input;
    setView(answer);
    setInput(answer.input);
  });
  const loadError = loaded.error;

  // One call at a time: `work` starts once the call under way has ended,
  // and not at all when that one failed.
  const serialised = useCallback(async (work: () => Promise<boolean>): Promise<boolean> => {
    while (pending.current) {
      if (!(await pending.current)) return false;
    }
    const run = work();
    pending.current = run;
    const ok = await run;
    if (pending.current === run) pending.current = null;
    return ok;
  }, []);

  const save = useCallback(
    () =>
      serialised(async () => {
        const base = lastView.current;
        const edited = latestInput.current;
        if (!base || !edited) return false;
        const counter = edits.current;
        setSaving(true);
        try {
          const answer = await repository.save(fiscalYearId, base.revision, edited);
          lastView.current = answer;
          if (shown.current) {
            setView(answer);
            setError('');
          }
          if (edits.current === counter) {
            latestInput.current = answer.input;
            dirtyNow.current = false;
            if (shown.current) {
              setInput(answer.input);
              setDirty(false);
            }
          }
          return true;
        } catch (failure) {
          if (shown.current) setError(errorText(failure, WORKPAPER_TEXTS.saveFailed));
          return false;
        } finally {
          if (shown.current) setSaving(false);
        }
      }),
    [repository, fiscalYearId, serialised],
  );

  const change = useCallback(
    (next: WorkpaperInput, positions: boolean) => {
      const edited = positions ? { ...next, reviewed: false } : next;
      latestInput.current = edited;
      edits.current += 1;
      setInput(edited);
      markDirty(true);
      setError('');
      setEditTick((tick) => tick + 1);
    },
    [markDirty],
  );

  const changeStep = useCallback(
    async (step: string) => {
      const current = latestInput.current;
      if (!current) return false;
      const previous = current.step;
      latestInput.current = withStep(current, step);
      edits.current += 1;
      setActing(true);
      const ok = await save().finally(() => {
        if (shown.current) setActing(false);
      });
      if (!ok && latestInput.current) {
        const back = withStep(latestInput.current, previous);
        latestInput.current = back;
        if (shown.current) {
          setInput(back);
          markDirty(true);
        }
      }
      return ok;
    },
    [save, markDirty],
  );

  const act = useCallback(
    async (itemId: string, action: 'draft' | 'note' | 'discard', note?: string | null) => {
      if (!(await save())) return false;
      let succeeded = false;
      // The action is a call like a save: the next save waits for its revision.
      await serialised(async () => {
        const base = lastView.current;
        if (!base) return true;
        setSaving(true);
        try {
          const answer = await repository.action(fiscalYearId, base.revision, itemId, action, note ?? null);
          lastView.current = answer;
          latestInput.current = answer.input;
          dirtyNow.current = false;
          if (shown.current) {
            setView(answer);
            setInput(answer.input);
            setDirty(false);
            setError('');
          }
          succeeded = true;
        } catch (failure) {
          if (shown.current) setError(errorText(failure, WORKPAPER_TEXTS.actionFailed));
        } finally {
          if (shown.current) setSaving(false);
        }
        // A refused action leaves the workpaper as it was: later saves go ahead.
        return true;
      });
      return succeeded;
    },
    [repository, fiscalYearId, save, serialised],
  );

  const runAction = useCallback(
    async (itemId: string, action: 'draft' | 'note' | 'discard', note?: string | null) => {
      setActing(true);
      try {
        return await act(itemId, action, note);
      } finally {
        if (shown.current) setActing(false);
      }
    },
    [act],
  );

  // Autosave: 700 ms after the last edit, while nothing is saving and the
  // last save did not fail.
  useEffect(() => {
    if (!dirty || saving || error) return undefined;
    const timer = setTimeout(() => void save(), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [dirty, saving, error, editTick, save]);

  // While edits are unsaved the browser asks before the page goes.
  useEffect(() => {
    if (!dirty) return undefined;
    const warn = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', warn);
    return () => window.removeEventListener('beforeunload', warn);
  }, [dirty]);

  // Leaving with unsaved edits: one last save of the latest input.
  useEffect(
    () => () => {
      shown.current = false;
      if (dirtyNow.current) void save();
    },
    [save],
  );

  return { view, input, error, loadError, saving, acting, dirty, change, save, changeStep, runAction };
}
