import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BatchReimbursementDialog } from '../expenses/BatchReimbursementDialog';
import { BatchPaymentDialog } from './BatchPaymentDialog';
import { InvoiceCreditDialog } from './InvoiceCreditDialog';
import { SupplierRefundDialog } from './SupplierRefundDialog';

afterEach(cleanup);

// The formatter's spaces and grouping mark differ between ICU versions.
const chf = (text: string) => text.replace(/\s/g, ' ').replace(/’/g, "'");

const accounts = [
  { id: 'a1020', number: '1020', name: 'Bank', kind: 'asset', isActive: true, isDirectlyBookable: true },
  { id: 'a2100', number: '2100', name: 'Verrechnung Mitarbeitende', kind: 'liability', isActive: true, isDirectlyBookable: true },
  { id: 'a2110', number: '2110', name: 'Verrechnung Inhaber', kind: 'liability', isActive: true, isDirectlyBookable: true },
];

function choose(label: string, account: string) {
  const picker = screen.getByRole('region', { name: label });
  fireEvent.click(within(picker).getByRole('combobox'));
  fireEvent.click(within(picker).getByRole('option', { name: account }));
}
const submitButton = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('BatchPaymentDialog', () => {
  const items = [
    { openItemId: 'o1', documentId: 'd1', supplierContactId: 's1', supplierName: 'Alpha AG', invoiceNumber: 'R-1', openMinor: 10_000, plannedPaymentDate: '2025-05-10' },
    { openItemId: 'o2', documentId: 'd2', supplierContactId: 's1', supplierName: 'Alpha AG', invoiceNumber: 'R-2', openMinor: 2_500 },
    { openItemId: 'o3', documentId: 'd3', supplierContactId: 's2', supplierName: 'Beta GmbH', invoiceNumber: 'B-1', openMinor: 900 },
    { openItemId: 'o4', documentId: 'd4', supplierContactId: 's1', supplierName: 'Alpha AG', invoiceNumber: 'R-0', openMinor: 0 },
  ];

  it('pays the chosen items of one supplier with their amounts, the open amounts preset, and refuses inside the dialog', async () => {
    const onRecord = vi.fn().mockRejectedValueOnce('Die Zuordnung überschreitet den noch verfügbaren Betrag.').mockResolvedValue({});
    const onRecorded = vi.fn();
    const onClose = vi.fn();
    render(<BatchPaymentDialog openItems={items} selectedIds={['o1']} accounts={accounts} onRecord={onRecord} onRecorded={onRecorded} onClose={onClose} />);
    // Only Alpha AG's payable items; the chosen one included, the other not.
    expect(screen.queryByText(/B-1/)).toBeNull();
    expect(screen.queryByText(/R-0/)).toBeNull();
    expect((screen.getByLabelText('Zahlungsbetrag R-1 (CHF)') as HTMLInputElement).value).toBe('100.00');
    expect((screen.getByLabelText('Zahlungsbetrag R-2 (CHF)') as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByLabelText('Zahlungsdatum') as HTMLInputElement).value).toBe('2025-05-10');
    expect(submitButton('Sammelzahlung buchen').disabled).toBe(true);

    fireEvent.click(screen.getByRole('checkbox', { name: /R-2/ }));
    fireEvent.change(screen.getByLabelText('Zahlungsbetrag R-2 (CHF)'), { target: { value: '12.5' } });
    choose('Bezahlt über', '1020 – Bank');
    expect(screen.getByText(/Sammelzahlung total/).nextSibling?.textContent).toMatch(/112\.50/);
    fireEvent.change(screen.getByLabelText('Zahlungsbetrag R-1 (CHF)'), { target: { value: '1.234' } });
    fireEvent.click(submitButton('Sammelzahlung buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toMatch(/^R-1: Betrag muss/));
    expect(onRecord).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText('Zahlungsbetrag R-1 (CHF)'), { target: { value: '100' } });
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: '  Sammel-1 ' } });
    fireEvent.click(submitButton('Sammelzahlung buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Die Zuordnung überschreitet den noch verfügbaren Betrag.'));
    fireEvent.click(submitButton('Sammelzahlung buchen'));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onRecord).toHaveBeenLastCalledWith({
      paymentDate: '2025-05-10',
      paymentAccountId: 'a1020',
      reference: 'Sammel-1',
      allocations: [
        { targetId: 'o1', amountMinor: 10_000 },
        { targetId: 'o2', amountMinor: 1_250 },
      ],
    });
    expect(onRecorded).toHaveBeenCalledWith({ totalMinor: 11_250, count: 2, supplier: 'Alpha AG' });
  });

  it('needs an item, a date and the paying account, and names only what is missing', async () => {
    render(<BatchPaymentDialog openItems={items} accounts={accounts} onRecord={vi.fn()} onRecorded={vi.fn()} onClose={vi.fn()} />);
    choose('Bezahlt über', '1020 – Bank');
    // Without a chosen item of the worklist, the supplier's items all start included.
    fireEvent.click(submitButton('Sammelzahlung buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Zahlungsdatum ist erforderlich.'));
    for (const box of screen.getAllByRole('checkbox')) fireEvent.click(box);
    expect(submitButton('Sammelzahlung buchen').disabled).toBe(true);
  });
});

