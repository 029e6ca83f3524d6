import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChartConfigurationPanel } from './ChartConfigurationPanel';
import type { ChartRepository } from './chartRepository';
import { onChartChange, proposedEquityName, proposedEquityNumber, requestAccountCreation, takeAccountCreationRequest } from './chartRequests';

afterEach(() => {
  cleanup();
  takeAccountCreationRequest();
});

function repository(form: string | null, numbers: string[]): ChartRepository {
  return {
    getChartTemplates: vi.fn(async () => []),
    previewChartTemplate: vi.fn(async () => null),
    getChartProvenance: vi.fn(async () => (form ? { selection: { templateId: 't', organizationForm: form } } : null)),
    compareChartTemplate: vi.fn(async () => null),
    adoptChartTemplate: vi.fn(async () => null),
    getAccountConfiguration: vi.fn(async () =>
      numbers.map((number) => ({
        id: `a${number}`,
        number,
        name: `Konto ${number}`,
        kind: 'asset',
        isActive: true,
        isDirectlyBookable: true,
        assignedRoleKeys: [],
        defaultKeys: [],
      })),
    ),
    getAccountUsage: vi.fn(async () => null),
    createAccount: vi.fn(async () => 'new-id'),
    updateAccount: vi.fn(async () => null),
    deleteOrReplaceAccount: vi.fn(async () => null),
    setAccountDirectlyBookable: vi.fn(async () => null),
    assignAccountRole: vi.fn(async () => null),
    removeAccountRole: vi.fn(async () => null),
    setFiscalYearAccountDefault: vi.fn(async () => null),
  } as unknown as ChartRepository;
}

describe('what the chart proposes for a missing equity account', () => {
  it.each([
    ['association', 'Vereinsvermögen'],
    ['gmbh', 'Eigenkapital'],
    ['sole_proprietorship', 'Eigenkapital'],
    [null, 'Eigenkapital'],
  ])('a tenant of the form %s: "%s"', (form, name) => {
    expect(proposedEquityName(form)).toBe(name);
  });

  it.each<[string[], string]>([
    [['1000', '4000'], '2800'],
    [['2800', '2801', '2900'], '2802'],
    [Array.from({ length: 200 }, (_, i) => String(2800 + i)), ''],
  ])('a free number beside %j', (taken, number) => {
    expect(proposedEquityNumber(taken)).toBe(number);
  });
});

describe('a request for a new equity account', () => {
  it.each([
    ['association', 'Vereinsvermögen'],
    [null, 'Eigenkapital'],
  ])('opens "Konto hinzufügen" preset for a tenant of the form %s, and the saved account is announced', async (form, name) => {
    const repo = repository(form, ['1000', '2800', '4000']);
    const announced = vi.fn();
    const stop = onChartChange(announced);
    render(<ChartConfigurationPanel repository={repo} accountingPermissions={['read', 'review']} generation={1} tenantId="t1" />);
    await screen.findByText('3 von 3 Konten');
    act(() => requestAccountCreation({ kind: 'equity' }));
    const dialog = await screen.findByRole('dialog', { name: 'Konto hinzufügen' });
    expect((within(dialog).getByLabelText('Kontenart') as HTMLSelectElement).value).toBe('equity');
    expect((within(dialog).getByLabelText('Bezeichnung') as HTMLInputElement).value).toBe(name);
    expect((within(dialog).getByLabelText('Kontonummer') as HTMLInputElement).value).toBe('2801');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(repo.createAccount).toHaveBeenCalledWith({ number: '2801', name, kind: 'equity' });
    expect(announced).toHaveBeenCalledTimes(1);
    stop();
  });

  it('leads back to the screen that asked once the account is saved, not when the dialog is left', async () => {
    const repo = repository(null, ['1000', '4000']);
    render(<ChartConfigurationPanel repository={repo} accountingPermissions={['read', 'review']} generation={1} tenantId="t1" />);
    await screen.findByText('2 von 2 Konten');
    const back = vi.fn();
    act(() => requestAccountCreation({ kind: 'equity', onSaved: back }));
    let dialog = await screen.findByRole('dialog', { name: 'Konto hinzufügen' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // The user's own "Konto hinzufügen" leads nowhere else.
    fireEvent.click(screen.getByRole('button', { name: 'Konto hinzufügen' }));
    dialog = await screen.findByRole('dialog', { name: 'Konto hinzufügen' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));
    expect(back).not.toHaveBeenCalled();
    act(() => requestAccountCreation({ kind: 'equity', onSaved: back }));
    dialog = await screen.findByRole('dialog', { name: 'Konto hinzufügen' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    await waitFor(() => expect(back).toHaveBeenCalledTimes(1));
  });

  it('waits for the chart section when it is not shown yet, and is taken once', async () => {
    requestAccountCreation({ kind: 'equity' });
    render(<ChartConfigurationPanel repository={repository('association', [])} accountingPermissions={['read', 'review']} generation={1} tenantId="t1" />);
    const dialog = await screen.findByRole('dialog', { name: 'Konto hinzufügen' });
    expect((within(dialog).getByLabelText('Kontonummer') as HTMLInputElement).value).toBe('2800');
    expect(takeAccountCreationRequest()).toBeNull();
  });
});
