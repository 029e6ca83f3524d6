import { confirmationRequired, nullToUndefined } from './shared';
import type { Invoke, Subscribe } from './types';
import { createCall } from './commandContract';
import type { WorkpaperInputRecord, YearEndArchiveProgressRecord } from './commandContract';

export const ARCHIVE_CONFIRMATION_MESSAGE =
  'Das unverschlüsselte Jahresarchiv muss ausdrücklich bestätigt werden.';
export const YEAR_END_ARCHIVE_PROGRESS_EVENT = 'year-end-archive-progress';

export function createYearEndWorkpaperRepository(invoke: Invoke) {
  const call = createCall(invoke);
  return {
    load: (fiscalYearId: string) =>
      call('get_local_year_end_workpaper', { request: { fiscalYearId } }),
    save: (fiscalYearId: string, expectedRevision: number, input: WorkpaperInputRecord) =>
      call('save_local_year_end_workpaper', { request: { fiscalYearId, expectedRevision, input } }),
    action: (
      fiscalYearId: string,
      expectedRevision: number,
      itemId: string,
      action: string,
      note?: string | null,
    ) =>
      call('apply_local_year_end_workpaper_action', {
        request: { fiscalYearId, expectedRevision, itemId, action, note: note ?? null },
      }),
  };
}

export function createYearEndRepository(invoke: Invoke, subscribe: Subscribe) {
  const call = createCall(invoke);
  return {
    workpaper: createYearEndWorkpaperRepository(invoke),
    getPreflight: (fiscalYearId: string) =>
      call('get_local_year_end_preflight', { request: { fiscalYearId } }),
    getPreflightCases: (fiscalYearId: string) =>
      call('get_local_year_end_preflight_cases', { request: { fiscalYearId } }),
    getClosePreview: (fiscalYearId: string, closingAccountId: string) =>
      call('get_local_year_end_close_preview', { request: { fiscalYearId, closingAccountId } }),
    startClose: (fiscalYearId: string, closingAccountId: string) =>
      call('start_local_year_end_close', { request: { fiscalYearId, closingAccountId } }),
    getReopenEligibility: (fiscalYearId: string) =>
      call('get_local_year_end_reopen_eligibility', { request: { fiscalYearId } }),
    getReopenCases: (fiscalYearId: string) =>
      call('get_local_year_end_reopen_cases', { request: { fiscalYearId } }),
    reopenYear: (fiscalYearId: string, reason: string) =>
      call('reopen_local_year_end', { request: { fiscalYearId, reason } }),
    listArchives: (fiscalYearId: string) =>
      call('get_local_year_end_archives', { request: { fiscalYearId } }),
    getArchiveReport: (fiscalYearId: string, archiveVersionId: string, reportKey: string) =>
      call('get_local_year_end_archive_report', {
        request: { fiscalYearId, archiveVersionId, reportKey },
      }),
    createArchive: async (fiscalYearId: string, closeRunId: string, confirmed?: unknown) => {
      if (!confirmed) return confirmationRequired(ARCHIVE_CONFIRMATION_MESSAGE);
      return nullToUndefined(
        await call('create_local_year_end_archive', {
          request: { fiscalYearId, closeRunId, acknowledgeUnencrypted: true },
        }),
      );
    },
    onArchiveProgress: (handler: (payload: YearEndArchiveProgressRecord) => void) =>
      subscribe<YearEndArchiveProgressRecord>(YEAR_END_ARCHIVE_PROGRESS_EVENT, (event) => handler(event.payload)),
  };
}

export type YearEndWorkpaperRepository = ReturnType<typeof createYearEndWorkpaperRepository>;
export type YearEndRepository = ReturnType<typeof createYearEndRepository>;
