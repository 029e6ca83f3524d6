import { describe, expect, it } from 'vitest';
import type { Dashboard } from './dashboardLogic';
import {
  WIDGET_CATALOGUE,
  authorizationCard,
  barPercent,
  chartScale,
  greeting,
  hasData,
  shownWidgets,
  tasks,
  toggledPreferences,
  upcomingPayments,
} from './dashboardLogic';

function dashboard(hasNoPostedEntries: boolean): Dashboard {
  const zero = { revenueMinor: 0, expenseMinor: 0, resultMinor: 0, entryCount: 0 };
  return {
    year: 2025,
    currentMonth: zero,
    currentYear: zero,
    months: Array.from({ length: 12 }, (_, i) => ({ month: i + 1, ...zero })),
    openDraftCount: 0,
    recentEntries: [],
    expenseStructure: [],
    statusCounts: { draftCount: 0, postedCount: 0, reversedCount: 0 },
    hasNoPostedEntries,
  };
}

const item = (extra: Record<string, unknown>) => ({ openItemId: 'o', supplierName: 'S', invoiceNumber: 'R', openMinor: 100, archivedAt: null, ...extra });

describe('hasData', () => {
  it.each([
    ['posted entries', false, [], 0, true],
    ['nothing at all', true, [], 0, false],
    ['one open supplier invoice', true, [item({})], 0, true],
    ['an item paid in full', true, [item({ openMinor: 0 })], 0, false],
    ['an archived item', true, [item({ archivedAt: '2025-01-01' })], 0, false],
    ['a creditor draft', true, [], 1, true],
  ])('%s', (_name, noPosted, items, drafts, expected) => {
    expect(hasData(dashboard(noPosted), items, drafts)).toBe(expected);
  });
});

describe('greeting', () => {
  it.each([
    ['Anna Muster', 'Guten Tag, Anna'],
    ['  Anna   Beate Muster ', 'Guten Tag, Anna'],
    ['Anna', 'Guten Tag, Anna'],
    ['anna@example.ch', 'Guten Tag'],
    ['Anna @ Muster', 'Guten Tag'],
    ['', 'Guten Tag'],
    ['   ', 'Guten Tag'],
  ])('%j', (name, expected) => {
    expect(greeting(name)).toBe(expected);
  });
});

describe('chart scale', () => {
  it('gives 50, −200 and 0 bars of 25 %, 100 % and 0 %', () => {
    const scale = chartScale([50, -200, 0]);
    expect([50, -200, 0].map((v) => barPercent(v, scale))).toEqual([25, 100, 0]);
  });
  it('keeps at least 1, so all zero months give 0 %', () => {
    expect(chartScale([0, 0, 0])).toBe(1);
    expect(barPercent(0, chartScale([0, 0]))).toBe(0);
  });
  it('rounds to whole percent', () => {
    expect(barPercent(1, 3)).toBe(33);
    expect(barPercent(2, 3)).toBe(67);
  });
});

describe('upcoming payments', () => {
  it('lists the five with the earliest planned payment or due date, an item without either last', () => {
    const items = [
      item({ openItemId: 'none' }),
      item({ openItemId: 'd5', dueDate: '2025-05-01' }),
      item({ openItemId: 'p2', dueDate: '2025-09-01', plannedPaymentDate: '2025-02-01' }),
      item({ openItemId: 'd3', dueDate: '2025-03-01' }),
      item({ openItemId: 'd4', dueDate: '2025-04-01' }),
      item({ openItemId: 'd1', dueDate: '2025-01-01' }),
      item({ openItemId: 'paid', dueDate: '2024-01-01', openMinor: 0 }),
    ];
    expect(upcomingPayments(items).map((i) => i.openItemId)).toEqual(['d1', 'p2', 'd3', 'd4', 'd5']);
    expect(upcomingPayments(items.slice(0, 3)).map((i) => i.openItemId)).toEqual(['p2', 'd5', 'none']);
  });
});

