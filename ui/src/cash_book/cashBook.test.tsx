import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseMoneyInput } from '../kit';
import { CashBookPanel, movementMenu } from './CashBookPanel';
import { CashBookSettings } from './CashBookSettings';
import { CashExpenseDialog } from './CashExpenseDialog';
import { OPENING_TEXTS, amountFieldText, cashRefusalText, parseOpeningBalance, reversedCashDocumentIds } from './cashBook';
import { reversalSubject } from './CashDialogs';
import type { CashBookMovementRow, CashBookMovementViewModel } from './cashBook';

afterEach(cleanup);

// The formatter's grouping mark differs between ICU versions (' or ’).
const chf = (text: string) => text.replace(/\s/g, ' ').replace(/’/g, "'");

function movement(patch: Partial<CashBookMovementRow>): CashBookMovementRow {
  return {
    movementId: 'm1',
    documentId: 'd1',
    occurredOn: '2025-03-10',
    description: 'Büromaterial',
    direction: 'out',
    amountMinor: 2500,
    balanceAfterMinor: 7500,
    receiptReference: 'Q-17',
    status: 'erfasst',
    canReverse: true,
    reversalBlockReason: null,
    ...patch,
  };
}

function model(patch: Partial<CashBookMovementViewModel> = {}): CashBookMovementViewModel {
  return {
    cashAccountLabel: '1000 – Kasse',
    balanceMinor: 7500,
    openingBalanceConfigured: true,
    movements: [],
    refundCandidates: [],
    ...patch,
  };
}

function panelProps(patch: Record<string, unknown> = {}) {
  return {
    model: model(),
    openItems: [],
    privateExpenses: [],
    status: '',
    onStatus: vi.fn(),
    onNewExpense: vi.fn(),
    onRecordRefund: vi.fn().mockResolvedValue({}),
    onRecordSupplierPayment: vi.fn().mockResolvedValue({}),
    onRecordReimbursement: vi.fn().mockResolvedValue({}),
    onReverse: vi.fn().mockResolvedValue({}),
    onCompleted: vi.fn().mockResolvedValue(undefined),
    onListAttachments: vi.fn().mockResolvedValue([]),
    onReadAttachment: vi.fn(),
    onExportAttachment: vi.fn(),
    ...patch,
  };
}

