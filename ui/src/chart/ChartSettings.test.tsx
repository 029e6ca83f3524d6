import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChartSettings, ChartSettingsSection } from './ChartSettings';
import type { ChartRepository } from './chartRepository';
import type { AccountConfigurationItem, ChartComparison, ChartProvenance } from './chartTexts';

afterEach(cleanup);

const TEMPLATES = [
  { id: 'ch_gmbh_v1', version: '2026-09-22.1', label: 'GmbH', organizationForm: 'gmbh' },
  { id: 'ch_ag_v1', version: '2026-09-22.1', label: 'AG', organizationForm: 'ag' },
];

function account(overrides: Partial<AccountConfigurationItem>): AccountConfigurationItem {
  return {
    id: 'a1',
    number: '1000',
    name: 'Kasse',
    kind: 'asset',
    isActive: true,
    isDirectlyBookable: true,
    assignedRoleKeys: [],
    defaultKeys: [],
    ...overrides,
  };
}

function comparison(overrides: Partial<ChartComparison> = {}): ChartComparison {
  return { unchanged: ['1020'], additions: [], conflicts: [], retainedExisting: [], ...overrides };
}

function repository(overrides: Partial<ChartRepository> = {}): ChartRepository {
  return {
    getChartTemplates: vi.fn(async () => TEMPLATES),
    previewChartTemplate: vi.fn(async (selection) => ({
      selection,
      label: 'GmbH',
      accounts: [{ number: '1000', name: 'Kasse', kind: 'asset', group: 'Flüssige Mittel', directlyBookable: true }],
      defaults: [],
      notices: [],
      activationBlockers: [],
      sources: [],
    })),
    getChartProvenance: vi.fn(async () => null),
    compareChartTemplate: vi.fn(async () => comparison()),
    adoptChartTemplate: vi.fn(async () => null),
    getAccountConfiguration: vi.fn(async () => [account({})]),
    getAccountUsage: vi.fn(async () => ({
      postedEntryCount: 0, draftEntryCount: 0, openDocumentCount: 0, defaultKeys: [], assignedRoleKeys: [],
    })),
    createAccount: vi.fn(async () => 'new-id'),
    updateAccount: vi.fn(async () => null),
    deleteOrReplaceAccount: vi.fn(async () => null),
    setAccountDirectlyBookable: vi.fn(async () => ({ applied: true, warningDefaultKey: null })),
    assignAccountRole: vi.fn(async (accountId: string, roleKey: string) => ({
      assignment_id: 'as-1', tenant_id: 't1', fiscal_year_id: 'fy1', chart_version_id: 'cv', account_id: accountId, role_id: 'r-1',
      role_key: roleKey, source: 'user', created_by: 'u', created_at: '2026-01-01', updated_by: 'u', updated_at: '2026-01-01',
    })),
    removeAccountRole: vi.fn(async () => ({ applied: true, warningDefaultKey: null })),
    setFiscalYearAccountDefault: vi.fn(async (defaultKey: string, accountId: string) => ({
      tenant_id: 't1', fiscal_year_id: 'fy1', default_key: defaultKey, account_id: accountId,
      created_by: 'u', created_at: '2026-01-01', updated_by: 'u', updated_at: '2026-01-01',
    })),
    ...overrides,
  };
}

function show(repo: ChartRepository, permissions = ['read', 'review']) {
  return render(<ChartSettings repository={repo} accountingPermissions={permissions} generation={1} tenantId="t1" />);
}

