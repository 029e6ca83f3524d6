import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from '../kit/ErrorBoundary';
import { deferred } from '../testStub';
import { useRunAction } from './runAction';
import { useDataOnUse, useModuleData } from './useModuleData';

afterEach(cleanup);


describe('useModuleData', () => {
  it('loads when shown, keeps only the newest answer and reloads on a key change', async () => {
    const first = deferred<string>();
    const second = deferred<string>();
    const load = vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { result, rerender } = renderHook(({ key }) => useModuleData(load, 'Fehler.', [key]), {
      initialProps: { key: 'a' },
    });
    expect(result.current.loading).toBe(true);
    rerender({ key: 'b' });
    await act(async () => second.resolve('neu'));
    await act(async () => first.resolve('alt'));
    expect(result.current.data).toBe('neu');
    expect(result.current.loading).toBe(false);
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('hands take only the answers that are still current, with the answer they are shown with', async () => {
    const [first, second, third] = [deferred<string>(), deferred<string>(), deferred<string>()];
    const load = vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise).mockReturnValueOnce(third.promise);
    const taken: string[] = [];
    const { result, rerender, unmount } = renderHook(
      ({ key }) => useModuleData(load, 'Fehler.', [key], (answer: string) => taken.push(`${key}:${answer}`)),
      { initialProps: { key: 'a' } },
    );
    rerender({ key: 'b' });
    await act(async () => first.resolve('alt'));
    await act(async () => second.resolve('neu'));
    expect(taken).toEqual(['b:neu']);
    expect(result.current.data).toBe('neu');
    // A reload that is still on its way when the screen goes is not taken, and answers null to its caller.
    const late = result.current.reload();
    unmount();
    await act(async () => third.resolve('zu spät'));
    expect(taken).toEqual(['b:neu']);
    await expect(late).resolves.toBeNull();
  });

  it('turns a failure into its German text instead of loading for ever, and reload recovers', async () => {
    const load = vi
      .fn()
      .mockRejectedValueOnce('Command get_local_supplier_open_items not found')
      .mockRejectedValueOnce({})
      .mockResolvedValueOnce(['x']);
    const { result } = renderHook(() => useModuleData(load, 'Die Daten konnten nicht geladen werden.', []));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.error).toBe('Diese Funktion ist in dieser Version noch nicht verfügbar.');
    await act(async () => expect(await result.current.reload()).toBeNull());
    expect(result.current.error).toBe('Die Daten konnten nicht geladen werden.');
    // The caller of a reload gets the answer that is now shown.
    await act(async () => expect(await result.current.reload()).toEqual(['x']));
    expect(result.current.error).toBe('');
    expect(result.current.data).toEqual(['x']);
  });

  it('loads nothing without a loader and drops an answer that arrives after unmount', async () => {
    const { result } = renderHook(() => useModuleData<string>(null, 'Fehler.', []));
    expect(result.current.loading).toBe(false);
    expect(result.current.data).toBeNull();

    const late = deferred<string>();
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const mounted = renderHook(() => useModuleData(() => late.promise, 'Fehler.', []));
    mounted.unmount();
    await act(async () => late.resolve('zu spät'));
    expect(mounted.result.current.data).toBeNull();
    expect(spy).not.toHaveBeenCalled();
    spy.mockRestore();
  });
});

describe('useDataOnUse', () => {
  it('loads nothing before it is used, once per keys when used, and drops the data when the keys change', async () => {
    const load = vi.fn().mockResolvedValueOnce('erste').mockResolvedValueOnce('zweite');
    const { result, rerender } = renderHook(({ key }) => useDataOnUse(load, 'Fehler.', [key]), { initialProps: { key: 1 } });
    await act(async () => undefined);
    expect(load).not.toHaveBeenCalled();
    expect(result.current.loading).toBe(false);
    act(() => result.current.use());
    await waitFor(() => expect(result.current.data).toBe('erste'));
    act(() => result.current.use());
    await act(async () => undefined);
    expect(load).toHaveBeenCalledTimes(1);
    rerender({ key: 2 });
    expect(result.current.data).toBeNull();
    await act(async () => undefined);
    expect(load).toHaveBeenCalledTimes(1);
    act(() => result.current.use());
    await waitFor(() => expect(result.current.data).toBe('zweite'));
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('drops an answer that arrives after the keys changed', async () => {
    const late = deferred<string>();
    const { result, rerender } = renderHook(({ key }) => useDataOnUse(() => late.promise, 'Fehler.', [key]), { initialProps: { key: 'a' } });
    act(() => result.current.use());
    rerender({ key: 'b' });
    await act(async () => late.resolve('alt'));
    expect(result.current.data).toBeNull();
  });
});

describe('useRunAction', () => {
  it('marks the work, keeps the failure text, clears it on the next action and runs one action at a time', async () => {
    const { result } = renderHook(() => useRunAction());
    const pending = deferred<string>();
    let outcome: Promise<string | undefined> | undefined;
    act(() => {
      outcome = result.current.runAction('Speichern fehlgeschlagen.', () => pending.promise);
    });
    expect(result.current.working).toBe(true);
    let second: string | undefined = 'not run';
    await act(async () => {
      second = await result.current.runAction('x', async () => 'zweite');
    });
    expect(second).toBeUndefined();
    await act(async () => pending.reject(''));
    expect(await outcome).toBeUndefined();
    expect(result.current.working).toBe(false);
    expect(result.current.error).toBe('Speichern fehlgeschlagen.');
    let answer: string | undefined;
    await act(async () => {
      answer = await result.current.runAction('x', async () => 'ok');
    });
    expect(answer).toBe('ok');
    expect(result.current.error).toBe('');
    await act(async () => {
      await result.current.runAction('x', async () => {
        throw 'Das Konto ist gesperrt.';
      });
    });
    expect(result.current.error).toBe('Das Konto ist gesperrt.');
  });
});

describe('ErrorBoundary', () => {
  function Broken(): never {
    throw new TypeError('getChartProvenance is not a function');
  }

  it('shows the failure in its own place, keeps the rest, retries and resets on a new key', () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Page() {
      const [broken, setBroken] = useState(true);
      const [key, setKey] = useState(1);
      return (
        <main>
          <p>Rahmen bleibt</p>
          <button type="button" onClick={() => setBroken(false)}>
            reparieren
          </button>
          <button type="button" onClick={() => setKey((k) => k + 1)}>
            neuer Schlüssel
          </button>
          <ErrorBoundary failText="Der Bereich «Kontenplan» konnte nicht angezeigt werden." resetKey={key}>
            {broken ? <Broken /> : <p>Kontenplan</p>}
          </ErrorBoundary>
        </main>
      );
    }
    render(<Page />);
    expect(screen.getByText('Rahmen bleibt')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('Der Bereich «Kontenplan» konnte nicht angezeigt werden.');
    expect(screen.queryByText(/is not a function/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Erneut versuchen' }));
    expect(screen.getByRole('alert')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'reparieren' }));
    fireEvent.click(screen.getByRole('button', { name: 'neuer Schlüssel' }));
    expect(screen.getByText('Kontenplan')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    spy.mockRestore();
  });
});
