import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { WbsDocumentsScreenProps } from '../frame/moduleSlots';
import type { WbsDocumentDetailRecord, WbsDocumentSummaryRecord } from '../repositories/commandContract';
import { WbsDocumentsScreen } from './WbsDocumentsScreen';

afterEach(cleanup);

const INVOICE: WbsDocumentSummaryRecord = {
  documentId: '1001',
  documentNumber: 'R-2025-001',
  documentType: 'D',
  customerName: 'Müller Garten AG',
  documentDate: '2025-03-14',
  dueDate: '2025-04-13',
  amountCents: 129000,
  currency: 'CHF',
  wbsStatus: 'OPEN',
  localStatus: 'active',
  linkedRecordsCount: 0,
};
const OFFER: WbsDocumentSummaryRecord = {
  ...INVOICE,
  documentId: '1004',
  documentNumber: 'A-2025-009',
  documentType: 'F',
  customerName: 'Neukunde AG',
  documentDate: '2025-06-01',
  wbsStatus: 'SENT',
  linkedRecordsCount: 2,
};

function detailOf(summary: WbsDocumentSummaryRecord): WbsDocumentDetailRecord {
  const { linkedRecordsCount: _, ...rest } = summary;
  return {
    ...rest,
    wbsChangeRequiresReview: false,
    sanitizedDetail: { articles: [{ name: 'Gartenpflege', qty: 6, price: '150.00' }], customerName: 'x' },
    linkedRecords: [],
  };
}

function repository(overrides: Record<string, unknown> = {}) {
  let documents = [INVOICE, OFFER];
  return {
    listDocuments: vi.fn(async () => documents),
    syncDocuments: vi.fn(async () => ({ imported: 2, updated: 0, unchanged: 0, failed: 0 })),
    getDocumentDetail: vi.fn(async (id: string) => detailOf(documents.find((d) => d.documentId === id)!)),
    setDocumentHistorical: vi.fn(async (id: string, historical: boolean) => {
      documents = documents.map((d) => (d.documentId === id ? { ...d, localStatus: historical ? 'historical' : 'active' } : d));
      return null;
    }),
    markInvoicesBeforeActiveFiscalYearHistorical: vi.fn(async () => ({ markedCount: 1 })),
    ...overrides,
  };
}

function show(repo: ReturnType<typeof repository>, props: Partial<WbsDocumentsScreenProps> = {}) {
  return render(
    <WbsDocumentsScreen
      mode="documents"
      repository={repo as never}
      sessionGeneration={1}
      tenantId="t1"
      focusDocumentId={null}
      onFocusConsumed={() => undefined}
      {...props}
    />,
  );
}

const rowOf = (number: string) =>
  screen.getAllByRole('row').find((r) => r.querySelector('td')?.textContent === number) as HTMLElement;

