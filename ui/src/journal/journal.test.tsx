import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../testStub';
import { JournalScreen, type JournalRepository } from './JournalScreen';
import { BookingWorkflowModal } from './BookingWorkflowModal';
import {
  buildDraftInput,
  emptyForm,
  entryMatchesSearch,
  formFromDraft,
  searchJournal,
  isBalanced,
  postingText,
  sortByDate,
  type JournalEntry,
} from './journalLogic';

afterEach(cleanup);

function entry(overrides: Partial<JournalEntry>): JournalEntry {
  return {
    id: 'e1',
    bookedOn: '2025-03-07',
    description: 'Barbezug',
    displayReference: null,
    referenceEditable: true,
    reference: null,
    note: null,
    status: 'posted',
    totalMinor: 2500,
    reversalOfId: null,
    reversedById: null,
    attachmentCount: 0,
    metadataCorrectionAllowed: true,
    lines: [
      { accountId: 'a1', accountNumber: '1000', accountName: 'Kasse', debitMinor: 2500, creditMinor: 0 },
      { accountId: 'a2', accountNumber: '1020', accountName: 'Bank', debitMinor: 0, creditMinor: 2500 },
    ],
    ...overrides,
  };
}

describe('journal logic', () => {
  it('builds the draft input of both modes and refuses what the back end would', () => {
    const simple = { ...emptyForm(), description: ' Miete ', debitAccountId: 'a1', creditAccountId: 'a2', amount: "1'234.50" };
    expect(buildDraftInput(simple)).toEqual({
      ok: true,
      input: {
        bookedOn: simple.bookedOn,
        description: 'Miete',
        lines: [
          { accountId: 'a1', debitMinor: 123450, creditMinor: 0 },
          { accountId: 'a2', debitMinor: 0, creditMinor: 123450 },
        ],
      },
    });
    expect(buildDraftInput({ ...simple, creditAccountId: 'a1' })).toEqual({
      ok: false,
      error: 'Buchungstext sowie unterschiedliche Soll- und Habenkonten sind erforderlich.',
    });
    expect(isBalanced({ ...simple, creditAccountId: 'a1' })).toBe(false);
    expect(buildDraftInput({ ...simple, description: '  ' })).toEqual({ ok: false, error: 'Buchungstext ist erforderlich.' });
    expect(buildDraftInput({ ...simple, amount: '0' }).ok).toBe(false);
    const split = {
      ...simple,
      split: true,
      lines: [
        { side: 'debit' as const, accountId: 'a1', amount: '100' },
        { side: 'credit' as const, accountId: 'a2', amount: '60' },
        { side: 'credit' as const, accountId: 'a3', amount: '40' },
      ],
    };
    expect(isBalanced(split)).toBe(true);
    expect(isBalanced({ ...split, lines: split.lines.slice(0, 2) })).toBe(false);
  });

  it('opens drafts in simple mode only for one balanced pair', () => {
    const two = formFromDraft(entry({ status: 'draft' }));
    expect(two.ok && two.form.split).toBe(false);
    expect(two.ok && two.form.amount).toBe('25.00');
    const debits = formFromDraft(
      entry({
        lines: [
          { accountId: 'a1', accountNumber: '1', accountName: 'x', debitMinor: 5, creditMinor: 0 },
          { accountId: 'a2', accountNumber: '2', accountName: 'y', debitMinor: 5, creditMinor: 0 },
        ],
      }),
    );
    expect(debits.ok && debits.form.split).toBe(true);
  });

  it('searches, sorts stably and names the accounts of a row', () => {
    const a = entry({ id: 'a', bookedOn: '2025-03-01' });
    const b = entry({ id: 'b', bookedOn: '2025-03-05', description: 'Miete' });
    const c = entry({ id: 'c', bookedOn: '2025-03-01', description: 'Strom' });
    expect(sortByDate([a, b, c], 'desc').map((e) => e.id)).toEqual(['b', 'a', 'c']);
    expect(sortByDate([a, b, c], 'asc').map((e) => e.id)).toEqual(['a', 'c', 'b']);
    expect(entryMatchesSearch(a, '1020 – bank')).toBe(true);
    expect(entryMatchesSearch(a, 'miete')).toBe(false);
    expect(postingText(a)).toEqual({ debit: 'Soll: 1000 – Kasse', credit: 'Haben: 1020 – Bank' });
  });

  it('finds with the year-long search exactly what the entry search finds, in the given order', () => {
    const entries = [
      entry({ id: 'a', description: 'Büromaterial Müller', reference: 'R-17' }),
      entry({ id: 'b', description: 'Miete März', displayReference: 'WBS-2025-4' }),
      entry({ id: 'c', description: 'Strom', bookedOn: '2025-04-01' }),
    ];
    for (const search of ['', '  ', 'müller', 'MÜLLER', 'r-17', 'wbs-2025', '1020 – bank', '1000 – kasse1020', '2025-04', 'kasse', 'nichts']) {
      expect(searchJournal(entries, search).map((e) => e.id), search).toEqual(
        entries.filter((e) => entryMatchesSearch(e, search)).map((e) => e.id),
      );
    }
  });
});

