import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExpenseDetailsDialog } from './ExpenseDetailsDialog';
import type { CreditorDocumentDetail, CreditorDocumentSettlements } from './ExpenseDetailsDialog';

afterEach(cleanup);

const detail = (overrides: Partial<CreditorDocumentDetail> = {}): CreditorDocumentDetail => ({
  documentId: 'd1',
  documentType: 'supplier_invoice',
  documentStatus: 'posted',
  invoiceNumber: 'R-100',
  totalMinor: 10000,
  reviewStatus: 'not_reviewed',
  reviewComment: null,
  archivedAt: null,
  documentDate: '2025-03-01',
  dueDate: '2025-03-31',
  supplierDisplayName: 'Alpha AG',
  description: null,
  lines: [{ accountId: 'a6000', accountNumber: '6000', accountName: 'Aufwand', amountMinor: 10000 }],
  openMinor: 0,
  reversalReason: null,
  canArchive: false,
  archiveBlockReason: 'Nur gebuchte oder stornierte Belege können archiviert werden.',
  canReverse: false,
  ...overrides,
});

const kNotReversible = 'Dieser Beleg kann nicht storniert werden.';

const receipt = { attachmentId: 'r1', originalFileName: 'Rechnung.pdf', mediaType: 'application/pdf', plaintextSize: 2048 };

const nothingResting: CreditorDocumentSettlements = { settlements: [], reversalBlockReason: null };

function handlers(first: CreditorDocumentDetail, resting: CreditorDocumentSettlements = nothingResting) {
  return {
    onLoadDetail: vi.fn().mockResolvedValue(first),
    onLoadSettlements: vi.fn().mockResolvedValue(resting),
    onListAttachments: vi.fn().mockResolvedValue([receipt]),
    onReadAttachment: vi.fn().mockResolvedValue([37, 80, 68, 70]),
    onExportAttachment: vi.fn().mockResolvedValue(true),
    onSetReviewStatus: vi.fn().mockResolvedValue({}),
    onArchive: vi.fn().mockResolvedValue({}),
    onReverse: vi.fn().mockResolvedValue(null),
    onCompleted: vi.fn().mockResolvedValue(undefined),
    onClose: vi.fn(),
  };
}