describe('template panel', () => {
  it('offers adoption only without a stored template and with additions, then shows the new provenance', async () => {
    const stored: ChartProvenance = {
      selection: {
        templateId: 'ch_gmbh_v1', templateVersion: '2026-09-22.1', organizationForm: 'gmbh',
        accountingMethod: 'accrual', vatMethod: 'none', vatTiming: null, partnerAccounts: [],
      },
      label: 'GmbH',
      customAccounts: [{ number: '9999', name: 'Eigen', kind: 'expense', group: 'Bestehende Konten', directlyBookable: true }],
    };
    let provenance: ChartProvenance | null = null;
    const repo = repository({
      getChartProvenance: vi.fn(async () => provenance),
      compareChartTemplate: vi.fn(async () =>
        comparison({ additions: [{ number: '1100', name: 'Debitoren', kind: 'asset', group: 'G', directlyBookable: true }] }),
      ),
      adoptChartTemplate: vi.fn(async () => {
        provenance = stored;
        return null;
      }),
    });
    show(repo);
    await screen.findByText('Bestehender Kontenplan – keine Katalogversion hinterlegt.');
    fireEvent.change(screen.getByLabelText('Mit einer Vorlage vergleichen'), { target: { value: 'ch_gmbh_v1' } });
    const region = await screen.findByRole('region', { name: 'Vorlagenvergleich' });
    expect(within(region).getByText(/1 Konten stimmen überein\./)).toBeTruthy();
    expect(repo.compareChartTemplate).toHaveBeenLastCalledWith(expect.objectContaining({ accountingMethod: 'accrual', vatMethod: 'none', vatTiming: null }));
    fireEvent.click(within(region).getByRole('button', { name: 'Fehlende Konten übernehmen' }));
    await screen.findByText('Die fehlenden Konten der Vorlage wurden ergänzt. Bestehende Konten und Buchungen blieben unverändert.');
    expect(repo.adoptChartTemplate).toHaveBeenCalledTimes(1);
    await screen.findByText('9999 – Eigen');
    await waitFor(() => expect(repo.compareChartTemplate).toHaveBeenCalledTimes(2));
    expect(screen.queryByRole('button', { name: 'Fehlende Konten übernehmen' })).toBeNull();
  });

  it('shows a refused adoption as alert and offers nothing without additions', async () => {
    const repo = repository({
      compareChartTemplate: vi.fn(async (s) =>
        s.templateId === 'ch_ag_v1'
          ? comparison({ conflicts: [{ number: '1000', existingName: 'Kasse', proposedName: 'Bargeld', reason: 'R' }] })
          : comparison({ additions: [{ number: '1', name: 'N', kind: 'asset', group: 'G', directlyBookable: true }] }),
      ),
      adoptChartTemplate: vi.fn(async () => {
        throw 'Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen.';
      }),
    });
    show(repo);
    const select = await screen.findByLabelText('Mit einer Vorlage vergleichen');
    fireEvent.change(select, { target: { value: 'ch_ag_v1' } });
    await screen.findByText('Abweichende Konten bleiben erhalten');
    expect(screen.queryByRole('button', { name: 'Fehlende Konten übernehmen' })).toBeNull();
    fireEvent.change(select, { target: { value: 'ch_gmbh_v1' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Fehlende Konten übernehmen' }));
    await screen.findByText('Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen.');
  });
});

describe('configuration panel', () => {
  it('asks for review but still loads the template panel', async () => {
    const repo = repository();
    show(repo, ['read']);
    await screen.findByText('Kontenplan-Konfiguration erfordert Prüfberechtigung.');
    await screen.findByText('Bestehender Kontenplan – keine Katalogversion hinterlegt.');
    expect(repo.getAccountConfiguration).not.toHaveBeenCalled();
  });

  it('keeps a default account valid: the warning opens the default block and names the key', async () => {
    const repo = repository({
      getAccountConfiguration: vi.fn(async () => [account({ defaultKeys: ['cash'], assignedRoleKeys: ['cash'] })]),
      setAccountDirectlyBookable: vi.fn(async () => ({ applied: false, warningDefaultKey: 'cash' })),
    });
    show(repo);
    const box = await screen.findByLabelText('1000 – Kasse direkt buchbar');
    expect(screen.getByText('Dieses Konto ist Standardkonto für: Kasse')).toBeTruthy();
    fireEvent.click(box);
    await screen.findByText('Standardkonto Kasse wäre danach ungültig. Ersatzkonto ausdrücklich wählen oder Änderung abbrechen.');
    expect(screen.getByText('Für diese Änderung muss zuerst ein gültiges Ersatz-Standardkonto ausdrücklich gewählt werden.')).toBeTruthy();
    expect(repo.getAccountConfiguration).toHaveBeenCalledTimes(1);
    expect((box as HTMLInputElement).checked).toBe(true);
  });

  it('shows a refused default account beside its picker, which keeps the stored account', async () => {
    const repo = repository({
      getAccountConfiguration: vi.fn(async () => [
        account({ defaultKeys: ['bank'], id: 'a1', number: '1020', name: 'Bank' }),
        account({ id: 'a2', number: '1021', name: 'Bank 2' }),
      ]),
      setFiscalYearAccountDefault: vi.fn(async () => {
        throw 'Das Standardkonto gehört nicht zum aktiven Geschäftsjahr.';
      }),
    });
    show(repo);
    await screen.findByText('2 von 2 Konten');
    const picker = screen.getByRole('region', { name: 'Standardkonto Bank' });
    fireEvent.click(within(picker).getByRole('combobox'));
    fireEvent.click(within(picker).getByRole('option', { name: '1021 – Bank 2' }));
    const refusal = await screen.findByText(/^Das Standardkonto gehört nicht zum aktiven Geschäftsjahr\./);
    expect(refusal.closest('.chart-default-account')).toBe(picker.closest('.chart-default-account'));
    // The account lacks the default's role: the refusal names the role to give it first.
    expect(refusal.textContent).toContain('Das Konto 1021 – Bank 2 trägt die Rolle «Bank» nicht');
    expect(within(picker).getByRole('combobox').textContent).toContain('1020 – Bank');
    // Not in the panel's notice area at the top as well.
    expect(screen.getAllByRole('alert')).toHaveLength(1);
  });

  it('creates an account with trimmed texts and shows it through the search', async () => {
    const repo = repository();
    show(repo);
    await screen.findByText('1 von 1 Konto');
    fireEvent.click(screen.getByRole('button', { name: 'Konto hinzufügen' }));
    const dialog = screen.getByRole('dialog', { name: 'Konto hinzufügen' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    expect(within(dialog).getByText('Bitte Kontonummer, Bezeichnung und Kontenart ausfüllen.')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Kontonummer'), { target: { value: ' 1000 ' } });
    fireEvent.change(within(dialog).getByLabelText('Bezeichnung'), { target: { value: 'X' } });
    fireEvent.change(within(dialog).getByLabelText('Kontenart'), { target: { value: 'expense' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    expect(within(dialog).getByText('Diese Kontonummer ist bereits vorhanden.')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Kontonummer'), { target: { value: ' 4711 ' } });
    fireEvent.change(within(dialog).getByLabelText('Bezeichnung'), { target: { value: ' Neu ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(repo.createAccount).toHaveBeenCalledWith({ number: '4711', name: 'Neu', kind: 'expense' });
    expect((screen.getByPlaceholderText('Nummer oder Kontobezeichnung') as HTMLInputElement).value).toBe('4711');
    await screen.findByText('Kontenplan-Konfiguration wurde nativ geprüft und gespeichert.');
  });

  it('replaces a used account with the ticked keys only', async () => {
    const repo = repository({
      getAccountConfiguration: vi.fn(async () => [
        account({ defaultKeys: ['cash'], assignedRoleKeys: ['cash'] }),
        account({ id: 'a2', number: '1001', name: 'Kasse 2' }),
      ]),
      getAccountUsage: vi.fn(async () => ({
        postedEntryCount: 2, draftEntryCount: 1, openDocumentCount: 0, defaultKeys: ['cash'], assignedRoleKeys: ['cash'],
      })),
    });
    show(repo);
    await screen.findByText('2 von 2 Konten');
    fireEvent.click(screen.getAllByRole('button', { name: 'Löschen' })[0]);
    const dialog = screen.getByRole('dialog', { name: 'Konto löschen' });
    await within(dialog).findByText(
      '2 definitive Buchungen, 1 Entwürfe und 0 offene Belege verwenden dieses Konto. Definitive Buchungen bleiben unverändert.',
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto löschen' }));
    expect(within(dialog).getByText('Für ein verwendetes Konto musst du ein Ersatzkonto auswählen.')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Ersatzkonto'), { target: { value: 'a2' } });
    fireEvent.click(within(within(dialog).getByRole('group', { name: 'Kontorollen entfernen' })).getByLabelText('Kasse'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto löschen' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(repo.deleteOrReplaceAccount).toHaveBeenCalledWith('a1', {
      replacementAccountId: 'a2',
      defaultKeysToReplace: [],
      roleKeysToRemove: ['cash'],
    });
  });

  it('saves role changes removals first, stopping at the first refusal', async () => {
    const repo = repository({
      getAccountConfiguration: vi.fn(async () => [account({ assignedRoleKeys: ['cash', 'bank'] })]),
      removeAccountRole: vi.fn(async () => ({ applied: false, warningDefaultKey: 'bank' })),
    });
    show(repo);
    await screen.findByText('1 von 1 Konto');
    fireEvent.click(screen.getByRole('button', { name: 'Erweiterte Kontorollen bearbeiten' }));
    fireEvent.click(screen.getByRole('button', { name: 'Kontorollen bearbeiten' }));
    const dialog = screen.getByRole('dialog', { name: 'Kontorollen bearbeiten' });
    fireEvent.click(within(dialog).getByLabelText('Bank'));
    fireEvent.click(within(dialog).getByLabelText('Kasse'));
    fireEvent.click(within(dialog).getByLabelText('Debitoren'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Änderungen speichern' }));
    await screen.findByText('Standardkonto Bank wäre danach ungültig. Ersatzkonto ausdrücklich wählen oder Änderung abbrechen.');
    // The opened default block names each picker where the user sees it.
    const bankPicker = screen.getByRole('region', { name: 'Standardkonto Bank' });
    expect(bankPicker.parentElement?.textContent?.startsWith('Standardkonto Bank')).toBe(true);
    expect(repo.removeAccountRole).toHaveBeenCalledTimes(1);
    expect(repo.removeAccountRole).toHaveBeenCalledWith('a1', 'bank');
    expect(repo.assignAccountRole).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog', { name: 'Kontorollen bearbeiten' })).toBeTruthy();
  });
});

describe('role dialog', () => {
  it('shows a refused role change inside the open dialog only', async () => {
    const repo = repository({
      assignAccountRole: vi.fn(async () => {
        throw 'Diese Kontorolle passt nicht zur Kontenart.';
      }),
    });
    show(repo);
    await screen.findByText('1 von 1 Konto');
    fireEvent.click(screen.getByRole('button', { name: 'Erweiterte Kontorollen bearbeiten' }));
    fireEvent.click(screen.getByRole('button', { name: 'Kontorollen bearbeiten' }));
    const dialog = screen.getByRole('dialog', { name: 'Kontorollen bearbeiten' });
    fireEvent.click(within(dialog).getByLabelText('Bank'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Änderungen speichern' }));
    await within(dialog).findByText('Diese Kontorolle passt nicht zur Kontenart.');
    expect(screen.getAllByRole('alert')).toHaveLength(1);
  });
});

describe('section', () => {
  it('shows only its title paragraph without a loaded workspace', () => {
    render(<ChartSettings repository={null} accountingPermissions={['review']} generation={1} tenantId="t1" />);
    expect(screen.getByText('Kontenplan konfigurieren')).toBeTruthy();
    cleanup();
    render(<ChartSettings repository={repository()} accountingPermissions={['review']} generation={1} tenantId="" />);
    expect(screen.getByText('Kontenplan konfigurieren')).toBeTruthy();
  });

  it('as a settings body uses the page repository and reports changes', async () => {
    const repo = repository();
    const changed = vi.fn();
    render(
      <ChartSettingsSection
        accountingRepository={repo}
        accountingPermissions={['read', 'review']}
        sessionGeneration={3}
        tenantId="t1"
        onAccountsChanged={changed}
      />,
    );
    fireEvent.click(await screen.findByLabelText('1000 – Kasse direkt buchbar'));
    await screen.findByText('Kontenplan-Konfiguration wurde nativ geprüft und gespeichert.');
    expect(repo.setAccountDirectlyBookable).toHaveBeenCalledWith('a1', false);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(repo.getChartTemplates).toHaveBeenCalled();
  });
});

describe('edit dialog', () => {
  it('locks number and kind of a used account and saves trimmed texts', async () => {
    const repo = repository({
      getAccountUsage: vi.fn(async () => ({
        postedEntryCount: 1, draftEntryCount: 0, openDocumentCount: 0, defaultKeys: [], assignedRoleKeys: [],
      })),
    });
    show(repo);
    await screen.findByText('1 von 1 Konto');
    fireEvent.click(screen.getByRole('button', { name: 'Bearbeiten' }));
    const dialog = screen.getByRole('dialog', { name: 'Konto bearbeiten' });
    await within(dialog).findByText('Kontonummer und Kontenart bleiben gesperrt, weil das Konto bereits verwendet wurde.');
    expect((within(dialog).getByLabelText('Kontonummer') as HTMLInputElement).disabled).toBe(true);
    expect((within(dialog).getByLabelText('Kontenart') as HTMLSelectElement).disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Bezeichnung'), { target: { value: '  Hauptkasse ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(repo.updateAccount).toHaveBeenCalledWith('a1', {
      number: '1000', name: 'Hauptkasse', kind: 'asset', isDirectlyBookable: true,
    });
  });

  it('keeps the dialog open with the refusal and the back end text in the notice area', async () => {
    const repo = repository({
      updateAccount: vi.fn(async () => {
        throw 'Ein Standardkonto muss aktiv und direkt buchbar bleiben.';
      }),
    });
    show(repo);
    await screen.findByText('1 von 1 Konto');
    fireEvent.click(screen.getByRole('button', { name: 'Bearbeiten' }));
    const dialog = screen.getByRole('dialog', { name: 'Konto bearbeiten' });
    await waitFor(() =>
      expect((within(dialog).getByRole('button', { name: 'Konto speichern' }) as HTMLButtonElement).disabled).toBe(false),
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Konto speichern' }));
    await within(dialog).findByText('Das Konto konnte nicht gespeichert werden.');
    expect(screen.getByText('Ein Standardkonto muss aktiv und direkt buchbar bleiben.')).toBeTruthy();
    // Both stand inside the open dialog, not behind its backdrop.
    expect(within(dialog).getByRole('alert').textContent).toContain('Ein Standardkonto muss aktiv und direkt buchbar bleiben.');
  });
});
