// A booked direct expense on the expenses page, reached through the real
// frame: its row in "Ausgaben" shows the supplier it was captured with and
// its reference (read beside the direct expense list, whose keys stay).
import assert from 'node:assert/strict';
import { backendAnswer, noAlert, rowCells, shot, withExpensesBackend, worklistRow } from './expenses_page.mjs';

export const tests = [
  {
    name: 'a booked direct expense shows its supplier and its reference in the worklist',
    async run({ page, artifacts }) {
      await withExpensesBackend({ page, artifacts, section: 'expenses-direct-supplier' }, async (bridge) => {
        const contacts = await backendAnswer(bridge, 'get_local_supplier_contacts');
        const supplier = contacts.find((c) => c.displayName === 'Lieferant AG');
        assert.ok(supplier, JSON.stringify(contacts));
        await backendAnswer(bridge, 'book_local_direct_expense_direct', {
          request: {
            input: {
              supplier: { kind: 'existing', contact_id: supplier.contactId },
              documentDate: '2025-03-23',
              description: 'Toner direkt',
              reference: 'DX-1',
              note: '',
              totalMinor: 4200,
              paymentAccountId: 'a1020',
              lines: [{ accountId: 'a6000', amountMinor: 4200 }],
            },
            attachments: [],
          },
        });
        const listed = await backendAnswer(bridge, 'get_local_direct_expense_worklist');
        assert.deepEqual(Object.keys(listed[0]), ['documentId', 'description', 'documentDate', 'totalMinor', 'status', 'archivedAt']);

        // The page reads its lists again when it is opened again.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        const parties = await backendAnswer(bridge, 'get_local_direct_expense_suppliers');
        assert.deepEqual(parties.map((p) => [p.supplierDisplayName, p.reference]), [['Lieferant AG', 'DX-1']]);
        const row = worklistRow(page, 'DX-1');
        await row.waitFor({ timeout: 20_000 });
        const cells = await rowCells(row);
        assert.deepEqual(cells.slice(0, 4), ['Direkt bezahlt', 'Lieferant AG', 'DX-1', '23.03.25']);
        assert.equal(cells[5], 'Bezahlt');
        await noAlert(page, 'the expenses page');
        await shot(page, artifacts, 'direct-supplier-1280');
        await page.setViewportSize({ width: 880, height: 640 });
        await shot(page, artifacts, 'direct-supplier-880');
        await page.setViewportSize({ width: 1280, height: 800 });
      });
    },
  },
];
