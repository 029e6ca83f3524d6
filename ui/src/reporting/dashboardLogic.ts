// The start page's rules apart from its markup: the widget catalogue and the
// shown widgets, the list a visibility change saves, whether there is data,
// the greeting, the tasks, the upcoming payments, the chart scale and the
// authorization card.
import type {
  DashboardWidgetPreferenceRecord,
  LocalAccountingDashboardRecord,
} from '../repositories/commandContract';
import type { CreateActionId, ModuleId } from '../frame/modules';

export type Dashboard = LocalAccountingDashboardRecord;
export type WidgetPreference = DashboardWidgetPreferenceRecord;
export type WidgetSize = 'small' | 'medium' | 'wide';

export const DASHBOARD_TEXTS = {
  loadFailed: 'Die lokale Buchhaltungsübersicht konnte nicht geladen werden.',
  saveFailed: 'Die Dashboard-Konfiguration konnte nicht gespeichert werden.',
  loading: 'Lokale Buchhaltungsdaten werden geladen …',
  note: 'Buchungsbasierte Übersicht aus lokal gebuchten Einträgen. MWST-, Abschluss- und Bewertungslogik sind nicht Bestandteil dieser Ansicht.',
  intro: 'Hier ist dein aktueller Überblick über deine Finanzen.',
} as const;

export type WidgetId =
  | 'dashboard.recent_entries'
  | 'dashboard.upcoming_supplier_payments'
  | 'dashboard.accounting_status'
  | 'dashboard.income_expense_trend'
  | 'dashboard.result_trend'
  | 'dashboard.expense_structure'
  | 'dashboard.activity';

export interface CatalogueEntry {
  id: WidgetId;
  title: string;
  size: WidgetSize;
  position: number;
  period?: 'month' | 'year';
}

/** The optional widgets in catalogue order (the tie-break wherever they are sorted). */
export const WIDGET_CATALOGUE: readonly CatalogueEntry[] = [
  { id: 'dashboard.recent_entries', title: 'Letzte Buchungen', size: 'wide', position: 50 },
  { id: 'dashboard.upcoming_supplier_payments', title: 'Kommende Zahlungen', size: 'medium', position: 55 },
  { id: 'dashboard.accounting_status', title: 'Buchhaltungsstatus', size: 'medium', position: 60 },
  { id: 'dashboard.income_expense_trend', title: 'Einnahmen und Ausgaben', size: 'wide', position: 70, period: 'year' },
  { id: 'dashboard.result_trend', title: 'Ergebnisentwicklung', size: 'wide', position: 80, period: 'year' },
  { id: 'dashboard.expense_structure', title: 'Ausgabenstruktur', size: 'medium', position: 90, period: 'year' },
  { id: 'dashboard.activity', title: 'Buchungsaktivität', size: 'medium', position: 100, period: 'year' },
];

/** The chart widgets stand in the insight area; the others in the widget grid. */
export const INSIGHT_WIDGETS: ReadonlySet<WidgetId> = new Set(['dashboard.income_expense_trend', 'dashboard.result_trend']);

const SIZES: ReadonlySet<string> = new Set(['small', 'medium', 'wide']);

function preferenceOf(preferences: readonly WidgetPreference[], id: string): WidgetPreference | undefined {
  return preferences.find((p) => p.widgetId === id);
}

export interface ShownWidget {
  entry: CatalogueEntry;
  size: WidgetSize;
}

/**
 * The shown optional widgets: hidden ones dropped (a widget without a
 * preference shows), each in its stored size or its default, sorted by the
 * stored position or the default, equal keys in catalogue order.
 */
export function shownWidgets(preferences: readonly WidgetPreference[]): ShownWidget[] {
  return WIDGET_CATALOGUE.map((entry, index) => {
    const p = preferenceOf(preferences, entry.id);
    const size = p && SIZES.has(p.size) ? (p.size as WidgetSize) : entry.size;
    const position = p && Number.isFinite(p.position) ? p.position : entry.position;
    return { entry, size, position, index, visible: p ? p.visible !== false : true };
  })
    .filter((w) => w.visible)
    .sort((a, b) => a.position - b.position || a.index - b.index)
    .map(({ entry, size }) => ({ entry, size }));
}

