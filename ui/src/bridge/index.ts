import { createBridge } from './bridge';
import type { AvailableUpdate, Bridge, DownloadEvent, InvokeArgs, ListenFn, UnlistenFn } from './bridge';
import { createHttpTransport } from './httpTransport';
import { SHELL_SCHEME } from './protocol';
import type { BridgeEvent } from './protocol';
import { createShellTransport } from './shellTransport';

export { createBridge } from './bridge';
export type { AvailableUpdate, Bridge, BridgeEvent, DownloadEvent, InvokeArgs, ListenFn, UnlistenFn };
export type { InvokeFn } from './bridge';
export type { Answer, Transport } from './protocol';

let current: Bridge | null = null;

/**
 * True when the page runs inside the desktop window: served from its own
 * scheme, or (development builds) marked by the window's relay script.
 */
export function isInsideShell(): boolean {
  if (typeof window === 'undefined') return false;
  return (
    window.location.protocol === SHELL_SCHEME ||
    document.documentElement.hasAttribute('data-vantorine-shell')
  );
}

/** The page's one bridge, chosen by where the page runs. */
export function bridge(): Bridge {
  if (!current) {
    current = createBridge(isInsideShell() ? createShellTransport() : createHttpTransport());
  }
  return current;
}

export const invoke: Bridge['invoke'] = (cmd, args) => bridge().invoke(cmd, args);
export const listen: Bridge['listen'] = (event, handler) => bridge().listen(event, handler);
export const setWindowTitle = (title: string) => bridge().setWindowTitle(title);
export const checkForUpdate = () => bridge().checkForUpdate();
export const relaunch = () => bridge().relaunch();
