import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LocalAccount } from '../repositories/commandContract';
import { createYearEndRepository } from '../repositories/yearEndRepository';
import type { YearEndRepository } from '../repositories/yearEndRepository';
import { YearEndSection } from './YearEndSection';
import { YearEndWorkpaperScreen } from './YearEndWorkpaperScreen';
import { AUTOSAVE_DELAY_MS } from './useWorkpaperEditor';
import type { WorkpaperRepository } from './useWorkpaperEditor';
import { formatFieldValue, formulaInFrancs, newWorkItem, parseFieldText } from './workpaperLogic';
import type { WorkItem, WorkpaperInput, WorkpaperView } from './workpaperLogic';

/** The year-end repository on a shell that never answers, with the given workpaper. */
function yearEnd(workpaper: WorkpaperRepository): YearEndRepository {
  const repository = createYearEndRepository(
    () => new Promise<never>(() => undefined),
    async () => () => undefined,
  );
  return { ...repository, workpaper: { ...repository.workpaper, ...workpaper } };
}

const ACCOUNTS: LocalAccount[] = [
  { id: 'a1500', chartVersionId: 'cv', number: '1500', name: 'Maschinen', kind: 'asset', isActive: true, isDirectlyBookable: true, isStandard: false },
  { id: 'a6800', chartVersionId: 'cv', number: '6800', name: 'Abschreibungen', kind: 'expense', isActive: true, isDirectlyBookable: true, isStandard: false },
];

function position(overrides: Partial<WorkItem> = {}): WorkItem {
  return { ...newWorkItem('2025-12-31', 'i1'), description: 'Maschine', ...overrides };
}

function viewOf(input: WorkpaperInput, revision: number, states: Partial<WorkpaperView['items'][number]>[] = []): WorkpaperView {
  return {
    fiscalYearId: 'fy1',
    endsOn: '2025-12-31',
    revision,
    input,
    items: input.items.map((item, i) => ({
      itemId: item.id,
      calculation: { amountMinor: 20000, limitMinor: 100000, formula: 'Fixbetrag für dieses Geschäftsjahr', key: 'k1', capped: false },
      calculationError: null,
      journalEntryId: null,
      status: 'open',
      notes: [],
      ...states[i],
    })),
    accounts: ACCOUNTS,
    complete: false,
    readOnly: false,
    canBook: true,
    updatedAt: '1',
  };
}

const INPUT: WorkpaperInput = { step: 'workpaper', closingAccountId: null, reviewed: true, items: [position()] };

