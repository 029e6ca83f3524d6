import { invoke, listen } from '../bridge';
import { createAccountingRepository } from './accountingRepository';
import { createCreditorsRepository } from './creditorsRepository';
import { createPortableBackupRepository } from './portableBackupRepository';
import {
  createDashboardRepository,
  createDesktopLoginRepository,
  createReportingRepository,
  createWbsRepository,
} from './smallRepositories';
import type { Invoke, Subscribe } from './types';
import { createYearEndRepository } from './yearEndRepository';

export * from './accountingRepository';
export * from './creditorsRepository';
export * from './creditorRequests';
export * from './portableBackupRepository';
export * from './smallRepositories';
export * from './yearEndRepository';
export type { ByteInput, Form, Invoke, Subscribe, Upload, UploadSource } from './types';

const shellInvoke: Invoke = (cmd, args) => invoke(cmd, args);
const shellSubscribe: Subscribe = (event, handler) => listen(event, handler);

// Built once when the script starts, on the shell's invoke and event subscription.
export const accountingRepository = createAccountingRepository(shellInvoke);
export const portableBackupRepository = createPortableBackupRepository(shellInvoke, shellSubscribe);
export const yearEndRepository = createYearEndRepository(shellInvoke, shellSubscribe);
export const yearEndWorkpaperRepository = yearEndRepository.workpaper;
export const desktopLoginRepository = createDesktopLoginRepository(shellInvoke);
export const dashboardRepository = createDashboardRepository(shellInvoke);
export const reportingRepository = createReportingRepository(shellInvoke);
export const wbsRepository = createWbsRepository(shellInvoke);
export const creditorsRepository = createCreditorsRepository(shellInvoke);
