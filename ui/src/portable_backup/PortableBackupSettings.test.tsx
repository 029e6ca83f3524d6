import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../testStub';
import { PortableBackupSettings, formatBackupSize, progressLine } from './PortableBackupSettings';
import { RESTORE_PENDING_TEXT, RestorePendingBanner } from '../frame/RestorePendingBanner';
import type { PortableBackupProgress, PortableBackupSettingsRepository, PortableBackupSummary } from './PortableBackupSettings';

afterEach(cleanup);

const SUMMARY = {
  tenantDisplayName: 'Muster AG',
  fiscalYears: [{ fiscalYearId: 'y1', startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open' }],
  journalEntryCount: 4,
  draftCount: 1,
  creditorDocumentCount: 2,
  wbsDocumentCount: 0,
  attachmentCount: 3,
  estimatedPlaintextBytes: 1024,
};

function repository(overrides: Partial<PortableBackupSettingsRepository> = {}) {
  const handlers: Array<(p: PortableBackupProgress) => void> = [];
  const stop = vi.fn();
  const repo = {
    getExportSummary: vi.fn(async () => SUMMARY),
    createBackup: vi.fn(async () => ({ ...SUMMARY, estimatedPlaintextBytes: 2_500_000 })),
    chooseBackupForRestore: vi.fn(async () => undefined),
    restoreChosenBackup: vi.fn(async () => ({ restartRequired: true, recoveryBackupCreated: true })),
    onProgress: vi.fn(async (handler: (p: PortableBackupProgress) => void) => {
      handlers.push(handler);
      return stop;
    }),
    ...overrides,
  };
  return { repo, handlers, stop };
}

describe('PortableBackupSettings', () => {
  it('shows only the permission notice without review', () => {
    const { repo } = repository();
    render(<PortableBackupSettings repository={repo} canManage={false} sessionGeneration={1} tenantId="t1" />);
    screen.getByText('Für lokale Sicherungen und Wiederherstellungen ist die Berechtigung «Prüfen» erforderlich.');
    expect(repo.getExportSummary).not.toHaveBeenCalled();
  });

  it('creates a backup once acknowledged, with progress and the written summary', async () => {
    let finish: (v: PortableBackupSummary | undefined) => void = () => undefined;
    const { repo, handlers, stop } = repository({
      createBackup: vi.fn(() => new Promise<PortableBackupSummary | undefined>((resolve) => (finish = resolve))),
    });
    const view = render(<PortableBackupSettings repository={repo} canManage sessionGeneration={1} tenantId="t1" />);
    await screen.findByText('Muster AG');
    // No estimate of the file's size: no answer holds it.
    expect(screen.queryByText('Geschätzte Dateigrösse')).toBeNull();
    expect(screen.queryByText('1.0 KB')).toBeNull();
    const button = screen.getByRole('button', { name: 'Sicherung erstellen' });
    expect(button).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByLabelText('Ich verstehe, dass die Sicherungsdatei unverschlüsselt gespeichert wird.'));
    fireEvent.click(button);
    await screen.findByRole('button', { name: 'Sicherung wird erstellt …' });
    expect(screen.getByRole('button', { name: 'Sicherung auswählen' })).toHaveProperty('disabled', true);
    handlers[0]({ message: 'Originalbelege werden in die Sicherung aufgenommen.', completedItems: 2, totalItems: 3 });
    await screen.findByText('Originalbelege werden in die Sicherung aufgenommen. (2/3)');
    finish({ ...SUMMARY, estimatedPlaintextBytes: 2_500_000 });
    await screen.findByText('Die Sicherung wurde erstellt und vor dem Abschluss vollständig geprüft.');
    // One status line: the success replaces the progress, and a late event does not bring it back.
    await act(async () => handlers[0]({ message: 'Die Sicherung wurde erstellt und geprüft.', completedItems: 3, totalItems: 3 }));
    expect(screen.getAllByRole('status')).toHaveLength(1);
    expect(screen.queryByText('2.4 MB')).toBeNull();
    expect(repo.createBackup).toHaveBeenCalledWith(true);
    view.unmount();
    expect(stop).toHaveBeenCalled();
  });

  it('shows the error text of a failed backup and nothing after a cancel', async () => {
    const { repo } = repository({
      createBackup: vi
        .fn()
        .mockResolvedValueOnce(undefined)
        .mockRejectedValueOnce('Bitte einen neuen Sicherungsnamen wählen.')
        .mockRejectedValueOnce({}),
    });
    render(<PortableBackupSettings repository={repo} canManage sessionGeneration={1} tenantId="t1" />);
    await screen.findByText('Muster AG');
    fireEvent.click(screen.getByRole('checkbox'));
    const button = screen.getByRole('button', { name: 'Sicherung erstellen' });
    fireEvent.click(button);
    await waitFor(() => expect(button).toHaveProperty('disabled', false));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.click(button);
    await screen.findByText('Bitte einen neuen Sicherungsnamen wählen.');
    await waitFor(() => expect(button).toHaveProperty('disabled', false));
    fireEvent.click(button);
    await screen.findByText('Die Sicherung konnte nicht erstellt werden.');
  });

  it('prepares a restore after confirming the replacement', async () => {
    const { repo } = repository({
      chooseBackupForRestore: vi.fn(async () => ({
        ...SUMMARY,
        restoreToken: 'tok',
        createdAt: '2026-03-05T14:07:09.120+00:00',
        applicationVersion: '0.1.0',
        targetHasLocalData: true,
      })),
    });
    render(<PortableBackupSettings repository={repo} canManage sessionGeneration={1} tenantId="t1" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sicherung auswählen' }));
    await screen.findByText('Geprüfte Sicherung · erstellt am 05.03.26, 15:07 · Vantorine 0.1.0');
    const restore = screen.getByRole('button', { name: 'Wiederherstellung vorbereiten' });
    expect(restore).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByLabelText(/vorhandenen lokalen Buchhaltungsdaten/));
    fireEvent.click(restore);
    await screen.findByText(
      'Die Wiederherstellung wurde vorbereitet. Zuvor wurde eine lokale Rettungskopie erstellt. Bitte starte Vantorine jetzt neu.',
    );
    expect(repo.restoreChosenBackup).toHaveBeenCalledWith('tok', true);
  });

  it('offers to discard a prepared restore and lifts the banner once it is discarded', async () => {
    const { repo } = repository({
      getRestoreStatus: vi.fn(async () => ({ restorePending: true })),
      discardPreparedRestore: vi
        .fn()
        .mockRejectedValueOnce('Die vorbereitete Wiederherstellung konnte nicht verworfen werden.')
        .mockResolvedValueOnce(undefined),
    });
    render(
      <>
        <RestorePendingBanner loadStatus={async () => ({ restorePending: true })} />
        <PortableBackupSettings repository={repo} canManage sessionGeneration={1} tenantId="t1" />
      </>,
    );
    await screen.findByText(RESTORE_PENDING_TEXT);
    const discard = await screen.findByRole('button', { name: 'Vorbereitete Wiederherstellung verwerfen' });
    fireEvent.click(discard);
    await screen.findByText('Die vorbereitete Wiederherstellung konnte nicht verworfen werden.');
    screen.getByText(RESTORE_PENDING_TEXT);
    fireEvent.click(screen.getByRole('button', { name: 'Vorbereitete Wiederherstellung verwerfen' }));
    await screen.findByText('Die vorbereitete Wiederherstellung wurde verworfen. Die lokalen Daten bleiben unverändert.');
    expect(screen.queryByText(RESTORE_PENDING_TEXT)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Vorbereitete Wiederherstellung verwerfen' })).toBeNull();
    expect(repo.discardPreparedRestore).toHaveBeenCalledTimes(2);
  });

  it('shows the banner as soon as a restore is prepared', async () => {
    const { repo } = repository({
      getRestoreStatus: vi.fn(async () => ({ restorePending: false })),
      discardPreparedRestore: vi.fn(async () => undefined),
      chooseBackupForRestore: vi.fn(async () => ({
        ...SUMMARY,
        restoreToken: 'tok',
        createdAt: '2026-03-05T14:07:00Z',
        applicationVersion: '0.1.0',
        targetHasLocalData: false,
      })),
      restoreChosenBackup: vi.fn(async () => ({ restartRequired: true, recoveryBackupCreated: false })),
    });
    render(
      <>
        <RestorePendingBanner loadStatus={async () => ({ restorePending: false })} />
        <PortableBackupSettings repository={repo} canManage sessionGeneration={1} tenantId="t1" />
      </>,
    );
    await screen.findByText('Muster AG');
    expect(screen.queryByText(RESTORE_PENDING_TEXT)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sicherung auswählen' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Wiederherstellung vorbereiten' }));
    await screen.findByText(RESTORE_PENDING_TEXT);
    screen.getByRole('button', { name: 'Vorbereitete Wiederherstellung verwerfen' });
  });

  it('announces no restore whose answer comes after the section is gone', async () => {
    const held = deferred<{ restartRequired: boolean; recoveryBackupCreated: boolean }>();
    const { repo } = repository({
      chooseBackupForRestore: vi.fn(async () => ({
        ...SUMMARY,
        restoreToken: 'tok',
        createdAt: '2026-03-05T14:07:00Z',
        applicationVersion: '0.1.0',
        targetHasLocalData: false,
      })),
      restoreChosenBackup: vi.fn(() => held.promise),
    });
    render(<RestorePendingBanner />);
    const section = render(<PortableBackupSettings repository={repo} canManage sessionGeneration={1} tenantId="t1" />);
    fireEvent.click(screen.getByRole('button', { name: 'Sicherung auswählen' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Wiederherstellung vorbereiten' }));
    await waitFor(() => expect(repo.restoreChosenBackup).toHaveBeenCalledTimes(1));
    section.unmount();
    await act(async () => held.resolve({ restartRequired: true, recoveryBackupCreated: false }));
    expect(screen.queryByText(RESTORE_PENDING_TEXT)).toBeNull();
  });

  it('formats sizes and progress lines', () => {
    expect([0, -1, Number.NaN, 1, 1023, 1024, 1_048_575, 1_048_576].map(formatBackupSize)).toEqual([
      '0 B', '0 B', '0 B', '1 B', '1023 B', '1.0 KB', '1024.0 KB', '1.0 MB',
    ]);
    expect(progressLine({ message: 'Die Sicherungsdatei wird geprüft.', completedItems: 0, totalItems: 0 })).toBe(
      'Die Sicherungsdatei wird geprüft.',
    );
  });
});
