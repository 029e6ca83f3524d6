import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExpenseDetailsDialog } from './ExpenseDetailsDialog';
import type { CreditorDocumentDetail } from './ExpenseDetailsDialog';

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

const receipt = { attachmentId: 'r1', originalFileName: 'Rechnung.pdf', mediaType: 'application/pdf', plaintextSize: 2048 };

function handlers(first: CreditorDocumentDetail) {
  return {
    onLoadDetail: vi.fn().mockResolvedValue(first),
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

  it('reverses only with a reason and shows the refusal where the user is', async () => {
    const h = handlers(detail({ canReverse: true }));
    h.onReverse.mockRejectedValueOnce('Dieser Beleg kann nicht storniert werden.');
    render(<ExpenseDetailsDialog documentId="d1" {...h} />);
    const button = await screen.findByRole('button', { name: 'Stornieren' });
    expect(button).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Stornogrund *'), { target: { value: '  Doppelt erfasst ' } });
    fireEvent.click(button);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Dieser Beleg kann nicht storniert werden.'));
    expect(h.onReverse).toHaveBeenCalledWith('d1', 'Doppelt erfasst');
    fireEvent.change(screen.getByLabelText('Prüfstatus'), { target: { value: 'reviewed' } });
    await waitFor(() => expect(h.onSetReviewStatus).toHaveBeenCalledWith('d1', 'reviewed', null));
  });
});