describe('BatchReimbursementDialog', () => {
  const expenses = [
    { documentId: 'p1', reference: 'Taxi', totalMinor: 4_500, outstandingMinor: 4_500, clearingAccountId: 'a2100' },
    { documentId: 'p2', reference: 'Zug', totalMinor: 9_000, outstandingMinor: 3_000, clearingAccountId: 'a2100' },
    { documentId: 'p3', reference: 'Hotel', totalMinor: 20_000, outstandingMinor: 20_000, clearingAccountId: 'a2110' },
    { documentId: 'p4', reference: 'Parkhaus', totalMinor: 1_000, outstandingMinor: 0, clearingAccountId: 'a2100' },
  ];

  it('lists the owed expenses of the chosen clearing account, skips blank and unreadable amounts and refuses an excess', async () => {
    const onRecord = vi.fn().mockRejectedValueOnce({}).mockResolvedValue({});
    const onRecorded = vi.fn();
    const onClose = vi.fn();
    render(<BatchReimbursementDialog privateExpenses={expenses} accounts={accounts} onRecord={onRecord} onRecorded={onRecorded} onClose={onClose} />);
    expect((screen.getByLabelText('Verrechnung über') as HTMLSelectElement).value).toBe('a2100');
    expect(screen.getByLabelText(/^Taxi · offen CHF.45\.00$/)).toBeTruthy();
    expect(screen.getByLabelText(/^Zug · offen CHF.30\.00$/)).toBeTruthy();
    expect(screen.queryByText(/Hotel|Parkhaus/)).toBeNull();
    expect(screen.getByText('Wähle Verrechnungs- und Auszahlungskonto, damit die Kontenwirkung vollständig angezeigt wird.')).toBeTruthy();
    choose('Bezahlt über', '1020 – Bank');
    // Disabled without any amount.
    expect(submitButton('Sammelrückerstattung buchen').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/^Taxi/), { target: { value: 'zwölf' } });
    expect(submitButton('Sammelrückerstattung buchen').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/^Zug/), { target: { value: '30.01' } });
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-06-01' } });
    fireEvent.click(submitButton('Sammelrückerstattung buchen'));
    // Beside the amount above what is open, which keeps its name, describes the refusal and has the focus.
    const zug = screen.getByLabelText(/^Zug · offen CHF.30\.00$/) as HTMLInputElement;
    const refusal = screen.getByRole('alert');
    expect(chf(refusal.textContent ?? '')).toBe(
      'Die Rückzahlung von CHF 30.01 übersteigt den noch offenen Betrag von CHF 30.00 dieser privaten Ausgabe.',
    );
    expect(refusal.closest('label')).toBe(zug.closest('label'));
    expect(zug.getAttribute('aria-invalid')).toBe('true');
    expect(zug.getAttribute('aria-describedby')).toBe(refusal.id);
    expect(document.activeElement).toBe(zug);
    expect(onRecord).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText(/^Zug/), { target: { value: '30' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(zug.getAttribute('aria-invalid')).toBeNull();
    fireEvent.change(screen.getByLabelText(/^Taxi/), { target: { value: '' } });
    fireEvent.click(submitButton('Sammelrückerstattung buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Sammelrückerstattung konnte nicht gebucht werden.'));
    fireEvent.click(submitButton('Sammelrückerstattung buchen'));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onRecord).toHaveBeenLastCalledWith({
      paymentDate: '2025-06-01',
      paymentAccountId: 'a1020',
      reference: undefined,
      allocations: [{ targetId: 'p2', amountMinor: 3_000 }],
    });
    expect(onRecorded).toHaveBeenCalledWith({ totalMinor: 3_000, count: 1 });
  });

  it('refuses each amount above what its expense has open beside it, and shows a later refusal of the back end as it is', async () => {
    const exceeded = 'Die Zuordnung überschreitet den noch verfügbaren Betrag.';
    const onRecord = vi.fn().mockRejectedValue(exceeded);
    render(<BatchReimbursementDialog privateExpenses={expenses} accounts={accounts} onRecord={onRecord} onRecorded={vi.fn()} onClose={vi.fn()} />);
    choose('Bezahlt über', '1020 – Bank');
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-06-01' } });
    fireEvent.change(screen.getByLabelText(/^Taxi/), { target: { value: '50' } });
    fireEvent.change(screen.getByLabelText(/^Zug/), { target: { value: '31' } });
    fireEvent.click(submitButton('Sammelrückerstattung buchen'));
    expect(screen.getAllByRole('alert').map((alert) => chf(alert.textContent ?? ''))).toEqual([
      'Die Rückzahlung von CHF 50.00 übersteigt den noch offenen Betrag von CHF 45.00 dieser privaten Ausgabe.',
      'Die Rückzahlung von CHF 31.00 übersteigt den noch offenen Betrag von CHF 30.00 dieser privaten Ausgabe.',
    ]);
    // The user is taken to the first; mending one leaves the other's refusal.
    expect(document.activeElement).toBe(screen.getByLabelText(/^Taxi/));
    fireEvent.change(screen.getByLabelText(/^Taxi/), { target: { value: '45' } });
    expect(screen.getAllByRole('alert').map((alert) => alert.closest('label'))).toEqual([screen.getByLabelText(/^Zug/).closest('label')]);
    expect(onRecord).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText(/^Zug/), { target: { value: '30' } });
    fireEvent.click(submitButton('Sammelrückerstattung buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(exceeded));
    expect(onRecord).toHaveBeenCalledTimes(1);
  });

  it('starts on the clearing account it was opened for and shows the totals', () => {
    render(
      <BatchReimbursementDialog
        privateExpenses={expenses}
        accounts={accounts}
        initialClearingAccountId="a2110"
        onRecord={vi.fn()}
        onRecorded={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    fireEvent.change(screen.getByLabelText(/^Hotel/), { target: { value: "1'000" } });
    expect(screen.getByText('Rückerstattung total').nextSibling?.textContent).toMatch(/1.000\.00/);
    expect(screen.getByText('Zugeordnet').nextSibling?.textContent).toMatch(/1.000\.00/);
    expect(screen.getByText('Nicht zugeordnet').nextSibling?.textContent).toMatch(/0\.00/);
  });
});

describe('SupplierRefundDialog', () => {
  const credit = {
    supplierCreditId: 'c1',
    documentId: 'cd1',
    supplierName: 'Alpha AG',
    creditNumber: 'GS-1',
    totalMinor: 3_000,
    remainingSupplierCreditMinor: 2_500,
    isStandalone: true,
    canRefund: true,
    refundBlockReason: null,
    refundOrigins: [
      { documentId: 'd1', label: 'R-1 · 2025-03-01' },
      { documentId: 'd2', label: 'R-2 · 2025-03-05' },
    ],
  };

  it('presets what remains, asks for the origin of a standalone credit and sends it', async () => {
    const onRecord = vi.fn().mockResolvedValue({});
    const onRecorded = vi.fn();
    render(<SupplierRefundDialog credit={credit} accounts={accounts} onRecord={onRecord} onRecorded={onRecorded} onClose={vi.fn()} />);
    expect((screen.getByLabelText('Rückerstattungsbetrag (CHF)') as HTMLInputElement).value).toBe('25.00');
    expect(submitButton('Rückerstattung buchen').disabled).toBe(true);
    choose('Erhalten auf', '1020 – Bank');
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-06-10' } });
    fireEvent.click(submitButton('Rückerstattung buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Wählen Sie die Ausgabe, der die Rückerstattung zugeordnet wird.'));
    fireEvent.change(screen.getByLabelText('Zugeordnete Ausgabe'), { target: { value: 'd2' } });
    fireEvent.click(submitButton('Rückerstattung buchen'));
    await waitFor(() => expect(onRecorded).toHaveBeenCalledWith(2_500));
    expect(onRecord).toHaveBeenCalledWith({
      supplierCreditId: 'c1',
      paymentDate: '2025-06-10',
      amountMinor: 2_500,
      paymentAccountId: 'a1020',
      reference: undefined,
      realizedOriginDocumentId: 'd2',
    });
  });

  it('names why the list blocks a refund and offers no booking', () => {
    render(
      <SupplierRefundDialog
        credit={{ ...credit, canRefund: false, refundBlockReason: 'RefundOriginRequired', refundOrigins: [] }}
        accounts={accounts}
        onRecord={vi.fn()}
        onRecorded={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByRole('alert').textContent).toBe('Für diese Rückerstattung fehlt ein bereits realisierter Ausgabenursprung.');
    expect(submitButton('Rückerstattung buchen').disabled).toBe(true);
    cleanup();
    render(
      <SupplierRefundDialog
        credit={{ ...credit, canRefund: false, refundBlockReason: 'SomethingElse' }}
        accounts={accounts}
        onRecord={vi.fn()}
        onRecorded={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByRole('alert').textContent).toBe('Für diese Gutschrift kann derzeit keine Rückerstattung erfasst werden.');
  });
});

describe('InvoiceCreditDialog', () => {
  const item = { openItemId: 'o1', documentId: 'd1', supplierName: 'Alpha AG', invoiceNumber: 'R-1', openMinor: 10_000 };

  it('creates the credit against the open item, finalizes it with the allocation and only finalizes on a second try', async () => {
    const onCreateDraft = vi.fn().mockResolvedValue({ supplierCreditId: 'c1', documentId: 'cd1' });
    const onFinalize = vi.fn().mockRejectedValueOnce('Die Zuordnung überschreitet den noch verfügbaren Betrag.').mockResolvedValue({});
    const onBooked = vi.fn();
    const onClose = vi.fn();
    render(<InvoiceCreditDialog item={item} onCreateDraft={onCreateDraft} onFinalize={onFinalize} onBooked={onBooked} onClose={onClose} />);
    fireEvent.click(submitButton('Definitiv buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Gutschriftnummer, Datum und Betrag sind erforderlich.'));
    fireEvent.change(screen.getByLabelText('Gutschriftnummer *'), { target: { value: ' GS-9 ' } });
    fireEvent.change(screen.getByLabelText('Datum *'), { target: { value: '2025-06-01' } });
    fireEvent.change(screen.getByLabelText('Betrag (CHF) *'), { target: { value: '150' } });
    fireEvent.click(submitButton('Definitiv buchen'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Die Zuordnung überschreitet den noch verfügbaren Betrag.'));
    expect(onCreateDraft).toHaveBeenCalledWith({ openItemId: 'o1', creditNumber: 'GS-9', creditDate: '2025-06-01', amountMinor: 15_000 });
    // The saved draft keeps its fields; the part set against the invoice may change.
    expect((screen.getByLabelText('Betrag (CHF) *') as HTMLInputElement).disabled).toBe(true);
    expect(submitButton('Abbrechen').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Davon verrechnet (CHF)'), { target: { value: '100' } });
    fireEvent.click(submitButton('Definitiv buchen'));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onCreateDraft).toHaveBeenCalledTimes(1);
    expect(onFinalize).toHaveBeenLastCalledWith({ supplierCreditId: 'c1', allocations: [{ openItemId: 'o1', amountMinor: 10_000 }] });
    expect(onBooked).toHaveBeenCalledWith({ creditNumber: 'GS-9', allocatedMinor: 10_000 });
  });
});
