/**
 * Guarded access to the web view's local storage: an unavailable or failing
 * storage reads as empty and swallows writes, so a locked-down profile never
 * breaks the frame.
 */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function browserStorage(): KeyValueStorage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

export function readStored(storage: KeyValueStorage | null, key: string): string | null {
  if (!storage) return null;
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(storage: KeyValueStorage | null, key: string, value: string): void {
  if (!storage) return;
  try {
    storage.setItem(key, value);
  } catch {
    // A full or blocked storage only loses the preference.
  }
}

export const SIDEBAR_COLLAPSED_KEY = 'vantorine.desktop.sidebar-collapsed';

export function readSidebarCollapsed(storage: KeyValueStorage | null): boolean {
  return readStored(storage, SIDEBAR_COLLAPSED_KEY) === 'true';
}

export function writeSidebarCollapsed(storage: KeyValueStorage | null, collapsed: boolean): void {
  writeStored(storage, SIDEBAR_COLLAPSED_KEY, collapsed ? 'true' : 'false');
}
