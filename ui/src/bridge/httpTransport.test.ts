import { describe, expect, it } from 'vitest';
import { createBridge } from './bridge';
import { createHttpTransport } from './httpTransport';

function fakeFetch(answer: unknown) {
  const sent: Array<{ url: string; init: RequestInit | undefined }> = [];
  const fetchFn = (async (url: string, init?: RequestInit) => {
    sent.push({ url, init });
    return { json: async () => answer } as Response;
  }) as unknown as typeof fetch;
  return { fetchFn, sent };
}

class FakeEventSource {
  onmessage: ((event: MessageEvent) => void) | null = null;
  push(data: string) {
    this.onmessage?.({ data } as MessageEvent);
  }
}

describe('test-bridge transport', () => {
  it('posts {cmd, args} to /invoke and hands on ok and err unchanged', async () => {
    const ok = fakeFetch({ ok: [1, 2] });
    const bridge = createBridge(createHttpTransport(ok.fetchFn, () => null));
    await expect(bridge.invoke('get_local_journal', { filter: { a: undefined, b: 1 } })).resolves.toEqual([1, 2]);
    expect(ok.sent[0].url).toBe('/invoke');
    expect(ok.sent[0].init?.method).toBe('POST');
    expect(JSON.parse(String(ok.sent[0].init?.body))).toEqual({ cmd: 'get_local_journal', args: { filter: { b: 1 } } });

    const err = fakeFetch({ err: 'Konto fehlt.' });
    await expect(createBridge(createHttpTransport(err.fetchFn, () => null)).invoke('x')).rejects.toBe('Konto fehlt.');
    const odd = fakeFetch({ result: 1 });
    await expect(createBridge(createHttpTransport(odd.fetchFn, () => null)).invoke('x')).rejects.toBe(
      'Ungültige Antwort des Test-Bridges.',
    );
  });

  it('delivers events from the stream to their listeners', async () => {
    const source = new FakeEventSource();
    const bridge = createBridge(createHttpTransport(fakeFetch({}).fetchFn, () => source as unknown as EventSource));
    const seen: unknown[] = [];
    const stop = await bridge.listen('year-end-archive-progress', (e) => seen.push(e.payload));
    source.push(JSON.stringify({ event: 'year-end-archive-progress', payload: { step: 'zip' } }));
    source.push('not json');
    source.push(JSON.stringify({ event: 'other', payload: 1 }));
    stop();
    source.push(JSON.stringify({ event: 'year-end-archive-progress', payload: { step: 'late' } }));
    expect(seen).toEqual([{ step: 'zip' }]);
  });

  it('has no updater outside the desktop window', async () => {
    const bridge = createBridge(createHttpTransport(fakeFetch({}).fetchFn, () => null));
    expect(bridge.insideShell).toBe(false);
    await expect(bridge.checkForUpdate()).rejects.toThrow('Diese Funktion ist nur in der Desktop-App verfügbar.');
    await expect(bridge.setWindowTitle('Vantorine')).resolves.toBeUndefined();
  });
});