describe('tasks', () => {
  it('counts overdue and soon-due items and the drafts of both kinds', () => {
    const items = [item({ dueIndicator: 'overdue' }), item({ dueIndicator: 'overdue' }), item({ dueIndicator: 'within_7_days' })];
    expect(tasks(items, 1, 0)).toEqual([
      { label: '2 überfällige Rechnungen', detail: 'Lieferantenrechnungen prüfen', tone: 'danger', target: 'expenses-receipts' },
      { label: '1 bald fällige Rechnung', detail: 'Fälligkeit innerhalb der nächsten 7 Tage', tone: 'warning', target: 'expenses-receipts' },
      { label: '1 offene Entwurf', detail: 'Prüfen oder definitiv buchen', tone: 'info', target: 'accounting' },
    ]);
    expect(tasks([], 1, 2).map((t) => t.label)).toEqual(['3 offene Entwürfe']);
    expect(tasks([item({ dueIndicator: 'overdue', archivedAt: 'x' })], 0, 0)).toEqual([]);
  });
});

describe('widgets', () => {
  it('shows every catalogue entry by default, in default positions', () => {
    expect(shownWidgets([]).map((w) => w.entry.id)).toEqual(WIDGET_CATALOGUE.map((e) => e.id));
  });
  it('drops hidden ones, takes stored sizes and positions, and keeps catalogue order on a tie', () => {
    const shown = shownWidgets([
      { widgetId: 'dashboard.recent_entries', visible: true, position: 100, size: 'small' },
      { widgetId: 'dashboard.activity', visible: false, position: 1, size: 'medium' },
      { widgetId: 'dashboard.accounting_status', visible: true, position: 55, size: 'wide' },
    ]);
    expect(shown.map((w) => `${w.entry.id}:${w.size}`)).toEqual([
      'dashboard.upcoming_supplier_payments:medium',
      'dashboard.accounting_status:wide',
      'dashboard.income_expense_trend:wide',
      'dashboard.result_trend:wide',
      'dashboard.expense_structure:medium',
      'dashboard.recent_entries:small',
    ]);
  });
  it('hiding one saves all seven, only that one hidden, positions, sizes and periods as before', () => {
    const stored = [{ widgetId: 'dashboard.recent_entries', visible: true, position: 7, size: 'small', period: 'month' }];
    expect(toggledPreferences(stored, 'dashboard.activity', false)).toEqual([
      { widgetId: 'dashboard.recent_entries', visible: true, position: 7, size: 'small', period: 'month' },
      { widgetId: 'dashboard.upcoming_supplier_payments', visible: true, position: 55, size: 'medium' },
      { widgetId: 'dashboard.accounting_status', visible: true, position: 60, size: 'medium' },
      { widgetId: 'dashboard.income_expense_trend', visible: true, position: 70, size: 'wide', period: 'year' },
      { widgetId: 'dashboard.result_trend', visible: true, position: 80, size: 'wide', period: 'year' },
      { widgetId: 'dashboard.expense_structure', visible: true, position: 90, size: 'medium', period: 'year' },
      { widgetId: 'dashboard.activity', visible: false, position: 100, size: 'medium', period: 'year' },
    ]);
  });
});

describe('authorization card', () => {
  it('shows the role and expiry of a valid status and the message of an invalid one', () => {
    const valid = authorizationCard({ valid: true, role: 'bookkeeper', expiresAt: '2026-05-04T10:30:00.000Z', message: null });
    expect(valid.label).toBe('Buchhaltung');
    expect(valid.detail).toMatch(/^Gültig bis 04\.05\.2026/);
    expect(valid.tone).toBe('success');
    expect(authorizationCard({ valid: false, message: 'Die Desktop-Berechtigung ist abgelaufen.' })).toEqual({
      label: 'Nicht gültig',
      detail: 'Die Desktop-Berechtigung ist abgelaufen.',
      tone: 'warning',
    });
    expect(authorizationCard(null).tone).toBe('neutral');
  });
});
