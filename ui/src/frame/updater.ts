import { useCallback, useEffect, useRef, useState } from 'react';

export const RELEASE_CHANNEL: string = 'stable';
export const CURRENT_VERSION = '1.2.1';

export const NO_UPDATE_CHECKED_TEXT = 'Kein Update wurde zuvor geprüft.';

export interface UpdateInfo {
  version: string;
  notes?: string;
  publishedAt?: string;
}

export interface DownloadTotals {
  downloadedBytes: number;
  totalBytes?: number;
}

export interface UpdaterClient {
  check(): Promise<UpdateInfo | null>;
  downloadAndInstall(onProgress: (totals: DownloadTotals) => void): Promise<void>;
  relaunch(): Promise<void>;
}

/** What the shell's self-updater offers (the bridge's updater operations). */
export interface ShellUpdater {
  checkForUpdate(): Promise<{
    version: string;
    body?: string;
    date?: string;
    downloadAndInstall(onEvent?: (event: ShellDownloadEvent) => void): Promise<void>;
  } | null>;
  relaunch(): Promise<void>;
}

export type ShellDownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export function createUpdaterClient(shell: ShellUpdater): UpdaterClient {
  let kept: Awaited<ReturnType<ShellUpdater['checkForUpdate']>> = null;
  return {
    async check() {
      const update = await shell.checkForUpdate();
      kept = update ?? null;
      if (!update) return null;
      const info: UpdateInfo = { version: update.version };
      if (typeof update.body === 'string' && update.body !== '') info.notes = update.body;
      if (typeof update.date === 'string' && update.date !== '') info.publishedAt = update.date;
      return info;
    },
    async downloadAndInstall(onProgress) {
      if (!kept) throw new Error(NO_UPDATE_CHECKED_TEXT);
      let totals: DownloadTotals = { downloadedBytes: 0 };
      await kept.downloadAndInstall((event) => {
        if (event.event === 'Started') {
          totals =
            typeof event.data?.contentLength === 'number'
              ? { downloadedBytes: 0, totalBytes: event.data.contentLength }
              : { downloadedBytes: 0 };
        } else if (event.event === 'Progress') {
          totals = { ...totals, downloadedBytes: totals.downloadedBytes + (event.data?.chunkLength ?? 0) };
        } else {
          return;
        }
        onProgress(totals);
      });
    },
    relaunch: () => shell.relaunch(),
  };
}

export type UpdaterPhase = 'idle' | 'checking' | 'available' | 'downloading' | 'ready' | 'error';

export interface DesktopUpdateState {
  enabled: boolean;
  currentVersion: string;
  phase: UpdaterPhase;
  available?: UpdateInfo;
  downloadedBytes?: number;
  totalBytes?: number;
  message?: string;
}

export interface DesktopUpdate extends DesktopUpdateState {
  checkNow(): Promise<void>;
  installConfirmedUpdate(): Promise<void>;
}

function messageOf(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return fallback;
}

export function useDesktopUpdater(
  releaseChannel: string,
  client: UpdaterClient | null | undefined,
  currentVersion: string,
): DesktopUpdate {
  const enabled = releaseChannel === 'stable' && !!client;
  const initial = useCallback(
    (): DesktopUpdateState => ({ enabled, currentVersion, phase: 'idle' }),
    [enabled, currentVersion],
  );
  const [state, setState] = useState<DesktopUpdateState>(initial);
  const stateRef = useRef(state);
  stateRef.current = state;

  useEffect(() => {
    setState(initial());
  }, [initial, client]);

  const checkNow = useCallback(async () => {
    if (!enabled || !client) return;
    setState((s) => ({ ...s, phase: 'checking', message: undefined }));
    try {
      const update = await client.check();
      if (update) {
        setState((s) => ({ ...s, phase: 'available', available: update, message: undefined }));
      } else {
        setState((s) => ({ ...s, phase: 'idle', available: undefined, message: 'Vantorine ist auf dem neuesten Stand.' }));
      }
    } catch (error) {
      setState((s) => ({ ...s, phase: 'error', message: messageOf(error, 'Updates konnten nicht geprüft werden.') }));
    }
  }, [enabled, client]);

  const installConfirmedUpdate = useCallback(async () => {
    if (!client || !stateRef.current.available) return;
    setState((s) => ({ ...s, phase: 'downloading', downloadedBytes: 0, totalBytes: undefined, message: undefined }));
    try {
      await client.downloadAndInstall((totals) => {
        setState((s) => ({ ...s, phase: 'downloading', downloadedBytes: totals.downloadedBytes, totalBytes: totals.totalBytes, message: undefined }));
      });
      setState((s) => ({ ...s, phase: 'ready', message: 'Update wurde installiert. Vantorine wird neu gestartet …' }));
      await client.relaunch();
    } catch (error) {
      setState((s) => ({ ...s, phase: 'error', message: messageOf(error, 'Update konnte nicht installiert werden.') }));
    }
  }, [client]);

  // One automatic check per mount.
  const checked = useRef(false);
  useEffect(() => {
    if (checked.current || !enabled) return;
    checked.current = true;
    void checkNow();
  }, [enabled, checkNow]);

  return { ...state, checkNow, installConfirmedUpdate };
}
