// The cash-book screen's roads: what the category picker offers, how a
// refund's choice and a generated receipt read, the road from an expense to
// its standing refund, the road to a missing opening balance, the cash
// expense drafts that wait, the keyboard in a row's menu, and a refusal
// shown in the expense dialog's body.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CashBookPanel, cashExpenseDrafts, movementMenu } from './CashBookPanel';
import { CashExpenseDialog } from './CashExpenseDialog';
import { CASH_TEXTS, cashExpenseCategories, refundCandidateLabel, shortReceiptReference, standingRefundOf } from './cashBook';
import type { CashBookMovementRow, CashBookMovementViewModel } from './cashBook';

afterEach(cleanup);

function movement(patch: Partial<CashBookMovementRow>): CashBookMovementRow {
  return {
    movementId: 'm1',
    documentId: 'd1',
    occurredOn: '2026-04-02',
    description: 'Magnesia',
    direction: 'out',
    amountMinor: 4280,
    balanceAfterMinor: 120720,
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
    balanceMinor: 125000,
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

const REFUND_FIRST =
  'Zu dieser Kassenausgabe ist eine Bar-Rückerstattung vom 10.04.2026 über CHF 10.00 erfasst. Bitte stornieren Sie zuerst die Rückerstattung und danach die Kassenausgabe.';

describe('what the cash book offers', () => {
  it('offers as a category no revenue account and never the cash account', () => {
    const accounts = [
      { id: 'a1000', number: '1000', name: 'Kasse', kind: 'asset' },
      { id: 'a1500', number: '1500', name: 'Mobiliar', kind: 'asset' },
      { id: 'a3000', number: '3000', name: 'Mitgliederbeiträge', kind: 'revenue' },
      { id: 'a4000', number: '4000', name: 'Material', kind: 'expense' },
    ];
    expect(cashExpenseCategories(accounts, '1000 – Kasse').map((a) => a.id)).toEqual(['a1500', 'a4000']);
  });

  it('writes a refund choice with a de-CH date and cuts a generated receipt', () => {
    expect(refundCandidateLabel('2026-04-02 · Magnesia')).toBe('02.04.2026 · Magnesia');
    expect(refundCandidateLabel('2026-04-02 · 2026-05-01 Kurs')).toBe('02.04.2026 · 2026-05-01 Kurs');
    expect(refundCandidateLabel('Magnesia')).toBe('Magnesia');
    expect(shortReceiptReference('Kassenrückerstattung-0f8c2a4e-1b7d-4c1e-9a2b-3c4d5e6f7a8b')).toBe('Kassenrückerstattung-0f8c2a4e…');
    expect(shortReceiptReference('Q-17')).toBe('Q-17');
  });

  it('leads from an expense whose refund stands to that refund', () => {
    const expense = movement({ canReverse: false, reversalBlockReason: REFUND_FIRST });
    const refund = movement({ movementId: 'm2', direction: 'in', description: 'Bar-Rückerstattung zu Magnesia', amountMinor: 1000 });
    const reversedRefund = { ...refund, movementId: 'm3', status: 'storniert' };
    expect(standingRefundOf([expense, reversedRefund, refund], expense)?.movementId).toBe('m2');
    expect(standingRefundOf([expense, reversedRefund], expense)).toBeUndefined();

    const onRefund = vi.fn();
    const items = movementMenu(expense, vi.fn(), vi.fn(), { movement: refund, onReverse: onRefund });
    expect(items.map((i) => [i.label, Boolean(i.disabled), i.disabledReason])).toEqual([
      ['Belege', false, undefined],
      ['Stornieren', true, REFUND_FIRST],
      ['Rückerstattung zuerst stornieren', false, undefined],
    ]);
    items[2].onSelect();
    expect(onRefund).toHaveBeenCalled();
  });

  it('opens the refund reversal from the expense row, reached with the keyboard', async () => {
    const expense = movement({ canReverse: false, reversalBlockReason: REFUND_FIRST });
    const refund = movement({
      movementId: 'm2',
      direction: 'in',
      occurredOn: '2026-04-10',
      description: 'Bar-Rückerstattung zu Magnesia',
      amountMinor: 1000,
      receiptReference: 'Kassenrückerstattung-0f8c2a4e-1b7d-4c1e-9a2b-3c4d5e6f7a8b',
    });
    render(<CashBookPanel {...panelProps({ model: model({ movements: [expense, refund] }) })} />);
    const cell = screen.getByText('Kassenrückerstattung-0f8c2a4e…');
    expect(cell.getAttribute('title')).toBe(refund.receiptReference);

    const trigger = screen.getAllByRole('button', { name: 'Weitere Aktionen' })[0];
    trigger.focus();
    fireEvent.click(trigger);
    const menu = await screen.findByRole('menu');
    // The first item takes the focus; the arrows move on, skipping the disabled one.
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Belege'));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('Rückerstattung zuerst stornieren');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('Belege');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(within(menu).getByText(REFUND_FIRST)).toBeTruthy();
    fireEvent.click(document.activeElement!);
    const dialog = await screen.findByRole('dialog', { name: 'Kassenbewegung stornieren' });
    expect(within(dialog).getByText('Bar-Rückerstattung zu Magnesia')).toBeTruthy();
  });

  it('leaves the menu with Tab at its trigger', async () => {
    render(<CashBookPanel {...panelProps({ model: model({ movements: [movement({})] }) })} />);
    const trigger = screen.getByRole('button', { name: 'Weitere Aktionen' });
    fireEvent.click(trigger);
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Belege'));
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it('offers the road to the opening balance when none is recorded', () => {
    const onOpenOpeningBalance = vi.fn();
    render(
      <CashBookPanel {...panelProps({ model: model({ openingBalanceConfigured: false, balanceMinor: 0 }), onOpenOpeningBalance })} />,
    );
    expect(screen.queryByRole('toolbar', { name: 'Kassenbuch-Aktionen' })).toBeNull();
    expect(screen.getByRole('status').textContent).toBe(CASH_TEXTS.openingMissing);
    expect(screen.getByText(CASH_TEXTS.openingRoad)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand der Kasse erfassen' }));
    expect(onOpenOpeningBalance).toHaveBeenCalled();
  });

  it('lists a closed year\'s cash book read-only, with no actions', () => {
    const closed = 'Das aktive Geschäftsjahr ist geschlossen.';
    const rows = [
      movement({ canReverse: false, reversalBlockReason: closed }),
      movement({ movementId: 'm2', status: 'storniert', canReverse: false, reversalBlockReason: 'Die Kassenbewegung wurde bereits storniert.' }),
    ];
    render(<CashBookPanel {...panelProps({ model: model({ movements: rows }) })} />);
    expect(screen.queryByRole('toolbar', { name: 'Kassenbuch-Aktionen' })).toBeNull();
    expect(screen.getByRole('status').textContent).toBe(CASH_TEXTS.readOnly);
    expect(screen.getAllByRole('row')).toHaveLength(3);
  });

  it('lists the cash expense drafts not yet in the cash book, to open them', () => {
    const drafts = [
      { documentId: 'x1', documentType: 'direct_expense', documentDate: '2026-05-02', description: 'Seile', totalMinor: 90000 },
      { documentId: 'x2', documentType: 'supplier_invoice', documentDate: '2026-05-03', totalMinor: 100 },
    ];
    expect(cashExpenseDrafts(drafts).map((d) => d.documentId)).toEqual(['x1']);
    const onOpenDraft = vi.fn();
    render(<CashBookPanel {...panelProps({ drafts, onOpenDraft })} />);
    const group = screen.getByRole('group', { name: CASH_TEXTS.draftsTitle });
    expect(within(group).getByText(/^02\.05\.26 · Seile · CHF/)).toBeTruthy();
    fireEvent.click(within(group).getByRole('button', { name: 'Öffnen' }));
    expect(onOpenDraft).toHaveBeenCalledWith(drafts[0]);
  });
});

describe('CashExpenseDialog', () => {
  it('shows a refusal in its body above the fields, not in the footer, and offers no unsuitable category', async () => {
    const accounts = [
      { id: 'a1000', number: '1000', name: 'Kasse', kind: 'asset', isActive: true, isDirectlyBookable: true },
      { id: 'a3000', number: '3000', name: 'Ertrag', kind: 'revenue', isActive: true, isDirectlyBookable: true },
      { id: 'a4000', number: '4000', name: 'Material', kind: 'expense', isActive: true, isDirectlyBookable: true },
    ];
    render(
      <CashExpenseDialog
        draft={null}
        cashAccountLabel="1000 – Kasse"
        suppliers={[{ contactId: 's1', displayName: 'Alpha AG' }]}
        accounts={accounts}
        onCreateSupplier={vi.fn()}
        onCreateDraft={vi.fn()}
        onFinalize={vi.fn()}
        onDeleteDraft={vi.fn()}
        onImportAttachment={vi.fn()}
        onListAttachments={vi.fn().mockResolvedValue([])}
        onReadAttachment={vi.fn()}
        onExportAttachment={vi.fn()}
        onCompleted={vi.fn().mockResolvedValue(undefined)}
        onBooked={vi.fn()}
        onClose={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Definitiv buchen' }));
    const refusal = await screen.findByText(CASH_TEXTS.required);
    const dialog = screen.getByRole('dialog', { name: 'Kassenausgabe' });
    expect(dialog.querySelector('footer')?.contains(refusal)).toBe(false);
    expect(dialog.querySelector('.ui-modal-content')?.contains(refusal)).toBe(true);

    const picker = screen.getByRole('region', { name: 'Kategorie / Konto' });
    fireEvent.click(picker.querySelector('.ui-account-picker-trigger')!);
    const offered = screen.getAllByRole('option').map((o) => o.textContent ?? '');
    expect(offered.filter((text) => /^\d{4} – /.test(text))).toEqual(['4000 – Material']);
    expect(screen.getByText(CASH_TEXTS.categoryHint)).toBeTruthy();
  });
});
