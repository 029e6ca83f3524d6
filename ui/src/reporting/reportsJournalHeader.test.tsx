import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ReportsScreen } from './ReportsScreen';
import type { ReportsScreenProps } from '../frame/moduleSlots';

afterEach(cleanup);

const YEAR = { from: '2025-01-01', to: '2025-12-31' };

it('names the menu column of the journal for assistive technology without a visible heading', async () => {
  const snapshot = {
    fiscalYearId: 'fy2025',
    fiscalYearStartsOn: YEAR.from,
    fiscalYearEndsOn: YEAR.to,
    from: YEAR.from,
    to: YEAR.to,
    accounts: [],
    journalEntries: [],
    ledgers: [],
    monthlyBudgets: [],
  };
  const repository = {
    getSnapshot: vi.fn(async () => snapshot),
    getEffectiveAccess: vi.fn(async () => ({ tenantId: 't1', role: 'bookkeeper', accountingPermissions: ['read'] })),
    saveMonthlyBudgets: vi.fn(async () => null),
    saveAnnualBudgets: vi.fn(async () => null),
    getBudgetComparison: vi.fn(async () => []),
  };
  render(
    <ReportsScreen
      repository={repository as unknown as ReportsScreenProps['repository']}
      initialPeriod={YEAR}
      onReportChanged={vi.fn()}
    />,
  );
  await screen.findByRole('tablist', { name: 'Auswertungen' });
  fireEvent.click(screen.getByRole('tab', { name: 'Journal' }));
  const journal = screen.getByRole('region', { name: 'Journal' });
  const headers = within(journal).getAllByRole('columnheader');
  expect(headers.map((h) => h.textContent)).toEqual(['Datum', 'Buchung', 'Kontierung', 'Betrag', 'Status', '3-Punkt-Menü']);
  const menu = within(journal).getByRole('columnheader', { name: '3-Punkt-Menü' });
  // The name stands in a visually hidden element: nothing shouts on screen.
  expect(menu.querySelector('.visually-hidden')?.textContent).toBe('3-Punkt-Menü');
});
