// A year of creditor documents (VANTORINE_E2E_EXPENSES direct expenses, 500
// private expenses, an open invoice as the oldest row) in the worklist
// "Ausgaben", reached through the real frame from sign-in in the smallest
// window (880 × 640): only a frame's worth of rows is in the page, the last
// row's actions are clickable where they are without scrolling the page
// sideways, the last row is reached and opened by keyboard, the count follows
// the search, a 10,000-character description is cut in its row (its amount in
// view) and shown whole in the details, archived rows are marked, and the
// reversed private expense and credit are found with "Storniert".
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { assertReachable, countText as countListed, scrollTable } from './windowed_table.mjs';

const DIRECT = Number(process.env.VANTORINE_E2E_EXPENSES ?? 3_000);
const ROWS = DIRECT + 500 + 1;

const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `long-worklist-${name}.png`) });

/** The count as the screen writes it (de-CH groups thousands). */
const countText = (n) => countListed(n, 'Ausgabe', 'Ausgaben');

export const tests = [
  {
    name: 'a long worklist opens, scrolls, searches and keeps every row action in reach at 880 × 640',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'long-expense-worklist', section: 'long-worklist' },
        async (bridge) => {
          await page.setViewportSize({ width: 880, height: 640 });
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
          const worklist = page.getByRole('region', { name: 'Ausgaben', exact: true });
          const table = worklist.getByRole('table', { name: 'Ausgaben' });
          const count = worklist.locator('.expense-worklist-count');

          // The first rows, and only about a frame's worth of them in the page.
          await table.locator('tbody tr[data-row-index="0"]').waitFor({ timeout: 60_000 });
          assert.match(await count.innerText(), countText(ROWS));
          assert.equal(await table.getAttribute('aria-rowcount'), String(ROWS + 1));
          const rendered = await table.locator('tbody tr[data-row-index]').count();
          assert.ok(rendered > 0 && rendered < 60, `${rendered} rows in the page`);
          await shot(page, artifacts, '01-first-rows-880');

          // The oldest row, the open invoice, at the end: its actions pinned in reach.
          await scrollTable(table, 'end');
          const lastRow = table.locator(`tbody tr[data-row-index="${ROWS - 1}"]`);
          await lastRow.waitFor();
          assert.match(await lastRow.innerText(), /R-ALT/);
          // In the narrow panel "Zahlung erfassen" is in the row's menu beside "Öffnen".
          const rowMenu = lastRow.getByRole('button', { name: /^Weitere Aktionen/ });
          await assertReachable(lastRow.getByRole('button', { name: 'Öffnen' }), 'the last row\'s "Öffnen"');
          await assertReachable(rowMenu, 'the last row\'s menu');
          await assertReachable(lastRow.getByRole('checkbox', { name: 'Für Sammelzahlung' }), 'the last row\'s batch choice');
          // The row starts at its start: nothing scrolled sideways.
          assert.equal(await table.evaluate((element) => element.closest('.ui-windowed-table').scrollLeft), 0);
          await shot(page, artifacts, '02-last-row-880');
          await rowMenu.click();
          await page.getByRole('menuitem', { name: 'Zahlung erfassen', exact: true }).click();
          const payment = page.getByRole('dialog', { name: 'Zahlung erfassen' });
          await payment.getByText('R-ALT', { exact: true }).waitFor();
          await shot(page, artifacts, '03-payment-880');
          await payment.getByRole('button', { name: 'Abbrechen' }).click();
          await payment.waitFor({ state: 'detached' });
          // The focus is back on the menu that opened the dialog.
          assert.equal(await rowMenu.evaluate((el) => el === document.activeElement), true);

          // By keyboard: from the first row to the last with End, opened with Enter.
          await scrollTable(table, 'top');
          await table.locator('tbody tr[data-row-index="0"]').focus();
          await page.keyboard.press('End');
          await lastRow.waitFor();
          assert.equal(await lastRow.evaluate((el) => el === document.activeElement), true);
          // Enter opens the invoice itself (its details), as "Öffnen" does.
          await page.keyboard.press('Enter');
          const opened = page.getByRole('dialog', { name: 'Ausgabe – Details' });
          await opened.getByText('R-ALT').first().waitFor({ timeout: 20_000 });
          await opened.getByRole('button', { name: 'Schliessen' }).last().click();
          await opened.waitFor({ state: 'detached' });

          // The count follows the search.
          const search = worklist.getByPlaceholder('Suchen in Tabelle …');
          await search.fill('Kundenessen');
          await count.filter({ hasText: countText(DIRECT / 100) }).waitFor();
          assert.equal(await table.getAttribute('aria-rowcount'), String(DIRECT / 100 + 1));
          await table.locator('tbody tr[data-row-index="0"]', { hasText: 'Kundenessen' }).waitFor();
          await shot(page, artifacts, '04-search-880');

          // An archived row is marked.
          await search.fill('Büromaterial 250');
          // (In the narrow panel a row's second line names its reference, its description and its kind.)
          const archived = table.locator('tbody tr', { hasText: /Büromaterial 250(?!\d)/ });
          await archived.getByText('Archiviert', { exact: true }).waitFor();
          assert.equal(await table.locator('tbody tr', { hasText: /Büromaterial 2501(?!\d)/ }).getByText('Archiviert').count(), 0);

          // A 10,000-character description is cut in its row, whose amount stays in view.
          await search.fill('Lange Beschreibung');
          await count.filter({ hasText: countText(1) }).waitFor();
          const longRow = table.locator('tbody tr[data-row-index="0"]');
          const rowBox = await longRow.boundingBox();
          assert.ok(rowBox && rowBox.height <= 50, `the long row is ${JSON.stringify(rowBox)}`);
          const amount = longRow.locator('.amount-value');
          assert.match(await amount.innerText(), /CHF/);
          // Beside the pinned actions once the table's own frame is scrolled sideways, never under them.
          await table.evaluate((element) => {
            const frame = element.closest('.ui-windowed-table');
            frame.scrollLeft = frame.scrollWidth;
          });
          await assertReachable(amount, 'the amount of the long row');
          // The whole text is the title of the row's text cell.
          const titles = await longRow.locator('td:nth-child(1) [title]').evaluateAll((els) => els.map((el) => el.getAttribute('title').length));
          assert.ok(Math.max(...titles) >= 10_000, JSON.stringify(titles));
          await shot(page, artifacts, '05-long-text-880');
          // The details show it whole, wrapped inside the dialog.
          await longRow.getByRole('button', { name: 'Öffnen' }).click();
          const details = page.getByRole('dialog', { name: 'Ausgabe – Details' });
          await details.getByText(/^Lange Beschreibung Wort/).waitFor({ timeout: 20_000 });
          const whole = await details.evaluate((el) => ({
            fits: el.scrollWidth <= el.clientWidth,
            length: Math.max(...Array.from(el.querySelectorAll('dd')).map((dd) => dd.textContent.length)),
          }));
          assert.equal(whole.fits, true, JSON.stringify(whole));
          assert.equal(whole.length, 10_000);
          await shot(page, artifacts, '06-details-long-text-880');
          await details.getByRole('button', { name: 'Schliessen' }).last().click();
          await details.waitFor({ state: 'detached' });

          // The reversed private expense and credit, found when asked for.
          await search.fill('');
          await count.filter({ hasText: countText(ROWS) }).waitFor();
          await page.getByLabel('Stornierte Belege anzeigen').check();
          await count.filter({ hasText: countText(ROWS + 2) }).waitFor({ timeout: 20_000 });
          await search.fill('storn');
          for (const reference of ['Taxi storniert', 'GS-STORNO']) {
            const row = table.locator('tbody tr', { hasText: reference });
            await row.getByText('Storniert', { exact: true }).waitFor();
          }
          await shot(page, artifacts, '07-reversed-880');
          await page.setViewportSize({ width: 1280, height: 800 });
          await shot(page, artifacts, '08-reversed-1280');
          await search.fill('');
          await scrollTable(table, 'end');
          // The two reversed rows are newer: the invoice is still the last row.
          const last = table.locator(`tbody tr[data-row-index="${ROWS + 1}"]`);
          assert.match(await last.innerText(), /R-ALT/);
          await assertReachable(last.getByRole('button', { name: 'Zahlung erfassen' }), 'the last row\'s action at 1280 × 800');
          await shot(page, artifacts, '09-last-row-1280');
          assert.deepEqual(await page.getByRole('alert').allInnerTexts(), []);
        },
      );
    },
  },
];