/** A back end that answers each save with the next revision of what it got (or as `answer` says). */
function fakeRepository(first: WorkpaperView = viewOf(INPUT, 1)) {
  let revision = first.revision;
  const repository = {
    load: vi.fn(async () => first),
    save: vi.fn(async (_fy: string, _rev: number, input: WorkpaperInput) => viewOf(input, ++revision)),
    action: vi.fn(async () => first),
  };
  return repository as typeof repository & WorkpaperRepository;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

async function showScreen(repository: WorkpaperRepository, renderReview = vi.fn(() => <p>Abschlusspanel</p>)) {
  render(<YearEndWorkpaperScreen repository={repository} fiscalYearId="fy1" renderReview={renderReview} />);
  await flush();
  await flush();
  return renderReview;
}

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('YearEndWorkpaperScreen', () => {
  it('saves once, 700 ms after the last key stroke, and unticks the review on a position edit', async () => {
    const repository = fakeRepository();
    await showScreen(repository);
    const description = screen.getByLabelText('Beschreibung');
    for (const text of ['M', 'Ma', 'Mas', 'Masc']) {
      fireEvent.change(description, { target: { value: text } });
      await act(async () => {
        vi.advanceTimersByTime(AUTOSAVE_DELAY_MS - 100);
      });
    }
    expect(repository.save).not.toHaveBeenCalled();
    expect(screen.getByRole('status').textContent).toBe('Ungespeicherte Änderungen');
    await act(async () => {
      vi.advanceTimersByTime(100);
    });
    await flush();
    expect(repository.save).toHaveBeenCalledTimes(1);
    const [fy, revision, input] = repository.save.mock.calls[0];
    expect([fy, revision, input.items[0].description, input.reviewed]).toEqual(['fy1', 1, 'Masc', false]);
    expect(screen.getByRole('status').textContent).toBe('Zwischenstand gespeichert');
    await act(async () => {
      vi.advanceTimersByTime(5 * AUTOSAVE_DELAY_MS);
    });
    expect(repository.save).toHaveBeenCalledTimes(1);
  });

  it('keeps an edit made during a save unsaved, then saves it with the new revision', async () => {
    // In the review step the close panel changes the closing account, also while a save is under way.
    const repository = fakeRepository(viewOf({ ...INPUT, step: 'review' }, 1));
    const answer = deferred<WorkpaperView>();
    repository.save.mockImplementationOnce(() => answer.promise);
    const review = vi.fn((_account: string | null, _change: (id: string) => void, _saving: boolean) => <p>Abschlusspanel</p>);
    await showScreen(repository, review);
    const choose = (id: string) => act(async () => review.mock.lastCall![1](id));
    await choose('a2800');
    expect(review.mock.lastCall![2]).toBe(true);
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    expect(repository.save).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('status').textContent).toBe('Wird gespeichert …');
    await choose('a2900');
    const firstInput = repository.save.mock.calls[0][2];
    expect(firstInput.closingAccountId).toBe('a2800');
    await act(async () => {
      answer.resolve(viewOf(firstInput, 2));
    });
    await flush();
    // The answer did not replace the newer edit.
    expect(review.mock.lastCall![0]).toBe('a2900');
    expect(screen.getByRole('status').textContent).toBe('Ungespeicherte Änderungen');
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    expect(repository.save).toHaveBeenCalledTimes(2);
    expect(repository.save.mock.calls[1][1]).toBe(2);
    expect(repository.save.mock.calls[1][2].closingAccountId).toBe('a2900');
    expect(review.mock.lastCall![2]).toBe(false);
    expect(screen.getByRole('status').textContent).toBe('Zwischenstand gespeichert');
  });

  it('leaves the field being typed into open while an autosave runs, and saves what was typed meanwhile', async () => {
    const repository = fakeRepository();
    const answer = deferred<WorkpaperView>();
    repository.save.mockImplementationOnce(() => answer.promise);
    await showScreen(repository);
    const description = screen.getByLabelText('Beschreibung') as HTMLInputElement;
    description.focus();
    fireEvent.change(description, { target: { value: 'Maschine A' } });
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    expect(repository.save).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('status').textContent).toBe('Wird gespeichert …');
    // The save is under way: the field neither locks nor loses the focus, and takes the next keys.
    expect(description.disabled).toBe(false);
    expect(description.closest('fieldset')!.disabled).toBe(false);
    expect(document.activeElement).toBe(description);
    fireEvent.change(description, { target: { value: 'Maschine AB' } });
    await act(async () => {
      answer.resolve(viewOf(repository.save.mock.calls[0][2], 2));
    });
    await flush();
    expect(description.value).toBe('Maschine AB');
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    expect(repository.save).toHaveBeenCalledTimes(2);
    expect(repository.save.mock.calls[1][2].items[0].description).toBe('Maschine AB');
  });

  it('does not autosave after a failed save until the next edit, and keeps the input', async () => {
    const repository = fakeRepository();
    repository.save.mockRejectedValueOnce('Der Arbeitsstand wurde inzwischen geändert. Bitte neu laden.');
    await showScreen(repository);
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: 'A-1' } });
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(
      'Der Arbeitsstand wurde inzwischen geändert. Bitte neu laden. Die Eingaben bleiben erhalten. Bitte erneut speichern.',
    );
    await act(async () => {
      vi.advanceTimersByTime(10 * AUTOSAVE_DELAY_MS);
    });
    expect(repository.save).toHaveBeenCalledTimes(1);
    expect((screen.getByLabelText('Referenz') as HTMLInputElement).value).toBe('A-1');
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: 'A-2' } });
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    expect(repository.save).toHaveBeenCalledTimes(2);
  });

  it('stays on the workpaper step with its changes when the step change cannot be saved', async () => {
    const repository = fakeRepository();
    repository.save.mockRejectedValueOnce('Dieses Geschäftsjahr ist für Änderungen gesperrt.');
    const review = await showScreen(repository);
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: 'A-9' } });
    fireEvent.click(screen.getByRole('button', { name: '2. Abschlussprüfung' }));
    await flush();
    await flush();
    expect(repository.save.mock.calls[0][2].step).toBe('review');
    expect(review).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: '1. Arbeitsliste' }).getAttribute('aria-pressed')).toBe('true');
    expect((screen.getByLabelText('Referenz') as HTMLInputElement).value).toBe('A-9');
    expect(screen.getByRole('status').textContent).toBe('Ungespeicherte Änderungen');

    // Saved, the review step shows the close panel with the closing account and the saving mark.
    fireEvent.click(screen.getByRole('button', { name: 'Weiter zur Abschlussprüfung' }));
    await flush();
    await flush();
    expect(screen.getByText('Abschlusspanel')).toBeTruthy();
    expect(review).toHaveBeenLastCalledWith(null, expect.any(Function), false);
  });

  it('voids an acceptance on a value edit, not on accounts or dates', async () => {
    const ready = position({ confirmedMinor: 20000, acceptedKey: 'k1', decision: 'ready' });
    const repository = fakeRepository(viewOf({ ...INPUT, items: [ready] }, 1, [{ status: 'ready' }]));
    await showScreen(repository);
    fireEvent.change(screen.getByLabelText('Sollkonto'), { target: { value: 'a6800' } });
    fireEvent.change(screen.getByLabelText('Buchungsdatum'), { target: { value: '2025-12-30' } });
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    let sent = repository.save.mock.calls[0][2].items[0];
    expect([sent.debitAccountId, sent.bookedOn, sent.acceptedKey, sent.decision]).toEqual(['a6800', '2025-12-30', 'k1', 'ready']);
    const bookValue = screen.getByLabelText('Aktueller Buchwert (CHF)');
    fireEvent.focus(bookValue);
    fireEvent.change(bookValue, { target: { value: "1'250.5" } });
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    sent = repository.save.mock.calls[1][2].items[0];
    expect([sent.calculation.bookValueMinor, sent.acceptedKey, sent.decision]).toEqual([125050, null, 'open']);
  });

  it('offers the target value for impairments only and settles without booking once described', async () => {
    const repository = fakeRepository(viewOf({ ...INPUT, items: [position({ description: '' })] }, 1));
    await showScreen(repository);
    const methods = () => within(screen.getByLabelText('Methode')).getAllByRole('option').map((o) => o.textContent);
    expect(methods()).toEqual(['Fixbetrag', 'Prozentsatz', 'Linear nach Nutzungsdauer']);
    fireEvent.change(screen.getByLabelText('Art'), { target: { value: 'impairment' } });
    expect(methods()).toEqual(['Fixbetrag', 'Prozentsatz', 'Linear nach Nutzungsdauer', 'Zielbuchwert']);
    const settle = screen.getByRole('button', { name: 'Ohne Buchung erledigen' }) as HTMLButtonElement;
    expect(settle.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Beschreibung'), { target: { value: 'Lager' } });
    expect(settle.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Notiz / Begründung'), { target: { value: 'Keine Wertminderung' } });
    expect(settle.disabled).toBe(false);
  });

  it('locks a linked position and offers the discard only for a draft', async () => {
    const repository = fakeRepository(
      viewOf({ ...INPUT, items: [position(), position({ id: 'i2', description: 'Fahrzeug' })] }, 1, [
        { status: 'draft', journalEntryId: 'e-1' },
        { status: 'posted', journalEntryId: 'e-2' },
      ]),
    );
    const openJournal = vi.fn();
    render(
      <YearEndWorkpaperScreen repository={repository} fiscalYearId="fy1" renderReview={() => null} onOpenJournal={openJournal} />,
    );
    await flush();
    await flush();
    const [draft, posted] = screen.getAllByRole('article');
    expect(within(draft).getByLabelText('Beschreibung').matches(':disabled')).toBe(true);
    expect(within(draft).getByRole('button', { name: 'Position entfernen' }).matches(':disabled')).toBe(true);
    expect(within(draft).getByText('e-1')).toBeTruthy();
    expect(within(posted).queryByRole('button', { name: 'Eigenen ungebuchten Entwurf verwerfen' })).toBeNull();
    fireEvent.click(within(posted).getByRole('button', { name: 'Journal öffnen' }));
    expect(openJournal).toHaveBeenCalledTimes(1);

    fireEvent.click(within(draft).getByRole('button', { name: 'Eigenen ungebuchten Entwurf verwerfen' }));
    await flush();
    await flush();
    await flush();
    // First the save, then the action on the revision the save answered.
    expect(repository.save).toHaveBeenCalledTimes(1);
    expect(repository.action).toHaveBeenCalledWith('fy1', 2, 'i1', 'discard', null);
  });

  it('adding or removing a position unticks the review', async () => {
    const repository = fakeRepository();
    await showScreen(repository);
    const reviewed = () => (screen.getByLabelText('Arbeitsliste geprüft') as HTMLInputElement).checked;
    expect(reviewed()).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Position hinzufügen' }));
    expect(reviewed()).toBe(false);
    expect(screen.getAllByRole('article')).toHaveLength(2);
    expect(screen.getByRole('heading', { name: 'Neue Position · Offen – Angaben prüfen' })).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Arbeitsliste geprüft'));
    expect(reviewed()).toBe(true);
    fireEvent.click(within(screen.getAllByRole('article')[1]).getByRole('button', { name: 'Position entfernen' }));
    expect(reviewed()).toBe(false);
    fireEvent.click(within(screen.getAllByRole('article')[0]).getByRole('button', { name: 'Position entfernen' }));
    expect(screen.getByLabelText('Keine Abschreibung oder Wertminderung zu erfassen')).toBeTruthy();
  });

  it('saves what is unsaved when it goes away', async () => {
    const repository = fakeRepository();
    const { unmount } = render(<YearEndWorkpaperScreen repository={repository} fiscalYearId="fy1" renderReview={() => null} />);
    await flush();
    await flush();
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: 'zuletzt' } });
    unmount();
    await flush();
    expect(repository.save).toHaveBeenCalledTimes(1);
    expect(repository.save.mock.calls[0][2].items[0].reference).toBe('zuletzt');
  });
});

