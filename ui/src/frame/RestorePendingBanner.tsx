import './restorePendingBanner.css';
import { useEffect, useState } from 'react';
import { Notice } from '../kit/Notice';
import { useModuleData } from './useModuleData';

// While a prepared restore waits for the next start the back end refuses
// every write with this sentence; the frame shows it above every page, so
// that nobody books work the restart would replace.
export const RESTORE_PENDING_TEXT =
  'Eine Wiederherstellung ist vorbereitet. Starten Sie Vantorine neu, um sie abzuschliessen, oder verwerfen Sie sie in Einstellungen › Daten & Sicherung.';

type Listener = (pending: boolean) => void;
const listeners = new Set<Listener>();

/** Tells the banner that a restore was prepared (true) or discarded (false). */
export function announceRestorePending(pending: boolean): void {
  for (const listener of listeners) listener(pending);
}

export interface RestorePendingBannerProps {
  /** The back end's answer whether a restore is prepared; absent: only announcements count. */
  loadStatus?: () => Promise<{ restorePending: boolean }>;
}

export function RestorePendingBanner({ loadStatus }: RestorePendingBannerProps) {
  const [pending, setPending] = useState(false);
  useEffect(() => {
    const listener: Listener = (value) => setPending(value);
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  }, []);
  // A failed look-up shows nothing: the refusals still name the cause. Its
  // answer counts as it arrives; an announcement after it wins.
  useModuleData(loadStatus ?? null, '', [loadStatus], (status) => {
    if (status && typeof status.restorePending === 'boolean') setPending(status.restorePending);
  });
  if (!pending) return null;
  return (
    <Notice kind="warning" className="restore-pending-banner">
      {RESTORE_PENDING_TEXT}
    </Notice>
  );
}
