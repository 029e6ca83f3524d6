import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { announceChartChange, onAccountCreationRequest, takeAccountCreationRequest } from '../chart/chartRequests';
import { ClosingYearNotice, MISSING_YEAR_TEXT, closingLeadIn, closingYearRefusal } from './ClosingYearNotice';
import { YearEndClosePanel } from './YearEndClosePanel';
import type { YearEndClosePanelInputs } from './YearEndClosePanel';
import { describeReadinessCheck, passedCheckText, preselectedArchiveVersion } from './closePanelLogic';
import type { ArchiveVersion, CloseRun, Preflight, ReadinessCheck } from './closePanelLogic';
import { YearEndRoadsContext, acknowledgementsIn, closingYearOf } from './yearEndRoads';
import type { YearEndRoads } from './yearEndRoads';

afterEach(cleanup);

async function flush() {
  await act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
}

const check = (code: string, count: number, message: string, actionKey: string | null = null): ReadinessCheck => ({
  code,
  severity: 'blocking',
  message,
  actionKey,
  count,
});

const EQUITY_FAULT = 'Es ist kein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto im Kontenplan vorhanden.';
const IMBALANCE_FAULT = 'Mindestens eine definitive Journalbuchung ist nicht ausgeglichen.';

function preflight(checks: ReadinessCheck[], options = [{ accountId: 'a2800', number: '2800', name: 'Vereinsvermögen' }]): Preflight {
  return {
    fiscalYear: { fiscalYearId: 'fy1', startsOn: '2026-01-01', endsOn: '2026-12-31' },
    checks,
    closingAccountOptions: options,
    canClose: checks.every((c) => c.count === 0),
  };
}

const RUN: CloseRun = { closeRunId: 'run-7', status: 'archive_pending', archiveVersion: 1, archiveStatus: 'pending' };

function inputs(overrides: Partial<YearEndClosePanelInputs> = {}): YearEndClosePanelInputs {
  return {
    fiscalYearId: 'fy1',
    fiscalYearLabel: 'Geschäftsjahr 2026',
    fiscalYearStatus: 'open',
    canClose: true,
    pendingRun: null,
    loadPreflight: vi.fn(async () => preflight([check('journal_imbalance', 0, IMBALANCE_FAULT, 'open_journal')])),
    loadPreview: vi.fn(async () => ({
      fiscalYearId: 'fy1',
      closingAccount: { accountId: 'a2800', number: '2800', name: 'Vereinsvermögen' },
      closingLines: [],
      resultMinor: 0,
      reportSnapshot: {} as never,
    })),
    startClose: vi.fn(async () => RUN),
    createArchive: vi.fn(async () => undefined),
    onCompleted: vi.fn(async () => undefined),
    ...overrides,
  };
}

