import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExpensesScreen } from '../expenses/ExpensesScreen';
import type { ExpensesScreenProps } from '../frame/moduleSlots';

afterEach(cleanup);

const model = (openingBalanceConfigured: boolean) => ({
  cashAccountLabel: '1000 – Kasse',
  balanceMinor: openingBalanceConfigured ? 5000 : 0,
  openingBalanceConfigured,
  movements: [],
  refundCandidates: [],
});

function props(overrides: Partial<ExpensesScreenProps> = {}): ExpensesScreenProps {
  const reload = vi.fn().mockResolvedValue(undefined);
  return {
    moduleId: 'expenses-receipts',
    profile: { method: 'cash_book' },
    worklist: { items: [], summary: { openMinor: 0, overdueMinor: 0, dueWithin7DaysMinor: 0, dueWithin30DaysMinor: 0 } },
    supplierCredits: [],
    privateExpenses: [],
    directExpenses: [],
    finalizedAttachmentOwners: [],
    reversalTargets: [],
    incomeExpense: null,
    cashBook: model(true),
    incomeExpenseLoadError: '',
    cashBookLoadError: '',
    suppliers: [{ contactId: 's1', displayName: 'Alpha AG' }],
    supplierManagement: [],
    supplierInvoiceDrafts: [],
    creditorDrafts: [
      { documentId: 'd-dir', documentType: 'direct_expense', supplierId: 's1', supplierDisplayName: 'Alpha AG', reference: 'Porto', documentDate: '2025-03-02', totalMinor: 800, description: 'Briefmarken', note: null, clearingAccountId: null, paymentAccountId: null, lines: [{ accountId: 'a6000', amountMinor: 800 }] },
    ],
    accounts: [{ id: 'a6000', chartVersionId: 'cv', number: '6000', name: 'Büromaterial', kind: 'expense', isActive: true, isDirectlyBookable: true, isStandard: false }],
    supplierInvoiceAccounts: [],
    focusExpenseDocumentId: null,
    globalCreateRequest: null,
    actions: { getDocumentDetail: vi.fn().mockResolvedValue(null), listDocumentAttachments: vi.fn().mockResolvedValue([]) },
    onSupplierManagementChanged: reload,
    onSupplierInvoiceCompleted: reload,
    onDocumentChanged: reload,
    onOpenItemFilterChange: vi.fn(),
    onReloadIncomeExpense: vi.fn(),
    onReloadCashBook: vi.fn().mockResolvedValue(undefined),
    onSubmitIncomeExpense: vi.fn(),
    onFocusConsumed: vi.fn(),
    onCreateRequestConsumed: vi.fn(),
    ...overrides,
  };
}

describe('the expenses page in cash-book mode', () => {
  it('shows the panel before the list and opens a cash expense draft in the cash expense dialog', () => {
    render(<ExpensesScreen {...props()} />);
    const panel = screen.getByRole('region', { name: 'Kassenbuch' });
    expect(within(panel).getByText('1000 – Kasse')).toBeTruthy();
    // A small window shows the cash book first, not below an empty list.
    const listRow = screen.getByText('Porto').closest('tr')!;
    expect(panel.compareDocumentPosition(listRow) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(screen.queryByText('Nur tatsächliche Bargeldbewegungen gehören in das Kassenbuch; offene Posten bleiben davon getrennt.')).toBeNull();
    fireEvent.click(within(screen.getByText('Porto').closest('tr')!).getByRole('button', { name: 'Öffnen' }));
    const dialog = screen.getByRole('dialog', { name: 'Kassenausgabe' });
    expect(within(dialog).getByText('Entwurf')).toBeTruthy();
    expect((within(dialog).getByLabelText('Betrag (CHF) *') as HTMLInputElement).value).toBe('8.00');
    expect((within(dialog).getByLabelText('Beschreibung *') as HTMLInputElement).value).toBe('Briefmarken');
  });

  it('opens a new cash expense on "Neue Ausgabe" only once the opening balance is there', () => {
    const request = { action: 'direct-expense' as const, requestId: 1 };
    const without = props({ cashBook: model(false), globalCreateRequest: request });
    const { unmount } = render(<ExpensesScreen {...without} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(without.onCreateRequestConsumed).toHaveBeenCalled();
    expect(screen.getByText('Eröffnungsbestand noch nicht erfasst.')).toBeTruthy();
    unmount();

    const withOpening = props({ globalCreateRequest: request });
    render(<ExpensesScreen {...withOpening} />);
    const dialog = screen.getByRole('dialog', { name: 'Kassenausgabe' });
    expect(within(dialog).getByText('Neu')).toBeTruthy();
    expect(withOpening.onCreateRequestConsumed).toHaveBeenCalled();
  });

  it('keeps the notice while no view model is loaded, and the reload alert after a failure', () => {
    const { rerender } = render(<ExpensesScreen {...props({ cashBook: null })} />);
    expect(screen.getByText('Nur tatsächliche Bargeldbewegungen gehören in das Kassenbuch; offene Posten bleiben davon getrennt.')).toBeTruthy();
    rerender(<ExpensesScreen {...props({ cashBook: null, cashBookLoadError: 'Ein aktives, direkt buchbares Kassenkonto …' })} />);
    expect(screen.getByRole('region', { name: 'Kassenbuch prüfen' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Kassenbuch erneut laden' })).toBeTruthy();
  });
});
