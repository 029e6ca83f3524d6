// A year of 50,000 entries (VANTORINE_E2E_ENTRIES) in the journal, reached
// through the real frame in the smallest window (880 × 640): the first rows
// show, the table scrolls to its last row and opens it by keyboard, the count
// follows the search, a 10,000-character description leaves its row's amount
// in view, and the last rows' actions of the journal, its work list and the
// chart are reached without scrolling the page sideways.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { assertReachable, countText, scrollTable } from './windowed_table.mjs';

const ENTRIES = Number(process.env.VANTORINE_E2E_ENTRIES ?? 50_000);

const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `long-book-${name}.png`) });

export const tests = [
  {
    name: 'a year of 50,000 entries opens, scrolls, searches and keeps every action in reach at 880 × 640',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'long-journal', section: 'long-book' },
        async (bridge) => {
          await page.setViewportSize({ width: 880, height: 640 });
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
          const journal = page.getByRole('region', { name: 'Journal', exact: true });
          const table = journal.getByRole('table', { name: 'Journalbuchungen' });
          const count = journal.locator('.journal-count');

          // The first rows, and only about a frame's worth of them in the page.
          await table.locator('tbody tr[data-row-index="0"]').waitFor({ timeout: 60_000 });
          assert.match(await count.innerText(), countText(ENTRIES, 'Eintrag', 'Einträge'));
          assert.equal(await table.getAttribute('aria-rowcount'), String(ENTRIES + 1));
          const rendered = await table.locator('tbody tr[data-row-index]').count();
          assert.ok(rendered > 0 && rendered < 60, `${rendered} rows in the page`);
          await shot(page, artifacts, '01-journal-880');

          // The end of the year's list by scrolling, and the last row by keyboard.
          await scrollTable(table, 'end');
          const lastRow = table.locator(`tbody tr[data-row-index="${ENTRIES - 1}"]`);
          await lastRow.waitFor();
          assert.equal(await lastRow.getAttribute('aria-rowindex'), String(ENTRIES + 1));
          // Its row menu is clickable where it is: no sideways page scroll, inside the window.
          const lastMenu = lastRow.getByRole('button', { name: /^Aktionen für / });
          await assertReachable(lastMenu, 'the last journal row\'s menu');
          await shot(page, artifacts, '02-journal-end-880');
          await lastMenu.click();
          await page.getByRole('menuitem', { name: 'Details' }).click();
          const details = page.getByRole('dialog', { name: 'Buchung öffnen' });
          await details.waitFor();
          await details.getByRole('button', { name: 'Schliessen' }).click();
          // The focus is back on the menu that opened the details.
          assert.equal(await lastMenu.evaluate((el) => el === document.activeElement), true);

          const firstRow = () => table.locator('tbody tr[data-row-index="0"]');
          await table.evaluate((element) => {
            element.closest('.ui-windowed-table').scrollTop = 0;
          });
          await firstRow().focus();
          await page.keyboard.press('End');
          await lastRow.waitFor();
          assert.equal(await lastRow.evaluate((el) => el === document.activeElement), true);
          await page.keyboard.press('Enter');
          await details.waitFor();
          await details.getByRole('button', { name: 'Schliessen' }).click();

          // The count follows the local search.
          const search = journal.getByLabel('Suche', { exact: true });
          await search.fill('Kundentermin');
          await count.filter({ hasText: /^50 Einträge$/ }).waitFor();
          assert.equal(await table.getAttribute('aria-rowcount'), '51');
          await table.locator('tbody tr[data-row-index="0"]', { hasText: 'Kundentermin' }).waitFor();
          await shot(page, artifacts, '03-journal-search-880');

          // A 10,000-character description is cut in its row, whose amount stays in view.
          await search.fill('Lange Beschreibung');
          await count.filter({ hasText: /^1 Eintrag$/ }).waitFor();
          const longRow = table.locator('tbody tr[data-row-index="0"]');
          const rowBox = await longRow.boundingBox();
          assert.ok(rowBox && rowBox.height <= 60, `the long row is ${JSON.stringify(rowBox)}`);
          const amount = longRow.locator('.amount-value');
          assert.match(await amount.innerText(), /CHF/);
          await amount.evaluate((el) => el.closest('.ui-windowed-table').scrollIntoView({ block: 'nearest' }));
          // Neither cut by the frame nor covered by the pinned menu column.
          await assertReachable(amount, 'the amount of the long row');
          await shot(page, artifacts, '04-journal-long-text-880');
          // The details show the whole text, wrapped inside the dialog.
          await longRow.getByRole('button', { name: /^Aktionen für / }).click();
          await page.getByRole('menuitem', { name: 'Details' }).click();
          await details.waitFor();
          const whole = await details.evaluate((el) => ({
            text: el.textContent.includes('Lange Beschreibung Wort Wort'),
            fits: el.scrollWidth <= el.clientWidth,
            length: Math.max(...Array.from(el.querySelectorAll('p, dd')).map((p) => p.textContent.length)),
          }));
          assert.deepEqual([whole.text, whole.fits], [true, true], JSON.stringify(whole));
          assert.ok(whole.length >= 10_000, `the details cut the text to ${whole.length} characters`);
          await shot(page, artifacts, '05-details-long-text-880');
          await details.getByRole('button', { name: 'Schliessen' }).click();
          await search.fill('');
          await count.filter({ hasText: countText(ENTRIES, 'Eintrag', 'Einträge') }).waitFor();

          // The work list's last row: its actions pinned at the right edge of its frame.
          const worklist = page.getByRole('table', { name: 'Arbeitsliste' });
          await scrollTable(worklist, 'end');
          const draftRow = worklist.locator('tbody tr[data-row-index]').last();
          await assertReachable(draftRow.getByRole('button', { name: 'Endgültig buchen' }), 'the work list\'s last action');
          // Too wide for this window, the list opens at its first column, what
          // each row is, its actions pinned beside; scrolled to its right end
          // (the frame's own sideways scroll, not the page's) the actions lie
          // beside the amount and the status, covering neither.
          const frameOf = (table) => table.evaluate((element) => element.closest('.ui-windowed-table').scrollLeft);
          assert.equal(await frameOf(worklist), 0, 'the work list opens scrolled sideways');
          await worklist.evaluate((element) => {
            const frame = element.closest('.ui-windowed-table');
            frame.scrollLeft = frame.scrollWidth;
          });
          const uncovered = await draftRow.evaluate((row) => {
            const cells = Array.from(row.children);
            const pinned = cells.find((td) => td.classList.contains('ui-table-pinned')).getBoundingClientRect();
            const frame = row.closest('.ui-windowed-table').getBoundingClientRect();
            // Amount and status: the two columns before the pinned actions.
            const index = cells.findIndex((td) => td.classList.contains('ui-table-pinned'));
            return cells
              .slice(index - 2, index)
              .map((td) => {
                const box = td.getBoundingClientRect();
                return box.right <= pinned.left + 1 && box.left >= frame.left - 1;
              });
          });
          assert.ok(uncovered.length === 2 && uncovered.every(Boolean), `the work list's amount or status is covered: ${uncovered}`);
          await shot(page, artifacts, '06-worklist-880');

          // The chart's last account: "Bearbeiten" and "Löschen" in reach.
          await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
          await page.getByRole('tab', { name: 'Buchhaltung' }).click();
          const chart = page.getByRole('table', { name: 'Kontonummer – Kontobezeichnung' });
          await chart.locator('tbody tr[data-row-index]').first().waitFor({ timeout: 20_000 });
          await scrollTable(chart, 'end');
          const lastAccount = chart.locator('tbody tr[data-row-index]').last();
          await assertReachable(lastAccount.getByRole('button', { name: 'Löschen' }), 'the chart\'s last delete');
          await assertReachable(lastAccount.getByRole('button', { name: 'Bearbeiten' }), 'the chart\'s last edit');
          await shot(page, artifacts, '07-chart-880');
          await lastAccount.getByRole('button', { name: 'Bearbeiten' }).click();
          const edit = page.getByRole('dialog', { name: 'Konto bearbeiten' });
          await edit.waitFor();
          // The dialog starts at its first field.
          assert.equal(await edit.getByLabel('Kontonummer').evaluate((el) => el === document.activeElement || el.disabled), true);
          await edit.getByRole('button', { name: 'Abbrechen' }).click();
        },
      );
    },
  },
];