describe('formulaInFrancs', () => {
  const withCalculation = (calculation: Partial<WorkItem['calculation']>) =>
    position({ calculation: { ...position().calculation, ...calculation } });
  it.each([
    [
      'linear',
      { method: 'linear', baseMinor: 1200000, residualMinor: 0, periodMonths: 12, usefulMonths: 60 },
      '(1200000 − 0) Rp. × 12/60 Monate; auf 1 Rappen kaufmännisch gerundet',
      /^\(CHF\s12.000\.00 − CHF\s0\.00\) × 12\/60 Monate; auf 1 Rappen kaufmännisch gerundet$/,
    ],
    [
      'target',
      { method: 'target', bookValueMinor: 500000, targetMinor: 125050 },
      '500000 Rp. Buchwert − 125050 Rp. Zielbuchwert',
      /^CHF\s5.000\.00 Buchwert − CHF\s1.250\.50 Zielbuchwert$/,
    ],
    [
      'percentage',
      { method: 'percentage', baseMinor: 80000, rateBasisPoints: 1250 },
      '80000 Rp. × 1250/10000; auf 1 Rappen kaufmännisch gerundet',
      /^CHF\s800\.00 × 12\.50 %; auf 1 Rappen kaufmännisch gerundet$/,
    ],
    ['fixed', { method: 'fixed', fixedMinor: 20000 }, 'Fixbetrag für dieses Geschäftsjahr', /^Fixbetrag für dieses Geschäftsjahr$/],
    ['linear without its values', { method: 'linear' }, 'Formel', /^Formel$/],
  ])('%s', (_case, calculation, formula, expected) => {
    expect(formulaInFrancs(withCalculation(calculation), formula)).toMatch(expected);
  });
});

