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

/** True when the page is served by the desktop window itself. */
export function isInsideShell(): boolean {
  return typeof window !== 'undefined' && window.location.protocol === SHELL_SCHEME;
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