function roads(more: Partial<YearEndRoads> = {}): YearEndRoads {
  return {
    openExpenseDetails: vi.fn(),
    openExpenseDraft: vi.fn(),
    openJournalEntry: vi.fn(),
    openWbsIncome: vi.fn(),
    openWbsPayment: vi.fn(),
    openYearEndClose: vi.fn(),
    refreshFiscalYears: vi.fn(async () => undefined),
    closingYear: null,
    ...more,
  };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const ARCHIVE_BOX = 'Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.';

describe('a passed check reads as passed', () => {
  it.each([
    ['journal_imbalance', 'Alle definitiven Journalbuchungen sind ausgeglichen.'],
    ['journal_drafts', 'Im Journal ist kein Entwurf offen.'],
    ['open_creditors', 'Es sind keine offenen oder teilbezahlten Kreditoren vorhanden.'],
    ['invalid_opening', 'Die Eröffnungsbuchung dieses Geschäftsjahres ist vollständig.'],
    ['closing_account_invalid', 'Ein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto ist vorhanden.'],
    ['a_new_check', 'Geprüft: kein offener Fall.'],
  ])('%s without cases: "%s"', (code, passed) => {
    expect(passedCheckText(code)).toBe(passed);
    const shown = describeReadinessCheck(check(code, 0, 'Der Fehler, den die Prüfung sucht.'), true);
    expect([shown.label, shown.text]).toEqual(['Erledigt', passed]);
  });

  it('a check with cases keeps the fault, and the panel shows each as it stands', async () => {
    expect(describeReadinessCheck(check('journal_imbalance', 2, IMBALANCE_FAULT), true).text).toBe(IMBALANCE_FAULT);
    render(
      <YearEndClosePanel
        {...inputs({
          loadPreflight: vi.fn(async () =>
            preflight([check('journal_imbalance', 0, IMBALANCE_FAULT), check('closing_account_invalid', 1, EQUITY_FAULT, 'open_accounts')], []),
          ),
          onOpenAction: vi.fn(),
        })}
      />,
    );
    await flush();
    expect(screen.getByText('Alle definitiven Journalbuchungen sind ausgeglichen.')).toBeTruthy();
    expect(screen.queryByText(IMBALANCE_FAULT)).toBeNull();
    expect(screen.getByText(EQUITY_FAULT)).toBeTruthy();
  });
});

describe('the road to a missing equity account', () => {
  it('asks the chart for the creation dialog with the kind equity, then opens the accounts', async () => {
    const onOpenAction = vi.fn();
    const asked = vi.fn();
    const stop = onAccountCreationRequest(asked);
    render(
      <YearEndClosePanel
        {...inputs({
          loadPreflight: vi.fn(async () => preflight([check('closing_account_invalid', 1, EQUITY_FAULT, 'open_accounts')], [])),
          onOpenAction,
        })}
      />,
    );
    await flush();
    fireEvent.click(button('Öffnen'));
    expect(asked).toHaveBeenCalledTimes(1);
    const request = takeAccountCreationRequest();
    expect(request?.kind).toBe('equity');
    expect(takeAccountCreationRequest()).toBeNull();
    expect(onOpenAction).toHaveBeenCalledWith('open_accounts');
    // The saved account leads back to the check, which takes the focus.
    request?.onSaved?.();
    expect(document.activeElement).toBe(screen.getByRole('group', { name: 'Technische Abschlussprüfung' }));
    stop();
  });

  it('leads back through the frame when the check is no longer shown', async () => {
    const openYearEndClose = vi.fn();
    const { unmount } = render(
      <YearEndRoadsContext.Provider value={roads({ openYearEndClose })}>
        <YearEndClosePanel
          {...inputs({
            loadPreflight: vi.fn(async () => preflight([check('closing_account_invalid', 1, EQUITY_FAULT, 'open_accounts')], [])),
            onOpenAction: vi.fn(),
          })}
        />
      </YearEndRoadsContext.Provider>,
    );
    await flush();
    fireEvent.click(button('Öffnen'));
    const request = takeAccountCreationRequest();
    unmount();
    request?.onSaved?.();
    expect(openYearEndClose).toHaveBeenCalledTimes(1);
  });

  it('reads the checks again after a saved chart change', async () => {
    const loadPreflight = vi
      .fn()
      .mockResolvedValueOnce(preflight([check('closing_account_invalid', 1, EQUITY_FAULT, 'open_accounts')], []))
      .mockResolvedValueOnce(preflight([check('closing_account_invalid', 0, EQUITY_FAULT, 'open_accounts')]));
    render(<YearEndClosePanel {...inputs({ loadPreflight })} />);
    await flush();
    expect(screen.getByText('Blockiert · 1 Fall')).toBeTruthy();
    act(() => announceChartChange());
    await flush();
    expect(loadPreflight).toHaveBeenCalledTimes(2);
    expect(screen.getByText('Ein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto ist vorhanden.')).toBeTruthy();
    expect((screen.getByLabelText('Ergebnis auf Konto übertragen') as HTMLSelectElement).value).toBe('a2800');
  });
});

describe('the acknowledgement of a waiting close', () => {
  it('stands for that close when the panel is shown again, and goes with the sealed archive', async () => {
    const given = roads({ archiveAcknowledgements: acknowledgementsIn(new Set()) });
    const panel = (props: Partial<YearEndClosePanelInputs>) => (
      <YearEndRoadsContext.Provider value={given}>
        <YearEndClosePanel {...inputs(props)} />
      </YearEndRoadsContext.Provider>
    );
    // Started with both confirmations: the archive step keeps the acknowledgement.
    const first = render(panel({}));
    await flush();
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.' }));
    fireEvent.click(screen.getByRole('checkbox', { name: ARCHIVE_BOX }));
    fireEvent.click(button('Abschlussbuchung vorbereiten'));
    await flush();
    expect((screen.getByRole('checkbox', { name: ARCHIVE_BOX }) as HTMLInputElement).checked).toBe(true);
    first.unmount();

    // Left and opened again: still ticked, the button ready.
    const again = render(panel({ pendingRun: RUN }));
    expect((screen.getByRole('checkbox', { name: ARCHIVE_BOX }) as HTMLInputElement).checked).toBe(true);
    expect(button('Jahresarchiv fortsetzen').disabled).toBe(false);
    // Unticked by the user: so it stays.
    fireEvent.click(screen.getByRole('checkbox', { name: ARCHIVE_BOX }));
    again.unmount();
    render(panel({ pendingRun: RUN }));
    expect((screen.getByRole('checkbox', { name: ARCHIVE_BOX }) as HTMLInputElement).checked).toBe(false);
    cleanup();

    // Another close run asks afresh.
    given.archiveAcknowledgements?.setAcknowledged('run-7', true);
    render(panel({ pendingRun: { ...RUN, closeRunId: 'run-8' } }));
    expect((screen.getByRole('checkbox', { name: ARCHIVE_BOX }) as HTMLInputElement).checked).toBe(false);
    cleanup();

    // Sealed: the acknowledgement is spent.
    const sealed = { archiveVersionId: 'v1', archiveVersion: 1, attachmentCount: 0 } as never;
    render(panel({ pendingRun: RUN, createArchive: vi.fn(async () => sealed) }));
    fireEvent.click(button('Jahresarchiv fortsetzen'));
    await flush();
    expect(given.archiveAcknowledgements?.isAcknowledged('run-7')).toBe(false);
  });
});

describe('the archive versions of a closed year', () => {
  const version = (id: string, n: number, status = 'sealed'): ArchiveVersion =>
    ({ archiveVersionId: id, version: n, status }) as ArchiveVersion;

  it.each<[string, ArchiveVersion[], string]>([
    ['the only version is chosen', [version('v1', 1)], 'v1'],
    ['of two nothing is chosen', [version('v1', 1, 'superseded'), version('v2', 2)], ''],
    ['none, none', [], ''],
  ])('%s', (_name, archives, chosen) => {
    expect(preselectedArchiveVersion(archives)).toBe(chosen);
  });

  it('shows the report of a single version without a choice', async () => {
    const loadArchiveReport = vi.fn(async () => ({ reportKey: 'journal', content: [] }) as never);
    render(
      <YearEndClosePanel
        {...inputs({
          fiscalYearStatus: 'closed',
          loadReopenEligibility: vi.fn(async () => ({ fiscalYear: preflight([]).fiscalYear, checks: [], canReopen: true })),
          loadArchives: vi.fn(async () => [version('v1', 1)]),
          loadArchiveReport,
        })}
      />,
    );
    await flush();
    expect((screen.getByRole('radio', { name: 'Version 1 – versiegelt' }) as HTMLInputElement).checked).toBe(true);
    expect(button('Auswertung anzeigen').disabled).toBe(false);
    fireEvent.click(button('Auswertung anzeigen'));
    await flush();
    expect(loadArchiveReport).toHaveBeenCalledWith('fy1', 'v1', 'journal');
  });
});

describe('one sentence while the year is being closed', () => {
  const closing = roads({
    closingYear: closingYearOf([{ fiscalYearId: 'fy1', startsOn: '2026-01-01', status: 'closing', isActiveWorkingYear: true }]),
  });

  it.each<[string, string, string | null]>([
    ['the refusal alone', MISSING_YEAR_TEXT, ''],
    ['a screen lead-in before it', `Die Zahlung konnte nicht gespeichert werden. ${MISSING_YEAR_TEXT}`, 'Die Zahlung konnte nicht gespeichert werden.'],
    ['another refusal', 'Lokale Datenbank ist gesperrt.', null],
  ])('%s', (_name, text, leadIn) => {
    expect(closingLeadIn(text)).toBe(leadIn);
    render(
      <YearEndRoadsContext.Provider value={closing}>
        <ClosingYearNotice text={text}>
          <p role="alert">{text}</p>
        </ClosingYearNotice>
      </YearEndRoadsContext.Provider>,
    );
    const page = document.body.textContent ?? '';
    if (leadIn === null) {
      expect(screen.getByRole('alert').textContent).toBe(text);
      return;
    }
    expect(page).not.toContain(MISSING_YEAR_TEXT);
    expect(page).toContain('Das Geschäftsjahr 2026 wird gerade abgeschlossen');
    if (leadIn) expect(page).toContain(leadIn);
  });
});

describe('a load refusal handed to a screen while the year is being closed', () => {
  it.each<[string, string, { label: string } | null, string]>([
    ['the general sentence becomes the closing one', MISSING_YEAR_TEXT, { label: 'Geschäftsjahr 2026' }, 'Das Geschäftsjahr 2026 wird gerade abgeschlossen: Speichern Sie zuerst sein Jahresarchiv, danach arbeiten Sie hier im Folgejahr weiter.'],
    ['no close waits', MISSING_YEAR_TEXT, null, MISSING_YEAR_TEXT],
    ['another text stays', 'Lokale Datenbank ist gesperrt.', { label: 'Geschäftsjahr 2026' }, 'Lokale Datenbank ist gesperrt.'],
    ['nothing stays nothing', '', { label: 'Geschäftsjahr 2026' }, ''],
  ])('%s', (_name, text, closing, shown) => {
    expect(closingYearRefusal(text, closing)).toBe(shown);
  });
});
