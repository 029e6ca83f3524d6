import { UPDATER_PROGRESS_EVENT } from './protocol';
import type { Answer, BridgeEvent, Transport } from './protocol';

export type InvokeArgs = Record<string, unknown>;
export type InvokeFn = <T = unknown>(cmd: string, args?: InvokeArgs) => Promise<T>;
export type UnlistenFn = () => void;
export type ListenFn = <T = unknown>(
  event: string,
  handler: (event: BridgeEvent<T>) => void,
) => Promise<UnlistenFn>;

/** Progress of a download, as the window reports it. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface AvailableUpdate {
  version: string;
  currentVersion: string;
  /** Release notes, when the release description has them. */
  body?: string;
  /** Publication date, when the release description has one. */
  date?: string;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

export interface Bridge {
  readonly insideShell: boolean;
  invoke: InvokeFn;
  listen: ListenFn;
  setWindowTitle(title: string): Promise<void>;
  checkForUpdate(): Promise<AvailableUpdate | null>;
  relaunch(): Promise<void>;
}

function shellError(value: unknown, fallback: string): Error {
  if (typeof value === 'string' && value.trim() !== '') return new Error(value.trim());
  if (value instanceof Error && value.message.trim() !== '') return value;
  return new Error(fallback);
}

function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

export function createBridge(transport: Transport): Bridge {
  async function shellCall(
    op: Parameters<Transport['request']>[0],
    body: Record<string, unknown>,
    fallback: string,
  ): Promise<unknown> {
    const answer: Answer = await transport.request(op, body);
    if ('err' in answer) throw shellError(answer.err, fallback);
    return answer.ok;
  }

  const invoke: InvokeFn = async <T,>(cmd: string, args: InvokeArgs = {}) => {
    const answer = await transport.request('invoke', { cmd, args });
    // The back end's error value (a JSON text) is handed on unchanged.
    if ('err' in answer) throw answer.err;
    return answer.ok as T;
  };

  const listen: ListenFn = async <T,>(event: string, handler: (e: BridgeEvent<T>) => void) => {
    const stop = transport.onEvent((message) => {
      if (message.event === event) handler(message as BridgeEvent<T>);
    });
    let id: unknown;
    try {
      id = await shellCall('event.listen', { event }, 'Ereignis konnte nicht abonniert werden.');
    } catch (error) {
      stop();
      throw error;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      stop();
      void transport.request('event.unlisten', { event, id }).catch(() => undefined);
    };
  };

  async function downloadAndInstall(version: string, onEvent?: (event: DownloadEvent) => void) {
    const stop = transport.onEvent((message) => {
      if (message.event === UPDATER_PROGRESS_EVENT && onEvent) {
        onEvent(message.payload as DownloadEvent);
      }
    });
    try {
      await shellCall(
        'updater.download_and_install',
        { version },
        'Update konnte nicht installiert werden.',
      );
    } finally {
      stop();
    }
  }

  return {
    insideShell: transport.insideShell,
    invoke,
    listen,
    async setWindowTitle(title: string) {
      await shellCall('window.set_title', { title }, 'Fenstertitel konnte nicht gesetzt werden.');
    },
    async checkForUpdate() {
      const found = await shellCall('updater.check', {}, 'Updates konnten nicht geprüft werden.');
      if (found === null || found === undefined) return null;
      const record = found as Record<string, unknown>;
      const version = String(record.version ?? '');
      return {
        version,
        currentVersion: String(record.currentVersion ?? ''),
        body: optionalText(record.notes),
        date: optionalText(record.publishedAt),
        downloadAndInstall: (onEvent?: (event: DownloadEvent) => void) =>
          downloadAndInstall(version, onEvent),
      };
    },
    async relaunch() {
      await shellCall('process.restart', {}, 'Vantorine konnte nicht neu gestartet werden.');
    },
  };
}