/** Whether a catalogue entry is checked in the customising panel. */
export function isWidgetVisible(preferences: readonly WidgetPreference[], id: WidgetId): boolean {
  return preferenceOf(preferences, id)?.visible !== false;
}

/** The seven entries a visibility change saves, in catalogue order. */
export function toggledPreferences(
  preferences: readonly WidgetPreference[],
  changed: WidgetId,
  visible: boolean,
): WidgetPreference[] {
  return WIDGET_CATALOGUE.map((entry) => {
    const p = preferenceOf(preferences, entry.id);
    const out: WidgetPreference = {
      widgetId: entry.id,
      visible: entry.id === changed ? visible : p ? p.visible !== false : true,
      position: p ? p.position : entry.position,
      size: p ? p.size : entry.size,
    };
    const period = p && p.period != null ? p.period : entry.period;
    if (period !== undefined) out.period = period;
    return out;
  });
}

/** An open supplier item as the frame's worklist carries it. */
export interface OpenSupplierItem {
  openItemId?: string;
  supplierName?: string | null;
  invoiceNumber?: string | null;
  openMinor?: number;
  archivedAt?: string | null;
  dueDate?: string | null;
  plannedPaymentDate?: string | null;
  dueIndicator?: string | null;
}

/** The items still to pay: an open amount above 0, not archived. */
export function openItems(items: readonly unknown[]): OpenSupplierItem[] {
  return items.filter((raw): raw is OpenSupplierItem => {
    if (!raw || typeof raw !== 'object') return false;
    const item = raw as OpenSupplierItem;
    return typeof item.openMinor === 'number' && item.openMinor > 0 && !item.archivedAt;
  });
}

export function hasData(dashboard: Dashboard, items: readonly unknown[], creditorDraftCount: number): boolean {
  return dashboard.hasNoPostedEntries === false || openItems(items).length > 0 || creditorDraftCount > 0;
}

/** "Guten Tag" and, when there is one, ", " and the first name. */
export function greeting(displayName: string | null | undefined): string {
  const trimmed = (displayName ?? '').trim();
  if (trimmed === '' || trimmed.includes('@')) return 'Guten Tag';
  const first = trimmed.split(/\s+/u)[0];
  return first ? `Guten Tag, ${first}` : 'Guten Tag';
}

function dateKey(item: OpenSupplierItem): string {
  return item.plannedPaymentDate || item.dueDate || '9999-12-31';
}

/** The five open items with the earliest planned payment or due date; an item with neither comes last. */
export function upcomingPayments(items: readonly unknown[]): OpenSupplierItem[] {
  return openItems(items)
    .map((item, index) => ({ item, index }))
    .sort((a, b) => {
      const x = dateKey(a.item);
      const y = dateKey(b.item);
      return x < y ? -1 : x > y ? 1 : a.index - b.index;
    })
    .slice(0, 5)
    .map(({ item }) => item);
}

export function paymentState(item: OpenSupplierItem): { label: string; overdue: boolean } {
  switch (item.dueIndicator) {
    case 'overdue':
      return { label: 'Überfällig', overdue: true };
    case 'within_7_days':
      return { label: 'Bald fällig', overdue: false };
    case 'within_30_days':
      return { label: 'Diesen Monat', overdue: false };
    default:
      return { label: item.dueDate || item.plannedPaymentDate ? 'Geplant' : 'Termin offen', overdue: false };
  }
}

export function openInvoicesTotal(items: readonly unknown[]): { total: number; count: number } {
  const open = openItems(items);
  return { total: open.reduce((sum, item) => sum + (item.openMinor ?? 0), 0), count: open.length };
}

