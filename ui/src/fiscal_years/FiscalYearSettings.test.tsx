import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FiscalYearSettings } from './FiscalYearSettings';
import type { FiscalYearRepository, YearEndPanelProps } from './FiscalYearSettings';
import type { FiscalYearManagementItem } from './fiscalYearTexts';

afterEach(cleanup);

function item(overrides: Partial<FiscalYearManagementItem>): FiscalYearManagementItem {
  return {
    fiscalYearId: 'y',
    startsOn: '2025-01-01',
    endsOn: '2025-12-31',
    status: 'open',
    isActiveWorkingYear: false,
    accountingMethod: null,
    chartVersionId: null,
    chartLabel: null,
    configurationComplete: false,
    configurationReasons: [],
    closeRunSummary: null,
    ...overrides,
  };
}

const ACTIVE = item({
  fiscalYearId: 'y25',
  isActiveWorkingYear: true,
  accountingMethod: 'accrual',
  chartVersionId: 'v1',
  chartLabel: 'Schweizer KMU-Kontenplan (2024.1)',
  configurationComplete: true,
});
const CLOSED = item({
  fiscalYearId: 'y24',
  startsOn: '2024-01-01',
  endsOn: '2024-12-31',
  status: 'closed',
  configurationComplete: false,
  configurationReasons: ['fiscal_year_not_open'],
});
const DRAFT = item({
  fiscalYearId: 'y26',
  startsOn: '2026-01-01',
  endsOn: '2026-12-31',
  configurationReasons: [
    'accounting_method_missing',
    'chart_context_missing',
    'account_roles_missing',
    'standard_accounts_missing',
  ],
});

function fakeRepository(views: FiscalYearManagementItem[][]) {
  let loads = 0;
  const repository = {
    getFiscalYearManagement: vi.fn(async () => views[Math.min(loads++, views.length - 1)]),
    getFiscalYearChartOptions: vi.fn(async () => [{ chartVersionId: 'v1', label: 'Schweizer KMU-Kontenplan (2024.1)' }]),
    createFiscalYearDraft: vi.fn(async () => null),
    confirmFiscalYearMethod: vi.fn(async () => null),
    confirmFiscalYearChart: vi.fn(async () => null),
    copyFiscalYearConfiguration: vi.fn(async () => null),
    activateFiscalYear: vi.fn(async () => null),
  } satisfies FiscalYearRepository;
  return repository;
}

function show(repository: FiscalYearRepository, permissions: string[] = ['read', 'review'], extra = {}) {
  return render(
    <FiscalYearSettings
      repository={repository}
      accountingPermissions={permissions}
      generation={1}
      tenantId="t1"
      {...extra}
    />,
  );
}

async function cards() {
  await screen.findByRole('heading', { name: 'Geschäftsjahr 2025' });
}

