import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DirectExpenseDialog } from './DirectExpenseDialog';
import { PrivateExpenseDialog } from './PrivateExpenseDialog';
import { ReimbursementDialog } from './ReimbursementDialog';

afterEach(cleanup);

// The formatter's spaces and grouping mark differ between ICU versions.
const chf = (text: string) => text.replace(/\s/g, ' ').replace(/’/g, "'");

const accounts = [
  { id: 'a6000', number: '6000', name: 'Büromaterial', kind: 'expense', isActive: true, isDirectlyBookable: true },
  { id: 'a2100', number: '2100', name: 'Verrechnung Mitarbeitende', kind: 'liability', isActive: true, isDirectlyBookable: true },
  { id: 'a1020', number: '1020', name: 'Bank', kind: 'asset', isActive: true, isDirectlyBookable: true },
  { id: 'a1000', number: '1000', name: 'Gruppe', kind: 'asset', isActive: true, isDirectlyBookable: true, isGroup: true },
];

function pdf(name: string) {
  const file = new File([new Uint8Array([37, 80, 68, 70])], name, { type: 'application/pdf' });
  Object.defineProperty(file, 'arrayBuffer', { value: async () => new Uint8Array([37, 80, 68, 70]).buffer });
  return file;
}

function pick(label: string, option: string) {
  const picker = screen.getByRole('region', { name: label });
  fireEvent.click(picker.querySelector('.ui-account-picker-trigger')!);
  fireEvent.click(screen.getByRole('option', { name: option }));
}

function tab(name: string) {
  fireEvent.click(screen.getByRole('tab', { name }));
}

function choose(...files: File[]) {
  fireEvent.change(screen.getByLabelText('Beleg / Anhänge'), { target: { files } });
}

function privateHandlers() {
  return {
    onCreateDraft: vi.fn().mockResolvedValue({ documentId: 'p1' }),
    onUpdateDraft: vi.fn().mockResolvedValue({ documentId: 'p1' }),
    onBookDirect: vi.fn().mockResolvedValue({ referenceCaseId: 'AC-07', outcome: 'journal' }),
    onFinalize: vi.fn().mockResolvedValue({ referenceCaseId: 'AC-07', outcome: 'journal' }),
    onDeleteDraft: vi.fn().mockResolvedValue(null),
    onImportAttachment: vi.fn().mockResolvedValue({ attachmentId: 'att-1', originalFileName: 'Quittung.pdf', plaintextSize: 4 }),
    onReimburse: vi.fn(),
    onCompleted: vi.fn().mockResolvedValue(undefined),
    onClose: vi.fn(),
  };
}

function fillPrivate() {
  fireEvent.change(screen.getByLabelText('Datum'), { target: { value: '2025-04-02' } });
  fireEvent.change(screen.getByLabelText('Betrag (CHF)'), { target: { value: "1'245.8" } });
  fireEvent.change(screen.getByLabelText('Beschreibung'), { target: { value: '  Zugbillett ' } });
  pick('Aufwandskonto', '6000 – Büromaterial');
  pick('Bezahlt durch / Verrechnung über', '2100 – Verrechnung Mitarbeitende');
}

const PRIVATE_INPUT = {
  reference: 'Zugbillett',
  documentDate: '2025-04-02',
  totalMinor: 124_580,
  clearingAccountId: 'a2100',
  lines: [{ accountId: 'a6000', amountMinor: 124_580 }],
};

