import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DashboardScreenProps } from '../frame/moduleSlots';
import type { LocalAccountingDashboardRecord } from '../repositories/commandContract';
import { formatMoney } from '../kit';
import { DashboardScreen, sideShares } from './DashboardScreen';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const zero = { revenueMinor: 0, expenseMinor: 0, resultMinor: 0, entryCount: 0 };

function figures(extra: Partial<LocalAccountingDashboardRecord> = {}): LocalAccountingDashboardRecord {
  const months = Array.from({ length: 12 }, (_, i) => ({ month: i + 1, ...zero }));
  months[2] = { month: 3, revenueMinor: 50, expenseMinor: 250, resultMinor: -200, entryCount: 2 };
  return {
    year: 2025,
    currentMonth: { revenueMinor: 123_45, expenseMinor: 100, resultMinor: 122_45, entryCount: 2 },
    currentYear: zero,
    months,
    openDraftCount: 0,
    recentEntries: [],
    expenseStructure: [],
    statusCounts: { draftCount: 0, postedCount: 2, reversedCount: 0 },
    hasNoPostedEntries: false,
    ...extra,
  };
}

type Repo = DashboardScreenProps['repository'];

function repository(over: Partial<Record<keyof Repo, unknown>> = {}): Repo {
  return {
    getDashboard: vi.fn(async () => figures()),
    getPreferences: vi.fn(async () => []),
    savePreferences: vi.fn(async () => null),
    getEffectiveAccess: vi.fn(async () => ({ tenantId: 't1', role: 'bookkeeper', accountingPermissions: ['read'] })),
    ...over,
  } as unknown as Repo;
}

function props(repo: Repo, extra: Partial<DashboardScreenProps> = {}): DashboardScreenProps {
  return {
    repository: repo,
    authorizationStatus: { valid: true, role: 'bookkeeper', expiresAt: null, message: null },
    refreshKey: 0,
    sessionGeneration: 1,
    tenantId: 't1',
    displayName: 'Anna Muster',
    openSupplierItems: [],
    creditorDraftCount: 0,
    createActions: [],
    onCreate: vi.fn(),
    onNavigate: vi.fn(),
    ...extra,
  };
}

const LOAD_FAILED = 'Die lokale Buchhaltungsübersicht konnte nicht geladen werden.';
const SAVE_FAILED = 'Die Dashboard-Konfiguration konnte nicht gespeichert werden.';