export type TaskTone = 'danger' | 'warning' | 'info';
export interface Task {
  label: string;
  detail: string;
  tone: TaskTone;
  target: ModuleId;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function tasks(items: readonly unknown[], creditorDraftCount: number, openDraftCount: number): Task[] {
  const open = openItems(items);
  const overdue = open.filter((i) => i.dueIndicator === 'overdue').length;
  const soon = open.filter((i) => i.dueIndicator === 'within_7_days').length;
  const drafts = creditorDraftCount + openDraftCount;
  const out: Task[] = [];
  if (overdue > 0)
    out.push({
      label: `${overdue} überfällige ${plural(overdue, 'Rechnung', 'Rechnungen')}`,
      detail: 'Lieferantenrechnungen prüfen',
      tone: 'danger',
      target: 'expenses-receipts',
    });
  if (soon > 0)
    out.push({
      label: `${soon} bald fällige ${plural(soon, 'Rechnung', 'Rechnungen')}`,
      detail: 'Fälligkeit innerhalb der nächsten 7 Tage',
      tone: 'warning',
      target: 'expenses-receipts',
    });
  if (drafts > 0)
    out.push({
      label: `${drafts} offene ${plural(drafts, 'Entwurf', 'Entwürfe')}`,
      detail: 'Prüfen oder definitiv buchen',
      tone: 'info',
      target: 'accounting',
    });
  return out;
}

/** The largest absolute value of any series in any month, at least 1. */
export function chartScale(values: readonly number[]): number {
  return values.reduce((r, v) => Math.max(r, Math.abs(v)), 1);
}

/** A bar's height in percent of the chart height. */
export function barPercent(value: number, scale: number): number {
  return Math.max(0, Math.round((Math.abs(value) / scale) * 100));
}

export const MONTH_LABELS = ['Jan', 'Feb', 'Mär', 'Apr', 'Mai', 'Jun', 'Jul', 'Aug', 'Sep', 'Okt', 'Nov', 'Dez'] as const;

/** The de-CH long month name of `month` (1 to 12) in `year`. */
export function monthName(year: number, month: number): string {
  return new Intl.DateTimeFormat('de-CH', { month: 'long', timeZone: 'UTC' }).format(new Date(Date.UTC(year, month - 1, 1)));
}

export function todayText(now: Date): string {
  return new Intl.DateTimeFormat('de-CH', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }).format(now);
}

export function entryStatusLabel(status: string): string {
  if (status === 'draft') return 'Entwurf';
  if (status === 'posted') return 'Gebucht';
  return 'Storniert';
}

/** The message of a failure of the call mechanism (an error object); the screen's own text for every refusal. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && typeof error.message === 'string' && error.message.trim() !== '') return error.message;
  return fallback;
}

export type CardTone = 'success' | 'warning' | 'neutral';
export interface AuthorizationCard {
  label: string;
  detail: string;
  tone: CardTone;
}

const ROLE_LABELS: Record<string, string> = {
  admin: 'Administration',
  bookkeeper: 'Buchhaltung',
  reader: 'Lesezugriff',
};

function expiryText(expiresAt: unknown): string {
  if (typeof expiresAt !== 'string' || expiresAt === '') return 'Gültige Desktop-Anmeldung';
  const at = new Date(expiresAt);
  if (Number.isNaN(at.getTime())) return 'Gültige Desktop-Anmeldung';
  const text = new Intl.DateTimeFormat('de-CH', {
    day: '2-digit',
    month: '2-digit',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  }).format(at);
  return `Gültig bis ${text}`;
}

/** Label, detail and tone of the authorization card, from the frame's authorization status. */
export function authorizationCard(status: unknown): AuthorizationCard {
  if (!status || typeof status !== 'object') return { label: 'Wird geprüft', detail: 'Desktop-Anmeldung wird geprüft.', tone: 'neutral' };
  const s = status as { valid?: unknown; role?: unknown; expiresAt?: unknown; message?: unknown };
  if (s.valid === true) {
    const role = typeof s.role === 'string' ? s.role : '';
    return { label: ROLE_LABELS[role] ?? (role || 'Angemeldet'), detail: expiryText(s.expiresAt), tone: 'success' };
  }
  const message = typeof s.message === 'string' && s.message.trim() !== '' ? s.message : 'Keine gültige Desktop-Berechtigung.';
  return { label: 'Nicht gültig', detail: message, tone: 'warning' };
}

/** The quick actions' labels and shortcuts, by action id. */
export const QUICK_ACTIONS: Record<CreateActionId, { label: string; shortcut: string }> = {
  'manual-booking': { label: 'Manuelle Buchung', shortcut: 'Alt+B' },
  'supplier-invoice': { label: 'Lieferantenrechnung', shortcut: 'Alt+L' },
  'direct-expense': { label: 'Ausgabe erfassen', shortcut: 'Alt+A' },
  'private-expense': { label: 'Private Ausgabe', shortcut: 'Alt+P' },
};
