import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SettingsScreenProps } from '../frame/moduleSlots';
import type { AccountingRepository } from '../repositories/accountingRepository';
import { stub } from '../testStub';
import { createSettingsScreen, settingsSectionIds } from './SettingsScreen';
import type { SettingsSectionBodyProps } from './SettingsScreen';

afterEach(cleanup);
// Loaded machines answer late; the waits are for effects, not for speed.

const SETTINGS = {
  tenantId: 't1',
  displayName: 'Muster GmbH',
  organizationForm: 'gmbh',
  address: 'Bahnhofstrasse 1',
  postalCode: null,
  locality: 'Bern',
  country: 'CH',
  baseCurrency: 'CHF',
  vatStatus: 'not_liable',
  chartTemplateId: 'swiss_kmu_standard_v1',
  openingRoute: 'opening_balances_pending',
  setupStatus: 'ready',
  fiscalYearId: 'y1',
  accountingMethod: 'accrual',
  canEdit: true,
};

function accountingRepository(overrides: Record<string, unknown> = {}) {
  return stub<AccountingRepository & Record<string, ReturnType<typeof vi.fn>>>({
    getTenantSetupSettings: vi.fn(async () => SETTINGS),
    updateTenantProfile: vi.fn(async (input: Record<string, unknown>) => ({ ...SETTINGS, ...input })),
    updateTenantAccountingSetup: vi.fn(async () => {
      throw 'Die Buchhaltungsart kann nach den ersten Buchungen des Geschäftsjahres nicht mehr geändert werden.';
    }),
    getFiscalYearManagement: vi.fn(async () => []),
    getFiscalYearChartOptions: vi.fn(async () => []),
    getChartTemplates: vi.fn(async () => []),
    previewChartTemplate: vi.fn(async () => null),
    getChartProvenance: vi.fn(async () => null),
    getAccountConfiguration: vi.fn(async () => []),
    ...overrides,
  });
}

function props(overrides: Partial<SettingsScreenProps> = {}): SettingsScreenProps {
  return {
    workspace: { tenantId: 't1', displayName: 'Muster GmbH', role: 'admin', accountingPermissions: ['read', 'review'] },
    setupStatus: { setupStatus: 'ready' },
    accountingRepository: accountingRepository(),
    portableBackupRepository: stub({
      getExportSummary: vi.fn(() => new Promise(() => undefined)),
      onProgress: vi.fn(async () => () => undefined),
    }),
    yearEndRepository: stub({}),
    wbsRepository: stub({}),
    accountingPermissions: ['read', 'review'],
    accountingMethod: 'accrual',
    sessionGeneration: 1,
    tenantId: 't1',
    onAccountsChanged: vi.fn(),
    onYearEndCompleted: vi.fn(async () => undefined),
    onNavigateToModule: vi.fn(),
    userProfilePanel: <div>Profil-Panel</div>,
    ...overrides,
  };
}

