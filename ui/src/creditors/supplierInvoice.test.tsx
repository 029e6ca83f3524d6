import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SupplierInvoiceDialog } from './SupplierInvoiceDialog';
import { invoiceForm } from './supplierInvoiceForm';

afterEach(cleanup);

const accounts = [{ id: 'a6000', number: '6000', name: 'Aufwand', kind: 'expense', isActive: true, isDirectlyBookable: true }];
const suppliers = [{ contactId: 's1', displayName: 'Alpha AG' }];
const DUPLICATE = 'Diese Lieferantenrechnung ist möglicherweise bereits vorhanden. Ein begründeter Override ist erforderlich.';

function handlers() {
  return {
    onCreateSupplier: vi.fn().mockResolvedValue({ contactId: 's9', displayName: 'Neu AG' }),
    onCreateDraft: vi.fn().mockResolvedValue({ documentId: 'd1' }),
    onUpdateDraft: vi.fn().mockResolvedValue({ documentId: 'd1' }),
    onConfirmDuplicateOverride: vi.fn().mockResolvedValue({ documentId: 'd2' }),
    onBookDirect: vi.fn().mockResolvedValue({ referenceCaseId: 'AC-02' }),
    onFinalize: vi.fn().mockResolvedValue({ referenceCaseId: 'AC-02' }),
    onDeleteDraft: vi.fn().mockResolvedValue(null),
    onImportAttachment: vi.fn().mockResolvedValue({}),
    onPay: vi.fn(),
    onCompleted: vi.fn().mockResolvedValue(undefined),
    onClose: vi.fn(),
  };
}

function fill(supplier = 's1') {
  if (supplier) fireEvent.change(screen.getByLabelText('Lieferant *'), { target: { value: supplier } });
  fireEvent.change(screen.getByLabelText('Rechnungsnummer'), { target: { value: 'R-100' } });
  fireEvent.change(screen.getByLabelText('Rechnungsdatum'), { target: { value: '2025-03-01' } });
  fireEvent.change(screen.getByLabelText('Fällig am'), { target: { value: '2025-03-31' } });
  fireEvent.change(screen.getByLabelText('Betrag (CHF)'), { target: { value: '100' } });
  fireEvent.click(document.querySelector('.ui-account-picker-trigger')!);
  fireEvent.click(screen.getByRole('option', { name: '6000 – Aufwand' }));
}

describe('invoice form', () => {
  it('sends the planned payment date only when typed, so that the builder falls back to the due date', () => {
    const base = { supplierId: 's1', invoiceNumber: 'R-1', invoiceDate: '2025-03-01', dueDate: '2025-03-31', amount: '10', accountId: 'a6000' };
    expect(invoiceForm({ ...base, plannedPaymentDate: '' })).toEqual({
      supplier: { kind: 'existing', contactId: 's1' },
      invoiceNumber: 'R-1',
      invoiceDate: '2025-03-01',
      dueDate: '2025-03-31',
      totalMinor: 1000,
      lines: [{ accountId: 'a6000', amountMinor: 1000 }],
    });
    expect(invoiceForm({ ...base, plannedPaymentDate: '2025-03-20' })).toEqual(
      expect.objectContaining({ plannedPaymentDate: '2025-03-20' }),
    );
    expect(invoiceForm({ ...base, supplierId: '', plannedPaymentDate: '' })).toBe('Lieferant und Aufwandskonto sind erforderlich.');
  });
});

