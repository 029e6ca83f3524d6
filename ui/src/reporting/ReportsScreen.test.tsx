import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ReportsScreenProps } from '../frame/moduleSlots';
import type { LocalReportingSnapshotRecord, ReportingAccountBalanceRecord } from '../repositories/commandContract';
import { formatMoney } from '../kit';
import { deferred } from '../testStub';
import { ReportsScreen } from './ReportsScreen';
import { REPORT_TEXTS } from './reportsLogic';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const YEAR = { from: '2025-01-01', to: '2025-12-31' };

function row(accountId: string, number: string, name: string, kind: string, extra: Partial<ReportingAccountBalanceRecord> = {}) {
  return {
    accountId, number, name, kind, openingBalanceMinor: 0, debitMinor: 0, creditMinor: 0, closingBalanceMinor: 0,
    actualMinor: 0, budgetMinor: 0, varianceMinor: 0, hasBudget: false, ...extra,
  };
}

function snapshot(period = YEAR, extra: Partial<LocalReportingSnapshotRecord> = {}): LocalReportingSnapshotRecord {
  const accounts = [
    row('a1020', '1020', 'Bank', 'asset', { debitMinor: 50_000, closingBalanceMinor: 50_000, actualMinor: 50_000 }),
    row('a2000', '2000', 'Kreditoren', 'liability', { creditMinor: 50_000, closingBalanceMinor: -50_000, actualMinor: -50_000 }),
    row('a3000', '3000', 'Ertrag', 'revenue', { hasBudget: true, budgetMinor: 1_000, varianceMinor: -1_000 }),
    row('a6000', '6000', 'Miete', 'expense'),
  ];
  return {
    fiscalYearId: 'fy2025',
    fiscalYearStartsOn: YEAR.from,
    fiscalYearEndsOn: YEAR.to,
    from: period.from,
    to: period.to,
    accounts,
    journalEntries: [
      {
        id: 'e1', fiscalYearId: 'fy2025', fiscalYearAssignmentRequired: false, documentNumber: null, bookedOn: '2025-03-05',
        description: 'Einlage', displayReference: null, referenceEditable: true, reference: null, note: null, status: 'posted',
        totalMinor: 50_000, reversalOfId: null, reversedById: null, createdAt: '1', postedAt: '1', attachmentCount: 0,
        metadataCorrectionAllowed: true,
        lines: [
          { accountId: 'a1020', accountNumber: '1020', accountName: 'Bank', debitMinor: 50_000, creditMinor: 0 },
          { accountId: 'a2000', accountNumber: '2000', accountName: 'Kreditoren', debitMinor: 0, creditMinor: 50_000 },
        ],
      },
    ],
    ledgers: accounts.map((a) => ({
      accountId: a.accountId,
      openingBalanceMinor: 0,
      lines: a.accountId === 'a1020'
        ? [{ entryId: 'e1', bookedOn: '2025-03-05', description: 'Einlage', reference: null, debitMinor: 50_000, creditMinor: 0, runningBalanceMinor: 50_000 }]
        : [],
    })),
    // The stored rows of the period's months.
    monthlyBudgets: [{ accountId: 'a3000', monthKey: '2025-12', amountMinor: 1_000 }].filter(
      (b) => b.monthKey >= period.from.slice(0, 7) && b.monthKey <= period.to.slice(0, 7),
    ),
    ...extra,
  };
}

function repository(permissions = ['read', 'book']) {
  return {
    getSnapshot: vi.fn(async (p: { from: string; to: string }) => snapshot(p)),
    getEffectiveAccess: vi.fn(async () => ({ tenantId: 't1', role: 'bookkeeper', accountingPermissions: permissions })),
    saveMonthlyBudgets: vi.fn(async () => null),
    saveAnnualBudgets: vi.fn(async () => null),
    getBudgetComparison: vi.fn(async () => []),
  };
}

function mount(repo = repository(), overrides: Partial<ReportsScreenProps> = {}) {
  const onReportChanged = vi.fn();
  const props = { repository: repo as unknown as ReportsScreenProps['repository'], initialPeriod: YEAR, onReportChanged, ...overrides };
  const view = render(<ReportsScreen {...props} />);
  return { ...view, repo, onReportChanged, props };
}

const tab = (name: string) => fireEvent.click(screen.getByRole('tab', { name }));

