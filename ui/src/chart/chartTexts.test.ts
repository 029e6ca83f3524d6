import { describe, expect, it } from 'vitest';
import { buildSelection, filterAccounts, kindLabel, roleLabel } from './chartTexts';
import type { AccountConfigurationItem, ChartProvenance } from './chartTexts';

const partnership = { id: 'ch_partnership_v1', version: '2026-09-22.1', label: 'Personengesellschaft', organizationForm: 'partnership' };
const gmbh = { id: 'ch_gmbh_v1', version: '2026-09-22.1', label: 'GmbH', organizationForm: 'gmbh' };
const partners = [{ partnerName: 'Anna', role: 'capital', accountNumber: '2850' }];
const provenance: ChartProvenance = {
  selection: {
    templateId: 'ch_partnership_v1',
    templateVersion: '2026-09-22.1',
    organizationForm: 'partnership',
    accountingMethod: 'cash',
    vatMethod: 'none',
    vatTiming: null,
    partnerAccounts: partners,
  },
  label: 'Personengesellschaft',
  customAccounts: [],
};

describe('chart selection', () => {
  it('takes method and partners from the stored template, accrual and no partners without one', () => {
    expect(buildSelection(partnership, provenance)).toMatchObject({ accountingMethod: 'cash', partnerAccounts: partners });
    expect(buildSelection(gmbh, provenance)).toMatchObject({ organizationForm: 'gmbh', partnerAccounts: [] });
    expect(buildSelection(gmbh, null)).toEqual({
      templateId: 'ch_gmbh_v1',
      templateVersion: '2026-09-22.1',
      organizationForm: 'gmbh',
      accountingMethod: 'accrual',
      vatMethod: 'none',
      vatTiming: null,
      partnerAccounts: [],
    });
  });
});

describe('labels and search', () => {
  it('labels unknown kinds and keys', () => {
    expect(kindLabel('equity')).toBe('Eigenkapital');
    expect(kindLabel('Asset')).toBe('Nicht zugeordnet');
    // The income/expense method's role is offered; a role no command reads is shown by its key.
    expect(roleLabel('expense')).toBe('Aufwand');
    expect(roleLabel('fixed_asset')).toBe('fixed_asset');
  });
  it('finds a part of a name in another letter case', () => {
    const account = (number: string, name: string, kind = 'asset'): AccountConfigurationItem => ({
      id: number, number, name, kind, isActive: true, isDirectlyBookable: true, assignedRoleKeys: [], defaultKeys: [],
    });
    const list = [account('1000', 'Kasse'), account('1100', 'Übrige Forderungen'), account('4000', 'Aufwand', 'expense')];
    expect(filterAccounts(list, ' üBRIGE ', '').map((a) => a.number)).toEqual(['1100']);
    expect(filterAccounts(list, '10', '').map((a) => a.number)).toEqual(['1000', '1100']);
    expect(filterAccounts(list, '', 'expense').map((a) => a.number)).toEqual(['4000']);
  });
});
