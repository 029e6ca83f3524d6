import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopShell } from './DesktopShell';
import type { DesktopShellProps } from './DesktopShell';
import { UpdateSection } from './DesktopTopBar';
import { FiscalYearSwitcher } from './FiscalYearSwitcher';
import { availableModules, createActionsFor } from './modules';
import { announceProfilePreferences, profilePreferenceKey } from './profilePreferences';
import { UserProfilePanel } from './profileView';
import { createUpdaterClient, useDesktopUpdater } from './updater';
import type { DesktopUpdate, UpdaterClient } from './updater';
import { WINDOW_TITLE_WARNING, useWindowTitle } from './windowTitle';

// A loaded machine gets more time before a wait gives up.

const WORKSPACE = {
  tenantId: 't1',
  displayName: 'Muster GmbH',
  role: 'admin',
  accountingPermissions: ['read'],
  profileDisplayName: 'Anna Muster',
  profileEmail: 'anna@example.ch',
};

function shellProps(overrides: Partial<DesktopShellProps> = {}): DesktopShellProps {
  return {
    modules: availableModules(WORKSPACE),
    activeModule: 'reports',
    loginRunning: false,
    workspace: WORKSPACE,
    workspaces: [],
    fiscalYears: [],
    fiscalYearChanging: false,
    searchRecords: [],
    createActions: createActionsFor(true, 'accrual'),
    alerts: [],
    onLogin: vi.fn(),
    onActivateFiscalYear: vi.fn(),
    onLogout: vi.fn(),
    onSelectSearchResult: vi.fn(),
    onCreate: vi.fn(),
    onSelectModule: vi.fn(),
    releaseChannel: 'stable',
    updaterClient: null,
    currentVersion: '1.2.1',
    ...overrides,
  };
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('sidebar', () => {
  it('restores and persists the collapsed state', () => {
    localStorage.setItem('vantorine.desktop.sidebar-collapsed', 'true');
    const { container } = render(<DesktopShell {...shellProps()} />);
    expect(container.querySelector('main')?.className).toBe('desktop-application is-sidebar-collapsed');
    const toggle = screen.getByRole('button', { name: 'Navigation einblenden' });
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    expect(toggle.getAttribute('aria-controls')).toBe('desktop-main-module-navigation');
    fireEvent.click(toggle);
    expect(container.querySelector('main')?.className).toBe('desktop-application');
    expect(localStorage.getItem('vantorine.desktop.sidebar-collapsed')).toBe('false');
    expect(screen.getByRole('button', { name: 'Navigation minimieren' })).toBeTruthy();
  });

  it('marks the active module and shows the page frame around other modules', () => {
    const { container } = render(<DesktopShell {...shellProps()}>Inhalt</DesktopShell>);
    const active = container.querySelector('.desktop-nav-item.is-active');
    expect(active?.textContent).toBe('Auswertungen');
    expect(active?.getAttribute('aria-current')).toBe('page');
    expect(container.querySelector('.desktop-page-frame-workspace')?.textContent).toBe('Inhalt');
    expect(screen.getByRole('complementary', { name: 'Hauptnavigation' })).toBeTruthy();
    expect(container.querySelector('.desktop-sidebar-footer strong')?.textContent).toBe('Muster GmbH');
  });

  it('shows another module from the top of the content area', () => {
    const { container, rerender } = render(<DesktopShell {...shellProps({ activeModule: 'accounting' })}>Journal</DesktopShell>);
    const content = container.querySelector('.desktop-content') as HTMLDivElement;
    content.scrollTop = 240;
    rerender(<DesktopShell {...shellProps({ activeModule: 'accounting' })}>Journal</DesktopShell>);
    expect(content.scrollTop).toBe(240);
    rerender(<DesktopShell {...shellProps({ activeModule: 'settings' })}>Einstellungen</DesktopShell>);
    expect(container.querySelector('.desktop-content')).toBe(content);
    expect(content.scrollTop).toBe(0);
  });
});

describe('top bar', () => {
  it('opens the create menu and runs a chosen action', () => {
    const onCreate = vi.fn();
    render(<DesktopShell {...shellProps({ onCreate })} />);
    const button = screen.getByRole('button', { name: 'Neu' });
    fireEvent.click(button);
    const menu = screen.getByRole('menu', { name: 'Neu erstellen' });
    expect([...menu.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent)).toEqual([
      'Neue BuchungAlt+B',
      'Neue LieferantenrechnungAlt+L',
      'Neue AusgabeAlt+A',
      'Private AusgabeAlt+P',
    ]);
    fireEvent.click(screen.getByRole('menuitem', { name: /Private Ausgabe/ }));
    expect(onCreate).toHaveBeenCalledWith('private-expense');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('offers no create menu and ignores Alt+B without manual booking', () => {
    const onCreate = vi.fn();
    render(<DesktopShell {...shellProps({ onCreate, createActions: createActionsFor(true, 'cash_book') })} />);
    fireEvent.keyDown(document.body, { key: 'b', altKey: true });
    expect(onCreate).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: 'A', altKey: true });
    expect(onCreate).toHaveBeenCalledWith('direct-expense');
    fireEvent.keyDown(document.body, { key: 'a', altKey: true, ctrlKey: true });
    expect(onCreate).toHaveBeenCalledTimes(1);
  });

  it('shows "9+" for more than nine alerts and opens the module of an alert', () => {
    const onSelectModule = vi.fn();
    const alerts = Array.from({ length: 11 }, (_, i) => ({
      id: `a${i}`,
      label: `Hinweis ${i}`,
      detail: 'Detail',
      tone: 'danger' as const,
      module: 'expenses-receipts' as const,
    }));
    const { container } = render(<DesktopShell {...shellProps({ alerts, onSelectModule })} />);
    expect(container.querySelector('.desktop-notification-count')?.textContent).toBe('9+');
    expect(container.querySelector('.desktop-topbar-notifications summary')?.getAttribute('aria-label')).toBe('Hinweise, 11 offen');
    const item = screen.getByRole('button', { name: /Hinweis 3/ });
    expect(item.className).toBe('desktop-notification-item is-danger');
    fireEvent.click(item);
    expect(onSelectModule).toHaveBeenCalledWith('expenses-receipts');
  });

  it('shows no badge without alerts and the tenant label', () => {
    const { container } = render(<DesktopShell {...shellProps()} />);
    expect(container.querySelector('.desktop-notification-count')).toBeNull();
    expect(screen.getByText('Keine offenen Hinweise vorhanden.')).toBeTruthy();
    expect(container.querySelector('.desktop-topbar-organization')?.getAttribute('aria-label')).toBe('Mandant Muster GmbH');
  });

  it('opens the search results with Ctrl+K only for a non-blank query and closes them with Escape', () => {
    render(<DesktopShell {...shellProps()} />);
    const input = screen.getByRole('searchbox', { name: 'Global suchen' });
    fireEvent.keyDown(document.body, { key: 'k', ctrlKey: true });
    expect(document.activeElement).toBe(input);
    expect(input.getAttribute('aria-expanded')).toBe('false');
    fireEvent.change(input, { target: { value: '!!' } });
    expect(input.getAttribute('aria-controls')).toBe('desktop-global-search-results');
    expect(screen.getByText('Keine lokalen Treffer.')).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByText('Keine lokalen Treffer.')).toBeNull();
    fireEvent.change(input, { target: { value: '   ' } });
    expect(input.getAttribute('aria-expanded')).toBe('false');
  });

  it('names the profile from the local preferences and follows announced changes', () => {
    const key = profilePreferenceKey('anna@example.ch', 't1');
    localStorage.setItem(key, JSON.stringify({ displayName: 'Anni', avatarColor: '#2F74C0' }));
    const { container } = render(<DesktopShell {...shellProps()} />);
    const summary = container.querySelector('.desktop-profile-menu summary') as HTMLElement;
    expect(summary.getAttribute('aria-label')).toBe('Profil öffnen: Anni');
    const avatar = container.querySelector('.desktop-profile-avatar') as HTMLElement;
    expect(avatar.textContent).toBe('A');
    expect(avatar.style.backgroundColor).toBe('rgb(47, 116, 192)');
    act(() => announceProfilePreferences(profilePreferenceKey('anna@example.ch', 'other'), { displayName: 'Fremd' }));
    expect(summary.getAttribute('aria-label')).toBe('Profil öffnen: Anni');
    act(() => announceProfilePreferences(key, {}));
    expect(summary.getAttribute('aria-label')).toBe('Profil öffnen: Anna Muster');
    expect(avatar.textContent).toBe('AM');
  });
});

