import { describe, expect, it, vi } from 'vitest';
import type { Invoke } from '../repositories/types';
import { createChartCatalog, createTenantSetupScreens } from './index';

describe('tenant set-up screens', () => {
  it('reads the catalogue through the chart commands with the selection as request', async () => {
    const invoke = vi.fn(async () => null);
    const catalog = createChartCatalog(invoke as unknown as Invoke);
    await catalog.getChartTemplates();
    const selection = {
      templateId: 'ch_gmbh_v1',
      templateVersion: '2026-09-22.1',
      organizationForm: 'gmbh',
      accountingMethod: 'accrual',
      vatMethod: 'none',
      vatTiming: null,
      partnerAccounts: [],
    };
    await catalog.previewChartTemplate(selection);
    expect(invoke.mock.calls).toEqual([
      ['get_local_chart_templates'],
      ['preview_local_chart_template', { request: selection }],
    ]);
  });

  it('fills the three slots of the page frame', () => {
    const screens = createTenantSetupScreens(vi.fn() as unknown as Invoke);
    expect(Object.keys(screens).sort()).toEqual(['OpeningBookingScreen', 'SettingsScreen', 'TenantSetupWizard']);
  });
});