describe('fiscal-year settings', () => {
  it('names the roles and default accounts a year lacks with the chart section labels, and links to it', async () => {
    const incompleteActive = item({
      ...ACTIVE,
      configurationComplete: false,
      configurationReasons: ['account_roles_missing', 'standard_accounts_missing'],
    });
    const repository = {
      ...fakeRepository([[incompleteActive, DRAFT]]),
      getChartProvenance: vi.fn(async () => ({ selection: { templateId: 'ch_gmbh_v1' }, label: 'GmbH', customAccounts: [] })),
      previewChartTemplate: vi.fn(async () => ({
        defaults: [
          { defaultKey: 'accounts_payable', roleKey: 'accounts_payable', accountNumber: '2000' },
          { defaultKey: 'cash', roleKey: 'cash', accountNumber: '1000' },
          { defaultKey: 'bank', roleKey: 'bank', accountNumber: '1020' },
        ],
      })),
      getAccountConfiguration: vi.fn(async () => [
        { id: 'a1', number: '1000', name: 'Kasse', assignedRoleKeys: ['cash'], defaultKeys: ['cash'] },
        { id: 'a2', number: '2000', name: 'Kreditoren', assignedRoleKeys: ['accounts_payable'], defaultKeys: [] },
      ]),
    };
    const opened = vi.fn();
    show(repository, ['read', 'review'], { onNavigateToModule: opened });
    const active = await screen.findByRole('region', { name: 'Einrichtung Geschäftsjahr 2025' });
    await within(active).findByText('Fehlende Kontorollen: Bank (im Bereich «Kontenplan & Kontorollen» zuordnen).', { exact: false });
    expect(within(active).getByText('Fehlende Standardkonten: Kreditoren, Bank', { exact: false })).toBeTruthy();
    const draft = screen.getByRole('region', { name: 'Einrichtung Geschäftsjahr 2026' });
    expect(within(draft).getByText('Fehlende Kontorollen: Kreditoren, Kasse, Bank', { exact: false })).toBeTruthy();
    expect(within(draft).getByText('Erforderliche Kontorollen fehlen.')).toBeTruthy();
    expect(screen.queryByText(/account_roles_missing/)).toBeNull();
    fireEvent.click(within(draft).getByRole('button', { name: 'Kontenplan & Kontorollen öffnen' }));
    expect(opened).toHaveBeenCalledWith('account-plan');
    expect(repository.previewChartTemplate).toHaveBeenCalledWith({ templateId: 'ch_gmbh_v1' });
  });

  it('asks the working year of a new tenant for no method or chart, and names what its method needs', async () => {
    const incomeExpense = item({
      ...ACTIVE,
      accountingMethod: 'income_expense',
      configurationComplete: false,
      configurationReasons: ['account_roles_missing'],
    });
    const repository = {
      ...fakeRepository([[incomeExpense]]),
      getChartProvenance: vi.fn(async () => null),
      previewChartTemplate: vi.fn(async () => null),
      getAccountConfiguration: vi.fn(async () => [
        { id: 'a1', number: '1020', name: 'Bank', assignedRoleKeys: ['bank'], defaultKeys: ['bank'] },
        { id: 'a2', number: '4000', name: 'Materialaufwand', assignedRoleKeys: [], defaultKeys: [] },
      ]),
    };
    show(repository);
    const card = await screen.findByRole('region', { name: 'Einrichtung Geschäftsjahr 2025' });
    await within(card).findByText(/Fehlende Kontorollen: .*Aufwand/);
    expect(within(card).queryByRole('combobox')).toBeNull();
    expect(within(card).queryByRole('button', { name: 'Kontenplan bestätigen' })).toBeNull();
    expect(within(card).queryByRole('button', { name: 'Buchhaltungsart bestätigen' })).toBeNull();
  });

  it('needs repository, permissions, generation and tenant', () => {
    render(<FiscalYearSettings repository={fakeRepository([[]])} accountingPermissions={['review']} generation={1} tenantId="" />);
    expect(screen.getByText('Geschäftsjahre können mit der aktuellen Berechtigung nicht verwaltet werden.')).toBeTruthy();
  });

  it('shows a reader every year and its readiness with every control disabled and no chart options', async () => {
    const repository = fakeRepository([[DRAFT, ACTIVE, CLOSED]]);
    show(repository, ['read']);
    await cards();
    const active = screen.getByRole('article', { name: 'Geschäftsjahr 2025' });
    expect(within(active).getByText('Aktives Arbeitsjahr')).toBeTruthy();
    expect(within(active).getByText('Konfiguration vollständig')).toBeTruthy();
    expect(within(active).getByText('Doppelte Buchhaltung – periodengerecht')).toBeTruthy();
    expect(within(active).getByText('01.01.25 – 31.12.25')).toBeTruthy();
    expect(within(active).queryByRole('button', { name: 'Als Arbeitsjahr verwenden' })).toBeNull();
    const closed = screen.getByRole('article', { name: 'Geschäftsjahr 2024' });
    expect(within(closed).getByText('Geschlossen')).toBeTruthy();
    expect(within(closed).queryByRole('region')).toBeNull();

    const block = screen.getByRole('region', { name: 'Einrichtung Geschäftsjahr 2026' });
    expect(within(block).getByRole('heading', { name: 'Einrichtung für Geschäftsjahr 2026' })).toBeTruthy();
    expect(within(block).getByText('Für die Konfiguration ist die Berechtigung «Prüfen» erforderlich.')).toBeTruthy();
    for (const control of [...within(block).getAllByRole('combobox'), ...within(block).getAllByRole('button')]) {
      expect((control as HTMLButtonElement).disabled).toBe(true);
    }
    expect(within(block).getByText('Buchhaltungsart bestätigen.')).toBeTruthy();
    expect(within(block).getByText('Standardkonten fehlen.')).toBeTruthy();

    expect((screen.getByLabelText('Beginn') as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Geschäftsjahr anlegen' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Für ein neues Geschäftsjahr ist die Berechtigung «Prüfen» erforderlich.')).toBeTruthy();
    expect(repository.getFiscalYearChartOptions).not.toHaveBeenCalled();
  });

  it('offers the activation of a complete draft only, and only with the review permission', async () => {
    const complete = { ...DRAFT, accountingMethod: 'cash', chartVersionId: 'v1', configurationComplete: true, configurationReasons: [] };
    const reader = fakeRepository([[complete, ACTIVE]]);
    show(reader, ['read']);
    await cards();
    const button = screen.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe('Für den Aktivwechsel ist die Berechtigung «Prüfen» erforderlich.');
    expect(screen.queryByRole('region', { name: 'Einrichtung Geschäftsjahr 2026' })).toBeNull();
    cleanup();

    const repository = fakeRepository([[complete, ACTIVE]]);
    repository.activateFiscalYear.mockRejectedValueOnce({ message: 'kein Fehlerobjekt' });
    show(repository);
    await cards();
    fireEvent.click(screen.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Das Geschäftsjahr konnte nicht aktiviert werden.');
    repository.activateFiscalYear.mockRejectedValueOnce(' Das Geschäftsjahr ist nicht vollständig konfiguriert: fiscal_year_overlap. ');
    fireEvent.click(screen.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }));
    await waitFor(() =>
      // The refusal's reason codes are shown as the German reasons.
      expect(screen.getByRole('alert').textContent).toBe(
        'Das Geschäftsjahr ist nicht vollständig konfiguriert: Die Konfiguration ist noch unvollständig.',
      ),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }));
    await waitFor(() => expect(repository.getFiscalYearManagement).toHaveBeenCalledTimes(2));
    expect(repository.activateFiscalYear).toHaveBeenLastCalledWith('y26');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('creates drafts, answering an existing period without a call', async () => {
    const repository = fakeRepository([[ACTIVE]]);
    repository.createFiscalYearDraft.mockRejectedValueOnce(
      'Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.',
    );
    show(repository);
    await cards();
    const start = screen.getByLabelText('Beginn') as HTMLInputElement;
    const end = screen.getByLabelText('Ende') as HTMLInputElement;
    const submit = screen.getByRole('button', { name: 'Geschäftsjahr anlegen' });

    fireEvent.change(start, { target: { value: '2025-01-01' } });
    fireEvent.change(end, { target: { value: '2025-12-31' } });
    fireEvent.click(submit);
    expect((await screen.findByRole('status')).textContent).toBe(
      'Geschäftsjahr 2025 besteht bereits und ist das aktive Arbeitsjahr.',
    );
    expect(repository.createFiscalYearDraft).not.toHaveBeenCalled();
    fireEvent.change(end, { target: { value: '2026-06-30' } });
    expect(screen.queryByRole('status')).toBeNull();

    fireEvent.click(submit);
    const refusal = await screen.findByRole('alert');
    expect(refusal.textContent).toBe(
      'Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.',
    );
    // A refusal reads as an error, not as a hint.
    expect(refusal.className).toBe('desktop-notice is-error');
    expect(start.value).toBe('2025-01-01');

    fireEvent.change(start, { target: { value: '2026-01-01' } });
    fireEvent.change(end, { target: { value: '2026-12-31' } });
    fireEvent.click(submit);
    await waitFor(() => expect(start.value).toBe(''));
    expect(end.value).toBe('');
    expect(repository.createFiscalYearDraft).toHaveBeenLastCalledWith('2026-01-01', '2026-12-31');
    expect(repository.getFiscalYearManagement).toHaveBeenCalledTimes(2);
    expect(repository.getFiscalYearChartOptions).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('configures a draft step by step: method, chart version, then the copy from the active year', async () => {
    const withMethod = { ...DRAFT, accountingMethod: 'cash', configurationReasons: DRAFT.configurationReasons.slice(1) };
    const withChart = { ...withMethod, chartVersionId: 'v1', chartLabel: 'Schweizer KMU-Kontenplan (2024.1)', configurationReasons: ['account_roles_missing', 'standard_accounts_missing'] };
    const repository = fakeRepository([[DRAFT, ACTIVE], [withMethod, ACTIVE], [withChart, ACTIVE], [withChart, ACTIVE]]);
    repository.copyFiscalYearConfiguration.mockRejectedValueOnce(new Error(''));
    show(repository);
    await cards();
    const block = () => screen.getByRole('region', { name: 'Einrichtung Geschäftsjahr 2026' });
    const button = (name: string) => within(block()).getByRole('button', { name }) as HTMLButtonElement;

    expect(button('Buchhaltungsart bestätigen').disabled).toBe(true);
    expect(button('Konfiguration übernehmen').disabled).toBe(true); // no chart version yet
    expect(within(block()).getByLabelText('Rollen und Standardkonten aus 2025 übernehmen')).toBeTruthy();

    fireEvent.change(within(block()).getByLabelText('Buchhaltungsart'), { target: { value: 'cash' } });
    fireEvent.click(button('Buchhaltungsart bestätigen'));
    await waitFor(() => expect(repository.getFiscalYearManagement).toHaveBeenCalledTimes(2));
    expect(repository.confirmFiscalYearMethod).toHaveBeenCalledWith('y26', 'cash');

    const chart = within(block()).getByLabelText('Kontenplanversion') as HTMLSelectElement;
    expect([...chart.options].map((o) => o.text)).toEqual(['Bitte bestätigen', 'Schweizer KMU-Kontenplan (2024.1)']);
    fireEvent.change(chart, { target: { value: 'v1' } });
    fireEvent.click(button('Kontenplan bestätigen'));
    await waitFor(() => expect(button('Konfiguration übernehmen').disabled).toBe(false));
    expect(repository.confirmFiscalYearChart).toHaveBeenCalledWith('y26', 'v1');

    fireEvent.click(button('Konfiguration übernehmen'));
    expect((await within(block()).findByRole('alert')).textContent).toBe(
      'Die Geschäftsjahr-Konfiguration konnte nicht gespeichert werden.',
    );
    fireEvent.click(button('Konfiguration übernehmen'));
    await waitFor(() => expect(within(block()).queryByRole('alert')).toBeNull());
    expect(repository.copyFiscalYearConfiguration).toHaveBeenLastCalledWith('y25', 'y26');

    // Unticking the box hides the copy.
    fireEvent.click(within(block()).getByRole('checkbox'));
    expect(within(block()).queryByRole('button', { name: 'Konfiguration übernehmen' })).toBeNull();
  });

  it('shows no copy step while no year is active, and resets the selects to stored values', async () => {
    const lone = { ...DRAFT, accountingMethod: 'cash_book' };
    const repository = fakeRepository([[lone], [{ ...lone, accountingMethod: 'income_expense' }]]);
    show(repository);
    await screen.findByRole('heading', { name: 'Geschäftsjahr 2026' });
    expect(screen.queryByRole('checkbox')).toBeNull();
    const select = screen.getByLabelText('Buchhaltungsart') as HTMLSelectElement;
    expect(select.value).toBe('cash_book');
    fireEvent.change(select, { target: { value: 'accrual' } });
    fireEvent.click(screen.getByRole('button', { name: 'Buchhaltungsart bestätigen' }));
    await waitFor(() => expect(select.value).toBe('income_expense'));
  });

  it('replaces the screen by the load error, and drops answers of an older generation', async () => {
    const failing = fakeRepository([[]]);
    failing.getFiscalYearManagement.mockRejectedValueOnce('Die lokalen Geschäftsjahre konnten nicht geladen werden.');
    show(failing);
    expect((await screen.findByRole('alert')).textContent).toBe('Die lokalen Geschäftsjahre konnten nicht geladen werden.');
    expect(screen.queryByRole('form')).toBeNull();
    cleanup();

    let release: (value: FiscalYearManagementItem[]) => void = () => {};
    const slow = fakeRepository([[CLOSED]]);
    slow.getFiscalYearManagement.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    const view = show(slow);
    view.rerender(
      <FiscalYearSettings repository={slow} accountingPermissions={['read', 'review']} generation={2} tenantId="t1" />,
    );
    await screen.findByRole('heading', { name: 'Geschäftsjahr 2024' });
    await act(async () => release([ACTIVE]));
    expect(screen.queryByRole('heading', { name: 'Geschäftsjahr 2025' })).toBeNull();
  });

  it('gives the year-end panel to the active year of a closer and to closed years', async () => {
    const panels: YearEndPanelProps[] = [];
    const Panel = (props: YearEndPanelProps) => {
      panels.push(props);
      return <button type="button" onClick={() => props.onCompleted()}>{`Abschluss ${props.fiscalYearLabel}`}</button>;
    };
    const completed = vi.fn();
    const summary = { closeRunId: 'r', status: 'sealed', archiveVersion: 1, archiveStatus: 'sealed' };
    show(fakeRepository([[DRAFT, ACTIVE, { ...CLOSED, closeRunSummary: summary }]]), ['read', 'close'], {
      yearEndRepository: {},
      YearEndPanel: Panel,
      onYearEndCompleted: completed,
    });
    await cards();
    expect(screen.getAllByRole('button', { name: /^Abschluss / }).map((b) => b.textContent)).toEqual([
      'Abschluss Geschäftsjahr 2025',
      'Abschluss Geschäftsjahr 2024',
    ]);
    expect(panels.at(-1)).toMatchObject({ fiscalYearId: 'y24', fiscalYearStatus: 'closed', canClose: true, pendingRun: summary });
    fireEvent.click(screen.getByRole('button', { name: 'Abschluss Geschäftsjahr 2024' }));
    expect(completed).toHaveBeenCalledTimes(1);
  });
});
