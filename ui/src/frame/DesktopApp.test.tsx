import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Invoke, Subscribe } from '../repositories/types';
import { MISSING_YEAR_TEXT } from '../year_end/ClosingYearNotice';
import { useYearEndRoads } from '../year_end/yearEndRoads';
import { DesktopApp, FRAME_TEXTS } from './DesktopApp';
import type { TenantSetupForm, TenantSetupWizardProps } from './moduleSlots';

// A loaded machine gets more time before a wait gives up.

type Handler = (args: Record<string, unknown>) => unknown;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

const WORKSPACE = {
  tenantId: 't1',
  displayName: 'Muster GmbH',
  role: 'admin',
  accountingPermissions: ['read', 'book'],
  profileDisplayName: 'Anna Muster',
  profileEmail: 'anna@example.ch',
};

const YEARS = [
  { fiscalYearId: 'y24', startsOn: '2024-01-01', endsOn: '2024-12-31', status: 'closed', isActiveWorkingYear: false },
  { fiscalYearId: 'y25', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open', isActiveWorkingYear: true },
  { fiscalYearId: 'y26', startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open', isActiveWorkingYear: false },
];

function backEnd(overrides: Record<string, Handler> = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const handlers: Record<string, Handler> = {
    get_desktop_authorization_status: () => ({ valid: true, role: 'admin' }),
    get_local_workspace_status: () => WORKSPACE,
    list_local_workspace_choices: () => [],
    get_local_tenant_setup_status: () => ({ setupStatus: 'ready' }),
    get_local_creditors_profile: () => ({ method: 'accrual' }),
    get_local_fiscal_year_management: () => ({ items: YEARS }),
    take_local_startup_migration_safety_notice: () => null,
    get_local_supplier_open_items: () => ({ items: [] }),
    get_local_journal: () => [],
    get_local_wbs_documents: () => [],
    ...overrides,
  };
  const invoke: Invoke = async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    const handler = handlers[cmd];
    if (!handler) throw `Befehl ${cmd} ist nicht verfügbar.`;
    return (await handler(args)) as T;
  };
  const subscribe: Subscribe = async () => () => undefined;
  return { invoke, subscribe, calls, handlers, count: (cmd: string) => calls.filter((c) => c.cmd === cmd).length };
}

beforeEach(() => {
  localStorage.clear();
});
afterEach(cleanup);

/** The wizard's entries for a tenant with the accrual method and the starter chart. */
const SETUP_FORM: TenantSetupForm = {
  displayName: 'Muster GmbH',
  organizationForm: 'gmbh',
  startsOn: '2026-01-01',
  endsOn: '2026-12-31',
  openingRoute: 'no_opening_balances',
  accountingMethod: 'accrual',
  chartSelection: null,
  chartAccounts: [],
};

describe('DesktopApp', () => {
  it('stays signed out without a notice when the status is not valid', async () => {
    const api = backEnd({ get_desktop_authorization_status: () => ({ valid: false }) });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    expect(await screen.findByText('Sie sind abgemeldet')).toBeTruthy();
    await act(async () => undefined);
    expect(api.count('get_local_workspace_status')).toBe(0);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('stays signed out when the status call fails', async () => {
    const api = backEnd({
      get_desktop_authorization_status: () => {
        throw 'Lokale Datenbank ist gesperrt.';
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    await act(async () => undefined);
    expect(screen.getByText('Sie sind abgemeldet')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows the shell for a signed-in admin, with the empty module slot and the title', async () => {
    const api = backEnd();
    const { container } = render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    expect(await screen.findByRole('navigation')).toBeTruthy();
    const items = [...container.querySelectorAll('.desktop-nav-item')].map((b) => b.textContent);
    expect(items).toEqual(['Übersicht', 'Einnahmen', 'Buchhaltung', 'Ausgaben', 'Dokumente', 'Auswertungen', 'Einstellungen']);
    expect(container.querySelector('.desktop-content.is-dashboard-content [data-module-slot="overview"]')).toBeTruthy();
    expect(document.title).toBe('Vantorine – Muster GmbH');
    fireEvent.click(screen.getByRole('button', { name: 'Auswertungen' }));
    expect(container.querySelector('.desktop-breadcrumb')?.textContent).toBe('Vantorine / Auswertungen');
    expect(container.querySelector('.desktop-page-frame-header h1')?.textContent).toBe('Auswertungen');
  });

  it('loads nothing of a module before set-up, then shows an error state for expenses whose commands are not served', async () => {
    let setup = 'not_started';
    const api = backEnd({
      get_local_tenant_setup_status: () => ({ setupStatus: setup }),
      initialize_local_tenant_setup: () => {
        setup = 'ready';
        return { setupStatus: 'ready' };
      },
      get_local_supplier_open_items: () => {
        throw 'Command get_local_supplier_open_items not found';
      },
    });
    const screens = {
      TenantSetupWizard: ({ onComplete }: TenantSetupWizardProps) => (
        <button type="button" onClick={() => void onComplete(SETUP_FORM)}>
          Einrichten
        </button>
      ),
    };
    const { container } = render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    await screen.findByRole('button', { name: 'Einrichten' });
    await act(async () => undefined);
    for (const cmd of ['get_local_chart_accounts', 'get_local_journal', 'get_local_supplier_open_items', 'get_local_wbs_documents'])
      expect(api.count(cmd)).toBe(0);

    fireEvent.click(screen.getByRole('button', { name: 'Einrichten' }));
    await waitFor(() => expect(api.count('get_local_supplier_open_items')).toBeGreaterThan(0));
    // The lists only the expenses area shows load when it is shown.
    expect(api.count('get_local_chart_accounts')).toBe(0);
    expect(api.count('get_local_supplier_contacts')).toBe(0);
    fireEvent.click(screen.getByRole('button', { name: 'Ausgaben' }));
    await waitFor(() => expect(api.count('get_local_chart_accounts')).toBe(1));
    const state = await screen.findByRole('alert');
    expect(state.textContent).toContain('Ausgaben nicht verfügbar');
    expect(state.textContent).toContain('Diese Funktion ist in dieser Version noch nicht verfügbar.');
    expect(state.textContent).not.toContain('not found');
    expect(container.textContent).not.toContain('werden nativ geladen');
  });

  it('gives a reader neither income nor settings, and no create actions', async () => {
    const api = backEnd({
      get_desktop_authorization_status: () => ({ valid: true, role: 'reader' }),
      get_local_workspace_status: () => ({ ...WORKSPACE, role: 'reader', accountingPermissions: [] }),
    });
    const { container } = render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    await screen.findByRole('navigation');
    expect([...container.querySelectorAll('.desktop-nav-item')].map((b) => b.textContent)).toEqual([
      'Übersicht',
      'Buchhaltung',
      'Ausgaben',
      'Dokumente',
      'Auswertungen',
    ]);
    expect(screen.queryByRole('button', { name: 'Neu' })).toBeNull();
    // Without the read permission no fiscal years are asked for, so the switcher is disabled.
    expect(api.count('get_local_fiscal_year_management')).toBe(0);
    expect((screen.getByRole('combobox', { name: 'Geschäftsjahr wählen' }) as HTMLSelectElement).disabled).toBe(true);
  });

  it('shows the journal gate text when the profile call fails', async () => {
    const api = backEnd({
      get_local_creditors_profile: () => {
        throw 'Kein Profil.';
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Buchhaltung' }));
    const panel = screen.getByRole('status');
    expect(panel.className).toBe('desktop-panel');
    expect(panel.textContent).toContain('Buchhaltungsart nicht verfügbar');
    expect(panel.textContent).toContain(
      'Für das aktive Geschäftsjahr ist keine unterstützte Buchhaltungsart konfiguriert. Es wird keine generische Soll/Haben-Erfassung angezeigt.',
    );
  });

  it('shows the migration notice once, and not when the tenant changed before the answer', async () => {
    const api = backEnd({ take_local_startup_migration_safety_notice: () => ({ backupCount: 1, directoryLabel: 'Vantorine-Sicherungsordner' }) });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    expect((await screen.findByText(FRAME_TEXTS.migrationNotice)).getAttribute('role')).toBe('status');
    expect(api.count('take_local_startup_migration_safety_notice')).toBe(1);
    cleanup();

    const late = deferred<unknown>();
    let tenant = 't1';
    const api2 = backEnd({
      take_local_startup_migration_safety_notice: () => late.promise,
      get_local_workspace_status: () => ({ ...WORKSPACE, tenantId: tenant }),
      select_local_workspace: () => null,
    });
    const view = render(<DesktopApp invoke={api2.invoke} subscribe={api2.subscribe} />);
    await screen.findByRole('navigation');
    tenant = 't2';
    api2.handlers.activate_configured_local_fiscal_year = () => null;
    // A fiscal-year switch reloads the workspace, which now names another tenant.
    fireEvent.change(screen.getByRole('combobox', { name: 'Geschäftsjahr wählen' }), { target: { value: '2' } });
    await screen.findByText(FRAME_TEXTS.fiscalYearChanged);
    await waitFor(() => expect(view.container.querySelector('.desktop-topbar-organization')?.getAttribute('aria-label')).toBe('Mandant Muster GmbH'));
    await act(async () => late.resolve({ backupCount: 1 }));
    expect(screen.queryByText(FRAME_TEXTS.migrationNotice)).toBeNull();
    expect(api2.count('take_local_startup_migration_safety_notice')).toBe(1);
  });

  it('does nothing when the active year is chosen again, and switches otherwise', async () => {
    const api = backEnd({ activate_configured_local_fiscal_year: () => null });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    const select = (await screen.findByRole('combobox', { name: 'Geschäftsjahr wählen' })) as HTMLSelectElement;
    expect([...select.options].filter((o) => o.value !== '').map((o) => o.textContent)).toEqual(['2024 · geschlossen', '2025', '2026']);
    expect(select.value).toBe('1');
    fireEvent.change(select, { target: { value: '1' } });
    await act(async () => undefined);
    expect(api.count('activate_configured_local_fiscal_year')).toBe(0);
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.change(select, { target: { value: '2' } });
    expect(await screen.findByText(FRAME_TEXTS.fiscalYearChanged)).toBeTruthy();
    expect(api.calls.find((c) => c.cmd === 'activate_configured_local_fiscal_year')?.args).toEqual({ request: { fiscalYearId: 'y26' } });
  });

  it('shows the back end text when the fiscal year cannot be activated', async () => {
    const api = backEnd({
      activate_configured_local_fiscal_year: () => {
        throw '  Das Geschäftsjahr ist abgeschlossen.  ';
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    fireEvent.change(await screen.findByRole('combobox', { name: 'Geschäftsjahr wählen' }), { target: { value: '2' } });
    expect((await screen.findByRole('alert')).textContent).toBe('Das Geschäftsjahr ist abgeschlossen.');
  });

  it('words a refusal that lists the missing pieces, never showing their codes', async () => {
    const api = backEnd({
      activate_configured_local_fiscal_year: () => {
        throw 'Das Geschäftsjahr ist nicht vollständig konfiguriert: accounting_method_missing, chart_context_missing.';
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    fireEvent.change(await screen.findByRole('combobox', { name: 'Geschäftsjahr wählen' }), { target: { value: '2' } });
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(
      'Das Geschäftsjahr ist nicht vollständig konfiguriert: Buchhaltungsart bestätigen. Kontenplanversion bestätigen.',
    );
    expect(alert.textContent).not.toMatch(/_/);
  });

  it('shows a closed year for reading instead of activating it, and goes back to the working year', async () => {
    const api = backEnd({ activate_configured_local_fiscal_year: () => null });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    const select = (await screen.findByRole('combobox', { name: 'Geschäftsjahr wählen' })) as HTMLSelectElement;
    fireEvent.change(select, { target: { value: '0' } });
    // The start page shows the working year's figures only: it says so, with the roads.
    const page = await screen.findByRole('region', { name: 'Übersicht · Geschäftsjahr 2024' });
    expect(page.textContent).toContain('Die Übersicht zeigt die Kennzahlen des Arbeitsjahres 2025, nicht des geschlossenen Geschäftsjahres 2024.');
    expect(within(page).getByRole('button', { name: 'Jahresarchiv 2024 öffnen' })).toBeTruthy();
    expect(api.count('activate_configured_local_fiscal_year')).toBe(0);
    expect(select.value).toBe('0');
    // No create action for a closed year.
    expect(screen.queryByRole('button', { name: /Neu/ })).toBeNull();
    // A page of no year's figures keeps the frame's line.
    fireEvent.click(screen.getByRole('button', { name: 'Einstellungen' }));
    const banner = await screen.findByText(/Sie sehen das geschlossene Geschäftsjahr 2024/);
    expect(banner.textContent).toContain('gebucht wird im Arbeitsjahr 2025.');
    fireEvent.click(screen.getByRole('button', { name: 'Zum Arbeitsjahr 2025' }));
    await waitFor(() => expect(screen.queryByText(/Sie sehen das geschlossene Geschäftsjahr/)).toBeNull());
    expect(select.value).toBe('1');
    // Choosing it again, then the working year, leaves the view too.
    fireEvent.change(select, { target: { value: '0' } });
    await screen.findByText(/Sie sehen das geschlossene Geschäftsjahr 2024/);
    fireEvent.change(select, { target: { value: '1' } });
    await waitFor(() => expect(screen.queryByText(/Sie sehen das geschlossene Geschäftsjahr/)).toBeNull());
    expect(api.count('activate_configured_local_fiscal_year')).toBe(0);
  });

  it.each([
    ['Auswertungen', 'Die Auswertungen hier rechnen das Arbeitsjahr 2025; das geschlossene Geschäftsjahr 2024 rechnen sie nicht mehr.'],
    ['Buchhaltung', 'Die Buchhaltung führt das Arbeitsjahr 2025: Gebucht und storniert wird nur dort, nicht im geschlossenen Geschäftsjahr 2024.'],
  ])('with a closed year chosen, %s shows no other year and leads to its archive', async (module, says) => {
    const api = backEnd({});
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    const select = (await screen.findByRole('combobox', { name: 'Geschäftsjahr wählen' })) as HTMLSelectElement;
    fireEvent.click(screen.getByRole('button', { name: module }));
    fireEvent.change(select, { target: { value: '0' } });
    const page = await screen.findByRole('region', { name: `${module} · Geschäftsjahr 2024` });
    expect(page.textContent).toContain(says);
    expect(page.textContent).toContain(
      'Journal, Kontoblätter, Summen- und Saldenliste, Bilanz und Erfolgsrechnung des Jahres 2024 stehen in seinem versiegelten Jahresarchiv: Einstellungen › Buchhaltung › Geschäftsjahre, Karte «Geschäftsjahr 2024», «Archivversionen».',
    );
    expect(screen.queryByText(/Sie sehen das geschlossene Geschäftsjahr/)).toBeNull();
    fireEvent.click(within(page).getByRole('button', { name: 'Jahresarchiv 2024 öffnen' }));
    await waitFor(() => expect(screen.queryByRole('region', { name: `${module} · Geschäftsjahr 2024` })).toBeNull());
    expect(screen.getByRole('button', { name: 'Einstellungen' }).getAttribute('aria-current')).toBe('page');
  });

  it('drops a preload answer of an older generation and loads afresh', async () => {
    const first = deferred<unknown>();
    let journalCalls = 0;
    const api = backEnd({
      activate_configured_local_fiscal_year: () => null,
      get_local_journal: () => {
        journalCalls += 1;
        return journalCalls === 1 ? first.promise : [{ id: 'j2', description: 'Neue Miete', status: 'posted', totalMinor: 100 }];
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    const select = await screen.findByRole('combobox', { name: 'Geschäftsjahr wählen' });
    // The search loads its records when it is used; the first load is still
    // outstanding when the year changes.
    const search = screen.getByRole('searchbox', { name: 'Global suchen' });
    fireEvent.focus(search);
    await waitFor(() => expect(journalCalls).toBe(1));
    fireEvent.change(select, { target: { value: '2' } });
    await screen.findByText(FRAME_TEXTS.fiscalYearChanged);
    await act(async () => first.resolve([{ id: 'j1', description: 'Alte Miete', status: 'posted', totalMinor: 100 }]));
    fireEvent.change(search, { target: { value: 'miete' } });
    await screen.findByRole('listbox', { name: 'Suchergebnisse' });
    // The records load afresh for the new generation when the search is used again.
    await waitFor(() => expect(journalCalls).toBe(2));
    await waitFor(() => {
      const results = [...document.querySelectorAll('.desktop-global-search-result')];
      expect(results.map((o) => o.querySelector('b')?.textContent)).toEqual(['Neue Miete']);
    });
  });

  it('shows the task hints count at once and loads the search records only when they are used', async () => {
    const api = backEnd({
      get_local_supplier_open_items: () => ({
        items: [{ documentId: 'o1', invoiceNumber: 'R-9', supplierName: 'Muster AG', status: 'open', dueIndicator: 'overdue', openMinor: 500 }],
      }),
      get_local_creditor_drafts: () => [],
      get_local_journal: () => [{ id: 'j1', description: 'Miete März', status: 'posted', totalMinor: 100 }],
    });
    const { container } = render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    await screen.findByRole('navigation');
    await act(async () => undefined);
    // The overview has no screen here: nothing of the journal or the documents is loaded for it.
    expect(api.count('get_local_journal')).toBe(0);
    expect(api.count('get_local_wbs_documents')).toBe(0);
    // The bell shows its count without being opened.
    await waitFor(() => expect(container.querySelector('.desktop-notification-count')?.textContent).toBe('1'));

    const hints = container.querySelector('.desktop-topbar-notifications') as HTMLDetailsElement;
    hints.open = true;
    fireEvent(hints, new Event('toggle'));
    expect((await screen.findByRole('button', { name: /1 überfällige Rechnung/ })).className).toContain('is-danger');
    expect(container.querySelector('.desktop-notification-count')?.textContent).toBe('1');
    expect(api.count('get_local_journal')).toBe(0);

    const search = screen.getByRole('searchbox', { name: 'Global suchen' });
    fireEvent.focus(search);
    fireEvent.change(search, { target: { value: 'miete' } });
    await waitFor(() => expect(document.querySelector('.desktop-global-search-result b')?.textContent).toBe('Miete März'));
    fireEvent.focus(search);
    await act(async () => undefined);
    expect(api.count('get_local_journal')).toBe(1);
    expect(api.count('get_local_wbs_documents')).toBe(1);
  });

  it('a refused sign-out shows the session it left in place, with the reason', async () => {
    const refusal = 'Eine Wiederherstellung ist vorbereitet.';
    const api = backEnd({
      end_local_desktop_session: () => {
        throw refusal;
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    await screen.findByRole('navigation');
    fireEvent.click(document.querySelector('.desktop-sidebar-footer button') as HTMLElement);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(`${FRAME_TEXTS.signOutFailed} ${refusal}`));
    // Still signed in, as a reload would show: never "abgemeldet" beside the failure.
    expect(await screen.findByRole('navigation')).toBeTruthy();
    expect(screen.queryByText('Sie sind abgemeldet')).toBeNull();
    expect(api.count('end_local_desktop_session')).toBe(1);
  });

  it('a failed sign-out whose session is gone anyway stays on the sign-in screen with the failure text', async () => {
    let ended = false;
    const api = backEnd({
      get_desktop_authorization_status: () => ({ valid: !ended, role: 'admin' }),
      end_local_desktop_session: () => {
        ended = true;
        throw 'x';
      },
    });
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    await screen.findByRole('navigation');
    fireEvent.click(document.querySelector('.desktop-sidebar-footer button') as HTMLElement);
    expect((await screen.findByRole('alert')).textContent).toBe(`${FRAME_TEXTS.signOutFailed} x`);
    expect(screen.getByText('Sie sind abgemeldet')).toBeTruthy();
    expect(document.title).toBe('Vantorine');
  });

  it('selects modules through search results, create actions and shortcuts', async () => {
    const api = backEnd({
      get_local_wbs_documents: () => [{ documentId: 'w1', documentType: 'D', documentNumber: 'R-7', customerName: 'Kunde', amountCents: 500, wbsStatus: 'open' }],
    });
    const { container } = render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} />);
    const search = await screen.findByRole('searchbox', { name: 'Global suchen' });
    fireEvent.change(search, { target: { value: 'R-7' } });
    await screen.findByRole('listbox', { name: 'Suchergebnisse' });
    // The records load on the search's first use; the list shows them once they are in.
    await waitFor(() =>
      expect(
        [...document.querySelectorAll('.desktop-global-search-group')].map((g) => g.querySelector('strong')?.textContent),
      ).toEqual(['Einnahmen', 'Dokumente']),
    );
    // The active index counts the result list (document first, then income), not the grouped display.
    fireEvent.keyDown(search, { key: 'ArrowDown' });
    fireEvent.keyDown(search, { key: 'ArrowDown' });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect(container.querySelector('.desktop-nav-item.is-active')?.textContent).toBe('Einnahmen');
    expect((search as HTMLInputElement).value).toBe('');

    fireEvent.keyDown(document.body, { key: 'b', altKey: true });
    expect(container.querySelector('.desktop-nav-item.is-active')?.textContent).toBe('Buchhaltung');
    fireEvent.keyDown(document.body, { key: 'd', altKey: true });
    expect(container.querySelector('.desktop-nav-item.is-active')?.textContent).toBe('Dokumente');
    // Not while typing in a field.
    search.focus();
    fireEvent.keyDown(search, { key: 'e', altKey: true });
    fireEvent.keyDown(search, { key: 'b', altKey: true });
    expect(container.querySelector('.desktop-nav-item.is-active')?.textContent).toBe('Dokumente');
  });

  it('names a waiting close where expenses need the working year, and leads the close to its records', async () => {
    let years = YEARS;
    const api = backEnd({
      get_local_fiscal_year_management: () => ({ items: years }),
      get_local_supplier_open_items: () => {
        throw MISSING_YEAR_TEXT;
      },
    });
    function Settings(props: { sectionRequest?: { id: string } | null }) {
      const roads = useYearEndRoads();
      return (
        <section aria-label="Einstellungen">
          <p>{`Abschnitt ${props.sectionRequest?.id ?? 'keiner'}`}</p>
          <p>{`Abschluss läuft: ${roads?.closingYear?.label ?? 'nein'}`}</p>
          <button type="button" onClick={() => void roads?.refreshFiscalYears()}>Jahre lesen</button>
          <button type="button" onClick={() => roads?.openJournalEntry('e1')}>Buchung e1</button>
        </section>
      );
    }
    function Journal(props: { focusJournalEntryId: string | null }) {
      return <p>{`Fokus ${props.focusJournalEntryId ?? 'keiner'}`}</p>;
    }
    const screens = { SettingsScreen: Settings, AccountingJournalScreen: Journal } as never;
    render(<DesktopApp invoke={api.invoke} subscribe={api.subscribe} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Einstellungen' }));
    await screen.findByText('Abschluss läuft: nein');
    // The start of a close: the years alone are read again, the screen stays.
    years = [YEARS[0], { ...YEARS[1], status: 'closing' }, { fiscalYearId: 'y26', startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open', isActiveWorkingYear: false }];
    const generations = api.count('get_local_workspace_status');
    fireEvent.click(screen.getByRole('button', { name: 'Jahre lesen' }));
    await screen.findByText('Abschluss läuft: Geschäftsjahr 2025');
    expect(api.count('get_local_workspace_status')).toBe(generations);

    fireEvent.click(screen.getByRole('button', { name: 'Ausgaben' }));
    const notice = (await screen.findByText(/wird gerade abgeschlossen/)).closest('[role=status]');
    expect(notice?.textContent).toContain('Das Geschäftsjahr 2025 wird gerade abgeschlossen: Speichern Sie zuerst sein Jahresarchiv');
    expect(screen.queryByText(MISSING_YEAR_TEXT)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Zum Jahresabschluss' }));
    await screen.findByText('Abschnitt fiscal-years');

    fireEvent.click(screen.getByRole('button', { name: 'Buchung e1' }));
    await screen.findByText('Fokus e1');
  });
});