describe('the WBS documents view', () => {
  it('lists the documents with their labels, badges and amounts', async () => {
    show(repository());
    screen.getByText('WBS-Dokumente werden lokal geladen …');
    await screen.findByText('R-2025-001');
    screen.getByText('WBS bleibt schreibgeschützt. Änderungen und Zahlungsstatus werden nicht an WBS übertragen.');
    const cells = within(rowOf('R-2025-001')).getAllByRole('cell').map((c) => c.textContent);
    expect(cells.slice(0, 6)).toEqual(['R-2025-001', 'Müller Garten AG', 'Rechnung', '14.03.25', 'Offen', '—']);
    expect(cells[6]).toMatch(/^CHF\s1.290\.00$/);
    expect(within(rowOf('A-2025-009')).getAllByRole('cell')[5].textContent).toBe('2');
    // The newest date first.
    const numbers = screen.getAllByRole('row').slice(1).map((r) => within(r).getAllByRole('cell')[0].textContent);
    expect(numbers).toEqual(['A-2025-009', 'R-2025-001']);
    fireEvent.change(screen.getByLabelText('Dokumentart'), { target: { value: 'F' } });
    screen.getByText('Dokumentart: Angebot');
    expect(screen.queryByText('R-2025-001')).toBeNull();
  });

  it('names a failed first read and a failed read after a sync apart, keeping the list it has', async () => {
    const failing = repository({ listDocuments: vi.fn(async () => Promise.reject('Datenbank gesperrt')) });
    show(failing);
    expect((await screen.findByRole('alert')).textContent).toBe('Die WBS-Dokumente konnten nicht geladen werden.');
    cleanup();

    const repo = repository();
    show(repo);
    await screen.findByText('R-2025-001');
    repo.listDocuments.mockImplementationOnce(async () => Promise.reject('Datenbank gesperrt'));
    fireEvent.click(screen.getByRole('button', { name: 'Synchronisieren' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Die Aktion wurde ausgeführt, die Liste konnte aber nicht aktualisiert werden.');
    screen.getByText('R-2025-001');
  });

  it('synchronises with the sync line shown, then reloads; a refusal shows the command text', async () => {
    let finish: (v: unknown) => void = () => undefined;
    const repo = repository({ syncDocuments: vi.fn(() => new Promise((resolve) => (finish = resolve))) });
    show(repo);
    await screen.findByText('R-2025-001');
    fireEvent.click(screen.getByRole('button', { name: 'Synchronisieren' }));
    await screen.findByText('WBS-Dokumente werden synchronisiert …');
    expect(screen.getByRole('button', { name: 'Synchronisation neu starten' })).toHaveProperty('disabled', true);
    finish({ imported: 0, updated: 0, unchanged: 2, failed: 0 });
    await waitFor(() => expect(repo.listDocuments).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(screen.queryByText('WBS-Dokumente werden synchronisiert …')).toBeNull());
    expect(repo.syncDocuments).toHaveBeenCalledWith(false);

    repo.syncDocuments.mockImplementation(async () => Promise.reject(' Eine WBS-Synchronisation läuft bereits. '));
    fireEvent.click(screen.getByRole('button', { name: 'Synchronisation neu starten' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Eine WBS-Synchronisation läuft bereits.');
    expect(repo.syncDocuments).toHaveBeenLastCalledWith(true);
    repo.syncDocuments.mockImplementation(async () => Promise.reject(''));
    fireEvent.click(screen.getByRole('button', { name: 'Synchronisieren' }));
    await screen.findByText('Die WBS-Synchronisation konnte nicht abgeschlossen werden.');
  });

  it('opens the detail, marks the invoice historical and reactivates it', async () => {
    const repo = repository();
    const goToIncome = vi.fn();
    show(repo, { onGoToIncome: goToIncome });
    await screen.findByText('R-2025-001');
    fireEvent.click(within(rowOf('R-2025-001')).getByRole('button', { name: 'Details öffnen' }));
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Dokumentdetails' });
    const articles = within(dialog).getByRole('region', { name: 'Artikel / Positionen' });
    within(articles).getByText('Gartenpflege');
    within(dialog).getByText('Die Daten werden lokal aus der zuletzt erfolgreichen WBS-Synchronisation angezeigt. WBS wird von Vantorine nicht verändert.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Als historisch markieren' }));
    await screen.findByText('Das Dokument ist lokal als historisch markiert.');
    await within(dialog).findByRole('button', { name: 'Historisch wieder aktivieren' });
    expect(within(dialog).queryByRole('button', { name: 'In Einnahmen bearbeiten' })).toBeNull();
    await waitFor(() => expect(within(rowOf('R-2025-001')).getByText('Historisch')).toBeTruthy());
    fireEvent.click(within(dialog).getByRole('button', { name: 'Historisch wieder aktivieren' }));
    await screen.findByText('Das Dokument ist wieder für die lokale Bearbeitung aktiv.');
    fireEvent.click(await within(dialog).findByRole('button', { name: 'In Einnahmen bearbeiten' }));
    expect(goToIncome).toHaveBeenCalledWith('1001');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows its own texts when marking fails, in the dialog where the user is', async () => {
    const repo = repository({ setDocumentHistorical: vi.fn(async () => Promise.reject('Die Kreditorenaktion konnte nicht ausgeführt werden.')) });
    show(repo);
    await screen.findByText('R-2025-001');
    fireEvent.click(within(rowOf('R-2025-001')).getByRole('button', { name: 'Details öffnen' }));
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Dokumentdetails' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Als historisch markieren' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Der lokale Dokumentstatus konnte nicht geändert werden.');
    // An offer has no marking.
    fireEvent.click(within(dialog).getByRole('button', { name: 'Schliessen' }));
    fireEvent.click(within(rowOf('A-2025-009')).getByRole('button', { name: 'Details öffnen' }));
    const offer = await screen.findByRole('dialog', { name: 'WBS-Dokumentdetails' });
    expect(within(offer).queryByRole('button', { name: 'Als historisch markieren' })).toBeNull();
  });

  it('marks the old invoices in the dialog with its count line', async () => {
    let finish: (v: unknown) => void = () => undefined;
    const repo = repository({ markInvoicesBeforeActiveFiscalYearHistorical: vi.fn(() => new Promise((resolve) => (finish = resolve))) });
    show(repo);
    await screen.findByText('R-2025-001');
    fireEvent.click(screen.getByRole('button', { name: 'Alte Rechnungen historisieren' }));
    const dialog = await screen.findByRole('dialog', { name: 'Alte Rechnungen historisieren' });
    within(dialog).getByText('Alle WBS-Rechnungen vor dem aktiven Geschäftsjahr werden nur lokal als historisch markiert.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Historisch markieren' }));
    const busy = await within(dialog).findByRole('button', { name: 'Wird markiert …' });
    expect(busy).toHaveProperty('disabled', true);
    expect(within(dialog).getByRole('button', { name: 'Abbrechen' })).toHaveProperty('disabled', true);
    finish({ markedCount: 0 });
    await screen.findByText('0 Rechnungen wurden lokal als historisch markiert.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens a focus document once it is in the list, and shows the load failure', async () => {
    const consumed = vi.fn();
    show(repository(), { focusDocumentId: '1004', onFocusConsumed: consumed });
    await screen.findByRole('dialog', { name: 'WBS-Dokumentdetails' });
    expect(consumed).toHaveBeenCalledTimes(1);
    cleanup();
    show(repository({ listDocuments: vi.fn(async () => Promise.reject('Command get_local_wbs_documents not found')) }));
    expect((await screen.findByRole('alert')).textContent).toBe('Die WBS-Dokumente konnten nicht geladen werden.');
    screen.getByText('Keine lokal synchronisierten WBS-Dokumente gefunden.');
  });
});