describe('CashBookPanel', () => {
  it('offers its buttons by what can be recorded', () => {
    const { rerender } = render(<CashBookPanel {...panelProps()} />);
    const bar = screen.getByRole('toolbar', { name: 'Kassenbuch-Aktionen' });
    expect(within(bar).getAllByRole('button').map((b) => b.textContent)).toEqual(['+ Kassenausgabe', '+ Bar-Rückerstattung']);
    expect((within(bar).getByRole('button', { name: '+ Bar-Rückerstattung' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(bar).getByText('Keine erstattungsfähige Kassenausgabe vorhanden.')).toBeTruthy();
    expect(screen.getByText('Noch keine Kassenbewegungen.')).toBeTruthy();

    rerender(
      <CashBookPanel
        {...panelProps({
          model: model({ refundCandidates: [{ movementId: 'm1', label: '2025-03-10 · Büromaterial', remainingRefundableMinor: 2500 }] }),
          openItems: [
            { openItemId: 'oi-0', documentId: 'd0', status: 'settled', openMinor: 0 },
            { openItemId: 'oi-1', documentId: 'd1', status: 'open', openMinor: 100 },
          ],
          privateExpenses: [{ documentId: 'pe', totalMinor: 100, outstandingMinor: 100 }],
        })}
      />,
    );
    expect(within(bar).getAllByRole('button').map((b) => b.textContent)).toEqual([
      '+ Kassenausgabe',
      '+ Barzahlung',
      '+ Bar zurückerstatten',
      '+ Bar-Rückerstattung',
    ]);
    expect(screen.queryByText('Keine erstattungsfähige Kassenausgabe vorhanden.')).toBeNull();
  });

  it('shows no actions without an opening balance, but the table', () => {
    render(<CashBookPanel {...panelProps({ model: model({ openingBalanceConfigured: false, balanceMinor: 0, movements: [movement({})] }) })} />);
    expect(screen.queryByRole('toolbar')).toBeNull();
    expect(screen.getByText('Eröffnungsbestand noch nicht erfasst.')).toBeTruthy();
    expect(screen.getByRole('cell', { name: 'Büromaterial' })).toBeTruthy();
  });

  it('writes each movement into its cells, with the row menu by its reversal state', async () => {
    const rows = [
      movement({ movementId: 'm1', status: 'storniert', canReverse: false, reversalBlockReason: 'Die Kassenbewegung wurde bereits storniert.' }),
      movement({
        movementId: 'm2',
        direction: 'in',
        amountMinor: 2500,
        balanceAfterMinor: 10000,
        description: 'Storno zu Büromaterial',
        receiptReference: 'Storno Q-17',
        occurredOn: '2025-03-11',
        canReverse: false,
        reversalBlockReason: 'Die Kassenbewegung kann nicht erneut storniert werden.',
      }),
      movement({ movementId: 'm3', description: 'Porto', amountMinor: 123_450, canReverse: true }),
    ];
    const props = panelProps({ model: model({ movements: rows, balanceMinor: 10000 }) });
    render(<CashBookPanel {...props} />);
    const lines = screen.getAllByRole('row').slice(1);
    const cells = lines.map((line) => within(line).getAllByRole('cell').map((cell) => chf(cell.textContent ?? '')));
    expect(cells[0].slice(0, 7)).toEqual(['10.03.25', 'Q-17', 'Büromaterial', '', 'CHF 25.00', 'CHF 75.00', 'Storniert']);
    expect(cells[1].slice(0, 7)).toEqual(['11.03.25', 'Storno Q-17', 'Storno zu Büromaterial', 'CHF 25.00', '', 'CHF 100.00', 'Erfasst']);
    expect(cells[2][4]).toBe("CHF 1'234.50");

    // A refused reversal is shown disabled with its reason under it.
    fireEvent.click(within(lines[1]).getByRole('button', { name: 'Weitere Aktionen' }));
    const menu = screen.getByRole('menu');
    expect((within(menu).getByRole('menuitem', { name: 'Stornieren' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(menu).getByText('Die Kassenbewegung kann nicht erneut storniert werden.')).toBeTruthy();
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Belege' }));
    const receipts = await screen.findByRole('dialog', { name: 'Storno zu Büromaterial' });
    await within(receipts).findByText('Keine Belege gespeichert.');
    expect(props.onListAttachments).toHaveBeenCalledWith('d1');
    fireEvent.click(within(receipts).getAllByRole('button', { name: 'Schliessen' })[0]);

    // A reversible one opens the reversal; a blank reason sends nothing.
    fireEvent.click(within(lines[2]).getByRole('button', { name: 'Weitere Aktionen' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Stornieren' }));
    const dialog = screen.getByRole('dialog', { name: 'Kassenbewegung stornieren' });
    fireEvent.change(within(dialog).getByLabelText('Grund *'), { target: { value: '   ' } });
    fireEvent.submit(dialog.querySelector('form')!);
    expect(props.onReverse).not.toHaveBeenCalled();
    fireEvent.change(within(dialog).getByLabelText('Grund *'), { target: { value: '  Doppelt erfasst ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Stornieren' }));
    await waitFor(() => expect(props.onCompleted).toHaveBeenCalled());
    expect(props.onReverse).toHaveBeenCalledWith({ movementId: 'm3', reason: 'Doppelt erfasst' });
    expect(props.onStatus).toHaveBeenLastCalledWith('Kassenbewegung wurde durch eine Gegenbewegung storniert.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('builds no menu for a row without document and without a reason', () => {
    expect(movementMenu(movement({ documentId: '', canReverse: false, reversalBlockReason: null }), vi.fn(), vi.fn())).toEqual([]);
    expect(movementMenu(movement({ canReverse: false, reversalBlockReason: null }), vi.fn(), vi.fn()).map((i) => i.label)).toEqual([
      'Belege',
    ]);
  });

  it('presets the small dialogs and keeps a refusal in the dialog', async () => {
    const onRecordSupplierPayment = vi.fn().mockRejectedValue('Die Barausgabe über 150 Rappen würde …');
    const props = panelProps({
      openItems: [
        { openItemId: 'oi-1', documentId: 'd1', status: 'open', openMinor: 5000, supplierName: 'Alpha AG', invoiceNumber: 'R-1', dueDate: '2025-06-30' },
        { openItemId: 'oi-2', documentId: 'd2', status: 'open', openMinor: 700, supplierName: 'Beta', invoiceNumber: 'R-2', plannedPaymentDate: '2025-05-05', dueDate: '2025-06-01' },
      ],
      model: model({
        refundCandidates: [
          { movementId: 'm1', label: '2025-03-10 · Büromaterial', remainingRefundableMinor: 2500 },
          { movementId: 'm2', label: '2025-03-12 · Porto', remainingRefundableMinor: 100 },
        ],
      }),
      onRecordSupplierPayment,
    });
    render(<CashBookPanel {...props} />);
    fireEvent.click(screen.getByRole('button', { name: '+ Barzahlung' }));
    let dialog = screen.getByRole('dialog', { name: 'Barzahlung erfassen' });
    expect((within(dialog).getByLabelText('Datum *') as HTMLInputElement).value).toBe('2025-06-30');
    expect(chf(within(dialog).getByText(/^Offen: /).textContent ?? '')).toBe('Offen: CHF 50.00 · Kassenbestand: CHF 75.00');
    // The amount starts as the chosen invoice's open amount and follows another choice.
    expect((within(dialog).getByLabelText('Barzahlung (CHF) *') as HTMLInputElement).value).toBe('50.00');
    fireEvent.change(within(dialog).getByLabelText('Lieferantenrechnung *'), { target: { value: 'oi-2' } });
    expect((within(dialog).getByLabelText('Datum *') as HTMLInputElement).value).toBe('2025-05-05');
    expect((within(dialog).getByLabelText('Barzahlung (CHF) *') as HTMLInputElement).value).toBe('7.00');
    fireEvent.change(within(dialog).getByLabelText('Barzahlung (CHF) *'), { target: { value: '1.234,5' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv erfassen' }));
    expect(within(dialog).getByRole('alert').textContent).toBe(
      'Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.',
    );
    expect(onRecordSupplierPayment).not.toHaveBeenCalled();
    fireEvent.change(within(dialog).getByLabelText('Barzahlung (CHF) *'), { target: { value: '1.5' } });
    fireEvent.change(within(dialog).getByLabelText('Referenz'), { target: { value: '  ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv erfassen' }));
    await within(dialog).findByText('Die Barausgabe über 150 Rappen würde …');
    expect(onRecordSupplierPayment).toHaveBeenCalledWith({ openItemId: 'oi-2', paymentDate: '2025-05-05', amountMinor: 150 });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Abbrechen' }));

    fireEvent.click(screen.getByRole('button', { name: '+ Bar-Rückerstattung' }));
    dialog = screen.getByRole('dialog', { name: 'Bar-Rückerstattung' });
    expect((within(dialog).getByLabelText('Ursprüngliche Kassenausgabe *') as HTMLSelectElement).value).toBe('m1');
    expect(chf(within(dialog).getByRole('option', { name: /Porto/ }).textContent ?? '')).toBe('12.03.2025 · Porto · Rest CHF 1.00');
    expect(chf(within(dialog).getByText(/^Noch erstattungsfähig/).textContent ?? '')).toBe('Noch erstattungsfähig: CHF 25.00');
    expect((within(dialog).getByLabelText('Betrag (CHF) *') as HTMLInputElement).value).toBe('25.00');
    fireEvent.change(within(dialog).getByLabelText('Ursprüngliche Kassenausgabe *'), { target: { value: 'm2' } });
    expect((within(dialog).getByLabelText('Betrag (CHF) *') as HTMLInputElement).value).toBe('1.00');
    // The error of the earlier dialog is gone.
    expect(within(dialog).queryByRole('alert')).toBeNull();
  });
});

describe('the amounts a cash dialog refuses itself', () => {
  const ambiguous = 'Kassenkonto, Zahlungsnachweis oder Belegbezug ist nicht eindeutig und vollständig.';
  const cases = [
    {
      what: 'a refund above what remains refundable',
      button: '+ Bar-Rückerstattung',
      dialog: 'Bar-Rückerstattung',
      amount: 'Betrag (CHF) *',
      choice: 'Ursprüngliche Kassenausgabe *',
      other: 'm2',
      send: 'onRecordRefund',
      refused: 'Die Rückerstattung von CHF 25.01 übersteigt den noch erstattungsfähigen Betrag von CHF 25.00 dieser Kassenausgabe.',
    },
    {
      what: 'a reimbursement above what the private expense has open',
      button: '+ Bar zurückerstatten',
      dialog: 'Bar zurückerstatten',
      amount: 'Barauszahlung (CHF) *',
      choice: 'Private Auslage *',
      other: 'pe2',
      send: 'onRecordReimbursement',
      refused: 'Die Rückzahlung von CHF 25.01 übersteigt den noch offenen Betrag von CHF 25.00 dieser privaten Ausgabe.',
    },
  ] as const;

  for (const c of cases) {
    it(`refuses ${c.what} beside the amount, sends nothing, and shows a later refusal of the back end as it is`, async () => {
      const send = vi.fn().mockRejectedValue(ambiguous);
      const props = panelProps({
        model: model({
          refundCandidates: [
            { movementId: 'm1', label: '2025-03-10 · Büromaterial', remainingRefundableMinor: 2500 },
            { movementId: 'm2', label: '2025-03-12 · Porto', remainingRefundableMinor: 100 },
          ],
        }),
        privateExpenses: [
          { documentId: 'pe1', reference: 'Zugbillett', totalMinor: 4000, outstandingMinor: 2500 },
          { documentId: 'pe2', reference: 'Parkhaus', totalMinor: 100, outstandingMinor: 100 },
        ],
        [c.send]: send,
      });
      render(<CashBookPanel {...props} />);
      fireEvent.click(screen.getByRole('button', { name: c.button }));
      const dialog = screen.getByRole('dialog', { name: c.dialog });
      const field = within(dialog).getByLabelText(c.amount) as HTMLInputElement;
      fireEvent.change(within(dialog).getByLabelText('Datum *'), { target: { value: '2025-03-20' } });
      fireEvent.change(field, { target: { value: '25.01' } });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv erfassen' }));
      const refusal = within(dialog).getByRole('alert');
      expect(chf(refusal.textContent ?? '')).toBe(c.refused);
      expect(refusal.closest('label')).toBe(field.closest('label'));
      expect(field.getAttribute('aria-invalid')).toBe('true');
      expect(field.getAttribute('aria-describedby')).toBe(refusal.id);
      expect(document.activeElement).toBe(field);
      expect(send).not.toHaveBeenCalled();
      // Another choice takes the refusal back with its amount.
      fireEvent.change(within(dialog).getByLabelText(c.choice), { target: { value: c.other } });
      expect(within(dialog).queryByRole('alert')).toBeNull();
      expect(field.getAttribute('aria-invalid')).toBeNull();
      expect(field.value).toBe('1.00');
      // Within what is open the call goes out; its refusal is shown unchanged.
      fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv erfassen' }));
      await waitFor(() => expect(within(dialog).getByRole('alert').textContent).toBe(ambiguous));
      expect(send).toHaveBeenCalledTimes(1);
      // Above again: the dialog's refusal stands in place of the back end's.
      fireEvent.change(field, { target: { value: '1.01' } });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv erfassen' }));
      expect(within(dialog).getAllByRole('alert')).toHaveLength(1);
      expect(within(dialog).getByRole('alert').closest('label')).toBe(field.closest('label'));
      expect(send).toHaveBeenCalledTimes(1);
    });
  }
});

describe('CashExpenseDialog', () => {
  const accounts = [{ id: 'a6000', number: '6000', name: 'Büromaterial', kind: 'expense', isActive: true, isDirectlyBookable: true }];
  const suppliers = [{ contactId: 's1', displayName: 'Alpha AG' }];

  function pdf(name: string) {
    const file = new File([new Uint8Array([37, 80, 68, 70])], name, { type: 'application/pdf' });
    Object.defineProperty(file, 'arrayBuffer', { value: async () => new Uint8Array([37, 80, 68, 70]).buffer });
    return file;
  }

  function handlers(patch: Record<string, unknown> = {}) {
    return {
      cashAccountLabel: '1000 – Kasse',
      suppliers,
      accounts,
      onCreateSupplier: vi.fn(),
      onCreateDraft: vi.fn().mockResolvedValue({ documentId: 'doc-1' }),
      onFinalize: vi.fn().mockResolvedValue({}),
      onDeleteDraft: vi.fn().mockResolvedValue(null),
      onImportAttachment: vi.fn().mockResolvedValue({ attachmentId: 'a', originalFileName: 'x', plaintextSize: 4 }),
      onListAttachments: vi.fn().mockResolvedValue([]),
      onReadAttachment: vi.fn(),
      onExportAttachment: vi.fn(),
      onCompleted: vi.fn().mockResolvedValue(undefined),
      onBooked: vi.fn(),
      onClose: vi.fn(),
      ...patch,
    };
  }

  function fill() {
    fireEvent.change(screen.getByLabelText('Lieferant *'), { target: { value: 's1' } });
    fireEvent.change(screen.getByLabelText('Datum *'), { target: { value: '2025-03-10' } });
    fireEvent.change(screen.getByLabelText('Betrag (CHF) *'), { target: { value: "1'234.5" } });
    fireEvent.change(screen.getByLabelText('Beschreibung *'), { target: { value: ' Drucker ' } });
    const picker = screen.getByRole('region', { name: 'Kategorie / Konto' });
    fireEvent.click(picker.querySelector('.ui-account-picker-trigger')!);
    fireEvent.click(screen.getByRole('option', { name: '6000 – Büromaterial' }));
  }

  it('shows what the expense does to the cash box and requires its fields', async () => {
    const h = handlers();
    render(<CashExpenseDialog draft={null} {...h} />);
    expect(screen.getByText('Neu')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await screen.findByText('Lieferant, Datum, Betrag, Beschreibung und Kategorie sind erforderlich.');
    fill();
    expect(chf(screen.getByText(/^Kassenkonto:/).textContent ?? '')).toBe(
      "Kassenkonto: 1000 – Kasse. Die Ausgabe vermindert den Kassenbestand um CHF 1'234.50.",
    );
    expect(h.onCreateDraft).not.toHaveBeenCalled();
  });

  it('keeps a draft whose booking is refused: the badge reads "Entwurf", the fields are locked', async () => {
    const h = handlers({ onFinalize: vi.fn().mockRejectedValue('Die Barausgabe über 123450 Rappen würde den Kassensaldo …') });
    render(<CashExpenseDialog draft={null} {...h} />);
    fill();
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await screen.findByText('Die Barausgabe über 123450 Rappen würde den Kassensaldo …');
    expect(h.onCreateDraft).toHaveBeenCalledWith({
      supplierId: 's1',
      occurredOn: '2025-03-10',
      description: 'Drucker',
      amountMinor: 123_450,
      categoryAccountId: 'a6000',
    });
    expect(screen.getByText('Entwurf')).toBeTruthy();
    expect(screen.getByLabelText('Betrag (CHF) *').matches(':disabled')).toBe(true);
    expect(screen.getAllByRole('button', { name: 'Schliessen' })).toHaveLength(2);
    // The stored draft is in the lists once the dialog is closed.
    await waitFor(() => expect(h.onCompleted).toHaveBeenCalledTimes(1));
    // A second try books that draft instead of creating another.
    h.onFinalize.mockResolvedValueOnce({});
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    await waitFor(() => expect(h.onBooked).toHaveBeenCalledWith('Kassenausgabe definitiv erfasst.'));
    expect(h.onCreateDraft).toHaveBeenCalledTimes(1);
    expect(h.onFinalize).toHaveBeenLastCalledWith('doc-1');
  });

  it('keeps the files not yet stored chosen, and refuses to close over them', async () => {
    const onImportAttachment = vi
      .fn()
      .mockResolvedValueOnce({ attachmentId: 'a1', originalFileName: 'eins.pdf', plaintextSize: 2048 })
      .mockRejectedValueOnce('Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.');
    const h = handlers({ onImportAttachment });
    render(<CashExpenseDialog draft={null} {...h} />);
    fill();
    fireEvent.click(screen.getByRole('tab', { name: 'Belege' }));
    fireEvent.change(screen.getByLabelText('Beleg / Anhänge'), { target: { files: [pdf('eins.pdf'), pdf('zwei.pdf'), pdf('drei.pdf')] } });
    fireEvent.click(screen.getByRole('button', { name: 'Als Entwurf speichern' }));
    await screen.findByText('Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.');
    const chosen = screen.getByRole('list', { name: 'Ausgewählte Anhänge' });
    expect(within(chosen).getAllByRole('listitem').map((li) => li.querySelector('span')?.textContent)).toEqual([
      'zwei.pdf · 4 B',
      'drei.pdf · 4 B',
    ]);
    expect(within(screen.getByRole('list', { name: 'Gespeicherte Anhänge' })).getByText('eins.pdf · 2 KB')).toBeTruthy();
    const footerClose = () => screen.getAllByRole('button', { name: 'Schliessen' }).at(-1)!;
    fireEvent.click(footerClose());
    expect(screen.getByRole('alert').textContent).toBe(
      'Es gibt noch ungespeicherte Belege. Bitte erneut speichern oder diese unter Belege bewusst entfernen.',
    );
    expect(h.onClose).not.toHaveBeenCalled();
    // Removed on purpose, the dialog closes.
    fireEvent.click(screen.getByRole('button', { name: 'zwei.pdf entfernen' }));
    fireEvent.click(screen.getByRole('button', { name: 'drei.pdf entfernen' }));
    fireEvent.click(footerClose());
    expect(h.onClose).toHaveBeenCalled();
  });

  it('opens a draft with its values and deletes it back to a new expense', async () => {
    const h = handlers();
    render(
      <CashExpenseDialog
        draft={{ documentId: 'd9', documentType: 'direct_expense', supplierId: 's1', documentDate: '2025-02-01', totalMinor: 1250, description: 'Kaffee', reference: 'K-1', lines: [{ accountId: 'a6000', amountMinor: 1250 }] }}
        {...h}
      />,
    );
    expect((screen.getByLabelText('Betrag (CHF) *') as HTMLInputElement).value).toBe('12.50');
    expect((screen.getByLabelText('Referenz') as HTMLInputElement).value).toBe('K-1');
    expect(screen.getByText('Entwurf')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Entwurf löschen' }));
    await screen.findByText('Entwurf und seine zugehörigen Anhänge wurden kontrolliert gelöscht.');
    expect(h.onDeleteDraft).toHaveBeenCalledWith('d9');
    expect(screen.getByText('Neu')).toBeTruthy();
    expect(screen.getByLabelText('Betrag (CHF) *').matches(':disabled')).toBe(false);
    expect((screen.getByLabelText('Betrag (CHF) *') as HTMLInputElement).value).toBe('12.50');
  });
});

describe('amounts', () => {
  it.each([
    ["1'234.5", { ok: true, value: 123_450 }],
    ['1.234,5', { ok: false, error: 'Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.' }],
    ['0', { ok: false, error: 'Betrag liegt ausserhalb des zulässigen Bereichs.' }],
    ['', { ok: false, error: 'Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.' }],
  ])('the dialogs read %j', (text, expected) => {
    expect(parseMoneyInput(text)).toEqual(expected);
  });

  it.each([
    ["1'234.5", { ok: true, value: 123_450 }],
    ['1.234,5', { ok: false, error: OPENING_TEXTS.format }],
    ['0', { ok: true, value: 0 }],
    [' 0.00 ', { ok: true, value: 0 }],
    ['', { ok: false, error: OPENING_TEXTS.format }],
    ['90071992547409.92', { ok: false, error: OPENING_TEXTS.range }],
  ])('the opening balance reads %j', (text, expected) => {
    expect(parseOpeningBalance(text)).toEqual(expected);
  });

  it('prefills stored amounts with two decimals', () => {
    expect(amountFieldText(0)).toBe('0.00');
    expect(amountFieldText(25_000)).toBe('250.00');
  });
});

describe('CashBookSettings', () => {
  const settings = {
    cashAccountLabel: '1000 – Kasse',
    fiscalYearLabel: '2025',
    openingDate: '2025-01-01',
    openingBalanceMinor: 0,
    canEdit: true,
    blockReason: null,
  };

  it('prefills a stored 0, refuses an empty field and saves then loads again', async () => {
    const repository = {
      getCashBookOpeningBalanceSettings: vi.fn().mockResolvedValueOnce(settings).mockResolvedValueOnce({ ...settings, openingBalanceMinor: 25_000 }),
      setCashBookOpeningBalance: vi.fn().mockResolvedValue(null),
    };
    render(<CashBookSettings repository={repository} generation={1} tenantId="t1" />);
    const field = (await screen.findByLabelText('Eröffnungsbestand (CHF)')) as HTMLInputElement;
    expect(field.value).toBe('0.00');
    expect(screen.getByText('01.01.25')).toBeTruthy();
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand speichern' }));
    expect(screen.getByRole('alert').textContent).toBe(OPENING_TEXTS.format);
    fireEvent.change(field, { target: { value: "250" } });
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand speichern' }));
    await waitFor(() => expect((screen.getByLabelText('Eröffnungsbestand (CHF)') as HTMLInputElement).value).toBe('250.00'));
    expect(repository.setCashBookOpeningBalance).toHaveBeenCalledWith(25_000);
    // The save is confirmed with the amount the store now holds, which also stands beside the field.
    expect(chf(screen.getByRole('status').textContent ?? '')).toBe('Der Eröffnungsbestand von CHF 250.00 wurde gespeichert.');
    expect(chf(screen.getByText('Gespeicherter Eröffnungsbestand').nextElementSibling?.textContent ?? '')).toBe('CHF 250.00');
  });

  it('brings a refused save and a failed reload to the user: the notice takes the focus', async () => {
    const repository = {
      getCashBookOpeningBalanceSettings: vi
        .fn()
        .mockResolvedValueOnce(settings)
        .mockRejectedValueOnce(new Error('Kassenbuch-Einstellungen konnten nicht geladen werden.')),
      setCashBookOpeningBalance: vi
        .fn()
        .mockRejectedValueOnce(new Error('Der Eröffnungsbestand kann nicht mehr geändert werden.'))
        .mockResolvedValueOnce(null),
    };
    render(<CashBookSettings repository={repository} generation={1} tenantId="t1" />);
    const field = (await screen.findByLabelText('Eröffnungsbestand (CHF)')) as HTMLInputElement;
    fireEvent.change(field, { target: { value: '12' } });
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand speichern' }));
    const refusal = await screen.findByRole('alert');
    expect(refusal.textContent).toBe('Der Eröffnungsbestand kann nicht mehr geändert werden.');
    expect(document.activeElement).toBe(refusal);
    expect(field.getAttribute('aria-describedby')).toBe(refusal.id);

    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand speichern' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Kassenbuch-Einstellungen konnten nicht geladen werden.'));
    expect(document.activeElement).toBe(screen.getByRole('alert'));
  });

  it('shows the locked view with "–" and its reason', async () => {
    const repository = {
      getCashBookOpeningBalanceSettings: vi.fn().mockResolvedValue({
        ...settings,
        openingBalanceMinor: null,
        canEdit: false,
        blockReason: 'Zum Ändern des Eröffnungsbestands ist ein Review-Recht erforderlich.',
      }),
      setCashBookOpeningBalance: vi.fn(),
    };
    render(<CashBookSettings repository={repository} generation={1} tenantId="t1" />);
    await screen.findByText('Zum Ändern des Eröffnungsbestands ist ein Review-Recht erforderlich.');
    expect(screen.getByText('–')).toBeTruthy();
    expect(screen.getByText('Nicht mehr änderbar')).toBeTruthy();
    expect(screen.queryByLabelText('Eröffnungsbestand (CHF)')).toBeNull();
  });
});

describe('what the cash book names', () => {
  it('follows the overdraft refusal in Rappen with its amounts in francs', () => {
    const refusal =
      'Die Barausgabe über 500000 Rappen würde den Kassensaldo von 113000 auf -387000 Rappen senken. Die definitive Bewegung wurde blockiert.';
    // (the sign's place beside the currency is the shared money format's)
    expect(chf(cashRefusalText(refusal, 'x')).replace('CHF-', 'CHF -')).toBe(
      `${refusal} In Franken: Ausgabe CHF 5'000.00, Kassenbestand CHF 1'130.00, danach CHF -3'870.00.`,
    );
    expect(cashRefusalText('Der Eröffnungsbestand fehlt.', 'x')).toBe('Der Eröffnungsbestand fehlt.');
    expect(cashRefusalText(null, 'Barzahlung konnte nicht erfasst werden.')).toBe('Barzahlung konnte nicht erfasst werden.');
  });

  it('names the movement a reversal undoes and the date of its counter-movement', () => {
    expect(reversalSubject(movement({}), '2025-04-02').map(([label, value]) => [label, chf(value)])).toEqual([
      ['Beleg', 'Q-17'],
      ['Text', 'Büromaterial'],
      ['Datum', '10.03.2025'],
      ['Betrag', 'CHF 25.00 (Ausgang)'],
      ['Datum der Gegenbewegung', '02.04.2025 (heute)'],
    ]);
    // The counter-movement stays in the movement's year.
    const years = [{ startsOn: '2025-01-01', endsOn: '2025-12-31' }];
    const counter = (today: string, occurredOn = '2025-03-10') =>
      reversalSubject(movement({ occurredOn }), today, years).find(([label]) => label === 'Datum der Gegenbewegung')?.[1];
    expect(counter('2026-02-10')).toBe('31.12.2025 (letzter Tag des Geschäftsjahres)');
    expect(counter('2024-12-29')).toBe('10.03.2025 (Datum der ursprünglichen Buchung)');
  });

  it('counts a cash expense as reversed once its payment out of the box is', () => {
    const ids = reversedCashDocumentIds(
      model({
        movements: [
          movement({ movementId: 'a', documentId: 'exp-1', status: 'storniert' }),
          movement({ movementId: 'b', documentId: 'exp-2' }),
          // A reversed refund puts money back in: its expense stands.
          movement({ movementId: 'c', documentId: 'exp-3', direction: 'in', status: 'storniert' }),
        ],
      }),
    );
    expect([...ids]).toEqual(['exp-1']);
    expect(reversedCashDocumentIds(null).size).toBe(0);
  });
});