describe('WorkpaperAmountField', () => {
  it('reads amounts, zeros, months and refusals', () => {
    expect(parseFieldText("1'250.5")).toEqual({ ok: true, value: 125050 });
    expect(parseFieldText('12.5')).toEqual({ ok: true, value: 1250 });
    for (const zero of ['0', '0.0', '0.00', '0,0', '0,00']) expect(parseFieldText(zero)).toEqual({ ok: true, value: 0 });
    expect(parseFieldText('  ')).toEqual({ ok: true, value: null });
    expect(parseFieldText('abc', true)).toEqual({ ok: false, error: 'Ganze Monate eingeben.' });
    expect(parseFieldText('1.5', true)).toEqual({ ok: false, error: 'Ganze Monate eingeben.' });
    expect(parseFieldText('99999999999999999', true)).toEqual({ ok: false, error: 'Zahl zu gross.' });
    expect(parseFieldText('60', true)).toEqual({ ok: true, value: 60 });
    expect(parseFieldText('-5').ok).toBe(false);
    expect(formatFieldValue(123456)).toBe('1234.56');
    expect(formatFieldValue(5)).toBe('0.05');
    expect(formatFieldValue(-5)).toBe('-0.05');
    expect(formatFieldValue(null)).toBe('');
    expect(formatFieldValue(60, true)).toBe('60');
  });

  it('shows the typed text while focused, the month error below the field, and the formatted value after', async () => {
    const linear = position({ calculation: { ...position().calculation, method: 'linear' } });
    const repository = fakeRepository(viewOf({ ...INPUT, items: [linear] }, 1));
    await showScreen(repository);
    const months = screen.getByLabelText('Nutzungsdauer (Monate)') as HTMLInputElement;
    fireEvent.focus(months);
    fireEvent.change(months, { target: { value: 'abc' } });
    expect(screen.getByRole('alert').textContent).toBe('Ganze Monate eingeben.');
    fireEvent.blur(months);
    expect(months.value).toBe('abc');
    const base = screen.getByLabelText('Anschaffungswert (CHF)') as HTMLInputElement;
    fireEvent.focus(base);
    fireEvent.change(base, { target: { value: '1000,5' } });
    expect(base.value).toBe('1000,5');
    fireEvent.blur(base);
    expect(base.value).toBe('1000.50');
    await act(async () => {
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    });
    await flush();
    const sent = repository.save.mock.calls[0][2].items[0].calculation;
    expect([sent.usefulMonths, sent.baseMinor]).toEqual([null, 100050]);
  });
});

