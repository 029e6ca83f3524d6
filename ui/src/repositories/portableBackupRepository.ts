import { confirmationRequired, nullToUndefined } from './shared';
import type { Invoke, Subscribe } from './types';

export const BACKUP_CONFIRMATION_MESSAGE =
  'Die unverschlüsselte Sicherung muss ausdrücklich bestätigt werden.';
export const PORTABLE_BACKUP_PROGRESS_EVENT = 'portable-backup-progress';

export function createPortableBackupRepository(invoke: Invoke, subscribe: Subscribe) {
  return {
    takeStartupMigrationSafetyNotice: async () =>
      nullToUndefined(await invoke('take_local_startup_migration_safety_notice')),
    getExportSummary: () => invoke('get_local_portable_backup_export_summary'),
    createBackup: async (confirmed?: unknown) => {
      // The unencrypted file leaves the store's protection: nothing is asked
      // of the back end without the user's explicit confirmation.
      if (!confirmed) return confirmationRequired(BACKUP_CONFIRMATION_MESSAGE);
      return nullToUndefined(
        await invoke('create_local_portable_backup', { request: { acknowledgeUnencrypted: true } }),
      );
    },
    chooseBackupForRestore: async () =>
      nullToUndefined(await invoke('choose_local_portable_backup_for_restore')),
    restoreChosenBackup: (restoreToken: string, replaceExisting: boolean) =>
      invoke('restore_local_portable_backup', { request: { restoreToken, replaceExisting } }),
    onProgress: <T = unknown>(handler: (payload: T) => void) =>
      subscribe<T>(PORTABLE_BACKUP_PROGRESS_EVENT, (event) => handler(event.payload)),
  };
}

export type PortableBackupRepository = ReturnType<typeof createPortableBackupRepository>;
