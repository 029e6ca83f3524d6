import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ClosingYearNotice, MISSING_YEAR_TEXT } from './ClosingYearNotice';
import { YearEndClosePanel } from './YearEndClosePanel';
import type { YearEndClosePanelInputs } from './YearEndClosePanel';
import { caseCells, caseRoad, defaultClosingAccountId } from './closePanelLogic';
import type { ListedFiscalYear, Preflight, PreflightCase, ReadinessCheck } from './closePanelLogic';
import { YearEndRoadsContext, closingYearOf } from './yearEndRoads';
import type { YearEndRoads } from './yearEndRoads';

afterEach(cleanup);

async function flush() {
  await act(async () => {
    for (let i = 0; i < 4; i++) await Promise.resolve();
  });
}

function check(code: string, count: number, actionKey: string | null = null, severity = 'blocking'): ReadinessCheck {
  return { code, severity, message: `Text ${code}`, actionKey, count };
}

function found(code: string, sourceKind: string, sourceId: string, more: Partial<PreflightCase> = {}): PreflightCase {
  return {
    code,
    sourceKind,
    sourceId,
    documentId: null,
    reference: null,
    date: null,
    amountMinor: null,
    description: `Fall ${sourceId}`,
    ...more,
  };
}

const OPTIONS = [
  { accountId: 'a2800', number: '2800', name: 'Stammkapital' },
  { accountId: 'a2900', number: '2900', name: 'Gesetzliche Kapitalreserve' },
  { accountId: 'a2970', number: '2970', name: 'Gewinnvortrag oder Verlustvortrag' },
];

function preflight(checks: ReadinessCheck[]): Preflight {
  return {
    fiscalYear: { fiscalYearId: 'fy1', startsOn: '2025-01-01', endsOn: '2025-12-31' },
    checks,
    closingAccountOptions: OPTIONS,
    canClose: checks.every((c) => c.severity !== 'blocking' || c.count === 0),
  };
}

const CLEAR = preflight([check('depreciation_workpaper', 0), check('journal_drafts', 0, 'open_journal')]);