describe('DashboardScreen', () => {
  it('shows the cards, the charts beside the task card and the widgets of a book with entries', async () => {
    render(<DashboardScreen {...props(repository())} />);
    const cards = await screen.findByRole('region', { name: 'Finanzkennzahlen' });
    expect(within(cards).getByText('Einnahmen (Monat)').parentElement?.textContent).toContain(formatMoney(123_45));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Guten Tag, Anna');
    expect(screen.getByText(/Geschäftsjahr 2025/)).toBeTruthy();
    const insight = screen.getByRole('region', { name: 'Finanzübersicht' });
    expect(within(insight).getByRole('region', { name: 'Ergebnisentwicklung' })).toBeTruthy();
    expect(within(insight).getByText('Keine offenen Hinweise vorhanden.')).toBeTruthy();
    // March's result of −200 is the scale: 100 % in the negative colour.
    const bar = within(insight).getByRole('img', { name: /^Mär Ergebnis:/ });
    expect(bar.style.height).toBe('100%');
    expect(bar.className).toContain('is-negative');
    expect(screen.getByRole('region', { name: 'Buchungsaktivität' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('draws a negative month below the zero line, in every chart, with the axis naming the range', async () => {
    const months = Array.from({ length: 12 }, (_, i) => ({ month: i + 1, ...zero }));
    months[0] = { month: 1, revenueMinor: 400_00, expenseMinor: 100_00, resultMinor: 300_00, entryCount: 3 };
    // December: a supplier credit larger than the month's expenses.
    months[11] = { month: 12, revenueMinor: 0, expenseMinor: -200_00, resultMinor: 200_00, entryCount: 1 };
    render(<DashboardScreen {...props(repository({ getDashboard: vi.fn(async () => figures({ months })) }))} />);
    const trend = await screen.findByRole('region', { name: 'Einnahmen und Ausgaben' });
    const december = within(trend).getByRole('img', { name: /^Dez Ausgaben:/ });
    expect(december.className).toContain('is-negative');
    expect(december.closest('.dashboard-chart-row')?.className).toContain('is-below');
    expect(december.style.height).toBe('100%');
    const january = within(trend).getByRole('img', { name: /^Jan Einnahmen:/ });
    expect(january.closest('.dashboard-chart-row')?.className).toContain('is-above');
    expect(january.style.height).toBe('100%');
    const axis = trend.querySelector('.dashboard-chart-axis')?.textContent?.replace(/\s/g, ' ');
    expect(axis).toContain("CHF 400.00");
    expect(axis).toContain('CHF 0.00');
    expect(axis).toContain('CHF -200.00');
  });

  it('shows the empty state with the draft line when there is nothing booked', async () => {
    const repo = repository({ getDashboard: vi.fn(async () => figures({ hasNoPostedEntries: true, openDraftCount: 3 })) });
    render(<DashboardScreen {...props(repo)} />);
    expect(await screen.findByText('Noch keine gebuchten Buchungen vorhanden')).toBeTruthy();
    expect(screen.getByText('3 offene Buchungsentwürfe sind vorhanden.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Finanzkennzahlen' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Dashboard anpassen' })).toBeTruthy();
  });

  it('shows only its own text for a refused load, and keeps the last figures when a reload fails', async () => {
    const getDashboard = vi
      .fn()
      .mockRejectedValueOnce('Das aktive Geschäftsjahr ist geschlossen und kann nicht im Dashboard angezeigt werden.')
      .mockResolvedValueOnce(figures())
      .mockRejectedValueOnce('Lokale Datenbank ist gesperrt.')
      .mockRejectedValueOnce(new Error('Verbindung zum Programm unterbrochen'));
    const repo = repository({ getDashboard });
    const view = render(<DashboardScreen {...props(repo)} />);
    expect((await screen.findByRole('alert')).textContent).toBe(LOAD_FAILED);
    expect(screen.queryByRole('region', { name: 'Finanzkennzahlen' })).toBeNull();
    view.rerender(<DashboardScreen {...props(repo, { refreshKey: 1 })} />);
    await screen.findByRole('region', { name: 'Finanzkennzahlen' });
    expect(screen.queryByRole('alert')).toBeNull();
    view.rerender(<DashboardScreen {...props(repo, { refreshKey: 2 })} />);
    expect((await screen.findByRole('alert')).textContent).toBe(LOAD_FAILED);
    expect(screen.getByRole('region', { name: 'Finanzkennzahlen' })).toBeTruthy();
    // A failure of the call mechanism itself shows its message.
    view.rerender(<DashboardScreen {...props(repo, { refreshKey: 3 })} />);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Verbindung zum Programm unterbrochen'));
  });

  it('drops the answer of a load that a newer one replaced', async () => {
    let answerFirst: (value: unknown) => void = () => {};
    const getDashboard = vi
      .fn()
      .mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce(figures({ year: 2026 }));
    const repo = repository({ getDashboard });
    const view = render(<DashboardScreen {...props(repo)} />);
    view.rerender(<DashboardScreen {...props(repo, { refreshKey: 1 })} />);
    await screen.findByText(/Geschäftsjahr 2026/);
    await act(async () => answerFirst(figures({ year: 1999 })));
    expect(screen.queryByText(/Geschäftsjahr 1999/)).toBeNull();
    expect(screen.getByText(/Geschäftsjahr 2026/)).toBeTruthy();
  });

  it('hides a widget by saving all seven entries, and keeps the list when a save fails', async () => {
    const savePreferences = vi.fn().mockResolvedValueOnce(null).mockRejectedValueOnce('Dashboard-Konfiguration ist ungültig.');
    const repo = repository({
      savePreferences,
      getPreferences: vi.fn(async () => [{ widgetId: 'dashboard.recent_entries', visible: true, position: 50, size: 'small', period: null }]),
    });
    render(<DashboardScreen {...props(repo)} />);
    const recent = await screen.findByRole('region', { name: 'Letzte Buchungen' });
    expect(recent.className).toContain('is-small');
    fireEvent.click(screen.getByRole('button', { name: 'Dashboard anpassen' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Buchungsaktivität' }));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Buchungsaktivität' })).toBeNull());
    const saved = savePreferences.mock.calls[0][0];
    expect(saved).toHaveLength(7);
    expect(saved.filter((p: { visible: boolean }) => !p.visible).map((p: { widgetId: string }) => p.widgetId)).toEqual(['dashboard.activity']);
    expect(saved[0]).toEqual({ widgetId: 'dashboard.recent_entries', visible: true, position: 50, size: 'small' });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Letzte Buchungen' }));
    expect((await screen.findByRole('alert')).textContent).toBe(SAVE_FAILED);
    expect(screen.getByRole('region', { name: 'Letzte Buchungen' })).toBeTruthy();
    expect((screen.getByRole('checkbox', { name: 'Letzte Buchungen' }) as HTMLInputElement).checked).toBe(true);
    expect(repo.getDashboard).toHaveBeenCalledTimes(1);
  });

  it('offers no widget when the preferences cannot be loaded, but shows cards and tasks', async () => {
    const repo = repository({ getPreferences: vi.fn(async () => Promise.reject('Lokale Datenbank ist gesperrt.')) });
    render(<DashboardScreen {...props(repo, { openSupplierItems: [
          {
            openItemId: 'oi-1', documentId: 'd-1', supplierContactId: 's-1', supplierName: 'Alpha AG', internalNumber: null,
            invoiceNumber: 'R-1', archivedAt: null, status: 'open', dueDate: '2025-01-31', plannedPaymentDate: null,
            dueIndicator: 'overdue', totalMinor: 500, paidMinor: 0, openMinor: 500,
          },
        ] })} />);
    await screen.findByRole('region', { name: 'Finanzkennzahlen' });
    expect(screen.getByRole('button', { name: /1 überfällige Rechnung/ })).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Letzte Buchungen' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Dashboard anpassen' }));
    expect(screen.queryAllByRole('checkbox')).toHaveLength(0);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('calls the frame with the quick actions and keeps customising off without a valid authorization', async () => {
    const onCreate = vi.fn();
    const repo = repository();
    render(
      <DashboardScreen
        {...props(repo, {
          onCreate,
          authorizationStatus: { valid: false, message: 'Die Desktop-Berechtigung ist abgelaufen. Bitte melden Sie sich erneut an.' },
          createActions: [{ id: 'manual-booking', label: 'Neue Buchung', shortcut: 'Alt+B', key: 'b' }],
        })}
      />,
    );
    fireEvent.click(await screen.findByRole('button', { name: /Manuelle Buchung/ }));
    expect(onCreate).toHaveBeenCalledWith('manual-booking');
    expect((screen.getByRole('button', { name: 'Dashboard anpassen' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Die Desktop-Berechtigung ist abgelaufen. Bitte melden Sie sich erneut an.')).toBeTruthy();
  });
});

describe('the chart sides', () => {
  it.each<[string, number, number, [number, number]]>([
    ['a small loss under large months keeps room for its label', 2_000_000, 49_800, [2_000_000, 512_450]],
    ['a small gain over a large loss keeps room for its label', 10_000, 300_000, [77_500, 300_000]],
    ['sides of a like size keep their own', 60_000, 40_000, [60_000, 40_000]],
    ['no negative month draws one side', 50_000, 0, [50_000, 0]],
    ['only negative months draw the side below', 0, 30_000, [0, 30_000]],
  ])('%s', (_name, above, below, expected) => {
    expect(sideShares(above, below)).toEqual(expected);
  });
});
