import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StandaloneSupplierCreditDialog } from './StandaloneSupplierCreditDialog';

afterEach(cleanup);

const accounts = [{ id: 'a6000', number: '6000', name: 'Aufwand', kind: 'expense', isActive: true, isDirectlyBookable: true }];
const suppliers = [
  { contactId: 's1', displayName: 'Alpha AG' },
  { contactId: 's2', displayName: 'Beta GmbH' },
];

function handlers() {
  return {
    onCreateSupplier: vi.fn().mockResolvedValue({ contactId: 's9', displayName: 'Neu AG' }),
    onCreateDraft: vi.fn().mockResolvedValue({ supplierCreditId: 'c1', documentId: 'd1' }),
    onFinalize: vi.fn().mockResolvedValue({}),
    onImportAttachment: vi.fn().mockResolvedValue({}),
    onDeleteDraft: vi.fn().mockResolvedValue(null),
    onCompleted: vi.fn().mockResolvedValue(undefined),
    onClose: vi.fn(),
  };
}

function fill() {
  fireEvent.change(screen.getByLabelText('Gutschriftnummer *'), { target: { value: '  G-1 ' } });
  fireEvent.change(screen.getByLabelText('Datum *'), { target: { value: '2025-04-02' } });
  fireEvent.change(screen.getByLabelText('Betrag (CHF) *'), { target: { value: '120.50' } });
  fireEvent.click(document.querySelector('.ui-account-picker-trigger')!);
  fireEvent.click(screen.getByRole('option', { name: '6000 – Aufwand' }));
}

describe('StandaloneSupplierCreditDialog', () => {
  it('books a credit for a supplier created in the dialog, without an open item and with an empty allocation list', async () => {
    const h = handlers();
    render(<StandaloneSupplierCreditDialog suppliers={suppliers} accounts={accounts} {...h} />);
    fireEvent.change(screen.getByLabelText('Lieferant suchen'), { target: { value: 'beta' } });
    expect(screen.queryByRole('option', { name: 'Alpha AG' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Neuer Lieferant'), { target: { value: '  Neu AG ' } });
    fireEvent.click(screen.getByRole('button', { name: '+ Neuer Lieferant' }));
    expect(await screen.findByText('Neu AG wurde angelegt und ausgewählt.')).toBeTruthy();
    expect(h.onCreateSupplier).toHaveBeenCalledWith('Neu AG');
    fill();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(h.onClose).toHaveBeenCalled());
    expect(h.onCreateDraft).toHaveBeenCalledWith({
      supplierId: 's9',
      codingAccountId: 'a6000',
      creditNumber: 'G-1',
      creditDate: '2025-04-02',
      amountMinor: 12050,
      note: undefined,
    });
    expect(h.onFinalize).toHaveBeenCalledWith({ supplierCreditId: 'c1', allocations: [] });
    // The lists are reloaded once more after the credit became final.
    expect(h.onCompleted.mock.invocationCallOrder.at(-1)).toBeGreaterThan(h.onFinalize.mock.invocationCallOrder[0]);
  });

  it('keeps the draft after a failed finalization, finalizes it alone the second time and shows a failed deletion', async () => {
    const h = handlers();
    h.onFinalize.mockRejectedValueOnce(new Error(''));
    h.onDeleteDraft.mockRejectedValueOnce(undefined);
    render(<StandaloneSupplierCreditDialog suppliers={suppliers} accounts={accounts} {...h} />);
    fireEvent.change(screen.getByLabelText('Lieferant *'), { target: { value: 's1' } });
    fill();
    fireEvent.change(screen.getByLabelText('Notiz'), { target: { value: ' Bonus ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Entwurf wurde gespeichert, konnte aber nicht definitiv erfasst werden.',
    );
    expect(h.onCreateDraft.mock.calls[0][0]).toEqual(expect.objectContaining({ supplierId: 's1', note: 'Bonus' }));
    expect(screen.getByLabelText('Gutschriftnummer *').matches(':disabled')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Entwurf kontrolliert löschen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Entwurf konnte nicht gelöscht werden.'));
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(h.onClose).toHaveBeenCalled());
    expect(h.onCreateDraft).toHaveBeenCalledTimes(1);
    expect(h.onFinalize).toHaveBeenCalledTimes(2);
  });

  it('sets the credit against open invoices of its supplier, with the amounts typed there', async () => {
    const h = handlers();
    const onBooked = vi.fn();
    const openItems = [
      { openItemId: 'o1', supplierContactId: 's1', supplierName: 'Alpha AG', invoiceNumber: 'R-1', openMinor: 10_000 },
      { openItemId: 'o2', supplierContactId: 's1', supplierName: 'Alpha AG', invoiceNumber: 'R-2', openMinor: 5_000 },
      { openItemId: 'o3', supplierContactId: 's2', supplierName: 'Beta GmbH', invoiceNumber: 'B-1', openMinor: 5_000 },
    ];
    render(<StandaloneSupplierCreditDialog suppliers={suppliers} accounts={accounts} openItems={openItems} onBooked={onBooked} {...h} />);
    expect(screen.queryByText('Mit Rechnung verrechnen')).toBeNull();
    fireEvent.change(screen.getByLabelText('Lieferant *'), { target: { value: 's1' } });
    expect(screen.getByText('Mit Rechnung verrechnen')).toBeTruthy();
    expect(screen.queryByLabelText(/^B-1/)).toBeNull();
    fill();
    fireEvent.change(screen.getByLabelText(/^R-2 · offen/), { target: { value: '1.234' } });
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toMatch(/^R-2: Betrag muss/));
    expect(h.onCreateDraft).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText(/^R-2 · offen/), { target: { value: '20' } });
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(h.onClose).toHaveBeenCalled());
    expect(h.onFinalize).toHaveBeenCalledWith({ supplierCreditId: 'c1', allocations: [{ openItemId: 'o2', amountMinor: 2_000 }] });
    expect(onBooked).toHaveBeenCalledWith('Eigenständige Gutschrift wurde zur Prüfung eingereicht und definitiv erfasst.');
  });
});
