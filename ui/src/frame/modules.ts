export type ModuleId =
  | 'overview'
  | 'sales-wbs'
  | 'accounting'
  | 'expenses-receipts'
  | 'documents'
  | 'reports'
  | 'settings';

export type ModuleIconName =
  | 'grid'
  | 'briefcase'
  | 'ledger'
  | 'landmark'
  | 'receipt'
  | 'users'
  | 'folder'
  | 'chart'
  | 'settings';

type ModuleRole = 'admin' | 'accountant' | 'viewer';

export interface ModuleEntry {
  id: ModuleId;
  label: string;
  icon: ModuleIconName;
  roles: readonly ModuleRole[];
}

export const moduleCatalogue: readonly ModuleEntry[] = [
  { id: 'overview', label: 'Übersicht', icon: 'grid', roles: ['admin', 'accountant', 'viewer'] },
  { id: 'sales-wbs', label: 'Einnahmen', icon: 'briefcase', roles: ['admin', 'accountant'] },
  { id: 'accounting', label: 'Buchhaltung', icon: 'ledger', roles: ['admin', 'accountant', 'viewer'] },
  { id: 'expenses-receipts', label: 'Ausgaben', icon: 'receipt', roles: ['admin', 'accountant', 'viewer'] },
  { id: 'documents', label: 'Dokumente', icon: 'folder', roles: ['admin', 'accountant', 'viewer'] },
  { id: 'reports', label: 'Auswertungen', icon: 'chart', roles: ['admin', 'accountant', 'viewer'] },
  { id: 'settings', label: 'Einstellungen', icon: 'settings', roles: ['admin', 'accountant'] },
];

const WORKSPACE_ROLES: Record<string, ModuleRole> = {
  admin: 'admin',
  bookkeeper: 'accountant',
  reader: 'viewer',
};

/** The modules the workspace role offers; every module while no workspace is loaded. */
export function availableModules(workspace: { role?: string | null } | null | undefined): ModuleEntry[] {
  if (!workspace) return [...moduleCatalogue];
  const role = Object.prototype.hasOwnProperty.call(WORKSPACE_ROLES, String(workspace.role))
    ? WORKSPACE_ROLES[String(workspace.role)]
    : undefined;
  if (!role) return [];
  return moduleCatalogue.filter((entry) => entry.roles.includes(role));
}

/** The module to show: the chosen one when offered, else the overview. */
export function effectiveModule(activeModule: ModuleId, offered: readonly ModuleEntry[]): ModuleId {
  return offered.some((entry) => entry.id === activeModule) ? activeModule : 'overview';
}

const BOOKING_ROLES = new Set(['admin', 'administrator', 'accountant', 'buchhalter', 'bookkeeper']);

export function canBook(status: { valid?: boolean; role?: string | null } | null | undefined): boolean {
  return status?.valid === true && typeof status.role === 'string' && BOOKING_ROLES.has(status.role);
}

export type CreateActionId = 'manual-booking' | 'supplier-invoice' | 'direct-expense' | 'private-expense';

export interface CreateAction {
  id: CreateActionId;
  label: string;
  shortcut: string;
  key: string;
}

export const createActionCatalogue: Record<CreateActionId, CreateAction> = {
  'manual-booking': { id: 'manual-booking', label: 'Neue Buchung', shortcut: 'Alt+B', key: 'b' },
  'supplier-invoice': { id: 'supplier-invoice', label: 'Neue Lieferantenrechnung', shortcut: 'Alt+L', key: 'l' },
  'direct-expense': { id: 'direct-expense', label: 'Neue Ausgabe', shortcut: 'Alt+A', key: 'a' },
  'private-expense': { id: 'private-expense', label: 'Private Ausgabe', shortcut: 'Alt+P', key: 'p' },
};

export type AccountingMethod = 'accrual' | 'cash' | 'income_expense' | 'cash_book';

const CREATE_ACTIONS_BY_METHOD: Record<AccountingMethod, CreateActionId[]> = {
  cash_book: ['direct-expense'],
  income_expense: ['supplier-invoice', 'direct-expense', 'private-expense'],
  accrual: ['manual-booking', 'supplier-invoice', 'direct-expense', 'private-expense'],
  cash: ['manual-booking', 'supplier-invoice', 'direct-expense', 'private-expense'],
};

export function createActionsFor(bookingAllowed: boolean, method: string | null | undefined): CreateAction[] {
  if (!bookingAllowed || !method || !Object.prototype.hasOwnProperty.call(CREATE_ACTIONS_BY_METHOD, method)) return [];
  return CREATE_ACTIONS_BY_METHOD[method as AccountingMethod].map((id) => createActionCatalogue[id]);
}

export interface Alert {
  id: string;
  label: string;
  detail: string;
  tone: 'danger' | 'warning' | 'info';
  module?: ModuleId;
}

interface AlertOpenItem {
  status?: string;
  archivedAt?: string | null;
  dueIndicator?: string;
}

export function buildAlerts(openItems: readonly AlertOpenItem[] | null | undefined, creditorDraftCount: number): Alert[] {
  const live = (openItems ?? []).filter(
    (item) => (item.status === 'open' || item.status === 'partial') && (item.archivedAt === undefined || item.archivedAt === null || item.archivedAt === ''),
  );
  const overdue = live.filter((item) => item.dueIndicator === 'overdue').length;
  const dueSoon = live.filter((item) => item.dueIndicator === 'within_7_days').length;
  const alerts: Alert[] = [];
  if (overdue > 0) {
    alerts.push({
      id: 'overdue-suppliers',
      label: `${overdue} überfällige ${overdue === 1 ? 'Rechnung' : 'Rechnungen'}`,
      detail: 'Lieferantenrechnungen prüfen',
      tone: 'danger',
      module: 'expenses-receipts',
    });
  }
  if (dueSoon > 0) {
    alerts.push({
      id: 'supplier-due-soon',
      label: `${dueSoon} bald fällige ${dueSoon === 1 ? 'Rechnung' : 'Rechnungen'}`,
      detail: 'Fälligkeit innerhalb der nächsten 7 Tage',
      tone: 'warning',
      module: 'expenses-receipts',
    });
  }
  if (creditorDraftCount > 0) {
    alerts.push({
      id: 'creditor-drafts',
      label: `${creditorDraftCount} offene ${creditorDraftCount === 1 ? 'Entwurf' : 'Entwürfe'}`,
      detail: 'Ausgabenentwürfe prüfen',
      tone: 'info',
      module: 'accounting',
    });
  }
  return alerts;
}