describe('PrivateExpenseDialog', () => {
  it('books a new expense directly with its chosen receipts, then closes cleared', async () => {
    const h = privateHandlers();
    render(<PrivateExpenseDialog accounts={accounts} privateExpenses={[]} {...h} />);
    expect(screen.queryByRole('option', { name: '1000 – Gruppe' })).toBeNull();
    fillPrivate();
    expect(screen.getByText('Zunahme 6000 – Büromaterial')).toBeTruthy();
    tab('Belege');
    const receipt = pdf('Quittung.pdf');
    choose(receipt);
    expect(screen.getByText('Quittung.pdf · 4 B')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(h.onClose).toHaveBeenCalledWith(null));
    expect(h.onBookDirect).toHaveBeenCalledWith(PRIVATE_INPUT, [receipt]);
    expect(h.onCompleted).toHaveBeenCalled();
  });

  it('refuses missing fields and an unreadable amount before any call', async () => {
    const h = privateHandlers();
    render(<PrivateExpenseDialog accounts={accounts} privateExpenses={[]} {...h} />);
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Datum, Betrag, Beschreibung, Aufwandskonto und Verrechnungskonto sind erforderlich.',
    );
    fillPrivate();
    fireEvent.change(screen.getByLabelText('Betrag (CHF)'), { target: { value: '1.234.50' } });
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe(
        'Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.',
      ),
    );
    expect(h.onCreateDraft).not.toHaveBeenCalled();
    expect(h.onBookDirect).not.toHaveBeenCalled();
  });

  it('keeps the saved draft when a receipt fails during the first save, and imports the next one into it', async () => {
    const h = privateHandlers();
    h.onImportAttachment.mockRejectedValueOnce('Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.');
    render(<PrivateExpenseDialog accounts={accounts} privateExpenses={[]} {...h} />);
    fillPrivate();
    tab('Belege');
    choose(pdf('Quittung.exe.pdf'));
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe(
        'Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig. Der Entwurf bleibt für kontrolliertes Löschen oder einen erneuten Anhangimport geöffnet.',
      ),
    );
    expect(h.onCreateDraft).toHaveBeenCalledWith(PRIVATE_INPUT);
    // The dialog is on the saved draft: the chosen file is gone, booking and deleting are offered.
    expect(screen.queryByText(/Quittung\.exe\.pdf/)).toBeNull();
    expect(screen.getByRole('button', { name: 'Definitiv buchen' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Entwurf aktualisieren' })).toBeTruthy();
    choose(pdf('Quittung.pdf'));
    await screen.findByText('Anhang wurde lokal verschlüsselt ergänzt.');
    expect(h.onImportAttachment).toHaveBeenLastCalledWith('p1', 'Quittung.pdf', expect.any(ArrayBuffer));
    expect(h.onCreateDraft).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Quittung.pdf · 4 B')).toBeTruthy();
  });

  it('finalizes a saved draft, stays open as final with its worklist status and offers the reimbursement', async () => {
    const h = privateHandlers();
    const draft = {
      documentId: 'p1',
      documentType: 'private_expense',
      reference: 'Hotel',
      documentDate: '2025-05-02',
      totalMinor: 20_000,
      clearingAccountId: 'a2100',
      lines: [{ accountId: 'a6000', amountMinor: 20_000 }],
    };
    const { rerender } = render(<PrivateExpenseDialog draft={draft} accounts={accounts} privateExpenses={[]} {...h} />);
    expect((screen.getByLabelText('Betrag (CHF)') as HTMLInputElement).value).toBe('200.00');
    expect(screen.getByLabelText('Beschreibung').matches(':disabled')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await screen.findByText('Private Auslage wurde definitiv erfasst. Die spätere Rückerstattung erzeugt keinen zweiten Aufwand.');
    expect(h.onFinalize).toHaveBeenCalledWith('p1');
    const row = { documentId: 'p1', reference: 'Hotel', documentDate: '2025-05-02', totalMinor: 20_000, outstandingMinor: 5_000, clearingAccountId: 'a2100' };
    rerender(<PrivateExpenseDialog draft={draft} accounts={accounts} privateExpenses={[row]} {...h} />);
    expect(screen.getByText('Teilbezahlt')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung erfassen' }));
    expect(h.onReimburse).toHaveBeenCalledWith(row);
    tab('Zahlung');
    expect(screen.getByText('Zurückerstattet').nextElementSibling?.textContent).toMatch(/^CHF\s150\.00$/);
  });

  it('lists the receipts of an opened draft once, however often the page renders it', async () => {
    const h = privateHandlers();
    const draft = { documentId: 'p1', documentType: 'private_expense', reference: 'Hotel', documentDate: '2025-05-02', totalMinor: 100, clearingAccountId: 'a2100', lines: [] };
    const listed = [{ attachmentId: 'att-1', originalFileName: 'Hotel.pdf', mediaType: 'application/pdf', plaintextSize: 40_000 }];
    const first = vi.fn().mockResolvedValue(listed);
    const { rerender } = render(<PrivateExpenseDialog draft={draft} accounts={accounts} privateExpenses={[]} onListAttachments={first} {...h} />);
    const second = vi.fn().mockResolvedValue(listed);
    rerender(<PrivateExpenseDialog draft={draft} accounts={accounts} privateExpenses={[]} onListAttachments={second} {...h} />);
    tab('Belege');
    await screen.findByText('Hotel.pdf · 39 KB');
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).not.toHaveBeenCalled();
  });

  it('refuses to close while a saved draft is being changed', () => {
    const h = privateHandlers();
    const draft = { documentId: 'p1', documentType: 'private_expense', reference: 'Hotel', documentDate: '2025-05-02', totalMinor: 100, clearingAccountId: 'a2100', lines: [] };
    render(<PrivateExpenseDialog draft={draft} accounts={accounts} privateExpenses={[]} {...h} />);
    fireEvent.click(screen.getByRole('button', { name: 'Entwurf aktualisieren' }));
    fireEvent.click(screen.getByRole('button', { name: 'Schliessen' }));
    expect(screen.getByRole('alert').textContent).toBe(
      'Der gespeicherte Entwurf kann erst nach Abschluss oder kontrolliertem Löschen geschlossen werden.',
    );
    expect(h.onClose).not.toHaveBeenCalled();
  });
});

describe('DirectExpenseDialog', () => {
  it('sends the chosen supplier, the trimmed texts and leaves a blank reference out', async () => {
    const h = {
      onCreateSupplier: vi.fn(),
      onCreateDraft: vi.fn().mockResolvedValue({ documentId: 'x1' }),
      onUpdateDraft: vi.fn(),
      onBookDirect: vi.fn(),
      onFinalize: vi.fn(),
      onDeleteDraft: vi.fn(),
      onImportAttachment: vi.fn(),
      onCompleted: vi.fn().mockResolvedValue(undefined),
      onClose: vi.fn(),
    };
    render(<DirectExpenseDialog suppliers={[{ contactId: 's1', displayName: 'Alpha AG' }]} accounts={accounts} {...h} />);
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Lieferant, Datum, Betrag, Beschreibung, Aufwand / Anlage und Bezahlt über sind erforderlich.',
    );
    fireEvent.change(screen.getByLabelText('Lieferant *'), { target: { value: 's1' } });
    fireEvent.change(screen.getByLabelText('Datum *'), { target: { value: '2025-05-06' } });
    fireEvent.change(screen.getByLabelText('Betrag (CHF) *'), { target: { value: '25' } });
    fireEvent.change(screen.getByLabelText('Beschreibung *'), { target: { value: ' Druckerpapier ' } });
    fireEvent.change(screen.getByLabelText('Referenz'), { target: { value: '  ' } });
    fireEvent.change(screen.getByLabelText('Notiz'), { target: { value: ' Filiale Bern ' } });
    pick('Aufwand / Anlage', '6000 – Büromaterial');
    pick('Bezahlt über', '1020 – Bank');
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    await screen.findByText('Entwurf mit verschlüsselten Anhängen gespeichert.');
    expect(h.onCreateDraft).toHaveBeenCalledWith({
      supplier: { kind: 'existing', contactId: 's1' },
      documentDate: '2025-05-06',
      description: 'Druckerpapier',
      reference: undefined,
      note: 'Filiale Bern',
      totalMinor: 2_500,
      paymentAccountId: 'a1020',
      lines: [{ accountId: 'a6000', amountMinor: 2_500 }],
    });
    tab('Zahlung');
    expect(screen.getByText('Bezahlt über: 1020 – Bank.')).toBeTruthy();
  });
});

