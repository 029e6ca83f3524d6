// Wire contract between the web interface and whatever carries its calls.
//
// Inside the desktop window the page talks to a relay script that the window
// injects into the top frame only, in a script world of its own; the page
// cannot reach the native message handler directly, and neither can any
// sub-frame. Page and relay exchange plain objects through window.postMessage
// on the same window (`source === window` on both sides):
//   page  -> relay  { vantorineBridge: 'request', id, body }      body: JSON text
//   relay -> page   { vantorineBridge: 'reply', id, reply }       reply: JSON text
//   relay -> page   { vantorineBridge: 'event', message }         message: JSON text
// The request body is one JSON object {"op": OPERATION, ...}; the native side
// answers every request exactly once with {"ok": value} or {"err": value}.
// Events are {"event": NAME, "payload": value}.
//
// Outside the desktop window (browser tests, development) the page talks to
// the test bridge that serves it, on the page's own origin:
//   POST /invoke   body {"cmd": NAME, "args": {...}}  ->  {"ok": value} | {"err": value}
//   GET  /events   text/event-stream; every `data:` line is {"event": NAME, "payload": value}
// Shell-only operations (window title, updater, restart) have no HTTP form.

export const SHELL_SCHEME = 'vantorine:';
export const BRIDGE_TAG = 'vantorineBridge';

/** Shell operations the page asks for; the window's grant holds these among others. */
export type ShellOperation =
  | 'invoke'
  | 'event.listen'
  | 'event.unlisten'
  | 'window.set_title'
  | 'updater.check'
  | 'updater.download_and_install'
  | 'process.restart';

/** Event the window emits while an update is being downloaded. */
export const UPDATER_PROGRESS_EVENT = 'vantorine-updater-progress';

export type Answer = { ok: unknown } | { err: unknown };

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

/** How requests reach the back end and how its events come back. */
export interface Transport {
  readonly insideShell: boolean;
  request(op: ShellOperation, body: Record<string, unknown>): Promise<Answer>;
  /** Registers a receiver of every event; returns the function that stops it. */
  onEvent(receiver: (message: BridgeEvent) => void): () => void;
}

export function isAnswer(value: unknown): value is Answer {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const keys = Object.keys(value);
  return keys.length === 1 && (keys[0] === 'ok' || keys[0] === 'err');
}

export function isBridgeEvent(value: unknown): value is BridgeEvent {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { event?: unknown }).event === 'string' &&
    'payload' in value
  );
}
