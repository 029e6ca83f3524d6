import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { YearEndClosePanel } from './YearEndClosePanel';
import type { YearEndClosePanelInputs } from './YearEndClosePanel';
import { describeReadinessCheck, formatYearResult } from './closePanelLogic';
import type { ArchiveSummary, ArchiveVersion, ClosePreview, CloseRun, Preflight, ReadinessCheck, ReopenEligibility } from './closePanelLogic';

afterEach(cleanup);

async function flush() {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

function check(code: string, count: number, severity = 'blocking', actionKey: string | null = null): ReadinessCheck {
  return { code, severity, message: `Text ${code}`, actionKey, count };
}

const PREFLIGHT: Preflight = {
  fiscalYear: { fiscalYearId: 'fy1', startsOn: '2025-01-01', endsOn: '2025-12-31' },
  checks: [
    check('depreciation_workpaper', 0),
    check('journal_drafts', 0, 'blocking', 'open_journal'),
    check('vat_review_required', 0, 'warning', 'open_vat'),
  ],
  closingAccountOptions: [
    { accountId: 'a2800', number: '2800', name: 'Eigenkapital' },
    { accountId: 'a2850', number: '2850', name: 'Reserven' },
  ],
  canClose: true,
};

const PREVIEW: ClosePreview = {
  fiscalYearId: 'fy1',
  closingAccount: { accountId: 'a2800', number: '2800', name: 'Eigenkapital' },
  closingLines: [
    { accountId: 'a3400', accountNumber: '3400', accountName: 'Ertrag', debitMinor: 100000, creditMinor: 0 },
    { accountId: 'a6000', accountNumber: '6000', accountName: 'Aufwand', debitMinor: 0, creditMinor: 40000 },
    { accountId: 'a2800', accountNumber: '2800', accountName: 'Eigenkapital', debitMinor: 0, creditMinor: 60000 },
  ],
  resultMinor: 60000,
  reportSnapshot: {} as ClosePreview['reportSnapshot'],
};

const RUN: CloseRun = { closeRunId: 'run-1', status: 'archive_pending', archiveVersion: 1, archiveStatus: 'pending' };

const SEALED_ARCHIVE: ArchiveSummary = {
  tenantDisplayName: 'Muster GmbH',
  fiscalYearId: 'fy1',
  fiscalYearStartsOn: '2025-01-01',
  fiscalYearEndsOn: '2025-12-31',
  closeRunId: 'run-1',
  archiveVersion: 1,
  attachmentCount: 3,
  manifestSha256: 'm',
  archiveSha256: 'a',
};

function archiveVersion(archiveVersionId: string, version: number, status: string): ArchiveVersion {
  const superseded = status === 'superseded';
  return { archiveVersionId, version, status, createdAt: '2026-01-05T10:00:00Z', sealedAt: '2026-01-05T10:01:00Z', supersededAt: superseded ? '2026-02-01T09:00:00Z' : null };
}

function inputs(overrides: Partial<YearEndClosePanelInputs> = {}): YearEndClosePanelInputs {
  return {
    fiscalYearId: 'fy1',
    fiscalYearLabel: 'Geschäftsjahr 2025',
    fiscalYearStatus: 'open',
    canClose: true,
    pendingRun: null,
    loadPreflight: vi.fn(async () => PREFLIGHT),
    loadPreview: vi.fn(async () => PREVIEW),
    startClose: vi.fn(async () => RUN),
    loadReopenEligibility: vi.fn(async (): Promise<ReopenEligibility> => ({
      fiscalYear: PREFLIGHT.fiscalYear,
      checks: [check('counter_entries_required', 0, 'warning')],
      canReopen: true,
    })),
    reopenYear: vi.fn(async () => ({
      reopenEventId: 'ev',
      fiscalYearId: 'fy1',
      successorFiscalYearId: 'fy2',
      archiveVersion: 2,
      closingReversalJournalEntryId: null,
      openingReversalJournalEntryId: null,
    })),
    loadArchives: vi.fn(async () => [archiveVersion('v1', 1, 'sealed')]),
    loadArchiveReport: vi.fn(async () => ({ archiveVersionId: 'v1', version: 1, status: 'sealed', reportKey: 'journal', content: { rows: 1 } })),
    createArchive: vi.fn(async () => SEALED_ARCHIVE),
    onCompleted: vi.fn(async () => undefined),
    ...overrides,
  };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const box = (name: string) => screen.getByRole('checkbox', { name }) as HTMLInputElement;

describe('readiness checks and the result line', () => {
  it('labels each check by its severity and count', () => {
    expect(describeReadinessCheck(check('x', 0, 'blocking', 'open_journal'), true)).toEqual({
      tone: 'complete',
      label: 'Erledigt',
      text: 'Geprüft: kein offener Fall.',
      opens: false,
    });
    expect(describeReadinessCheck(check('x', 1, 'blocking', 'open_journal'), true)).toEqual({
      tone: 'blocking',
      label: 'Blockiert · 1 Fall',
      text: check('x', 1).message,
      opens: true,
    });
    expect(describeReadinessCheck(check('x', 3, 'blocking'), true).label).toBe('Blockiert · 3 Fälle');
    expect(describeReadinessCheck(check('x', 3, 'blocking', 'open_journal'), false).opens).toBe(false);
    expect(describeReadinessCheck(check('vat', 0, 'warning', 'open_vat'), true)).toEqual({
      tone: 'warning',
      label: 'Hinweis',
      text: check('vat', 0).message,
      opens: false,
    });
    expect(describeReadinessCheck(check('x', 0, 'info'), true).label).toBe('Information');
    expect(formatYearResult(-12345)).toMatch(/^Jahresverlust: CHF\s123\.45$/);
    expect(formatYearResult(60000)).toMatch(/^Jahresgewinn: CHF\s600\.00$/);
    expect(formatYearResult(0)).toMatch(/^Jahresergebnis: CHF\s0\.00$/);
  });
});

describe('YearEndClosePanel', () => {
  it('without the close permission says what is needed', () => {
    render(<YearEndClosePanel {...inputs({ canClose: false })} />);
    expect(screen.getByRole('heading', { name: 'Jahresabschluss' })).toBeTruthy();
    expect(screen.getByText('Für den Jahresabschluss ist die Berechtigung «Abschluss» erforderlich.')).toBeTruthy();
  });

  it('loads the checks, previews, and starts only with preview and both confirmations', async () => {
    const props = inputs({ onOpenAction: vi.fn(), onClosingAccountChange: vi.fn() });
    const blocked = { ...PREFLIGHT, checks: [check('journal_drafts', 2, 'blocking', 'open_journal'), ...PREFLIGHT.checks.slice(2)], canClose: false };
    (props.loadPreflight as ReturnType<typeof vi.fn>).mockResolvedValueOnce(blocked);
    render(<YearEndClosePanel {...props} />);
    await flush();
    const region = screen.getByRole('region', { name: 'Jahresabschluss Geschäftsjahr 2025' });
    expect(within(region).getByText('Blockiert · 2 Fälle')).toBeTruthy();
    expect(screen.getByText('Der Abschluss ist erst möglich, wenn alle blockierenden Punkte erledigt sind.')).toBeTruthy();
    expect(button('Abschlussvorschau laden').disabled).toBe(true);
    fireEvent.click(button('Öffnen'));
    expect(props.onOpenAction).toHaveBeenCalledWith('open_journal');
    // The warning has an action key but no "Öffnen".
    expect(screen.getAllByRole('button', { name: 'Öffnen' })).toHaveLength(1);

    fireEvent.click(button('Prüfung aktualisieren'));
    await flush();
    expect(screen.getAllByText('Erledigt')).toHaveLength(2);
    const select = screen.getByLabelText('Ergebnis auf Konto übertragen') as HTMLSelectElement;
    expect(select.value).toBe('a2800');
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    expect(props.loadPreview).toHaveBeenCalledWith('fy1', 'a2800');
    expect(screen.getByText(/^Jahresgewinn: CHF\s600\.00$/)).toBeTruthy();
    const rows = screen.getAllByRole('row').map((row) => row.textContent);
    expect(rows[1]).toMatch(/^3400 – ErtragCHF\s1.000\.00—$/);
    expect(rows[3]).toMatch(/^2800 – Eigenkapital—CHF\s600\.00$/);

    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(true);
    fireEvent.click(box('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.'));
    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(true);
    fireEvent.click(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'));
    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(false);

    // Another closing account drops the preview.
    fireEvent.change(select, { target: { value: 'a2850' } });
    expect(props.onClosingAccountChange).toHaveBeenCalledWith('a2850');
    expect(screen.queryByText('Unveränderbare Abschlussvorschau')).toBeNull();
    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(true);
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    fireEvent.click(button('Abschlussbuchung vorbereiten'));
    await flush();
    expect(props.startClose).toHaveBeenCalledWith('fy1', 'a2850');
    // The pending view, its confirmation still ticked.
    expect(screen.getByText('Jahresabschluss fortsetzen')).toBeTruthy();
    expect(screen.getByText('Archivversion 1')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe(
      'Die Abschluss- und Eröffnungsbuchung wurden vorbereitet. Speichern Sie nun das Jahresarchiv.',
    );
    expect(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').checked).toBe(true);
  });

  it('keeps the start closed while the workpaper saves and shows a failed start under its text', async () => {
    const props = inputs({ workpaperSaving: true, startClose: vi.fn(async () => Promise.reject('  Die Kreditorenaktion konnte nicht ausgeführt werden. ')) });
    const { rerender } = render(<YearEndClosePanel {...props} />);
    await flush();
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    fireEvent.click(box('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.'));
    fireEvent.click(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'));
    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(true);
    rerender(<YearEndClosePanel {...props} workpaperSaving={false} />);
    fireEvent.click(button('Abschlussbuchung vorbereiten'));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Die Kreditorenaktion konnte nicht ausgeführt werden.');
    expect(screen.getByText('Unveränderbare Abschlussvorschau')).toBeTruthy();
  });

  it('drops the answers of a year that was left and of a panel that is gone', async () => {
    const later = <T,>() => {
      let answer: (value: T) => void = () => undefined;
      const promise = new Promise<T>((resolve) => (answer = resolve));
      return { promise, answer: (value: T) => answer(value) };
    };
    const [oldChecks, oldPreview] = [later<Preflight>(), later<ClosePreview>()];
    const props = inputs();
    (props.loadPreflight as ReturnType<typeof vi.fn>).mockReturnValueOnce(oldChecks.promise);
    const { rerender } = render(<YearEndClosePanel {...props} />);
    rerender(<YearEndClosePanel {...props} fiscalYearId="fy2" fiscalYearLabel="Geschäftsjahr 2026" />);
    await flush();
    expect(props.loadPreflight).toHaveBeenLastCalledWith('fy2');
    // The checks of the left year arrive late and change nothing.
    const blocked = { ...PREFLIGHT, checks: [check('journal_drafts', 2, 'blocking', 'open_journal')], canClose: false };
    await act(async () => oldChecks.answer(blocked));
    expect(screen.queryByText('Blockiert · 2 Fälle')).toBeNull();
    // A preview asked for 2026 whose answer comes after 2026 was left is not shown for 2027.
    (props.loadPreview as ReturnType<typeof vi.fn>).mockReturnValueOnce(oldPreview.promise);
    fireEvent.click(button('Abschlussvorschau laden'));
    rerender(<YearEndClosePanel {...props} fiscalYearId="fy3" fiscalYearLabel="Geschäftsjahr 2027" />);
    await flush();
    await act(async () => oldPreview.answer(PREVIEW));
    expect(screen.queryByText('Unveränderbare Abschlussvorschau')).toBeNull();
    expect(button('Abschlussvorschau laden').disabled).toBe(false);
    // A start answered after the panel went tells the host nothing.
    const start = later<CloseRun>();
    const onStarted = vi.fn();
    const startClose = vi.fn(() => start.promise);
    rerender(<YearEndClosePanel {...props} fiscalYearId="fy3" fiscalYearLabel="Geschäftsjahr 2027" startClose={startClose} onStarted={onStarted} />);
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    fireEvent.click(box('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.'));
    fireEvent.click(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'));
    fireEvent.click(button('Abschlussbuchung vorbereiten'));
    expect(startClose).toHaveBeenCalledWith('fy3', 'a2800');
    cleanup();
    await act(async () => start.answer(RUN));
    expect(onStarted).not.toHaveBeenCalled();
  });

  it('continues a pending close: a cancelled dialog keeps it, a created archive ends it', async () => {
    const createArchive = vi.fn().mockResolvedValueOnce(undefined).mockResolvedValueOnce(SEALED_ARCHIVE);
    const props = inputs({ pendingRun: RUN, createArchive });
    render(<YearEndClosePanel {...props} />);
    expect(props.loadPreflight).not.toHaveBeenCalled();
    expect(button('Jahresarchiv fortsetzen').disabled).toBe(true);
    fireEvent.click(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'));
    fireEvent.click(button('Jahresarchiv fortsetzen'));
    await flush();
    expect(createArchive).toHaveBeenCalledWith('fy1', 'run-1', true);
    expect(screen.getByRole('status').textContent).toBe(
      'Die Archivwahl wurde abgebrochen. Der Abschluss bleibt vorbereitet und kann hier sicher fortgesetzt werden.',
    );
    expect(button('Jahresarchiv fortsetzen')).toBeTruthy();
    fireEvent.click(button('Jahresarchiv fortsetzen'));
    await flush();
    await flush();
    expect(props.onCompleted).toHaveBeenCalled();
    expect(screen.getByText('Jahresabschluss abgeschlossen')).toBeTruthy();
    expect(screen.getByText('3').tagName).toBe('STRONG');
  });

  it('reopens a closed year only with a reason and both confirmations', async () => {
    const props = inputs({ fiscalYearStatus: 'closed' });
    render(<YearEndClosePanel {...props} />);
    await flush();
    expect(screen.getByText(/beim erneuten Abschluss entsteht Archivversion 2\.$/)).toBeTruthy();
    expect(screen.getByText('Hinweis')).toBeTruthy();
    const reopen = button('Geschäftsjahr wiedereröffnen');
    fireEvent.change(screen.getByLabelText('Begründung'), { target: { value: '   ' } });
    fireEvent.click(box('Ich bestätige die Wiedereröffnung und die automatisch erzeugten Gegenbuchungen.'));
    fireEvent.click(box('Ich bestätige, dass das bestehende Archiv unverändert als überholte Version erhalten bleibt.'));
    expect(reopen.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Begründung'), { target: { value: '  Nachbuchung ' } });
    expect(reopen.disabled).toBe(false);
    fireEvent.click(reopen);
    await flush();
    await flush();
    expect(props.reopenYear).toHaveBeenCalledWith('fy1', 'Nachbuchung');
    expect(screen.getByRole('status').textContent).toBe(
      'Das Geschäftsjahr wurde mit nachvollziehbaren Gegenbuchungen wiedereröffnet. Der nächste Abschluss erstellt Archivversion 3.',
    );
    // The archive versions and a report.
    fireEvent.click(screen.getByRole('radio', { name: 'Version 1 – versiegelt' }));
    fireEvent.click(button('Auswertung anzeigen'));
    await flush();
    expect(props.loadArchiveReport).toHaveBeenCalledWith('fy1', 'v1', 'journal');
    expect(screen.getByLabelText('Archivreport journal').textContent).toBe('{\n  "rows": 1\n}');
  });

  it('reads archived reports: another version drops the shown one, a failure names itself', async () => {
    const loadArchiveReport = vi
      .fn()
      .mockResolvedValueOnce({ reportKey: 'income-statement', content: [{ accountId: 'a3000' }] })
      .mockRejectedValueOnce('  Jahresarchiv beschädigt – die gespeicherte Prüfsumme stimmt nicht. ')
      .mockRejectedValueOnce(new Error(''));
    const loadArchives = vi.fn(async () => [archiveVersion('v2', 2, 'sealed'), archiveVersion('v1', 1, 'superseded')]);
    render(<YearEndClosePanel {...inputs({ fiscalYearStatus: 'closed', canClose: false, loadArchives, loadArchiveReport })} />);
    await flush();
    const show = button('Auswertung anzeigen');
    expect(show.disabled).toBe(true);
    fireEvent.click(screen.getByRole('radio', { name: 'Version 1 – überholt' }));
    fireEvent.change(screen.getByLabelText('Auswertung'), { target: { value: 'income-statement' } });
    fireEvent.click(show);
    await flush();
    expect(loadArchiveReport).toHaveBeenLastCalledWith('fy1', 'v1', 'income-statement');
    expect(screen.getByLabelText('Archivreport income-statement')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: 'Version 2 – versiegelt' }));
    expect(screen.queryByLabelText('Archivreport income-statement')).toBeNull();
    for (const shown of [
      'Jahresarchiv beschädigt – die gespeicherte Prüfsumme stimmt nicht.',
      'Das Jahresarchiv konnte nicht gelesen werden.',
    ]) {
      fireEvent.click(button('Auswertung anzeigen'));
      await flush();
      expect(screen.getByRole('alert').textContent).toBe(shown);
    }
  });

  it('says so when the archive versions cannot be loaded', async () => {
    const loadArchives = vi.fn(async () => {
      throw new Error('');
    });
    render(<YearEndClosePanel {...inputs({ fiscalYearStatus: 'closed', loadArchives })} />);
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Die Jahresarchive konnten nicht geladen werden.');
    expect(screen.getByText('Für dieses Geschäftsjahr ist lokal keine versiegelte Archivversion hinterlegt.')).toBeTruthy();
  });

  it('shows a closed year read-only without the close permission', async () => {
    render(<YearEndClosePanel {...inputs({ fiscalYearStatus: 'closed', canClose: false })} />);
    await flush();
    expect(screen.getByText(/Die Archivansicht ist schreibgeschützt\./)).toBeTruthy();
    expect(screen.queryByLabelText('Begründung')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Geschäftsjahr wiedereröffnen' })).toBeNull();
    expect(screen.getByRole('radio', { name: 'Version 1 – versiegelt' })).toBeTruthy();
  });
});