function inputs(overrides: Partial<YearEndClosePanelInputs> = {}): YearEndClosePanelInputs {
  return {
    fiscalYearId: 'fy1',
    fiscalYearLabel: 'Geschäftsjahr 2025',
    fiscalYearStatus: 'open',
    canClose: true,
    pendingRun: null,
    loadPreflight: vi.fn(async () => CLEAR),
    loadPreview: vi.fn(async () => ({
      fiscalYearId: 'fy1',
      closingAccount: OPTIONS[2],
      closingLines: [],
      resultMinor: 0,
      reportSnapshot: {} as never,
    })),
    startClose: vi.fn(async () => ({ closeRunId: 'run-1', status: 'archive_pending', archiveVersion: 1, archiveStatus: 'pending' })),
    createArchive: vi.fn(async () => undefined),
    onCompleted: vi.fn(async () => undefined),
    ...overrides,
  };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const box = (name: string) => screen.getByRole('checkbox', { name }) as HTMLInputElement;

describe('the roads of counted cases', () => {
  it.each<[string, PreflightCase, string | null, unknown]>([
    ['a journal draft opens in the journal', found('journal_drafts', 'journal_entry', 'e1'), 'open_journal', { kind: 'journal', entryId: 'e1' }],
    ['an open supplier invoice opens its details', found('open_creditors', 'creditor_document', 'oi1', { documentId: 'd1' }), 'open_expenses', { kind: 'expense', documentId: 'd1' }],
    ['a payment draft opens its document', found('payment_drafts', 'supplier_payment', 'p1', { documentId: ' d2 ' }), 'open_payments', { kind: 'expense', documentId: 'd2' }],
    ['a payment draft without a document leads to the payments', found('payment_drafts', 'supplier_payment', 'p2'), 'open_payments', { kind: 'action', actionKey: 'open_payments' }],
    ['a reimbursement opens its private expense', found('missing_allocations', 'reimbursement_payment', 'r1', { documentId: 'd3' }), 'open_accounting', { kind: 'expense', documentId: 'd3' }],
    ['a WBS revenue draft opens its document in the income view', found('payment_drafts', 'wbs_revenue_draft', 'w1', { documentId: 's1' }), 'open_payments', { kind: 'wbs-income', documentId: 's1' }],
    ['a WBS payment draft without a document leads to the income', found('payment_drafts', 'wbs_payment_draft', 'w2'), 'open_payments', { kind: 'action', actionKey: 'open_income' }],
    ['a WBS payment draft opens its invoice on the payment tab', found('payment_drafts', 'wbs_payment_draft', 'w3', { documentId: 's3' }), 'open_payments', { kind: 'wbs-payment', documentId: 's3' }],
    ['an unbooked cash expense opens as the draft it is', found('payment_drafts', 'creditor_draft', 'd4', { documentId: 'd4' }), 'open_payments', { kind: 'expense-draft', documentId: 'd4' }],
    ['a balance beyond the bound leads to the journal', found('closing_amount_bound', 'account', 'a1020', { reference: '1020 Bank' }), 'open_journal', { kind: 'action', actionKey: 'open_journal' }],
    ['an open debtor opens in the income view', found('open_debtors', 'wbs_sales_document', 's2', { documentId: 's2' }), 'open_income', { kind: 'wbs-income', documentId: 's2' }],
    ['the opening leads to the set-up', found('invalid_opening', 'tenant_setup', 't1'), 'open_setup', { kind: 'action', actionKey: 'open_setup' }],
    ['an unknown kind leads where its check does', found('journal_imbalance', 'other', 'x'), 'open_journal', { kind: 'action', actionKey: 'open_journal' }],
    ['an unknown kind of a check without a screen has none', found('journal_imbalance', 'other', 'x'), null, null],
  ])('%s', (_name, given, actionKey, road) => {
    expect(caseRoad(given, actionKey)).toEqual(road);
  });

  it('shows reference, full date and amount, each only when known', () => {
    const cells = caseCells(found('open_creditors', 'creditor_document', 'o', { reference: ' R-1 ', date: '2025-03-07', amountMinor: 65000 }));
    expect(cells.reference).toBe('R-1');
    expect(cells.date).toBe('07.03.2025');
    expect(cells.amount).toMatch(/^CHF\s650\.00$/);
    expect(caseCells(found('invalid_opening', 'tenant_setup', 't'))).toEqual({ reference: null, date: null, amount: null });
    expect(caseCells(found('x', 'journal_entry', 'e', { amountMinor: 0 })).amount).toMatch(/^CHF\s0\.00$/);
  });
});

describe('the preselected closing account', () => {
  it('is the profit carried forward where the options hold it, else the first option', () => {
    expect(defaultClosingAccountId(OPTIONS)).toBe('a2970');
    expect(defaultClosingAccountId([OPTIONS[0], { accountId: 'g', number: '2990', name: 'Gewinnvortrag' }])).toBe('g');
    expect(defaultClosingAccountId(OPTIONS.slice(0, 2))).toBe('a2800');
    expect(defaultClosingAccountId([])).toBe('');
  });
});

describe('the close panel lists the counted cases', () => {
  const BLOCKED = preflight([
    check('depreciation_workpaper', 1),
    check('journal_drafts', 1, 'open_journal'),
    check('open_creditors', 2, 'open_expenses'),
    check('invalid_opening', 1, 'open_setup'),
    check('open_debtors', 0, 'open_income'),
    check('vat_review_required', 0, 'open_vat', 'warning'),
  ]);
  const CASES = [
    found('journal_drafts', 'journal_entry', 'e1', { description: 'Journalentwurf', reference: 'V-1', date: '2025-03-14', amountMinor: 12500 }),
    found('open_creditors', 'creditor_document', 'oi1', { documentId: 'd1', description: 'Lieferantenrechnung Muster AG', reference: 'R-1', date: '2025-03-20', amountMinor: 65000 }),
    found('invalid_opening', 'tenant_setup', 't1', { description: 'Eröffnungsbuchung fehlt' }),
  ];

  it('names each case under its check with its road, and the preselected account is 2970', async () => {
    const onOpenCase = vi.fn();
    const onOpenAction = vi.fn();
    const loadPreflightCases = vi.fn(async () => CASES);
    const props = inputs({ loadPreflight: vi.fn(async () => BLOCKED), loadPreflightCases, onOpenCase, onOpenAction });
    render(<YearEndClosePanel {...props} />);
    await flush();
    expect(loadPreflightCases).toHaveBeenCalledWith('fy1');
    const drafts = screen.getByRole('list', { name: 'Fälle: Text journal_drafts' });
    const row = within(drafts).getByRole('listitem');
    expect(row.textContent).toMatch(/^JournalentwurfV-114\.03\.2025CHF\s125\.00Buchung öffnen$/);
    fireEvent.click(within(row).getByRole('button', { name: 'Buchung öffnen' }));
    expect(onOpenCase).toHaveBeenLastCalledWith({ kind: 'journal', entryId: 'e1' });

    const creditors = screen.getByRole('list', { name: 'Fälle: Text open_creditors' });
    fireEvent.click(within(creditors).getByRole('button', { name: 'Beleg öffnen' }));
    expect(onOpenCase).toHaveBeenLastCalledWith({ kind: 'expense', documentId: 'd1' });
    // Two counted, one listed: the check says so.
    expect(screen.getByText('Nicht alle gezählten Fälle können hier einzeln aufgeführt werden.')).toBeTruthy();

    const opening = screen.getByRole('list', { name: 'Fälle: Text invalid_opening' });
    fireEvent.click(within(opening).getByRole('button', { name: 'Einrichtung öffnen' }));
    expect(onOpenAction).toHaveBeenLastCalledWith('open_setup');
    expect(screen.queryAllByRole('list')).toHaveLength(3);
    expect((screen.getByLabelText('Ergebnis auf Konto übertragen') as HTMLSelectElement).value).toBe('a2970');

    // Cleared: the refreshed preflight counts nothing and the cases are not asked for again.
    (props.loadPreflight as ReturnType<typeof vi.fn>).mockResolvedValueOnce(CLEAR);
    fireEvent.click(button('Prüfung aktualisieren'));
    await flush();
    expect(loadPreflightCases).toHaveBeenCalledTimes(1);
    expect(screen.queryAllByRole('list')).toHaveLength(0);
    expect(button('Abschlussvorschau laden').disabled).toBe(false);
  });

  it('without a frame road a case of a record leads where its check does', async () => {
    const onOpenAction = vi.fn();
    render(
      <YearEndClosePanel
        {...inputs({ loadPreflight: vi.fn(async () => BLOCKED), loadPreflightCases: vi.fn(async () => CASES), onOpenAction })}
      />,
    );
    await flush();
    fireEvent.click(button('Buchung öffnen'));
    expect(onOpenAction).toHaveBeenLastCalledWith('open_journal');
  });

  it.each([
    ['a back end that does not serve the list yet', () => Promise.reject('Command get_local_year_end_preflight_cases not found')],
    ['a failing list', () => Promise.reject('Die Kreditorenaktion konnte nicht ausgeführt werden.')],
    ['an answer that is no list', () => Promise.resolve(null) as Promise<never>],
  ])('keeps the counts and says so for %s', async (_name, answer) => {
    render(<YearEndClosePanel {...inputs({ loadPreflight: vi.fn(async () => BLOCKED), loadPreflightCases: vi.fn(answer), onOpenAction: vi.fn() })} />);
    await flush();
    expect(screen.getByText('Blockiert · 2 Fälle')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Öffnen' })).toHaveLength(3);
    expect(screen.getByText('Die einzelnen Fälle konnten nicht geladen werden; die Prüfung zeigt nur ihre Anzahl.')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText('Nicht alle gezählten Fälle können hier einzeln aufgeführt werden.')).toBeNull();
  });

  it("leaves a year drafted before the close to the back end's check, which names one that cannot be taken", async () => {
    const years: ListedFiscalYear[] = [
      { fiscalYearId: 'fy2', startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open', closeRunSummary: null },
      { fiscalYearId: 'fy1', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open', closeRunSummary: null },
    ];
    const onOpenAction = vi.fn();
    const loadPreflight = vi.fn(async () => CLEAR);
    render(<YearEndClosePanel {...inputs({ fiscalYears: years, loadPreflight, onOpenAction })} />);
    await flush();
    // The close takes the drafted year as its successor: nothing stands in the way.
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    fireEvent.click(box('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.'));
    fireEvent.click(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'));
    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(false);

    // One the close cannot take is a blocking check of its own, with its road.
    const conflict = check('successor_year_conflict', 1, 'open_setup');
    conflict.message = 'Das Geschäftsjahr 2026 (01.01.2026 – 31.12.2026), das auf dieses Jahr folgt, enthält bereits eine eigene definitive Buchung.';
    loadPreflight.mockResolvedValueOnce(preflight([check('depreciation_workpaper', 0), conflict]));
    fireEvent.click(button('Prüfung aktualisieren'));
    await flush();
    expect(screen.getByText(conflict.message)).toBeTruthy();
    expect(screen.getByText('Blockiert · 1 Fall')).toBeTruthy();
    expect(button('Abschlussvorschau laden').disabled).toBe(true);
    expect(button('Abschlussbuchung vorbereiten').disabled).toBe(true);
    fireEvent.click(button('Öffnen'));
    expect(onOpenAction).toHaveBeenLastCalledWith('open_setup');
  });

  it('lists the balances beyond the bound of an amount with the road to the journal', async () => {
    const onOpenAction = vi.fn();
    const bound = check('closing_amount_bound', 2, 'open_journal');
    render(
      <YearEndClosePanel
        {...inputs({
          loadPreflight: vi.fn(async () => preflight([check('depreciation_workpaper', 0), bound])),
          loadPreflightCases: vi.fn(async () => [
            found('closing_amount_bound', 'account', 'a1020', { reference: '1020 Bank', amountMinor: 120_000_000_000_000_000, description: 'Saldo über dem Höchstbetrag' }),
            found('closing_amount_bound', 'year_result', 'fy1', { amountMinor: 120_000_000_000_000_000, description: 'Jahresergebnis über dem Höchstbetrag' }),
          ]),
          onOpenAction,
        })}
      />,
    );
    await flush();
    const rows = within(screen.getByRole('list', { name: 'Fälle: Text closing_amount_bound' })).getAllByRole('listitem');
    expect(rows.map((row) => row.textContent?.replace(/\s/g, ' ').replace(/’/g, "'"))).toEqual([
      "Saldo über dem Höchstbetrag1020 BankCHF 1'200'000'000'000'000.00Öffnen",
      "Jahresergebnis über dem HöchstbetragCHF 1'200'000'000'000'000.00Öffnen",
    ]);
    fireEvent.click(within(rows[0]).getByRole('button', { name: 'Öffnen' }));
    expect(onOpenAction).toHaveBeenLastCalledWith('open_journal');
  });
});

describe('the reopening of a closed year after bookings in its successor', () => {
  it('lists those bookings with their roads and says what still allows the reopening', async () => {
    const onOpenCase = vi.fn();
    const onOpenAction = vi.fn();
    const loadReopenCases = vi.fn(async () => [
      { sourceKind: 'journal_entry', sourceId: 'e7', fiscalYearId: 'fy2', date: '2026-02-01', text: 'Miete Februar', reference: 'M-2', amountMinor: 180000 },
      { sourceKind: 'journal_entry', sourceId: 'e8', fiscalYearId: 'fy2', date: '2026-02-03', text: 'Storno: Miete Februar', reference: null, amountMinor: 180000 },
    ]);
    render(
      <YearEndClosePanel
        {...inputs({
          fiscalYearStatus: 'closed',
          fiscalYears: [
            { fiscalYearId: 'fy2', startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open', closeRunSummary: null },
            { fiscalYearId: 'fy1', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'closed', closeRunSummary: null },
          ],
          loadReopenEligibility: vi.fn(async () => ({
            fiscalYear: { fiscalYearId: 'fy1', startsOn: '2025-01-01', endsOn: '2025-12-31' },
            checks: [
              {
                code: 'successor_final_postings',
                severity: 'blocking',
                message: 'Im Folgegeschäftsjahr bestehen bereits definitive eigene Buchungen. Eine Wiedereröffnung ist deshalb gesperrt.',
                actionKey: 'successor_journal',
                count: 2,
              },
            ],
            canReopen: false,
          })),
          loadReopenCases,
          loadArchives: vi.fn(async () => []),
          onOpenCase,
          onOpenAction,
        })}
      />,
    );
    await flush();
    await flush();
    expect(loadReopenCases).toHaveBeenCalledWith('fy1');
    const rows = within(screen.getByRole('list', { name: 'Eigene Buchungen im Folgejahr' })).getAllByRole('listitem');
    expect(rows.map((row) => row.textContent?.replace(/\s/g, ' ').replace(/’/g, "'"))).toEqual([
      "Miete FebruarM-201.02.2026CHF 1'800.00Öffnen",
      "Storno: Miete Februar03.02.2026CHF 1'800.00Öffnen",
    ]);
    fireEvent.click(within(rows[1]).getByRole('button', { name: 'Öffnen' }));
    expect(onOpenCase).toHaveBeenLastCalledWith({ kind: 'journal', entryId: 'e8' });
    expect(
      screen.getByText(/^Gebuchtes bleibt im Journal: Auch ein Storno ist eine weitere eigene Buchung des Folgejahres .* Korrekturen lassen sich stattdessen im Geschäftsjahr 2026 buchen\.$/),
    ).toBeTruthy();
    fireEvent.click(button('Daten & Sicherung öffnen'));
    expect(onOpenAction).toHaveBeenLastCalledWith('open_setup');
    expect(button('Geschäftsjahr wiedereröffnen').disabled).toBe(true);
  });
});

describe('the notice of a close that waits for its archive', () => {
  const roads = (closing: boolean): YearEndRoads => ({
    openExpenseDetails: vi.fn(),
    openExpenseDraft: vi.fn(),
    openJournalEntry: vi.fn(),
    openWbsIncome: vi.fn(),
    openWbsPayment: vi.fn(),
    openYearEndClose: vi.fn(),
    refreshFiscalYears: vi.fn(async () => undefined),
    closingYear: closingYearOf([
      { fiscalYearId: 'fy2', startsOn: '2026-01-01', status: 'open', isActiveWorkingYear: false },
      { fiscalYearId: 'fy1', startsOn: '2025-01-01', status: closing ? 'closing' : 'open', isActiveWorkingYear: true },
    ]),
  });

  it('replaces the missing-year refusal and leads to the close', () => {
    const given = roads(true);
    render(
      <YearEndRoadsContext.Provider value={given}>
        <ClosingYearNotice text={` ${MISSING_YEAR_TEXT}`}>
          <p role="alert">{MISSING_YEAR_TEXT}</p>
        </ClosingYearNotice>
      </YearEndRoadsContext.Provider>,
    );
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status').textContent).toMatch(
      /^Das Geschäftsjahr 2025 wird gerade abgeschlossen: Speichern Sie zuerst sein Jahresarchiv, danach arbeiten Sie hier im Folgejahr weiter\./,
    );
    fireEvent.click(button('Zum Jahresabschluss'));
    expect(given.openYearEndClose).toHaveBeenCalled();
  });

  it.each<[string, boolean | null, string]>([
    ['another refusal', true, 'Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.'],
    ['no waiting close', false, MISSING_YEAR_TEXT],
    ['no frame', null, MISSING_YEAR_TEXT],
  ])('leaves %s as it is', (_name, closing, text) => {
    const shown = <ClosingYearNotice text={text}><p role="alert">{text}</p></ClosingYearNotice>;
    render(closing === null ? shown : <YearEndRoadsContext.Provider value={roads(closing)}>{shown}</YearEndRoadsContext.Provider>);
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('the host hears of each year-end step', () => {
  it('reads the years again after a start and confirms a reopening in its own words', async () => {
    const onStarted = vi.fn();
    render(<YearEndClosePanel {...inputs({ onStarted })} />);
    await flush();
    fireEvent.click(button('Abschlussvorschau laden'));
    await flush();
    fireEvent.click(box('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.'));
    fireEvent.click(box('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.'));
    fireEvent.click(button('Abschlussbuchung vorbereiten'));
    await flush();
    expect(onStarted).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Jahresabschluss fortsetzen')).toBeTruthy();
    cleanup();

    const onCompleted = vi.fn(async () => undefined);
    const reopenYear = vi.fn(async () => ({
      reopenEventId: 'ev',
      fiscalYearId: 'fy1',
      successorFiscalYearId: 'fy2',
      archiveVersion: 1,
      closingReversalJournalEntryId: 'c',
      openingReversalJournalEntryId: 'o',
    }));
    render(
      <YearEndClosePanel
        {...inputs({
          fiscalYearStatus: 'closed',
          onCompleted,
          reopenYear,
          loadReopenEligibility: vi.fn(async () => ({ fiscalYear: CLEAR.fiscalYear, checks: [], canReopen: true })),
          loadArchives: vi.fn(async () => []),
        })}
      />,
    );
    await flush();
    fireEvent.change(screen.getByLabelText('Begründung'), { target: { value: 'Nachbuchung' } });
    fireEvent.click(box('Ich bestätige die Wiedereröffnung und die automatisch erzeugten Gegenbuchungen.'));
    fireEvent.click(box('Ich bestätige, dass das bestehende Archiv unverändert als überholte Version erhalten bleibt.'));
    fireEvent.click(button('Geschäftsjahr wiedereröffnen'));
    await flush();
    expect(onCompleted).toHaveBeenCalledWith(
      'Das Geschäftsjahr 2025 wurde mit nachvollziehbaren Gegenbuchungen wiedereröffnet und ist wieder das aktive Arbeitsjahr. Der nächste Abschluss erstellt Archivversion 2.',
    );
  });
});