describe('ReportsScreen', () => {
  it('shows the loading view and calls nothing without an active year', () => {
    const { repo } = mount(repository(), { initialPeriod: null });
    expect(screen.getByRole('heading', { level: 1, name: 'Auswertungen' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Geschäftsjahr wird nativ geladen …');
    expect(repo.getSnapshot).not.toHaveBeenCalled();
    expect(repo.getEffectiveAccess).not.toHaveBeenCalled();
  });

  it('shows the figures of every method without a sentence of its own above them', async () => {
    for (const method of ['income_expense', 'cash_book', 'accrual'] as const) {
      const view = mount(repository(), { accountingMethod: method });
      await screen.findByRole('tablist', { name: 'Auswertungen' });
      expect(screen.queryByRole('note')).toBeNull();
      expect(screen.queryByText(/lesen nur das Journal/)).toBeNull();
      view.unmount();
    }
  });

  it('shows the whole year once loaded, with one snapshot call for it', async () => {
    const { repo } = mount();
    await screen.findByRole('tablist', { name: 'Auswertungen' });
    expect(repo.getSnapshot).toHaveBeenCalledTimes(1);
    expect(repo.getSnapshot).toHaveBeenCalledWith(YEAR);
    expect(screen.getByRole('tab', { name: 'Budget' }).getAttribute('aria-selected')).toBe('true');
    expect(repo.getBudgetComparison).not.toHaveBeenCalled();
    tab('Bilanz');
    const liabilities = screen.getByText('Passiven').closest('details') as HTMLElement;
    expect(within(liabilities).getByText('2000 – Kreditoren')).toBeTruthy();
    // A credit balance shows as a negative amount; no total line.
    // The sign stands with the number: "CHF -500.00".
    expect(within(liabilities).getByText('CHF -500.00')).toBeTruthy();
    expect(screen.queryByText('Ertrag')).toBeNull();
    tab('Journal');
    expect(screen.getByText('Soll: 1020 – Bank · Haben: 2000 – Kreditoren')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Weitere Aktionen für Einlage' })).toBeTruthy();
    tab('Kontoblätter');
    expect(screen.getByText('Eröffnungssaldo:')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Konto'), { target: { value: 'a6000' } });
    expect(screen.getByText('Keine Kontoblattzeilen im ausgewählten Zeitraum.')).toBeTruthy();
  });

  it('loads the whole year a second time for a narrowed period', async () => {
    const { repo } = mount();
    await screen.findByRole('tablist');
    fireEvent.change(screen.getByLabelText('Von'), { target: { value: '2025-04-01' } });
    fireEvent.change(screen.getByLabelText('Bis'), { target: { value: '2025-06-30' } });
    expect(repo.getSnapshot).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Neu laden' }));
    await waitFor(() => expect(repo.getSnapshot).toHaveBeenCalledTimes(3));
    expect(repo.getSnapshot.mock.calls[1][0]).toEqual({ from: '2025-04-01', to: '2025-06-30' });
    expect(repo.getSnapshot.mock.calls[2][0]).toEqual(YEAR);
    // The year column still sums the whole year's months.
    await waitFor(() => expect((screen.getByLabelText('Jahresbudget 3000 – Ertrag') as HTMLInputElement).value).toBe('10.00'));
    // The budget month stays as chosen (the month of the year's end at the first load).
    expect((screen.getByLabelText('Budgetmonat') as HTMLInputElement).value).toBe('2025-12');
    expect((screen.getByLabelText('Monatsbudget 3000 – Ertrag') as HTMLInputElement).value).toBe('');
  });

  it('shows only the later of two quick loads', async () => {
    const repo = repository();
    let releaseFirst: () => void = () => {};
    const first = new Promise<void>((resolve) => {
      releaseFirst = resolve;
    });
    mount(repo);
    await screen.findByRole('tablist');
    repo.getSnapshot.mockImplementationOnce(async (p) => {
      await first;
      return snapshot(p, { fiscalYearId: 'stale', accounts: [row('old', '1', 'Alt', 'asset')] });
    });
    fireEvent.click(screen.getByRole('button', { name: 'Neu laden' }));
    fireEvent.click(screen.getByRole('button', { name: 'Neu laden' }));
    await waitFor(() => expect(repo.getSnapshot).toHaveBeenCalledTimes(3));
    await act(async () => {
      releaseFirst();
      await first;
    });
    tab('Kontenplan');
    expect(screen.queryByText('1 – Alt')).toBeNull();
    expect(screen.getByText('1020 – Bank')).toBeTruthy();
  });

  it('saves annual amounts before monthly ones, then reloads and reports the change', async () => {
    const { repo, onReportChanged } = mount();
    await screen.findByRole('tablist');
    fireEvent.click(screen.getByRole('button', { name: 'Alle Konten anzeigen' }));
    fireEvent.change(screen.getByLabelText('Jahresbudget 6000 – Miete'), { target: { value: '1200' } });
    fireEvent.change(screen.getByLabelText('Monatsbudget 3000 – Ertrag'), { target: { value: '1,5' } });
    fireEvent.change(screen.getByLabelText('Monatsbudget 1020 – Bank'), { target: { value: '-5' } });
    fireEvent.change(screen.getByLabelText('Jahresbudget 2000 – Kreditoren'), { target: { value: '01' } });
    const order: string[] = [];
    repo.saveAnnualBudgets.mockImplementation(async () => {
      order.push('annual');
      return null;
    });
    repo.saveMonthlyBudgets.mockImplementation(async () => {
      order.push('monthly');
      return null;
    });
    // A text that is no amount refuses the whole save and names its account; nothing is sent.
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    const refusal = await screen.findByText(/Das Budget wurde nicht gespeichert/);
    expect(refusal.textContent).toContain('1020 – Bank');
    expect(refusal.textContent).toContain('2000 – Kreditoren');
    expect(screen.getByLabelText('Monatsbudget 1020 – Bank').getAttribute('aria-invalid')).toBe('true');
    expect(repo.saveAnnualBudgets).not.toHaveBeenCalled();
    expect(repo.saveMonthlyBudgets).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Monatsbudget 1020 – Bank'), { target: { value: '' } });
    fireEvent.change(screen.getByLabelText('Jahresbudget 2000 – Kreditoren'), { target: { value: '' } });
    fireEvent.change(screen.getByLabelText('Jahresbudget 6000 – Miete'), { target: { value: "1'200" } });
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    await waitFor(() => expect(onReportChanged).toHaveBeenCalledTimes(1));
    expect(order).toEqual(['annual', 'monthly']);
    // The confirmation names what the store holds after the save.
    const confirmation = await screen.findByRole('status');
    expect(confirmation.textContent).toContain('Das Budget wurde gespeichert.');
    expect(confirmation.textContent?.replace(/\s/g, ' ')).toContain('3000 – Ertrag: Jahresbudget CHF 10.00, Dezember 2025 CHF 10.00');
    expect(repo.saveAnnualBudgets).toHaveBeenCalledWith([{ accountId: 'a6000', amountMinor: 120_000 }]);
    expect(repo.saveMonthlyBudgets).toHaveBeenCalledWith([{ accountId: 'a3000', monthKey: '2025-12', amountMinor: 150 }]);
    expect(repo.getSnapshot).toHaveBeenCalledTimes(2);
    // The saved edits are gone; the field shows the stored amount again.
    expect((screen.getByLabelText('Monatsbudget 3000 – Ertrag') as HTMLInputElement).value).toBe('10.00');
  });

  it('words a save from the reload only while that reload is the current one', async () => {
    const repo = repository();
    const { onReportChanged } = mount(repo);
    await screen.findByRole('tablist');
    // The reload after the save fails: the save is confirmed without figures.
    repo.getSnapshot.mockRejectedValueOnce('Verbindung unterbrochen');
    fireEvent.change(screen.getByLabelText('Jahresbudget 3000 – Ertrag'), { target: { value: '5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    await waitFor(() => expect(onReportChanged).toHaveBeenCalledTimes(1));
    expect((await screen.findByRole('status')).textContent).toBe(REPORT_TEXTS.savedNotShown);
    expect(screen.getByRole('alert').textContent).toBe(REPORT_TEXTS.loadFailed);
    // A newer load overtakes the save's reload: the stale answer words nothing and is not shown.
    const held = deferred<ReturnType<typeof snapshot>>();
    repo.getSnapshot.mockImplementationOnce(() => held.promise);
    fireEvent.change(screen.getByLabelText('Jahresbudget 3000 – Ertrag'), { target: { value: '7' } });
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    await waitFor(() => expect(repo.getSnapshot).toHaveBeenCalledTimes(3));
    fireEvent.click(screen.getByRole('button', { name: 'Neu laden' }));
    await waitFor(() => expect(repo.getSnapshot).toHaveBeenCalledTimes(4));
    await act(async () => held.resolve(snapshot(YEAR, { accounts: [row('old', '1', 'Alt', 'asset')] })));
    await waitFor(() => expect(onReportChanged).toHaveBeenCalledTimes(2));
    expect(screen.getByRole('status').textContent).toBe(REPORT_TEXTS.savedNotShown);
    tab('Kontenplan');
    expect(screen.queryByText('1 – Alt')).toBeNull();
    expect(screen.getByText('3000 – Ertrag')).toBeTruthy();
  });

  it('sends nothing when no typed amount has a value, and keeps other months pending', async () => {
    const { repo } = mount();
    await screen.findByRole('tablist');
    fireEvent.change(screen.getByLabelText('Monatsbudget 3000 – Ertrag'), { target: { value: '5' } });
    fireEvent.change(screen.getByLabelText('Budgetmonat'), { target: { value: '2025-11' } });
    expect((screen.getByLabelText('Monatsbudget 3000 – Ertrag') as HTMLInputElement).value).toBe('');
    fireEvent.change(screen.getByLabelText('Monatsbudget 3000 – Ertrag'), { target: { value: '1.234' } });
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Budget speichern' })).toBeTruthy());
    expect(repo.saveMonthlyBudgets).not.toHaveBeenCalled();
    expect(repo.saveAnnualBudgets).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Budgetmonat'), { target: { value: '2025-12' } });
    expect((screen.getByLabelText('Monatsbudget 3000 – Ertrag') as HTMLInputElement).value).toBe('5');
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    await waitFor(() => expect(repo.saveMonthlyBudgets).toHaveBeenCalledWith([{ accountId: 'a3000', monthKey: '2025-12', amountMinor: 500 }]));
  });

  it('shows no fields and no save button without the book permission', async () => {
    mount(repository(['read', 'review']));
    await screen.findByRole('tablist');
    expect(screen.queryByRole('button', { name: 'Budget speichern' })).toBeNull();
    expect(screen.queryByLabelText(/Monatsbudget/)).toBeNull();
    expect(screen.queryByLabelText(/Jahresbudget/)).toBeNull();
    const cells = (name: string) => [...(screen.getByText(name).closest('tr') as HTMLElement).querySelectorAll('td')];
    expect(cells('3000 – Ertrag').slice(4).map((c) => c.textContent)).toEqual([formatMoney(1_000), formatMoney(1_000)]);
    fireEvent.click(screen.getByRole('button', { name: 'Alle Konten anzeigen' }));
    expect(cells('6000 – Miete').slice(4).map((c) => c.textContent)).toEqual(['—', '—']);
  });

  it('answers refusals with its own two texts only', async () => {
    const repo = repository();
    repo.getSnapshot.mockRejectedValueOnce('Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.');
    mount(repo);
    expect((await screen.findByRole('alert')).textContent).toBe('Auswertungen konnten nicht geladen werden.');
    expect(screen.queryByRole('tablist')).toBeNull();
  });

  it('keeps the snapshot and every edit when a save fails', async () => {
    const repo = repository();
    repo.saveAnnualBudgets.mockRejectedValueOnce('Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.');
    mount(repo);
    await screen.findByRole('tablist');
    fireEvent.change(screen.getByLabelText('Jahresbudget 3000 – Ertrag'), { target: { value: '99' } });
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Budget konnte nicht gespeichert werden.');
    expect((screen.getByLabelText('Jahresbudget 3000 – Ertrag') as HTMLInputElement).value).toBe('99');
    expect(screen.getByRole('tablist')).toBeTruthy();
    // An error object of the call mechanism shows its message.
    repo.saveAnnualBudgets.mockRejectedValueOnce(new Error('Verbindung unterbrochen'));
    fireEvent.click(screen.getByRole('button', { name: 'Budget speichern' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Verbindung unterbrochen'));
  });

  it('prints through the browser and heads the print with the open tab', async () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    mount();
    await screen.findByRole('tablist');
    tab('Kontoblätter');
    expect(screen.getByRole('heading', { level: 2, name: 'Druckansicht: Kontoblätter' })).toBeTruthy();
    expect(screen.getByText('Konto: 1020 – Bank')).toBeTruthy();
    expect(screen.getByText('01.01.25 – 31.12.25')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Als PDF drucken' }));
    expect(print).toHaveBeenCalledTimes(1);
  });
});
