import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { WbsConnectionSettings, connectionStatusLine, formatSyncDate } from './WbsConnectionSettings';
import type { WbsConnectionRepository, WbsConnectionStatus } from './WbsConnectionSettings';

afterEach(cleanup);

const NONE: WbsConnectionStatus = {
  configured: false,
  credentialsLabel: '',
  verifiedAt: null,
  lastSyncedAt: null,
  lastErrorCode: null,
  lastErrorMessage: null,
};
const SET_UP: WbsConnectionStatus = {
  configured: true,
  credentialsLabel: '•••••',
  verifiedAt: '1767225600',
  lastSyncedAt: null,
  lastErrorCode: null,
  lastErrorMessage: null,
};

function repository(overrides: Partial<WbsConnectionRepository> = {}) {
  return {
    getConnectionStatus: vi.fn(async () => NONE as unknown),
    saveConnection: vi.fn(async () => SET_UP as unknown),
    ...overrides,
  };
}

function fill(values: Record<string, string>) {
  for (const [label, value] of Object.entries(values)) fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

const ENTRIES = {
  'WBS-Unternehmens-ID': ' Firma 7 ',
  'App-Key': 'key',
  'App-Secret': 'secret',
  'WBS-Benutzername': 'anna',
  'WBS-Passwort': 'pw',
};

describe('the WBS connection section', () => {
  it('writes the last sync as day, month and two-digit year in Zurich time', () => {
    // 2025-12-31T23:30:00Z is already 1 January in Zurich.
    expect(formatSyncDate('1767223800')).toBe('01.01.26');
    expect(connectionStatusLine(NONE)).toBe('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.');
    expect(connectionStatusLine(SET_UP)).toBe('WBS-Verbindung eingerichtet.');
    expect(connectionStatusLine({ ...SET_UP, lastSyncedAt: '1767223800' })).toBe(
      'WBS-Verbindung eingerichtet · zuletzt synchronisiert: 01.01.26.',
    );
  });

  it('drops the answers of a tenant that was left: its status and a save still on its way', async () => {
    let answerLoad: (status: WbsConnectionStatus) => void = () => undefined;
    let answerSave: (status: WbsConnectionStatus) => void = () => undefined;
    const first = repository({
      getConnectionStatus: vi.fn()
        .mockResolvedValueOnce(NONE)
        .mockImplementation(() => new Promise((resolve) => (answerLoad = resolve))),
      saveConnection: vi.fn(() => new Promise((resolve) => (answerSave = resolve))),
    });
    const { rerender } = render(
      <WbsConnectionSettings repository={first} accountingPermissions={['read', 'review']} sessionGeneration={1} tenantId="t1" />,
    );
    await screen.findByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.');
    fill(ENTRIES);
    fireEvent.click(screen.getByRole('button', { name: 'Verbindung prüfen und speichern' }));
    rerender(<WbsConnectionSettings repository={first} accountingPermissions={['read', 'review']} sessionGeneration={1} tenantId="t2" />);
    rerender(<WbsConnectionSettings repository={first} accountingPermissions={['read', 'review']} sessionGeneration={1} tenantId="t3" />);
    answerSave(SET_UP);
    answerLoad(NONE);
    await screen.findByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.queryByText('WBS-Verbindung eingerichtet.')).toBeNull();
    expect(screen.queryByRole('status', { name: /geprüft/ })).toBeNull();
    expect(screen.getByRole('button', { name: 'Verbindung prüfen und speichern' })).toHaveProperty('disabled', false);
  });

  it('saves the five fields as entered, then empties the form and shows the new state', async () => {
    const repo = repository();
    render(<WbsConnectionSettings repository={repo} accountingPermissions={['read', 'review']} sessionGeneration={1} tenantId="t1" />);
    await screen.findByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.');
    fill(ENTRIES);
    expect(screen.getByLabelText('App-Secret')).toHaveProperty('type', 'password');
    expect(screen.getByLabelText('WBS-Passwort')).toHaveProperty('autocomplete', 'current-password');
    fireEvent.click(screen.getByRole('button', { name: 'Verbindung prüfen und speichern' }));
    await screen.findByText('Die WBS-Verbindung wurde geprüft und verschlüsselt auf diesem Gerät gespeichert.');
    expect(repo.saveConnection).toHaveBeenCalledWith({
      companyId: ' Firma 7 ',
      appKey: 'key',
      appSecret: 'secret',
      username: 'anna',
      password: 'pw',
    });
    screen.getByText('WBS-Verbindung eingerichtet.');
    expect(screen.getByLabelText('WBS-Unternehmens-ID')).toHaveProperty('value', '');
  });

  it('keeps the entries after a refused save and shows the refusal in the alert', async () => {
    let refuse: (reason: unknown) => void = () => undefined;
    const repo = repository({ saveConnection: vi.fn(() => new Promise((_, reject) => (refuse = reject))) });
    render(<WbsConnectionSettings repository={repo} accountingPermissions={['review']} sessionGeneration={1} tenantId="t1" />);
    await screen.findByRole('button', { name: 'Verbindung prüfen und speichern' });
    fill(ENTRIES);
    fireEvent.click(screen.getByRole('button', { name: 'Verbindung prüfen und speichern' }));
    const busy = await screen.findByRole('button', { name: 'Verbindung wird geprüft …' });
    expect(busy).toHaveProperty('disabled', true);
    refuse('WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen.');
    expect((await screen.findByRole('alert')).textContent).toBe('WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen.');
    expect(screen.getByLabelText('WBS-Passwort')).toHaveProperty('value', 'pw');
    expect(screen.getByRole('button', { name: 'Verbindung prüfen und speichern' })).toHaveProperty('disabled', false);
  });

  it('shows a failed last sync and, without review, no form', async () => {
    const repo = repository({
      getConnectionStatus: vi.fn(async () => ({
        ...SET_UP,
        lastSyncedAt: '1767223800',
        lastErrorCode: 'remote_read_failed',
        lastErrorMessage: 'WBS-Dokumente konnten nicht gelesen werden.',
      })),
    });
    render(<WbsConnectionSettings repository={repo} accountingPermissions={['read', 'book']} sessionGeneration={1} tenantId="t1" />);
    await screen.findByText('WBS-Verbindung eingerichtet · zuletzt synchronisiert: 01.01.26.');
    expect(screen.getByRole('alert').textContent).toBe('Letzte Synchronisation: WBS-Dokumente konnten nicht gelesen werden.');
    screen.getByText('Für das Einrichten oder Ändern der WBS-Verbindung ist die Berechtigung «Prüfen» erforderlich.');
    expect(screen.queryByRole('form')).toBeNull();
    expect(screen.queryByLabelText('WBS-Passwort')).toBeNull();
  });

  it('shows the refusal of the status instead of the section, and drops an answer of an earlier tenant', async () => {
    const repo = repository({ getConnectionStatus: vi.fn(async () => Promise.reject('Für diese Aktion fehlt die Leseberechtigung.')) });
    const view = render(
      <WbsConnectionSettings repository={repo} accountingPermissions={['review']} sessionGeneration={1} tenantId="t1" />,
    );
    expect((await screen.findByRole('alert')).textContent).toBe('Für diese Aktion fehlt die Leseberechtigung.');
    expect(screen.queryByRole('button')).toBeNull();

    let first: (v: unknown) => void = () => undefined;
    const calls = [new Promise((resolve) => (first = resolve)), Promise.resolve(SET_UP as unknown)];
    const switching = repository({ getConnectionStatus: vi.fn(() => calls.shift()!) });
    view.rerender(<WbsConnectionSettings repository={switching} accountingPermissions={['review']} sessionGeneration={1} tenantId="t1" />);
    view.rerender(<WbsConnectionSettings repository={switching} accountingPermissions={['review']} sessionGeneration={1} tenantId="t2" />);
    await screen.findByText('WBS-Verbindung eingerichtet.');
    first(NONE);
    await waitFor(() => expect(switching.getConnectionStatus).toHaveBeenCalledTimes(2));
    screen.getByText('WBS-Verbindung eingerichtet.');
  });
});
