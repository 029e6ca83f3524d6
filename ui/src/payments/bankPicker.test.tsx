import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RoleHintContext } from '../expenses/RoleHint';
import { ReimbursementDialog } from '../expenses/ReimbursementDialog';
import type { AccountRoles } from '../expenses/roleHints';
import { SupplierPaymentDialog } from './SupplierPaymentDialog';
import { SupplierRefundDialog } from './SupplierRefundDialog';

afterEach(cleanup);

// A chart like the starter chart: cash, two banks, revenue and expense.
const accounts = [
  { id: 'a1000', number: '1000', name: 'Kasse', kind: 'asset' },
  { id: 'a1020', number: '1020', name: 'Bankguthaben', kind: 'asset' },
  { id: 'a1021', number: '1021', name: 'Bank 2', kind: 'asset' },
  { id: 'a3000', number: '3000', name: 'Warenertrag', kind: 'revenue' },
  { id: 'a4000', number: '4000', name: 'Materialaufwand', kind: 'expense' },
];
const role = (id: string, number: string, name: string, roles: string[], defaults: string[] = []): AccountRoles => ({
  id,
  number,
  name,
  assignedRoleKeys: roles,
  defaultKeys: defaults,
});
const withDefaultBank = [
  role('a1000', '1000', 'Kasse', ['cash'], ['cash']),
  role('a1020', '1020', 'Bankguthaben', ['bank'], ['bank']),
  role('a1021', '1021', 'Bank 2', ['bank']),
  role('a3000', '3000', 'Warenertrag', []),
  role('a4000', '4000', 'Materialaufwand', ['expense']),
];
const withoutDefaultBank = withDefaultBank.map((r) => ({ ...r, defaultKeys: r.defaultKeys.filter((k) => k !== 'bank') }));

const dialogs: [string, string, () => ReactElement][] = [
  [
    'Zahlung erfassen',
    'Bezahlt über',
    () => (
      <SupplierPaymentDialog
        item={{ openItemId: 'oi', documentId: 'd', supplierName: 'Alpha AG', invoiceNumber: 'R-1', dueDate: null, plannedPaymentDate: null, totalMinor: 100, paidMinor: 0, openMinor: 100 }}
        accounts={accounts}
        onRecord={vi.fn()}
        onClose={vi.fn()}
      />
    ),
  ],
  [
    'Rückerstattung des Lieferanten',
    'Erhalten auf',
    () => (
      <SupplierRefundDialog
        credit={{ supplierCreditId: 'c', documentId: 'd', supplierName: 'Alpha AG', creditNumber: 'G-1', creditDate: '2025-03-01', totalMinor: 100, remainingSupplierCreditMinor: 100, canRefund: true }}
        accounts={accounts}
        onRecord={vi.fn()}
        onRecorded={vi.fn()}
        onClose={vi.fn()}
      />
    ),
  ],
  [
    'Private Auslage zurückzahlen',
    'Bezahlt über',
    () => (
      <ReimbursementDialog
        expense={{ documentId: 'p', reference: 'Hotel', documentDate: '2025-05-02', totalMinor: 100, outstandingMinor: 100, clearingAccountId: 'a2100' }}
        accounts={accounts}
        onRecord={vi.fn()}
        onRecorded={vi.fn()}
        onClose={vi.fn()}
      />
    ),
  ],
];

function offered(label: string): string[] {
  fireEvent.click(screen.getByRole('combobox'));
  return within(screen.getByRole('listbox', { name: label }))
    .queryAllByRole('option')
    .map((option) => option.textContent ?? '');
}

describe('the paying account of a payment, refund or reimbursement', () => {
  it.each(dialogs)('%s offers the default bank account only and says why', (_title, label, dialog) => {
    render(<RoleHintContext.Provider value={{ roles: withDefaultBank }}>{dialog()}</RoleHintContext.Provider>);
    expect(offered(label)).toEqual(['1020 – Bankguthaben']);
    expect(screen.getByRole('note', { name: `${label}: Auswahl` }).textContent).toMatch(/Standardkonto Bank des Geschäftsjahres/);
  });

  it.each(dialogs)('%s without a default bank offers none and leads to the chart settings', (_title, label, dialog) => {
    const onOpenChartSettings = vi.fn();
    render(
      <RoleHintContext.Provider value={{ roles: withoutDefaultBank, onOpenChartSettings }}>{dialog()}</RoleHintContext.Provider>,
    );
    expect(offered(label)).toEqual([]);
    const note = screen.getByRole('note', { name: `${label}: Auswahl` });
    expect(note.textContent).toMatch(/kein Standardkonto Bank/);
    fireEvent.click(within(note).getByRole('button', { name: 'Kontenplan & Kontorollen öffnen' }));
    expect(onOpenChartSettings).toHaveBeenCalled();
  });

  it.each(dialogs)('%s offers every account while the roles are not known', (_title, label, dialog) => {
    render(dialog());
    expect(offered(label)).toHaveLength(accounts.length);
    expect(screen.queryByRole('note', { name: `${label}: Auswahl` })).toBeNull();
  });
});
