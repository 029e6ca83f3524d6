import { BRIDGE_TAG, isAnswer, isBridgeEvent } from './protocol';
import type { Answer, BridgeEvent, ShellOperation, Transport } from './protocol';

interface RelayMessage {
  [BRIDGE_TAG]: 'request' | 'reply' | 'event';
  id?: number;
  body?: string;
  reply?: string;
  message?: string;
}

function relayMessage(data: unknown): RelayMessage | null {
  if (typeof data !== 'object' || data === null) return null;
  const kind = (data as Record<string, unknown>)[BRIDGE_TAG];
  if (kind !== 'request' && kind !== 'reply' && kind !== 'event') return null;
  return data as RelayMessage;
}

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The transport inside the desktop window (see protocol.ts). */
export function createShellTransport(win: Window = window): Transport {
  let nextId = 1;
  const pending = new Map<number, (answer: Answer) => void>();
  const receivers = new Set<(message: BridgeEvent) => void>();

  win.addEventListener('message', (event: MessageEvent) => {
    // Only the relay in this very window speaks the protocol; messages from
    // frames (receipt previews) or other windows are ignored.
    if (event.source !== win) return;
    const message = relayMessage(event.data);
    if (!message) return;
    if (message[BRIDGE_TAG] === 'reply' && typeof message.id === 'number') {
      const settle = pending.get(message.id);
      if (!settle) return;
      pending.delete(message.id);
      const answer = parseJson(message.reply);
      settle(isAnswer(answer) ? answer : { err: 'Ungültige Antwort der Desktop-App.' });
    } else if (message[BRIDGE_TAG] === 'event') {
      const payload = parseJson(message.message);
      if (!isBridgeEvent(payload)) return;
      for (const receiver of [...receivers]) receiver(payload);
    }
  });

  return {
    insideShell: true,
    request(op: ShellOperation, body: Record<string, unknown>): Promise<Answer> {
      const id = nextId++;
      const text = JSON.stringify({ ...body, op });
      return new Promise<Answer>((resolve) => {
        pending.set(id, resolve);
        win.postMessage({ [BRIDGE_TAG]: 'request', id, body: text }, '*');
      });
    },
    onEvent(receiver) {
      receivers.add(receiver);
      return () => {
        receivers.delete(receiver);
      };
    },
  };
}
