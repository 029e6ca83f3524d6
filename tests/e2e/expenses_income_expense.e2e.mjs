// A bookkeeper of a tenant on the income/expense method, on the expenses
// page reached through the frame's navigation: captures a supplier invoice,
// books it from the worklist (its administrative open item) and pays it
// there; the back end holds the invoice's and the payment's method records.
import assert from 'node:assert/strict';
import path from 'node:path';
import { backendAnswer, chooseAccount, noAlert, rowCells, shot, worklistRow } from './expenses_page.mjs';
import { withPrivateBackend } from './private_backend.mjs';

export const tests = [
  {
    name: 'an income/expense tenant books a supplier invoice and pays it on the expenses page',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'income-expense', section: 'expenses-income-expense' },
        async (bridge) => {
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
          await page.getByRole('region', { name: 'Ausgaben', exact: true }).waitFor({ timeout: 20_000 });

          await page.getByRole('button', { name: 'Neue Lieferantenrechnung', exact: true }).click();
          const dialog = page.getByRole('dialog', { name: /Lieferantenrechnung/ });
          await dialog.waitFor();
          await dialog.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
          await dialog.getByLabel('Rechnungsnummer').fill('EA-2025-3');
          await dialog.getByLabel('Rechnungsdatum').fill('2025-03-10');
          await dialog.getByLabel('Fällig am').fill('2025-04-09');
          await dialog.getByLabel('Betrag (CHF)').fill('250.00');
          await chooseAccount(dialog, 'Aufwandskonto', '6000 – Büromaterial');
          await dialog.getByRole('button', { name: 'Als Entwurf speichern' }).click();
          await dialog.getByRole('status').filter({ hasText: 'Entwurf wurde gespeichert.' }).waitFor({ timeout: 20_000 });
          await dialog.getByRole('button', { name: 'Abbrechen' }).click();
          await dialog.waitFor({ state: 'detached' });

          const draft = worklistRow(page, 'EA-2025-3');
          await draft.getByRole('button', { name: 'Definitiv buchen' }).click();
          const item = worklistRow(page, 'EA-2025-3');
          await item.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
          assert.match((await rowCells(item))[4], /^CHF\s250\.00$/);
          await noAlert(page, 'the booked invoice');
          await shot(page, artifacts, 'income-expense-01-open');

          await item.getByRole('button', { name: 'Zahlung erfassen' }).click();
          const payment = page.getByRole('dialog', { name: 'Zahlung erfassen' });
          await payment.waitFor();
          await payment.getByLabel('Zahlungsdatum').fill('2025-04-09');
          await chooseAccount(payment, 'Bezahlt über', '1020 – Bank');
          await shot(page, artifacts, 'income-expense-02-payment');
          await payment.getByRole('button', { name: 'Zahlung buchen' }).click();
          await payment.waitFor({ state: 'detached', timeout: 20_000 });
          await item.getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
          await noAlert(page, 'the paid invoice');
          await shot(page, artifacts, 'income-expense-03-paid');
          await page.setViewportSize({ width: 880, height: 640 });
          await shot(page, artifacts, 'income-expense-04-paid-narrow');
          await page.setViewportSize({ width: 1280, height: 800 });

          const view = await backendAnswer(bridge, 'get_local_income_expense_entry_view_model');
          const cases = view.entries.map((r) => r.referenceCaseId).sort();
          assert.deepEqual(cases, ['IE-02', 'IE-03']);
          const worklist = await backendAnswer(bridge, 'get_local_supplier_open_items', { request: { statuses: ['open', 'partial', 'settled'] } });
          assert.deepEqual(worklist.items.map((i) => [i.invoiceNumber, i.status, i.openMinor]), [['EA-2025-3', 'settled', 0]]);
        },
      );
    },
  },
];
