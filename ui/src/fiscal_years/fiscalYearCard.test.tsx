import { act, cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { announceChartChange } from '../chart/chartRequests';
import { FiscalYearSettings } from './FiscalYearSettings';
import type { FiscalYearRepository } from './FiscalYearSettings';
import { configurationCompleteForCard, fallbackRequirements } from './fiscalYearTexts';
import type { FiscalYearManagementItem } from './fiscalYearTexts';

afterEach(cleanup);

function item(overrides: Partial<FiscalYearManagementItem>): FiscalYearManagementItem {
  return {
    fiscalYearId: 'y26',
    startsOn: '2026-01-01',
    endsOn: '2026-12-31',
    status: 'open',
    isActiveWorkingYear: true,
    accountingMethod: 'accrual',
    chartVersionId: 'v1',
    chartLabel: 'Standard-Kontenplan',
    configurationComplete: false,
    configurationReasons: ['account_roles_missing'],
    closeRunSummary: null,
    ...overrides,
  };
}

function repository(views: FiscalYearManagementItem[][], form: string, accounts: unknown[][]) {
  let loads = 0;
  let reads = 0;
  return {
    getFiscalYearManagement: vi.fn(async () => views[Math.min(loads++, views.length - 1)]),
    getFiscalYearChartOptions: vi.fn(async () => []),
    createFiscalYearDraft: vi.fn(async () => null),
    confirmFiscalYearMethod: vi.fn(async () => null),
    confirmFiscalYearChart: vi.fn(async () => null),
    copyFiscalYearConfiguration: vi.fn(async () => null),
    activateFiscalYear: vi.fn(async () => null),
    getChartProvenance: vi.fn(async () => null),
    previewChartTemplate: vi.fn(async () => null),
    getAccountConfiguration: vi.fn(async () => accounts[Math.min(reads++, accounts.length - 1)]),
    getTenantSetupSettings: vi.fn(async () => ({ organizationForm: form })),
  } satisfies FiscalYearRepository;
}

async function flush() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

const account = (number: string, roles: string[], defaults: string[] = roles) => ({
  id: `a${number}`,
  number,
  name: `Konto ${number}`,
  assignedRoleKeys: roles,
  defaultKeys: defaults,
});

describe('what a year without stored template needs', () => {
  it.each<[string, string | null, string | null, string[]]>([
    ['a GmbH on accrual: its shareholders clearing', 'accrual', 'gmbh', ['accounts_payable', 'cash', 'bank', 'shareholder_clearing']],
    ['an AG on the cash method', 'cash', 'ag', ['accounts_payable', 'cash', 'bank', 'shareholder_clearing']],
    ['a sole proprietor: the owner clearing', 'accrual', 'sole_proprietorship', ['accounts_payable', 'cash', 'bank', 'owner_clearing']],
    ['an unknown form keeps the four keys', 'income_expense', null, ['accounts_payable', 'cash', 'bank', 'owner_clearing']],
    ['the cash book: its cash account alone', 'cash_book', 'association', ['cash']],
  ])('%s', (_name, method, form, roles) => {
    const needs = fallbackRequirements(method, form);
    expect(needs.map((r) => r.roleKey)).toEqual(roles);
    // The shareholders clearing is a role without default account.
    expect(needs.find((r) => r.roleKey === 'shareholder_clearing')?.defaultKey ?? '').toBe('');
  });

  it.each<[string[], boolean]>([
    [[], true],
    [['fiscal_year_not_open'], true],
    [['fiscal_year_not_open', 'account_roles_missing'], false],
    [['standard_accounts_missing'], false],
  ])('reasons %j read as complete on the card: %s', (reasons, complete) => {
    expect(configurationCompleteForCard(reasons)).toBe(complete);
  });
});

describe('the year card', () => {
  it('asks a GmbH for its shareholders clearing, never the owner clearing, and reads again after a chart change', async () => {
    const gaps = item({});
    const done = item({ configurationComplete: true, configurationReasons: [] });
    const repo = repository(
      [[gaps], [done]],
      'gmbh',
      [[account('1000', ['cash']), account('1020', ['bank']), account('2000', ['accounts_payable'])]],
    );
    render(<FiscalYearSettings repository={repo} accountingPermissions={['read', 'review']} generation={1} tenantId="t1" />);
    const card = await screen.findByRole('article', { name: 'Geschäftsjahr 2026' });
    await within(card).findByText(/Fehlende Kontorollen: Gesellschafter-Verrechnung/);
    expect(card.textContent).not.toContain('Inhaber-Verrechnung');
    expect(card.textContent).not.toMatch(/Fehlende Standardkonten/);
    expect(within(card).getByText('Konfiguration unvollständig')).toBeTruthy();

    // The role given in the chart section on the same page: the card reads it without a reload.
    act(() => announceChartChange());
    await flush();
    const fresh = screen.getByRole('article', { name: 'Geschäftsjahr 2026' });
    expect(within(fresh).getByText('Konfiguration vollständig')).toBeTruthy();
    expect(fresh.textContent).not.toMatch(/Fehlende Kontorollen/);
    expect(repo.getFiscalYearManagement).toHaveBeenCalledTimes(2);
  });

  it('names what is still missing after a change, not what was given', async () => {
    const before = item({ configurationReasons: ['account_roles_missing', 'standard_accounts_missing'] });
    const after = item({ configurationReasons: ['account_roles_missing'] });
    const repo = repository(
      [[before], [after]],
      'sole_proprietorship',
      [[account('2000', ['accounts_payable'])], [account('1000', ['cash']), account('1020', ['bank']), account('2000', ['accounts_payable'])]],
    );
    render(<FiscalYearSettings repository={repo} accountingPermissions={['read', 'review']} generation={1} tenantId="t1" />);
    const card = await screen.findByRole('article', { name: 'Geschäftsjahr 2026' });
    await within(card).findByText(/Fehlende Kontorollen: Kasse, Bank, Inhaber-Verrechnung/);
    act(() => announceChartChange());
    await flush();
    const fresh = screen.getByRole('article', { name: 'Geschäftsjahr 2026' });
    await within(fresh).findByText(/Fehlende Kontorollen: Inhaber-Verrechnung \(/);
    expect(fresh.textContent).not.toMatch(/Kasse, Bank/);
  });

  it('reads complete while its close waits for the archive, and the successor leads to the one archive button', async () => {
    const closing = item({
      fiscalYearId: 'y25',
      startsOn: '2025-01-01',
      endsOn: '2025-12-31',
      status: 'closing',
      configurationComplete: false,
      configurationReasons: ['fiscal_year_not_open'],
      closeRunSummary: { closeRunId: 'r1', status: 'archive_pending', archiveVersion: 1, archiveStatus: 'pending' },
    });
    const successor = item({ isActiveWorkingYear: false, configurationComplete: true, configurationReasons: [] });
    const repo = repository([[closing, successor]], 'gmbh', [[]]);
    render(<FiscalYearSettings repository={repo} accountingPermissions={['read', 'review', 'close']} generation={1} tenantId="t1" />);
    const card = await screen.findByRole('article', { name: 'Geschäftsjahr 2025' });
    expect(within(card).getByText('Aktives Arbeitsjahr')).toBeTruthy();
    expect(within(card).getByText('Konfiguration vollständig')).toBeTruthy();
    const next = screen.getByRole('article', { name: 'Geschäftsjahr 2026' });
    expect(within(next).getByText('Das Folgejahr wird erst aktiv, wenn das Jahresarchiv des Vorjahres versiegelt ist.')).toBeTruthy();
    expect(within(next).queryByRole('button', { name: 'Jahresarchiv fortsetzen' })).toBeNull();
    expect(within(next).getByRole('button', { name: 'Zum Jahresabschluss' })).toBeTruthy();
  });
});
