import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { JournalScreen, type JournalRepository } from './JournalScreen';
import type { JournalEntry } from './journalLogic';

afterEach(cleanup);

const payment: JournalEntry = {
  id: 'e-pay',
  bookedOn: '2025-04-01',
  description: 'Zahlung Lieferantenrechnung – Alpha AG',
  displayReference: 'R-1',
  referenceEditable: false,
  reference: 'AC-03',
  note: null,
  status: 'posted',
  totalMinor: 20_000,
  reversalOfId: null,
  reversedById: null,
  attachmentCount: 0,
  metadataCorrectionAllowed: true,
  lines: [],
};

function repository() {
  return {
    getAccounts: vi.fn(async () => []),
    getJournal: vi.fn(async () => [payment]),
    createDraft: vi.fn(),
    updateDraft: vi.fn(),
    post: vi.fn(),
    postNewJournalEntry: vi.fn(),
    updatePostedMetadata: vi.fn(),
    reverse: vi.fn().mockRejectedValue('Dieser Kreditorenvorgang muss über seinen fachlichen Stornopfad korrigiert werden.'),
    getWbsInvoiceReversalDependencies: vi.fn(async () => ({ paymentJournalEntryIds: [] })),
    importJournalAttachment: vi.fn(),
    listJournalAttachments: vi.fn(async () => []),
    removeJournalDraftAttachment: vi.fn(),
  } as unknown as JournalRepository;
}

describe('the journal reversal of a creditor entry', () => {
  it('names the entry, and after the refusal leads to its document on the expenses page', async () => {
    const onOpenExpenseDraft = vi.fn();
    render(
      <JournalScreen
        repository={repository()}
        canBook
        sessionGeneration={1}
        tenantId="t1"
        expenseOpenItems={[
          { openItemId: 'o1', documentId: 'inv-1', invoiceNumber: 'R-1', supplierName: 'Alpha AG', dueDate: null, openMinor: 5_000, status: 'partial', archivedAt: null },
        ]}
        onOpenExpenseDraft={onOpenExpenseDraft}
      />,
    );
    fireEvent.click(await screen.findByText('Zahlung Lieferantenrechnung – Alpha AG'));
    fireEvent.click(screen.getByRole('button', { name: 'Stornieren' }));
    const dialog = await screen.findByRole('dialog', { name: 'Storno buchen' });
    expect(within(dialog).getByText('01.04.2025')).toBeTruthy();
    expect(within(dialog).getByText('R-1')).toBeTruthy();
    expect(within(dialog).getByText(/CHF.200\.00/)).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Stornogrund'), { target: { value: 'falsch' } });
    fireEvent.submit(within(dialog).getByLabelText('Stornogrund').closest('form')!);
    const road = await within(dialog).findByRole('note', { name: 'Fachlicher Stornopfad' });
    fireEvent.click(within(road).getByRole('button', { name: 'Beleg in den Ausgaben öffnen' }));
    expect(onOpenExpenseDraft).toHaveBeenCalledWith('details:inv-1');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Storno buchen' })).toBeNull());
  });
});

describe("the journal's row menu on a creditor entry", () => {
  const manual: JournalEntry = { ...payment, id: 'e-man', description: 'Mietzins April', displayReference: null, reference: null };
  const cases: [string, JournalEntry, string | null, string[]][] = [
    ['a supplier payment leads to its invoice', payment, 'details:inv-1', ['Details', 'Buchungsangaben korrigieren', 'Beleg hinzufügen', 'Im Beleg stornieren (Ausgaben)']],
    ['a direct expense of the cash method leads to the page', { ...payment, id: 'e-dir', description: 'CA-01 Direkt bezahlte Ausgabe', displayReference: null, reference: 'CA-01' }, 'page:', ['Details', 'Buchungsangaben korrigieren', 'Beleg hinzufügen', 'Im Beleg stornieren (Ausgaben)']],
    ['a manual entry keeps its reversal', manual, null, ['Details', 'Buchungsangaben korrigieren', 'Beleg hinzufügen', 'Storno buchen']],
  ];
  it.each(cases)('%s', async (_name, entry, focus, labels) => {
    const onOpenExpenseDraft = vi.fn();
    const repo = repository();
    (repo.getJournal as ReturnType<typeof vi.fn>).mockResolvedValue([entry]);
    render(
      <JournalScreen
        repository={repo}
        canBook
        sessionGeneration={1}
        tenantId="t1"
        expenseOpenItems={[
          { openItemId: 'o1', documentId: 'inv-1', invoiceNumber: 'R-1', supplierName: 'Alpha AG', dueDate: null, openMinor: 5_000, status: 'partial', archivedAt: null },
        ]}
        onOpenExpenseDraft={onOpenExpenseDraft}
      />,
    );
    await screen.findByText(entry.description);
    fireEvent.click(screen.getByRole('button', { name: `Aktionen für ${entry.description}` }));
    const menu = screen.getByRole('menu');
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(labels);
    if (focus) {
      fireEvent.click(within(menu).getByRole('menuitem', { name: 'Im Beleg stornieren (Ausgaben)' }));
      expect(onOpenExpenseDraft).toHaveBeenCalledWith(focus);
    }
    expect(repo.reverse).not.toHaveBeenCalled();
  });
});