describe('YearEndSection', () => {
  const props = {
    fiscalYearId: 'fy1',
    fiscalYearLabel: 'Geschäftsjahr 2025',
    fiscalYearStatus: 'open',
    canClose: true,
    pendingRun: null,
    onCompleted: vi.fn(),
  };

  it('shows the workpaper for an open year without a pending close, else the close panel', async () => {
    const workpaper = fakeRepository();
    const { unmount } = render(<YearEndSection {...props} repository={yearEnd(workpaper)} />);
    await flush();
    await flush();
    expect(screen.getByRole('region', { name: 'Abschreibungen und Wertberichtigungen' })).toBeTruthy();
    unmount();
    for (const other of [
      { fiscalYearStatus: 'closed' },
      { fiscalYearStatus: 'closing' },
      { canClose: false },
      { pendingRun: { closeRunId: 'r', status: 'archive_pending', archiveVersion: 1, archiveStatus: 'pending' } },
    ]) {
      const shown = render(<YearEndSection {...props} {...other} repository={yearEnd(workpaper)} />);
      expect(screen.queryByRole('region', { name: 'Abschreibungen und Wertberichtigungen' })).toBeNull();
      expect(screen.getByRole('region', { name: 'Jahresabschluss Geschäftsjahr 2025' })).toBeTruthy();
      shown.unmount();
    }
    expect(workpaper.load).toHaveBeenCalledTimes(1);
  });
});