describe('SupplierInvoiceDialog', () => {
  it('saves a draft for a supplier created in the dialog and imports the chosen receipt into it', async () => {
    const h = handlers();
    render(<SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} {...h} />);
    expect(screen.queryByRole('button', { name: 'Entwurf löschen' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Neuer Lieferant'), { target: { value: ' Neu AG ' } });
    fireEvent.click(screen.getByRole('button', { name: '+ Neuer Lieferant' }));
    expect(await screen.findByText('Neu AG wurde angelegt und ausgewählt.')).toBeTruthy();
    fill('');
    const pdf = new File([new Uint8Array([37, 80, 68, 70])], 'Rechnung.pdf', { type: 'application/pdf' });
    Object.defineProperty(pdf, 'arrayBuffer', { value: async () => new Uint8Array([37, 80, 68, 70]).buffer });
    fireEvent.change(screen.getByLabelText(/Beleg \/ Anhänge/), { target: { files: [pdf] } });
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    expect(await screen.findByText('Entwurf wurde gespeichert.')).toBeTruthy();
    expect(h.onCreateDraft.mock.calls[0][0].supplier).toEqual({ kind: 'existing', contactId: 's9' });
    expect(h.onImportAttachment).toHaveBeenCalledWith('d1', 'Rechnung.pdf', expect.any(ArrayBuffer));
    // The stored receipt is listed with the saved draft.
    expect(within(screen.getByRole('list', { name: 'Gespeicherte Anhänge' })).getByText('Rechnung.pdf · 4 B')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Entwurf löschen' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect(await screen.findByText('Lieferantenrechnung wurde definitiv gebucht.')).toBeTruthy();
    expect(h.onUpdateDraft).toHaveBeenCalledWith('d1', expect.objectContaining({ invoiceNumber: 'R-100' }));
    expect(h.onFinalize).toHaveBeenCalledWith('d1');
    expect(h.onBookDirect).not.toHaveBeenCalled();
  });

  it('follows an invoice booked directly: titled as booked, its open item found by supplier and number to pay', async () => {
    const h = handlers();
    const onBooked = vi.fn();
    const item = { openItemId: 'oi-9', documentId: 'd9', openMinor: 10_000 };
    let listed = false;
    const findBookedOpenItem = (supplierId: string, number: string) => (listed && supplierId === 's1' && number === 'R-100' ? item : null);
    const { rerender } = render(
      <SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} findBookedOpenItem={findBookedOpenItem} onBooked={onBooked} {...h} />,
    );
    fill();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect(await screen.findByText('Lieferantenrechnung wurde definitiv gebucht.')).toBeTruthy();
    expect(h.onBookDirect).toHaveBeenCalled();
    expect(onBooked).toHaveBeenCalledWith('Lieferantenrechnung R-100 wurde definitiv gebucht.');
    expect(screen.getByRole('dialog', { name: 'Lieferantenrechnung' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Definitiv buchen' })).toBeNull();
    listed = true;
    rerender(<SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} findBookedOpenItem={findBookedOpenItem} onBooked={onBooked} {...h} />);
    fireEvent.click(screen.getByRole('button', { name: 'Zahlung erfassen' }));
    expect(h.onPay).toHaveBeenCalledWith(item);
  });

  it('offers the payment of an invoice it saved and booked once the page lists its open item', async () => {
    const h = handlers();
    const item = { openItemId: 'oi-d1', documentId: 'd1', openMinor: 10_000 };
    let listed = false;
    const findOpenItem = (documentId: string) => (listed && documentId === 'd1' ? item : null);
    const { rerender } = render(<SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} findOpenItem={findOpenItem} {...h} />);
    fill();
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    await screen.findByText('Entwurf wurde gespeichert.');
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await screen.findByText('Lieferantenrechnung wurde definitiv gebucht.');
    expect(screen.queryByRole('button', { name: 'Zahlung erfassen' })).toBeNull();
    listed = true;
    rerender(<SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} findOpenItem={findOpenItem} {...h} />);
    fireEvent.click(screen.getByRole('button', { name: 'Zahlung erfassen' }));
    expect(h.onPay).toHaveBeenCalledWith(item);
  });

  it('offers the override with a reason on the duplicate text only, and books the overriding draft', async () => {
    const h = handlers();
    h.onBookDirect.mockRejectedValueOnce('Das gewählte Konto ist nicht direkt buchbar.').mockRejectedValueOnce(DUPLICATE);
    render(<SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} {...h} />);
    fill();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Das gewählte Konto ist nicht direkt buchbar.');
    expect(screen.queryByRole('button', { name: 'Trotzdem speichern' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(DUPLICATE));
    expect(screen.getByRole('button', { name: 'Trotzdem speichern' })).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Begründung'), { target: { value: 'Zweite Lieferung' } });
    fireEvent.click(screen.getByRole('button', { name: 'Trotzdem speichern' }));
    expect(await screen.findByText('Lieferantenrechnung wurde definitiv gebucht.')).toBeTruthy();
    expect(h.onConfirmDuplicateOverride).toHaveBeenCalledWith(
      expect.objectContaining({ supplier: { kind: 'existing', contactId: 's1' } }),
      'Zweite Lieferung',
    );
    expect(h.onFinalize).toHaveBeenCalledWith('d2');
  });

  it('offers its own payment once the invoice has an open amount', () => {
    const h = handlers();
    const draft = { documentId: 'd1', supplierId: 's1', invoiceNumber: 'R-1', invoiceDate: '2025-03-01', totalMinor: 1000 };
    const { rerender } = render(
      <SupplierInvoiceDialog draft={draft} suppliers={suppliers} accounts={accounts} {...h} openItem={{ openItemId: 'oi', openMinor: 0 }} />,
    );
    expect(screen.queryByRole('button', { name: 'Zahlung erfassen' })).toBeNull();
    expect((screen.getByLabelText('Betrag (CHF)') as HTMLInputElement).value).toBe('10.00');
    rerender(
      <SupplierInvoiceDialog draft={draft} suppliers={suppliers} accounts={accounts} {...h} openItem={{ openItemId: 'oi', openMinor: 500 }} />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Zahlung erfassen' }));
    expect(h.onPay).toHaveBeenCalledWith({ openItemId: 'oi', openMinor: 500 });
  });
});

describe('SupplierInvoiceDialog dates and payment state', () => {
  it('warns of an invoice due before its date and books it only when asked again', async () => {
    const h = handlers();
    render(<SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} {...h} />);
    fill();
    fireEvent.change(screen.getByLabelText('Fällig am'), { target: { value: '2025-02-28' } });
    const warning = 'Das Fälligkeitsdatum 28.02.2025 liegt vor dem Rechnungsdatum 01.03.2025. Bitte prüfen Sie die Daten.';
    expect(screen.getByRole('note').textContent).toBe(warning);
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect((await screen.findByRole('alert')).textContent).toContain(warning);
    expect(h.onBookDirect).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(h.onBookDirect).toHaveBeenCalledTimes(1));
  });

  it('shows the open item\'s state and a payment booked from the dialog in place of the booking\'s confirmation', async () => {
    const h = handlers();
    const item = { openItemId: 'o1', documentId: 'd1', invoiceNumber: 'R-100', totalMinor: 10_000, paidMinor: 0, openMinor: 10_000, status: 'open' };
    const draft = { documentId: 'd1', supplierId: 's1', invoiceNumber: 'R-100', invoiceDate: '2025-03-01', totalMinor: 10_000, lines: [] };
    const { rerender } = render(
      <SupplierInvoiceDialog suppliers={suppliers} accounts={accounts} draft={draft as never} findOpenItem={() => item} {...h} />,
    );
    const state = screen.getByRole('region', { name: 'Zahlungsstand' });
    expect(within(state).getAllByText('Offen').length).toBeGreaterThan(0);
    const paid = { ...item, paidMinor: 4_000, openMinor: 6_000, status: 'partial' };
    rerender(
      <SupplierInvoiceDialog
        suppliers={suppliers}
        accounts={accounts}
        draft={draft as never}
        findOpenItem={() => paid}
        paymentNotice={{ text: 'Zahlung über CHF 40.00 für Rechnung R-100 wurde definitiv gebucht.', id: 1 }}
        {...h}
      />,
    );
    expect(screen.getByRole('status').textContent).toBe('Zahlung über CHF 40.00 für Rechnung R-100 wurde definitiv gebucht.');
    expect(within(screen.getByRole('region', { name: 'Zahlungsstand' })).getByText('Teilbezahlt')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Zahlungsstand' })).getByText(/60\.00/)).toBeTruthy();
  });
});