describe('fiscal-year switcher', () => {
  it('is disabled without an active working year and shows no selection', () => {
    render(
      <FiscalYearSwitcher
        fiscalYears={[{ fiscalYearId: 'y', startsOn: '2024-01-01', endsOn: '2024-12-31', status: 'closed', isActiveWorkingYear: false }]}
        onActivateFiscalYear={() => {}}
      />,
    );
    const select = screen.getByRole('combobox', { name: 'Geschäftsjahr wählen' }) as HTMLSelectElement;
    expect(select.disabled).toBe(true);
    expect(select.value).toBe('');
    expect(screen.getByText('2024 · geschlossen')).toBeTruthy();
  });

  it('is disabled while a year is being activated', () => {
    render(
      <FiscalYearSwitcher
        disabled
        fiscalYears={[{ fiscalYearId: 'y', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open', isActiveWorkingYear: true }]}
        onActivateFiscalYear={() => {}}
      />,
    );
    expect((screen.getByRole('combobox') as HTMLSelectElement).disabled).toBe(true);
  });
});

describe('updater', () => {
  function Probe({ client, channel = 'stable', onState }: { client: UpdaterClient | null; channel?: string; onState: (s: DesktopUpdate) => void }) {
    const update = useDesktopUpdater(channel, client, '1.2.1');
    onState(update);
    return <UpdateSection update={update} confirm={() => true} />;
  }

  it('checks once by itself and reports an available update', async () => {
    const client: UpdaterClient = {
      check: vi.fn(async () => ({ version: '1.3.0', notes: 'Neu' })),
      downloadAndInstall: vi.fn(async () => {}),
      relaunch: vi.fn(async () => {}),
    };
    let state: DesktopUpdate | undefined;
    render(<Probe client={client} onState={(s) => (state = s)} />);
    expect(await screen.findByText('Version 1.3.0 ist verfügbar')).toBeTruthy();
    expect(client.check).toHaveBeenCalledTimes(1);
    expect(state?.phase).toBe('available');
    fireEvent.click(screen.getByRole('button', { name: 'Herunterladen und neu starten' }));
    expect(await screen.findByText('Update wurde installiert. Vantorine wird neu gestartet …')).toBeTruthy();
    expect(client.relaunch).toHaveBeenCalled();
  });

  it('shows a failed check as an alert with the fallback text', async () => {
    const client: UpdaterClient = {
      check: vi.fn(async () => {
        throw new Error('   ');
      }),
      downloadAndInstall: vi.fn(),
      relaunch: vi.fn(),
    };
    render(<Probe client={client} onState={() => {}} />);
    expect((await screen.findByRole('alert')).textContent).toBe('Updates konnten nicht geprüft werden.');
    expect((screen.getByRole('button', { name: 'Auf Updates prüfen' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('is disabled for another channel', () => {
    let state: DesktopUpdate | undefined;
    const client: UpdaterClient = { check: vi.fn(), downloadAndInstall: vi.fn(), relaunch: vi.fn() };
    render(<Probe client={client} channel="beta" onState={(s) => (state = s)} />);
    expect(state?.enabled).toBe(false);
    expect(client.check).not.toHaveBeenCalled();
  });

  it('sums the download progress and refuses a download without a checked update', async () => {
    const events = [
      { event: 'Started' as const, data: { contentLength: 300 } },
      { event: 'Progress' as const, data: { chunkLength: 100 } },
      { event: 'Progress' as const, data: { chunkLength: 50 } },
      { event: 'Finished' as const },
    ];
    const client = createUpdaterClient({
      checkForUpdate: async () => ({
        version: '2.0.0',
        body: '',
        downloadAndInstall: async (onEvent) => events.forEach((e) => onEvent?.(e)),
      }),
      relaunch: async () => {},
    });
    await expect(client.downloadAndInstall(() => {})).rejects.toThrow('Kein Update wurde zuvor geprüft.');
    expect(await client.check()).toEqual({ version: '2.0.0' });
    const seen: unknown[] = [];
    await client.downloadAndInstall((totals) => seen.push(totals));
    expect(seen).toEqual([
      { downloadedBytes: 0, totalBytes: 300 },
      { downloadedBytes: 100, totalBytes: 300 },
      { downloadedBytes: 150, totalBytes: 300 },
    ]);
  });
});

describe('window title', () => {
  function Title({ name, service }: { name?: string; service: { insideShell: boolean; setWindowTitle: (t: string) => Promise<void> } }) {
    useWindowTitle(name, service);
    return null;
  }

  it('sets the document title and warns when the native title fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const setWindowTitle = vi.fn(async () => {
      throw new Error('nope');
    });
    render(<Title name="  Muster GmbH " service={{ insideShell: true, setWindowTitle }} />);
    expect(document.title).toBe('Vantorine – Muster GmbH');
    await act(async () => undefined);
    expect(setWindowTitle).toHaveBeenCalledWith('Vantorine – Muster GmbH');
    expect(warn).toHaveBeenCalledWith(WINDOW_TITLE_WARNING);
    warn.mockRestore();
  });

  it('uses the plain name for a blank name and skips the native title outside the shell', () => {
    const setWindowTitle = vi.fn(async () => {});
    render(<Title name="   " service={{ insideShell: false, setWindowTitle }} />);
    expect(document.title).toBe('Vantorine');
    expect(setWindowTitle).not.toHaveBeenCalled();
  });
});

describe('user profile panel', () => {
  it('stores a chosen colour and name, announces them and refuses a wrong file type', async () => {
    const heard: unknown[] = [];
    const listener = (event: Event) => heard.push((event as CustomEvent).detail);
    window.addEventListener('vantorine:profile-preferences-changed', listener);
    try {
      render(<UserProfilePanel email="anna@example.ch" tenantId="t1" displayName="Anna Muster" />);
      const key = profilePreferenceKey('anna@example.ch', 't1');
      expect((screen.getByRole('button', { name: 'Farbe #19354f' }) as HTMLElement).getAttribute('aria-pressed')).toBe('true');
      fireEvent.click(screen.getByRole('button', { name: 'Farbe #158775' }));
      expect(JSON.parse(localStorage.getItem(key) ?? '{}')).toEqual({ avatarColor: '#158775' });
      expect(screen.getByRole('button', { name: 'Farbe #158775' }).getAttribute('aria-pressed')).toBe('true');
      fireEvent.change(screen.getByRole('textbox', { name: 'Benutzername' }), { target: { value: 'Anni B' } });
      expect(JSON.parse(localStorage.getItem(key) ?? '{}')).toEqual({ avatarColor: '#158775', displayName: 'Anni B' });
      expect(heard.at(-1)).toEqual({ key, preferences: { avatarColor: '#158775', displayName: 'Anni B' } });
      expect(screen.getByText('AB')).toBeTruthy();

      const input = document.querySelector('input[type="file"]') as HTMLInputElement;
      fireEvent.change(input, { target: { files: [new File(['x'], 'a.gif', { type: 'image/gif' })] } });
      expect(screen.getByRole('alert').textContent).toBe('Bitte ein PNG-, JPEG- oder WebP-Bild auswählen.');
      const big = new File([new Uint8Array(1_000_001)], 'a.png', { type: 'image/png' });
      fireEvent.change(input, { target: { files: [big] } });
      expect(screen.getByRole('alert').textContent).toBe('Das Profilbild darf höchstens 1 MB gross sein.');
      expect(screen.getByText('Ohne Foto werden deine Initialen als Profilbild angezeigt.')).toBeTruthy();
    } finally {
      window.removeEventListener('vantorine:profile-preferences-changed', listener);
    }
  });
});
