// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { createBridge } from './bridge';
import type { DownloadEvent } from './bridge';
import { createShellTransport } from './shellTransport';
import { BRIDGE_TAG, UPDATER_PROGRESS_EVENT } from './protocol';
import type { Answer, BridgeEvent, ShellOperation, Transport } from './protocol';

function fakeTransport(answer: (op: ShellOperation, body: Record<string, unknown>) => Answer) {
  const requests: Array<{ op: ShellOperation; body: Record<string, unknown> }> = [];
  const receivers = new Set<(m: BridgeEvent) => void>();
  const transport: Transport = {
    insideShell: true,
    async request(op, body) {
      requests.push({ op, body });
      return answer(op, body);
    },
    onEvent(receiver) {
      receivers.add(receiver);
      return () => receivers.delete(receiver);
    },
  };
  const emit = (event: string, payload: unknown) => {
    for (const r of [...receivers]) r({ event, payload });
  };
  return { transport, requests, emit, receivers };
}

describe('invoke', () => {
  it('resolves with the result and rejects with the back end error value unchanged', async () => {
    const { transport, requests } = fakeTransport((_op, body) =>
      body.cmd === 'good' ? { ok: { id: 1 } } : { err: 'Die Buchung ist nicht ausgeglichen.' },
    );
    const b = createBridge(transport);
    await expect(b.invoke('good', { a: 1 })).resolves.toEqual({ id: 1 });
    await expect(b.invoke('bad')).rejects.toBe('Die Buchung ist nicht ausgeglichen.');
    expect(requests).toEqual([
      { op: 'invoke', body: { cmd: 'good', args: { a: 1 } } },
      { op: 'invoke', body: { cmd: 'bad', args: {} } },
    ]);
  });
});

describe('listen', () => {
  it('delivers only its event and stops after unlisten', async () => {
    const { transport, requests, emit } = fakeTransport((op) => (op === 'event.listen' ? { ok: 7 } : { ok: null }));
    const b = createBridge(transport);
    const seen: unknown[] = [];
    const unlisten = await b.listen('portable-backup-progress', (e) => seen.push(e.payload));
    emit('year-end-archive-progress', 'other');
    emit('portable-backup-progress', { done: 1 });
    unlisten();
    unlisten();
    emit('portable-backup-progress', { done: 2 });
    expect(seen).toEqual([{ done: 1 }]);
    expect(requests.map((r) => r.op)).toEqual(['event.listen', 'event.unlisten']);
    expect(requests[1].body).toEqual({ event: 'portable-backup-progress', id: 7 });
  });

  it('a refused subscription rejects and leaves no receiver behind', async () => {
    const { transport, receivers } = fakeTransport(() => ({ err: 'Nicht erlaubt.' }));
    await expect(createBridge(transport).listen('x', () => undefined)).rejects.toThrow('Nicht erlaubt.');
    expect(receivers.size).toBe(0);
  });
});

describe('updater', () => {
  it('no update gives null; an update carries notes and date and reports progress', async () => {
    let found: unknown = null;
    const fake = fakeTransport((op) => {
      if (op === 'updater.check') return { ok: found };
      if (op === 'updater.download_and_install') {
        fake.emit(UPDATER_PROGRESS_EVENT, { event: 'Started', data: { contentLength: 10 } });
        fake.emit(UPDATER_PROGRESS_EVENT, { event: 'Progress', data: { chunkLength: 4 } });
        return { err: 'Die Signatur des Updates ist ungültig.' };
      }
      return { ok: null };
    });
    const b = createBridge(fake.transport);
    await expect(b.checkForUpdate()).resolves.toBeNull();
    found = { version: '1.3.0', currentVersion: '1.2.1', notes: 'Neu', publishedAt: '2026-05-01T00:00:00Z' };
    const update = await b.checkForUpdate();
    expect(update).toMatchObject({ version: '1.3.0', currentVersion: '1.2.1', body: 'Neu', date: '2026-05-01T00:00:00Z' });
    const events: DownloadEvent[] = [];
    await expect(update!.downloadAndInstall((e) => events.push(e))).rejects.toThrow('Die Signatur des Updates ist ungültig.');
    expect(events.map((e) => e.event)).toEqual(['Started', 'Progress']);
    expect(fake.receivers.size).toBe(0);
  });

  it('a check outside the updater fails with a message the profile menu can show', async () => {
    const { transport } = fakeTransport(() => ({ err: '' }));
    await expect(createBridge(transport).checkForUpdate()).rejects.toThrow('Updates konnten nicht geprüft werden.');
  });
});

describe('shell transport', () => {
  // Stands in for the relay the window injects: answers requests posted on the
  // same window and pushes an event.
  function installRelay(reply: (body: Record<string, unknown>) => Answer) {
    const seen: Array<Record<string, unknown>> = [];
    window.addEventListener('message', (event) => {
      const data = event.data as Record<string, unknown>;
      if (data?.[BRIDGE_TAG] !== 'request') return;
      const body = JSON.parse(String(data.body)) as Record<string, unknown>;
      seen.push(body);
      // jsdom leaves `source` empty on postMessage; a browser sets it to this window.
      const answer = { [BRIDGE_TAG]: 'reply', id: data.id, reply: JSON.stringify(reply(body)) };
      setTimeout(() => window.dispatchEvent(new MessageEvent('message', { data: answer, source: window })));
    });
    return seen;
  }

  it('round-trips requests through the relay and ignores foreign messages', async () => {
    const seen = installRelay((body) => (body.cmd === 'ping' ? { ok: 'pong' } : { err: 'nein' }));
    const transport = createShellTransport(window);
    const b = createBridge(transport);
    await expect(b.invoke('ping', { n: 1 })).resolves.toBe('pong');
    await expect(b.invoke('other')).rejects.toBe('nein');
    expect(seen[0]).toEqual({ cmd: 'ping', args: { n: 1 }, op: 'invoke' });

    const events: unknown[] = [];
    transport.onEvent((m) => events.push(m));
    // From another window (a receipt preview frame): ignored.
    window.dispatchEvent(
      new MessageEvent('message', {
        data: { [BRIDGE_TAG]: 'event', message: JSON.stringify({ event: 'x', payload: 1 }) },
        source: null,
      }),
    );
    window.dispatchEvent(
      new MessageEvent('message', {
        data: { [BRIDGE_TAG]: 'event', message: JSON.stringify({ event: 'x', payload: 2 }) },
        source: window,
      }),
    );
    expect(events).toEqual([{ event: 'x', payload: 2 }]);
  });
});