describe('SettingsScreen', () => {
  it('shows a failing section in its own place and keeps the other sections', async () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const Broken = (): never => {
      throw new TypeError('getChartProvenance is not a function');
    };
    const Screen = createSettingsScreen({ 'account-plan': Broken });
    render(<Screen {...props()} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Buchhaltung' }));
    const chart = screen.getByRole('region', { name: 'Kontenplan & Kontorollen' });
    expect(within(chart).getByRole('alert').textContent).toContain(
      'Der Bereich «Kontenplan & Kontorollen» konnte nicht angezeigt werden.',
    );
    expect(screen.getAllByRole('region', { name: 'Geschäftsjahre' }).length).toBeGreaterThan(0);
    expect(screen.queryByText(/is not a function/)).toBeNull();
    spy.mockRestore();
  });

  it('opens a section linked from another one in its category', async () => {
    const seen: Array<(target: string) => void> = [];
    const Probe = ({ onNavigate }: SettingsSectionBodyProps) => {
      seen.push(onNavigate);
      return null;
    };
    const Screen = createSettingsScreen({ 'tenant-profile': Probe });
    render(<Screen {...props()} />);
    act(() => seen[seen.length - 1]('account-plan'));
    expect(screen.getByRole('tab', { name: 'Buchhaltung' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('region', { name: 'Kontenplan & Kontorollen' })).toBeTruthy();
  });

  it('offers the cash book entry only for the cash book method', () => {
    expect(settingsSectionIds('accrual').map((s) => s.id)).not.toContain('cash-book');
    expect(settingsSectionIds('cash_book')).toContainEqual({ id: 'cash-book', category: 'accounting' });
    const Screen = createSettingsScreen();
    const { rerender } = render(<Screen {...props()} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Buchhaltung' }));
    expect(screen.getByText('Kontenplan und Geschäftsjahre')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Kassenbuch' })).toBeNull();
    rerender(<Screen {...props({ accountingMethod: 'cash_book' })} />);
    expect(screen.getByText('Kontenplan, Geschäftsjahre und Kassenbuch')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Kassenbuch' })).getByText('Eröffnungsbestand des lokalen Kassenbuchs')).toBeTruthy();
  });

  it('switches to the company category on the action open_setup and passes module targets on', () => {
    const seen: Array<(target: string) => void> = [];
    const Probe = ({ onNavigate }: SettingsSectionBodyProps) => {
      seen.push(onNavigate);
      return null;
    };
    const Screen = createSettingsScreen({ 'account-plan': Probe });
    const p = props();
    render(<Screen {...p} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Buchhaltung' }));
    expect(screen.getByRole('tab', { name: 'Buchhaltung' }).getAttribute('aria-selected')).toBe('true');
    const navigate = seen[seen.length - 1];
    navigate('open_setup');
    return waitFor(() => {
      expect(screen.getByRole('tab', { name: 'Unternehmen' }).getAttribute('aria-selected')).toBe('true');
      expect(screen.getByRole('region', { name: 'Mandant & Buchhaltungsart' })).toBeTruthy();
    }).then(() => {
      navigate('open_payments');
      expect(p.onNavigateToModule).toHaveBeenCalledWith('expenses-receipts');
    });
  });

  it('edits the tenant profile and shows the refusal of a method change', async () => {
    const repo = accountingRepository();
    const Screen = createSettingsScreen();
    render(<Screen {...props({ accountingRepository: repo })} />);
    const name = await screen.findByLabelText('Name des Mandanten');
    expect((name as HTMLInputElement).value).toBe('Muster GmbH');
    expect(screen.getByText('GmbH')).toBeTruthy();
    fireEvent.change(name, { target: { value: 'Muster AG' } });
    fireEvent.change(screen.getByLabelText('PLZ'), { target: { value: '  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Stammdaten speichern' }));
    await waitFor(() =>
      expect(repo.updateTenantProfile).toHaveBeenCalledWith({
        displayName: 'Muster AG',
        address: 'Bahnhofstrasse 1',
        postalCode: null,
        locality: 'Bern',
        country: 'CH',
      }),
    );
    fireEvent.change(screen.getByLabelText('Buchhaltungsart'), { target: { value: 'cash' } });
    fireEvent.click(screen.getByRole('button', { name: 'Buchhaltungsart ändern' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Die Buchhaltungsart kann nach den ersten Buchungen des Geschäftsjahres nicht mehr geändert werden.',
    );
    expect(repo.updateTenantAccountingSetup).toHaveBeenCalledWith({ accountingMethod: 'cash' });
  });

  it('is read-only without review and hosts the frame profile panel', async () => {
    const repo = accountingRepository({ getTenantSetupSettings: vi.fn(async () => ({ ...SETTINGS, canEdit: false })) });
    const Screen = createSettingsScreen();
    render(<Screen {...props({ accountingRepository: repo })} />);
    expect(await screen.findByText('Für Änderungen ist die Berechtigung «Prüfen» erforderlich.')).toBeTruthy();
    expect(screen.getByLabelText('Name des Mandanten')).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('tab', { name: 'Benutzer' }));
    expect(within(screen.getByRole('region', { name: 'Benutzereinstellungen' })).getByText('Profil-Panel')).toBeTruthy();
  });
});
