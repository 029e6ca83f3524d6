import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TenantSetupWizard } from './TenantSetupWizard';
import type { ChartCatalog } from './TenantSetupWizard';
import type { ChartSelection, ResolvedChart } from './useChartPreview';

afterEach(cleanup);
// Loaded machines answer late; the waits are for effects, not for speed.

const TEMPLATES = [
  { id: 'ch_gmbh_v1', version: '2026-09-22.1', label: 'KMU-Kontenplan GmbH', organizationForm: 'gmbh' },
  { id: 'ch_partnership_v1', version: '2026-09-22.1', label: 'Kollektivgesellschaft', organizationForm: 'partnership' },
  { id: 'ch_sole_proprietorship_v1', version: '2026-09-22.1', label: 'Einzelunternehmen', organizationForm: 'sole_proprietorship' },
];

function chart(label: string, numbers: string[], blockers: string[] = []): ResolvedChart {
  return {
    label,
    accounts: numbers.map((n) => ({ number: n, name: `Konto ${n}`, kind: 'asset', group: 'Umlaufvermögen', directlyBookable: true })),
    activationBlockers: blockers,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

// The chart choices arrive after the form's first render; an organisation form can carry the
// same name as its chart, so the wait looks inside the chart's own list.
function chartOption(name: string) {
  return within(screen.getByLabelText('Kontenplan')).findByRole('option', { name });
}

function pick(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

// What the page frame sends for a completed form (its request shape).
function frameRequest(form: Record<string, unknown>) {
  const { chartSelection, chartAccounts, ...input } = form;
  return { request: { input, accountingMethod: form.accountingMethod, chartSelection, chartAccounts } };
}

describe('TenantSetupWizard', () => {
  it('completes with the starter chart; the frame request carries the form without the chart keys', async () => {
    const onComplete = vi.fn(async () => ({ setupStatus: 'opening_booking_required' }));
    render(<TenantSetupWizard displayName="Muster GmbH" existingSetup={null} onComplete={onComplete} />);
    expect((screen.getByLabelText('Name des Mandanten') as HTMLInputElement).value).toBe('Muster GmbH');
    const submit = screen.getByRole('button', { name: 'Mandant einrichten' });
    expect(submit).toHaveProperty('disabled', true);
    pick('Organisationsform', 'gmbh');
    pick('Beginn', '2026-01-01');
    pick('Ende', '2026-12-31');
    pick('Adresse', 'Bahnhofstrasse 1');
    fireEvent.click(submit);
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    const form = (onComplete.mock.calls[0] as unknown[])[0] as Record<string, unknown>;
    expect(frameRequest(form)).toEqual({
      request: {
        input: {
          displayName: 'Muster GmbH',
          organizationForm: 'gmbh',
          address: 'Bahnhofstrasse 1',
          postalCode: null,
          locality: null,
          country: 'CH',
          startsOn: '2026-01-01',
          endsOn: '2026-12-31',
          openingRoute: 'opening_balances_pending',
          chartTemplateId: null,
          accountingMethod: 'accrual',
        },
        accountingMethod: 'accrual',
        chartSelection: null,
        chartAccounts: [],
      },
    });
  });

  it('shows the rejection text of the completion and stays usable', async () => {
    const onComplete = vi.fn(async () => {
      throw 'Der Mandant ist bereits eingerichtet.';
    });
    render(<TenantSetupWizard displayName="Muster GmbH" existingSetup={null} onComplete={onComplete} />);
    pick('Organisationsform', 'ag');
    fireEvent.click(screen.getByRole('button', { name: 'Mandant einrichten' }));
    const refusal = await screen.findByRole('alert');
    expect(refusal.textContent).toBe('Der Mandant ist bereits eingerichtet.');
    expect(screen.getByRole('button', { name: 'Mandant einrichten' })).toHaveProperty('disabled', false);
    // Beside the button that was pressed, with the focus.
    expect(refusal.previousElementSibling).toBe(screen.getByRole('button', { name: 'Mandant einrichten' }));
    expect(document.activeElement).toBe(refusal);
    pick('Ende', '2026-12-30');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each(['gmbh', 'ag'])('refuses a %s the simplified methods on the starter chart, beside the method', (form) => {
    const onComplete = vi.fn(async () => ({ setupStatus: 'ready' }));
    render(<TenantSetupWizard displayName="Muster" existingSetup={null} onComplete={onComplete} />);
    const submit = screen.getByRole('button', { name: 'Mandant einrichten' });
    pick('Organisationsform', form);
    for (const method of ['income_expense', 'cash_book']) {
      pick('Buchhaltungsart', method);
      const refusal = screen.getByRole('alert');
      expect(refusal.textContent).toBe(
        'GmbH und AG benötigen eine ordentliche Buchführung. Die Einnahmen-Ausgaben-Rechnung und das Kassenbuch sind für diese Rechtsform nicht zulässig; wählen Sie die doppelte Buchhaltung.',
      );
      expect(screen.getByLabelText('Buchhaltungsart').getAttribute('aria-describedby')).toBe(refusal.id);
      expect(submit).toHaveProperty('disabled', true);
    }
    pick('Buchhaltungsart', 'cash');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(submit).toHaveProperty('disabled', false);
    // An association keeps its cash book.
    pick('Organisationsform', 'association');
    pick('Buchhaltungsart', 'cash_book');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('pre-fills the saved fields of a setup in progress', () => {
    render(
      <TenantSetupWizard
        displayName="Muster"
        existingSetup={{ setupStatus: 'in_progress', startsOn: '2025-07-01', endsOn: '2026-06-30', openingRoute: 'no_opening_balances', accountingMethod: 'cash' }}
        onComplete={vi.fn()}
      />,
    );
    expect((screen.getByLabelText('Beginn') as HTMLInputElement).value).toBe('2025-07-01');
    expect((screen.getByLabelText('Ende') as HTMLInputElement).value).toBe('2026-06-30');
    expect((screen.getByLabelText('Buchhaltungsart') as HTMLSelectElement).value).toBe('cash');
    expect((screen.getByLabelText('Ohne Eröffnungssalden starten') as HTMLInputElement).checked).toBe(true);
  });

  it('keeps only the preview of the current selection and sends the previewed accounts', async () => {
    const answers: Array<{ selection: ChartSelection; answer: ReturnType<typeof deferred<unknown>> }> = [];
    const catalog: ChartCatalog = {
      getChartTemplates: vi.fn(async () => TEMPLATES),
      previewChartTemplate: vi.fn((selection: ChartSelection) => {
        const answer = deferred<unknown>();
        answers.push({ selection, answer });
        return answer.promise;
      }),
    };
    const onComplete = vi.fn(async () => ({ setupStatus: 'ready' }));
    render(<TenantSetupWizard displayName="Anna" existingSetup={null} onComplete={onComplete} catalog={catalog} />);
    expect(screen.getByText('Bitte eine Organisationsform und Kontenplanvorlage auswählen.')).toBeTruthy();
    pick('Organisationsform', 'sole_proprietorship');
    await chartOption('Einzelunternehmen');
    pick('Kontenplan', 'ch_sole_proprietorship_v1');
    expect(await screen.findByText('Kontenplan wird geladen …')).toBeTruthy();
    pick('Buchhaltungsart', 'cash');
    await waitFor(() => expect(answers).toHaveLength(2));
    expect(answers[0].selection.accountingMethod).toBe('accrual');
    expect(answers[1].selection).toEqual({
      templateId: 'ch_sole_proprietorship_v1',
      templateVersion: '2026-09-22.1',
      organizationForm: 'sole_proprietorship',
      accountingMethod: 'cash',
      vatMethod: 'none',
      vatTiming: null,
      partnerAccounts: [],
    });
    // The current answer first, then the stale one: the stale one is dropped.
    await act(async () => answers[1].answer.resolve(chart('Einzelunternehmen Ist', ['1000', '1020'])));
    await act(async () => answers[0].answer.resolve(chart('Einzelunternehmen Soll', ['1000', '1020', '2000'])));
    expect(screen.getByRole('heading', { name: 'Einzelunternehmen Ist' })).toBeTruthy();
    expect(screen.queryByText('Einzelunternehmen Soll')).toBeNull();
    expect(screen.getByText(/2 Konten/).textContent).toBe('Version 2026-09-22.1 · 2 Konten');
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Konto', 'Bezeichnung', 'Gruppe']);

    fireEvent.click(screen.getByRole('button', { name: 'Mandant einrichten' }));
    await waitFor(() => expect(onComplete).toHaveBeenCalled());
    const form = (onComplete.mock.calls[0] as unknown[])[0] as Record<string, unknown>;
    expect(form.chartTemplateId).toBe('ch_sole_proprietorship_v1');
    expect((form.chartSelection as ChartSelection).accountingMethod).toBe('cash');
    expect((form.chartAccounts as unknown[]).length).toBe(2);
  });

  it('marks a blocked template as preview only and does not submit it; a failed preview shows the fallback', async () => {
    let call = 0;
    const catalog: ChartCatalog = {
      getChartTemplates: async () => TEMPLATES,
      previewChartTemplate: async () => {
        call += 1;
        if (call === 1) return chart('KMU-Kontenplan GmbH', ['1000'], ['GmbH und AG benötigen eine ordentliche Buchführung.']);
        throw new Error('');
      },
    };
    render(<TenantSetupWizard displayName="X" existingSetup={null} onComplete={vi.fn()} catalog={catalog} />);
    pick('Organisationsform', 'gmbh');
    await chartOption('KMU-Kontenplan GmbH');
    pick('Buchhaltungsart', 'cash_book');
    pick('Kontenplan', 'ch_gmbh_v1');
    expect((await screen.findByRole('heading', { name: 'KMU-Kontenplan GmbH (nur Vorschau)' })).tagName).toBe('H3');
    expect(screen.getByRole('button', { name: 'Mandant einrichten' })).toHaveProperty('disabled', true);
    pick('Buchhaltungsart', 'accrual');
    expect((await screen.findByText('Der Kontenplan konnte nicht geladen werden.')).getAttribute('role')).toBe('alert');
  });

  it('sends the partners of a partnership with their three equity accounts', async () => {
    const previewChartTemplate = vi.fn(async (selection: ChartSelection) =>
      chart('Kollektivgesellschaft', ['1000', ...selection.partnerAccounts.map((p) => (p as { accountNumber: string }).accountNumber)]),
    );
    const onComplete = vi.fn(async () => ({ setupStatus: 'ready' }));
    render(
      <TenantSetupWizard
        displayName="Muster & Partner"
        existingSetup={null}
        onComplete={onComplete}
        catalog={{ getChartTemplates: async () => TEMPLATES, previewChartTemplate }}
      />,
    );
    pick('Organisationsform', 'partnership');
    await chartOption('Kollektivgesellschaft');
    pick('Kontenplan', 'ch_partnership_v1');
    pick('Name 1', 'Anna');
    pick('Kapitalkonto 1', '2850');
    pick('Privatkonto 1', '2851');
    pick('Ergebniskonto 1', '2852');
    fireEvent.click(screen.getByRole('button', { name: 'Gesellschafter hinzufügen' }));
    // A second partner without a name contributes nothing.
    pick('Kapitalkonto 2', '2860');
    await screen.findByText('Version 2026-09-22.1 · 4 Konten');
    fireEvent.click(screen.getByRole('button', { name: 'Mandant einrichten' }));
    await waitFor(() => expect(onComplete).toHaveBeenCalled());
    const form = (onComplete.mock.calls[0] as unknown[])[0] as Record<string, unknown>;
    expect((form.chartSelection as ChartSelection).partnerAccounts).toEqual([
      { partnerName: 'Anna', role: 'capital', accountNumber: '2850' },
      { partnerName: 'Anna', role: 'private', accountNumber: '2851' },
      { partnerName: 'Anna', role: 'result', accountNumber: '2852' },
    ]);
    expect((form.chartAccounts as unknown[]).length).toBe(4);
  });
});