describe('ReimbursementDialog', () => {
  const expense = { documentId: 'p1', reference: 'Hotel', documentDate: '2025-05-02', totalMinor: 20_000, outstandingMinor: 5_000, clearingAccountId: 'a2100' };

  it('prefills what is still owed, shows what is owed and sends the trimmed reference or none', async () => {
    const onRecord = vi.fn().mockResolvedValue({});
    const onRecorded = vi.fn();
    const onClose = vi.fn();
    render(<ReimbursementDialog expense={expense} accounts={accounts} onRecord={onRecord} onRecorded={onRecorded} onClose={onClose} />);
    expect((screen.getByLabelText('Rückerstattungsbetrag (CHF)') as HTMLInputElement).value).toBe('50.00');
    expect((screen.getByLabelText('Rückerstattungsdatum') as HTMLInputElement).value).toBe('');
    expect(screen.getByText('Bereits zurückerstattet').nextElementSibling?.textContent).toMatch(/^CHF\s150\.00$/);
    expect((screen.getByRole('button', { name: 'Rückerstattung buchen' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-05-20' } });
    fireEvent.change(screen.getByLabelText('Rückerstattungsbetrag (CHF)'), { target: { value: '12,5' } });
    pick('Bezahlt über', '1020 – Bank');
    expect(screen.getByText('Abnahme 2100 – Verrechnung Mitarbeitende')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    await waitFor(() => expect(onRecorded).toHaveBeenCalled());
    expect(onRecord).toHaveBeenCalledWith({
      privateExpenseDocumentId: 'p1',
      paymentDate: '2025-05-20',
      amountMinor: 1_250,
      paymentAccountId: 'a1020',
      reference: undefined,
    });
    expect(onClose).toHaveBeenCalled();
  });

  it('names only the fields that are missing', async () => {
    const onRecord = vi.fn();
    render(<ReimbursementDialog expense={expense} accounts={accounts} onRecord={onRecord} onRecorded={vi.fn()} onClose={vi.fn()} />);
    pick('Bezahlt über', '1020 – Bank');
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-05-20' } });
    fireEvent.change(screen.getByLabelText('Rückerstattungsbetrag (CHF)'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Rückerstattungsbetrag ist erforderlich.');
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Rückerstattungsdatum und Rückerstattungsbetrag sind erforderlich.'));
    expect(onRecord).not.toHaveBeenCalled();
  });

  it('refuses more than is still open beside the amount and takes the user there, sending nothing', async () => {
    const onRecord = vi.fn().mockRejectedValueOnce('Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.').mockResolvedValue({});
    const onRecorded = vi.fn();
    render(<ReimbursementDialog expense={expense} accounts={accounts} onRecord={onRecord} onRecorded={onRecorded} onClose={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-05-20' } });
    pick('Bezahlt über', '1020 – Bank');
    // A refusal of the back end stands until the dialog's own replaces it.
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    await screen.findByText('Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.');
    const field = screen.getByLabelText('Rückerstattungsbetrag (CHF)') as HTMLInputElement;
    for (const [typed, text] of [
      ['50.01', 'Die Rückzahlung von CHF 50.01 übersteigt den noch offenen Betrag von CHF 50.00 dieser privaten Ausgabe.'],
      ["1'200", "Die Rückzahlung von CHF 1'200.00 übersteigt den noch offenen Betrag von CHF 50.00 dieser privaten Ausgabe."],
    ]) {
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
      const alert = screen.getByRole('alert');
      expect(chf(alert.textContent ?? '')).toBe(text);
      // Beside the amount, which describes it and has the focus.
      expect(alert.closest('label')).toBe(field.closest('label'));
      expect(field.getAttribute('aria-describedby')).toBe(alert.id);
      expect(field.getAttribute('aria-invalid')).toBe('true');
      expect(document.activeElement).toBe(field);
    }
    expect(onRecord).toHaveBeenCalledTimes(1);
    // Changing the amount takes the refusal back; what is open is sent.
    fireEvent.change(field, { target: { value: '50' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(field.getAttribute('aria-describedby')).toBeNull();
    expect(field.getAttribute('aria-invalid')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    await waitFor(() => expect(onRecorded).toHaveBeenCalled());
    expect(onRecord).toHaveBeenLastCalledWith(expect.objectContaining({ amountMinor: 5_000 }));
  });

  it('stays open with the command text or its fallback', async () => {
    // The amount still open changed meanwhile: the back end's text is shown as it is.
    const onRecord = vi.fn().mockRejectedValueOnce('Die Zuordnung überschreitet den noch verfügbaren Betrag.').mockRejectedValueOnce({});
    const onClose = vi.fn();
    render(<ReimbursementDialog expense={expense} accounts={accounts} onRecord={onRecord} onRecorded={vi.fn()} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText('Rückerstattungsdatum'), { target: { value: '2025-05-20' } });
    fireEvent.change(screen.getByLabelText('Rückerstattungsbetrag (CHF)'), { target: { value: '50' } });
    pick('Bezahlt über', '1020 – Bank');
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Die Zuordnung überschreitet den noch verfügbaren Betrag.'));
    fireEvent.click(screen.getByRole('button', { name: 'Rückerstattung buchen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Rückerstattung konnte nicht gebucht werden.'));
    expect(onClose).not.toHaveBeenCalled();
  });
});