describe('JournalScreen', () => {
  function fakeRepository(listing: JournalEntry[]) {
    const repository = {
      getAccounts: vi.fn(async () => [
        { id: 'a1', number: '1000', name: 'Kasse', kind: 'asset', isActive: true, isDirectlyBookable: true },
        { id: 'a2', number: '1020', name: 'Bank', kind: 'asset', isActive: true, isDirectlyBookable: true },
      ]),
      getJournal: vi.fn(async () => [...listing]),
      createDraft: vi.fn(),
      updateDraft: vi.fn(),
      post: vi.fn(),
      postNewJournalEntry: vi.fn(async (input: Record<string, unknown>, _files?: readonly File[]) => {
        const posted = entry({ id: 'new', description: String(input.description) });
        listing.push(posted);
        return posted;
      }),
      updatePostedMetadata: vi.fn(),
      reverse: vi.fn(),
      getWbsInvoiceReversalDependencies: vi.fn(),
      importJournalAttachment: vi.fn(),
      listJournalAttachments: vi.fn(async () => []),
      removeJournalDraftAttachment: vi.fn(),
    };
    return repository as typeof repository & JournalRepository;
  }

  it('posts a new booking and shows it in the journal', async () => {
    const repository = fakeRepository([entry({ id: 'd1', status: 'draft', description: 'Entwurf A' })]);
    render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
    await waitFor(() => expect(screen.getByText('Entwurf A')).toBeTruthy());
    expect(screen.getByText('0 Einträge')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Neue Buchung' }));
    fireEvent.change(screen.getByPlaceholderText('0.00'), { target: { value: '25' } });
    fireEvent.change(screen.getByPlaceholderText('z. B. Büromaterial'), { target: { value: 'Barbezug' } });
    fireEvent.change(screen.getByLabelText('Sollkonto'), { target: { value: 'a1' } });
    fireEvent.change(screen.getByLabelText('Habenkonto'), { target: { value: 'a2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));

    await waitFor(() => expect(repository.postNewJournalEntry).toHaveBeenCalledTimes(1));
    expect(repository.postNewJournalEntry.mock.calls[0][1]).toEqual([]);
    expect(repository.postNewJournalEntry.mock.calls[0][0]).toMatchObject({
      description: 'Barbezug',
      lines: [
        { accountId: 'a1', debitMinor: 2500, creditMinor: 0 },
        { accountId: 'a2', debitMinor: 0, creditMinor: 2500 },
      ],
    });
    await waitFor(() => expect(screen.getByText('1 Eintrag')).toBeTruthy());
    expect(
      screen.getByText('Buchung wurde definitiv gebucht. Betrag, Datum und Kontierung bleiben unveränderbar.'),
    ).toBeTruthy();
    const journal = screen.getByRole('region', { name: 'Journal' });
    expect(within(journal).getByText('Barbezug')).toBeTruthy();
  });

  it('previews a typed amount as stored and never echoes what is no amount', async () => {
    const repository = fakeRepository([]);
    render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
    // The button stands from the start, locked until the journal has loaded.
    await screen.findByText('Keine Buchungen für diese Auswahl.');
    fireEvent.click(screen.getByRole('button', { name: 'Neue Buchung' }));
    const preview = screen.getByRole('region', { name: 'Buchungsvorschau' });
    const amount = screen.getByPlaceholderText('0.00');
    const cases: Array<[string, RegExp]> = [
      ['', /Betrag eingeben/],
      ["24'000", /CHF\s24.000\.00/],
      ['abc', /Betrag prüfen/],
      ['-5', /Betrag prüfen/],
      ['1.234,50', /Betrag prüfen/],
    ];
    for (const [typed, shown] of cases) {
      fireEvent.change(amount, { target: { value: typed } });
      expect(preview.textContent).toMatch(shown);
      if (typed !== '') expect(preview.textContent).not.toContain(`${typed} CHF`);
    }
  });

  describe('opening a draft for editing', () => {
    const draft = () => entry({ id: 'd1', status: 'draft', description: 'Entwurf Miete', attachmentCount: 1 });
    const openFromWorkList = async () => {
      await screen.findByText('Entwurf Miete');
      fireEvent.click(screen.getByRole('button', { name: 'Entwurf bearbeiten' }));
    };

    it.each([
      ['a rejection without text', undefined, 'Entwurf konnte nicht zur Bearbeitung geöffnet werden.'],
      ['an answer that is no list', 'no list', 'Entwurf konnte nicht zur Bearbeitung geöffnet werden.'],
      ['a rejection with its own text', 'Die Belege sind gesperrt.', 'Die Belege sind gesperrt.'],
    ])('keeps the draft unopened when its stored receipts cannot be read: %s', async (_case, failure, shown) => {
      const repository = fakeRepository([draft()]);
      if (failure === 'no list') repository.listJournalAttachments.mockResolvedValueOnce({} as never);
      else repository.listJournalAttachments.mockRejectedValueOnce(failure);
      render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
      await openFromWorkList();
      await screen.findByText(shown);
      expect(repository.listJournalAttachments).toHaveBeenCalledWith('d1');
      expect(screen.queryByRole('dialog', { name: 'Entwurf bearbeiten' })).toBeNull();
      expect(screen.queryByText('Entwurf wird bearbeitet. Erst nach dem endgültigen Buchen ist er unveränderbar.')).toBeNull();
      // Nothing was written: the draft and its receipts stay as stored.
      expect(repository.updateDraft).not.toHaveBeenCalled();
      expect(repository.removeJournalDraftAttachment).not.toHaveBeenCalled();

      // Once the receipts can be read, the same action opens the form with them.
      repository.listJournalAttachments.mockResolvedValueOnce([
        { attachmentId: 'at1', originalFileName: 'Mietvertrag.pdf', plaintextSize: 2048 },
      ] as never);
      fireEvent.click(screen.getByRole('button', { name: 'Entwurf bearbeiten' }));
      const dialog = await screen.findByRole('dialog', { name: 'Entwurf bearbeiten' });
      expect(within(dialog).getByText('Mietvertrag.pdf', { exact: false }).textContent).toBe('Mietvertrag.pdf · 2 KBEntfernen');
      expect(screen.queryByText(shown)).toBeNull();
    });
  });

  it('names a chosen receipt\'s size as every receipt list does', async () => {
    render(<JournalScreen repository={fakeRepository([])} canBook sessionGeneration={1} tenantId="t1" />);
    await screen.findByText('Keine Buchungen für diese Auswahl.');
    fireEvent.click(screen.getByRole('button', { name: 'Neue Buchung' }));
    const dialog = screen.getByRole('dialog', { name: 'Neue Buchung erfassen' });
    const file = new File([new Uint8Array(627)], 'Quittung.pdf', { type: 'application/pdf' });
    fireEvent.change(within(dialog).getByLabelText('Belege wählen'), { target: { files: [file] } });
    expect(within(dialog).getByText('Quittung.pdf · 627 B')).toBeTruthy();
  });

  it('counts what the search shows, with the singular for one entry', async () => {
    const repository = fakeRepository([
      entry({ id: 'p1', description: 'Miete März' }),
      entry({ id: 'p2', description: 'Miete April' }),
      entry({ id: 'p3', description: 'Strom' }),
    ]);
    render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
    const journal = await screen.findByRole('region', { name: 'Journal' });
    await within(journal).findByText('3 Einträge');
    const search = within(journal).getByLabelText('Suche');
    fireEvent.change(search, { target: { value: 'miete' } });
    await within(journal).findByText('2 Einträge');
    fireEvent.change(search, { target: { value: 'strom' } });
    await within(journal).findByText('1 Eintrag');
    expect(within(journal).getAllByRole('row').filter((row) => row.getAttribute('data-row-index') !== null)).toHaveLength(1);
  });

  it('shows a failure of the open details once, inside the dialog, and not behind it after closing', async () => {
    const repository = fakeRepository([entry({ id: 'p1', description: 'Miete' })]);
    repository.listJournalAttachments.mockRejectedValueOnce('Die Belege sind gesperrt.');
    render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
    const row = await screen.findByRole('row', { name: /Miete/ });
    row.focus();
    fireEvent.keyDown(row, { key: 'Enter' });
    const dialog = await screen.findByRole('dialog', { name: 'Buchung öffnen' });
    await within(dialog).findByText('Die Belege sind gesperrt.');
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Schliessen' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('lists in the details only the receipts of the entry open now', async () => {
    const repository = fakeRepository([entry({ id: 'p1', description: 'Miete' }), entry({ id: 'p2', description: 'Strom' })]);
    const late = deferred<unknown>();
    repository.listJournalAttachments
      .mockImplementationOnce(() => late.promise as Promise<never[]>)
      .mockResolvedValueOnce([{ attachmentId: 'at2', originalFileName: 'Stromrechnung.pdf', mediaType: 'application/pdf', plaintextSize: 10 }] as never);
    render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
    const open = async (name: RegExp) => {
      const row = await screen.findByRole('row', { name });
      row.focus();
      fireEvent.keyDown(row, { key: 'Enter' });
      return screen.findByRole('dialog', { name: 'Buchung öffnen' });
    };
    // The first entry's receipts are still on their way when its details close and the next ones open.
    fireEvent.click(within(await open(/Miete/)).getByRole('button', { name: 'Schliessen' }));
    const dialog = await open(/Strom/);
    await within(dialog).findByText(/Stromrechnung\.pdf/);
    await act(async () => late.resolve([{ attachmentId: 'at1', originalFileName: 'Mietvertrag.pdf', mediaType: 'application/pdf', plaintextSize: 10 }]));
    expect(within(dialog).queryByText(/Mietvertrag\.pdf/)).toBeNull();
    expect(within(dialog).getByText(/Stromrechnung\.pdf/)).toBeTruthy();
  });

  it('reverses with the trimmed reason and announces dependent WBS payments', async () => {
    const listing = [entry({ id: 'p1', description: 'Rechnung' })];
    const repository = fakeRepository(listing);
    repository.getWbsInvoiceReversalDependencies.mockResolvedValueOnce({ paymentJournalEntryIds: [] });
    repository.reverse.mockResolvedValueOnce(entry({ id: 'r1', reversalOfId: 'p1' }));
    render(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" />);
    await waitFor(() => expect(screen.getByText('Rechnung')).toBeTruthy());
    fireEvent.click(screen.getByText('Rechnung'));
    fireEvent.click(screen.getByRole('button', { name: 'Stornieren' }));
    const reason = await screen.findByPlaceholderText('Nachvollziehbare Korrektur');
    const book = screen.getByRole('button', { name: 'Storno buchen' }) as HTMLButtonElement;
    expect(book.disabled).toBe(true);
    fireEvent.change(reason, { target: { value: '  Doppelt  ' } });
    fireEvent.click(book);
    await waitFor(() => expect(repository.reverse).toHaveBeenCalledWith('p1', 'Doppelt'));
    await screen.findByText('Stornobuchung wurde als nachvollziehbare Gegenbuchung erstellt.');

    repository.getWbsInvoiceReversalDependencies.mockResolvedValueOnce({ paymentJournalEntryIds: ['x', 'y'] });
    fireEvent.click(await screen.findByText('Rechnung'));
    fireEvent.click(screen.getByRole('button', { name: 'Stornieren' }));
    await screen.findByText('Zahlung ebenfalls stornieren?');
    expect(screen.getByText(/wurden bereits 2 lokale Zahlungen gebucht\./)).toBeTruthy();
  });

  it('dates the reversal within the entry\'s year and refuses one of a year no longer open before a reason is typed', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(Date.UTC(2026, 1, 10, 10, 0)));
    try {
      const years = [{ startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open' }];
      const repository = fakeRepository([entry({ id: 'p1', description: 'Rechnung' })]);
      repository.getWbsInvoiceReversalDependencies.mockResolvedValue({ paymentJournalEntryIds: [] });
      const { rerender } = render(
        <JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" fiscalYears={years} />,
      );
      fireEvent.click(await screen.findByText('Rechnung'));
      fireEvent.click(screen.getByRole('button', { name: 'Stornieren' }));
      const dialog = await screen.findByRole('dialog', { name: 'Storno buchen' });
      expect(within(dialog).getByText('31.12.2025 (letzter Tag des Geschäftsjahres)')).toBeTruthy();
      fireEvent.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));

      const closing = [{ startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'closing' }];
      rerender(<JournalScreen repository={repository} canBook sessionGeneration={1} tenantId="t1" fiscalYears={closing} />);
      const tool = screen.getByRole('button', { name: 'Stornieren' }) as HTMLButtonElement;
      expect(tool.disabled).toBe(true);
      expect(tool.title).toBe('Das Geschäftsjahr dieser Buchung ist nicht mehr offen; sie kann nicht mehr storniert werden.');
      expect(repository.reverse).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });

  it('offers no new booking without the book permission', async () => {
    render(<JournalScreen repository={fakeRepository([])} canBook={false} sessionGeneration={1} tenantId="t1" />);
    await waitFor(() => expect(screen.getByText('Keine Buchungen für diese Auswahl.')).toBeTruthy());
    expect((screen.getByRole('button', { name: 'Neue Buchung' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Für neue Buchungen fehlt die Buchungsberechtigung.')).toBeTruthy();
  });
});

describe('BookingWorkflowModal', () => {
  it('shows the first tab, switches on a click and closes through the caller', () => {
    const onClose = vi.fn();
    render(
      <BookingWorkflowModal
        title="Rechnung buchen"
        status={{ label: 'Entwurf', tone: 'neutral' }}
        tabs={[
          { id: 'a', label: 'Beleg', content: <p>Inhalt Beleg</p> },
          { id: 'b', label: 'Kontierung', content: <p>Inhalt Kontierung</p> },
        ]}
        onClose={onClose}
      />,
    );
    expect(screen.getByRole('tablist', { name: 'Buchungsprozess' })).toBeTruthy();
    expect(screen.getByText('Inhalt Beleg')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Kontierung' }));
    expect(screen.getByText('Inhalt Kontierung')).toBeTruthy();
    expect(screen.queryByText('Inhalt Beleg')).toBeNull();
  });
});
