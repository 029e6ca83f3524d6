import { isAnswer, isBridgeEvent } from './protocol';
import type { Answer, BridgeEvent, ShellOperation, Transport } from './protocol';

const NO_SHELL = 'Diese Funktion ist nur in der Desktop-App verfügbar.';

/**
 * The transport outside the desktop window: commands go to the test bridge
 * that serves the page (POST /invoke), events come from its stream
 * (GET /events). See protocol.ts for the contract.
 */
export function createHttpTransport(
  fetchFn: typeof fetch = (...args) => fetch(...args),
  openEvents: (url: string) => EventSource | null = (url) =>
    typeof EventSource === 'undefined' ? null : new EventSource(url),
): Transport {
  const receivers = new Set<(message: BridgeEvent) => void>();
  let source: EventSource | null = null;

  function ensureEventStream() {
    if (source) return;
    source = openEvents('/events');
    if (!source) return;
    source.onmessage = (event: MessageEvent) => {
      let message: unknown;
      try {
        message = JSON.parse(String(event.data));
      } catch {
        return;
      }
      if (!isBridgeEvent(message)) return;
      for (const receiver of [...receivers]) receiver(message);
    };
  }

  return {
    insideShell: false,
    async request(op: ShellOperation, body: Record<string, unknown>): Promise<Answer> {
      switch (op) {
        case 'invoke': {
          const response = await fetchFn('/invoke', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify({ cmd: body.cmd, args: body.args }),
          });
          const answer: unknown = await response.json();
          return isAnswer(answer) ? answer : { err: 'Ungültige Antwort des Test-Bridges.' };
        }
        case 'event.listen':
          ensureEventStream();
          return { ok: null };
        case 'event.unlisten':
        case 'window.set_title':
          return { ok: null };
        case 'process.restart':
          window.location.reload();
          return { ok: null };
        default:
          return { err: NO_SHELL };
      }
    },
    onEvent(receiver) {
      receivers.add(receiver);
      return () => {
        receivers.delete(receiver);
      };
    },
  };
}