describe('ExpenseDetailsDialog', () => {
  it('offers archiving only when the detail allows it and previews a receipt', async () => {
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const h = handlers(detail());
    const { unmount } = render(<ExpenseDetailsDialog documentId="d1" {...h} />);
    expect(await screen.findByText('6000 – Aufwand')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Archivieren' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Stornieren' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Ansehen' }));
    expect(
      await screen.findByText('Die Ansicht bleibt im lokalen Vantorine-Fenster. Eine Klartextkopie wird nur über „Exportieren“ erstellt.'),
    ).toBeTruthy();
    expect(h.onReadAttachment).toHaveBeenCalledWith('d1', 'r1');
    unmount();

    const archivable = handlers(detail({ canArchive: true, archiveBlockReason: null }));
    archivable.onLoadDetail.mockResolvedValueOnce(detail({ canArchive: true })).mockResolvedValue(detail({ archivedAt: '1' }));
    render(<ExpenseDetailsDialog documentId="d1" {...archivable} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Archivieren' }));
    expect(await screen.findByText('Beleg wurde archiviert.')).toBeTruthy();
    expect(archivable.onArchive).toHaveBeenCalledWith('d1');
    expect(archivable.onCompleted).toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: 'Archivieren' })).toBeNull();
  });

  it('reverses the document through a dialog that names it, and shows the refusal there', async () => {
    const h = handlers(detail({ canReverse: true }));
    h.onReverse.mockRejectedValueOnce('Dieser Beleg kann nicht storniert werden.');
    const onStatus = vi.fn();
    render(<ExpenseDetailsDialog documentId="d1" {...h} onStatus={onStatus} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Stornieren' }));
    const dialog = screen.getByRole('dialog', { name: 'Beleg stornieren' });
    expect(within(dialog).getByText('Lieferantenrechnung R-100')).toBeTruthy();
    expect(within(dialog).getByText('01.03.2025')).toBeTruthy();
    const confirm = within(dialog).getByRole('button', { name: 'Stornieren' }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Stornogrund'), { target: { value: '  Doppelt erfasst ' } });
    fireEvent.click(confirm);
    await waitFor(() => expect(within(dialog).getByRole('alert').textContent).toBe('Dieser Beleg kann nicht storniert werden.'));
    expect(h.onReverse).toHaveBeenCalledWith('d1', 'Doppelt erfasst');
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Beleg stornieren' })).toBeNull());
    expect(onStatus.mock.calls[0][0]).toMatch(/^Beleg wurde storniert\. Die Gegenbuchung trägt das Datum \d\d\.\d\d\.\d{4}\.$/);
    expect(h.onCompleted).toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Prüfstatus'), { target: { value: 'reviewed' } });
    await waitFor(() => expect(h.onSetReviewStatus).toHaveBeenCalledWith('d1', 'reviewed', null));
  });

  it('dates the reversal within the document\'s year and says why one is refused', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 1, 10, 10, 0));
    try {
      const years = [
        { startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open' },
        { startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open' },
      ];
      const h = handlers(detail({ canReverse: true }));
      const onStatus = vi.fn();
      const { unmount } = render(<ExpenseDetailsDialog documentId="d1" {...h} fiscalYears={years} onStatus={onStatus} />);
      fireEvent.click(await screen.findByRole('button', { name: 'Stornieren' }));
      const dialog = screen.getByRole('dialog', { name: 'Beleg stornieren' });
      expect(within(dialog).getByText('31.12.2025 (letzter Tag des Geschäftsjahres)')).toBeTruthy();
      fireEvent.change(within(dialog).getByLabelText('Stornogrund'), { target: { value: 'Doppelt' } });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Stornieren' }));
      await waitFor(() => expect(onStatus).toHaveBeenCalledWith('Beleg wurde storniert. Die Gegenbuchung trägt das Datum 31.12.2025.'));
      unmount();

      const refused = handlers(detail({ canReverse: false }), {
        settlements: [],
        reversalBlockReason: 'Das Geschäftsjahr dieses Belegs ist nicht mehr offen; der Beleg kann nicht mehr storniert werden.',
      });
      render(<ExpenseDetailsDialog documentId="d1" {...refused} fiscalYears={years} />);
      expect(await screen.findByText(/Geschäftsjahr dieses Belegs ist nicht mehr offen/)).toBeTruthy();
      expect(refused.onLoadSettlements).toHaveBeenCalledWith('d1');
      expect(screen.queryByRole('button', { name: 'Stornieren' })).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('lists the payments and credits on a blocked document, each with its own way back', async () => {
    const payment = { kind: 'supplier_payment', id: 'p1', relatedDocumentId: null, reference: null, date: '2025-05-10', amountMinor: 4000, paymentAmountMinor: 4000, status: 'posted', live: true };
    const batch = { ...payment, id: 'p2', reference: 'Sammel-1', amountMinor: 2000, paymentAmountMinor: 9000 };
    const reversed = { ...payment, id: 'p0', status: 'reversed', live: false };
    const credit = { kind: 'credit_allocation', id: 'c1', relatedDocumentId: 'cd1', reference: 'GS-1', date: '2025-03-01', amountMinor: 1000, paymentAmountMinor: null, status: 'posted', live: true };
    const h = handlers(detail({ openMinor: 3000 }), { settlements: [reversed, payment, batch, credit], reversalBlockReason: kNotReversible });
    const onReverseSupplierPayment = vi.fn().mockResolvedValue(null);
    const onOpenDocument = vi.fn();
    render(<ExpenseDetailsDialog documentId="d1" {...h} onReverseSupplierPayment={onReverseSupplierPayment} onOpenDocument={onOpenDocument} />);
    const list = await screen.findByRole('region', { name: 'Zahlungen und Gutschriften' });
    expect(within(list).getByText(/zuerst diese/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Stornieren' })).toBeNull();
    expect(within(list).getAllByRole('button', { name: 'Zahlung stornieren' })).toHaveLength(2);
    expect(within(list).getByText('Storniert')).toBeTruthy();
    expect(within(list).getByText('Sammelzahlung')).toBeTruthy();
    fireEvent.click(within(list).getByRole('button', { name: 'Gutschrift öffnen' }));
    expect(onOpenDocument).toHaveBeenCalledWith('cd1');

    fireEvent.click(within(list).getAllByRole('button', { name: 'Zahlung stornieren' })[1]);
    const dialog = screen.getByRole('dialog', { name: 'Zahlung stornieren' });
    expect(within(dialog).getByText(/ganze Sammelzahlung/)).toBeTruthy();
    expect(within(dialog).getByText('Davon für diesen Beleg')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Stornogrund'), { target: { value: 'Falsches Konto' } });
    fireEvent.submit(within(dialog).getByLabelText('Stornogrund').closest('form')!);
    await waitFor(() => expect(onReverseSupplierPayment).toHaveBeenCalledWith('p2', 'Falsches Konto'));
    expect(await screen.findByText(/^Zahlung wurde storniert\./)).toBeTruthy();
    expect(h.onLoadDetail).toHaveBeenCalledTimes(2);
    expect(h.onLoadSettlements).toHaveBeenCalledTimes(2);
  });

  it('shows the document when what rests on it cannot be read, and says so', async () => {
    const h = handlers(detail());
    h.onLoadSettlements.mockRejectedValue('Die angeforderten Daten gehören nicht zum aktiven Mandanten.');
    render(<ExpenseDetailsDialog documentId="d1" {...h} />);
    expect(await screen.findByText('6000 – Aufwand')).toBeTruthy();
    expect(await screen.findByText('Die angeforderten Daten gehören nicht zum aktiven Mandanten.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Zahlungen und Gutschriften' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Stornieren' })).toBeNull();
  });
});
