import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatMoney } from '../kit';
import { SupplierPaymentDialog } from './SupplierPaymentDialog';
import { paymentPrefill } from './paymentForms';
import type { OpenItemRow } from './paymentForms';

afterEach(cleanup);

const accounts = [
  { id: 'a1020', number: '1020', name: 'Bank', kind: 'asset', isActive: true, isDirectlyBookable: true },
  { id: 'a1000', number: '1000', name: 'Gruppe', kind: 'asset', isActive: true, isDirectlyBookable: false },
];

const item = (overrides: Partial<OpenItemRow> = {}): OpenItemRow => ({
  openItemId: 'oi-1',
  documentId: 'd1',
  supplierName: 'Alpha AG',
  invoiceNumber: 'R-100',
  dueDate: '2025-03-31',
  plannedPaymentDate: null,
  totalMinor: 100000,
  paidMinor: 40000,
  openMinor: 60000,
  ...overrides,
});

function chooseBank() {
  fireEvent.click(screen.getByRole('combobox'));
  fireEvent.click(screen.getByRole('option', { name: '1020 – Bank' }));
}

describe('payment dialog prefill', () => {
  it.each([
    [{ plannedPaymentDate: '2025-03-20' }, '2025-03-20'],
    [{ plannedPaymentDate: null }, '2025-03-31'],
    [{ plannedPaymentDate: null, dueDate: null }, ''],
  ])('takes the planned date, else the due date, else nothing (%j)', (overrides, date) => {
    expect(paymentPrefill(item(overrides))).toEqual({ paymentDate: date, amount: '600.00' });
  });
});

describe('SupplierPaymentDialog', () => {
  it('shows the summary and pays the typed part with a trimmed reference', async () => {
    const onRecord = vi.fn().mockResolvedValue({});
    const onCompleted = vi.fn().mockResolvedValue(undefined);
    const onClose = vi.fn();
    render(
      <SupplierPaymentDialog item={item()} accounts={accounts} onRecord={onRecord} onCompleted={onCompleted} onClose={onClose} />,
    );
    expect(screen.getByText('Bereits bezahlt').nextSibling?.textContent).toContain('400.00');
    expect(screen.getByText('Rechnungsbetrag').nextSibling?.textContent).toBe(formatMoney(100000));
    expect((screen.getByLabelText('Zahlungsbetrag (CHF)') as HTMLInputElement).value).toBe('600.00');
    expect(screen.getByRole('button', { name: 'Zahlung buchen' })).toHaveProperty('disabled', true);
    expect(screen.queryByRole('option', { name: '1000 – Gruppe' })).toBeNull();
    chooseBank();
    fireEvent.change(screen.getByLabelText('Zahlungsbetrag (CHF)'), { target: { value: '250' } });
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: '  Z-1 ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Zahlung buchen' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onRecord).toHaveBeenCalledWith({
      openItemId: 'oi-1',
      paymentDate: '2025-03-31',
      amountMinor: 25000,
      paymentAccountId: 'a1020',
      reference: 'Z-1',
    });
    expect(onCompleted).toHaveBeenCalled();
  });

  it('leaves a blank reference out, refuses an unreadable amount and stays open with the command text', async () => {
    const onRecord = vi.fn().mockRejectedValue('Die Zuordnung überschreitet den noch verfügbaren Betrag.');
    const onClose = vi.fn();
    render(<SupplierPaymentDialog item={item({ paidMinor: null })} accounts={accounts} onRecord={onRecord} onClose={onClose} />);
    expect(screen.getByText('Bereits bezahlt').nextSibling?.textContent).toContain('400.00');
    chooseBank();
    fireEvent.change(screen.getByLabelText('Zahlungsbetrag (CHF)'), { target: { value: 'abc' } });
    fireEvent.click(screen.getByRole('button', { name: 'Zahlung buchen' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.',
    );
    expect(onRecord).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Zahlungsbetrag (CHF)'), { target: { value: '600.01' } });
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Zahlung buchen' }));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe('Die Zuordnung überschreitet den noch verfügbaren Betrag.'),
    );
    expect(onRecord.mock.calls[0][0]).toEqual(expect.objectContaining({ amountMinor: 60001, reference: undefined }));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('the amount field while typing', () => {
  it('says at the field that the amount must be above 0, and nothing once it is', () => {
    render(<SupplierPaymentDialog item={item()} accounts={accounts} onRecord={vi.fn()} onClose={vi.fn()} />);
    const field = screen.getByLabelText('Zahlungsbetrag (CHF)');
    fireEvent.change(field, { target: { value: '0' } });
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(document.getElementById(field.getAttribute('aria-describedby')!)?.textContent).toBe('Der Betrag muss grösser als 0 sein.');
    fireEvent.change(field, { target: { value: '12.5' } });
    expect(field.getAttribute('aria-invalid')).toBeNull();
    expect(screen.queryByText('Der Betrag muss grösser als 0 sein.')).toBeNull();
  });
});
