import { confirmationRequired, nullToUndefined } from './shared';
import type { Invoke, Subscribe } from './types';
import { createCall } from './commandContract';

export const BACKUP_CONFIRMATION_MESSAGE =
  'Die unverschlüsselte Sicherung muss ausdrücklich bestätigt werden.';
export const PORTABLE_BACKUP_PROGRESS_EVENT = 'portable-backup-progress';

export function createPortableBackupRepository(invoke: Invoke, subscribe: Subscribe) {
  const call = createCall(invoke);
  return {
    takeStartupMigrationSafetyNotice: async () =>
      nullToUndefined(await call('take_local_startup_migration_safety_notice')),
    // The restore this start applied, once: the back end keeps nothing after it.
    takeRestoreNotice: async () => nullToUndefined(await call('take_local_portable_restore_notice')),
    getExportSummary: () => call('get_local_portable_backup_export_summary'),
    createBackup: async (confirmed?: unknown) => {
      // The unencrypted file leaves the store's protection: nothing is asked
      // of the back end without the user's explicit confirmation.
      if (!confirmed) return confirmationRequired(BACKUP_CONFIRMATION_MESSAGE);
      return nullToUndefined(
        await call('create_local_portable_backup', { request: { acknowledgeUnencrypted: true } }),
      );
    },
    chooseBackupForRestore: async () =>
      nullToUndefined(await call('choose_local_portable_backup_for_restore')),
    restoreChosenBackup: (restoreToken: string, replaceExisting: boolean) =>
      call('restore_local_portable_backup', { request: { restoreToken, replaceExisting } }),
    getRestoreStatus: () => call('get_local_portable_restore_status'),
    // Takes the prepared restore back; the live store was never touched.
    discardPreparedRestore: async () => {
      await call('discard_local_portable_restore');
    },
    onProgress: <T = unknown>(handler: (payload: T) => void) =>
      subscribe<T>(PORTABLE_BACKUP_PROGRESS_EVENT, (event) => handler(event.payload)),
  };
}

export type PortableBackupRepository = ReturnType<typeof createPortableBackupRepository>;
