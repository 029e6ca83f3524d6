// A year still open after its end, the usual time of its close: a bookkeeper
// reverses an entry of it from the journal, reached through the real frame.
// The dialog names the date the counter-entry takes (the year's last day, not
// today), the reason is typed as a person types it, and the journal and the
// back end show the counter-entry on that day in the entry's year. The
// store's year is 2025; every day this test runs on lies after it.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

const SIZES = [
  [1280, 800],
  [880, 640],
];

async function shots(page, artifacts, name) {
  for (const [width, height] of [...SIZES].reverse()) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: path.join(artifacts, `reversal-dates-${name}-${width}x${height}.png`) });
  }
}

export const tests = [
  {
    name: 'an entry of a year open after its end is reversed on the year\'s last day, as its dialog says',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, store: 'reversal-dates', section: 'reversal-dates' }, async (bridge) => {
        await page.setViewportSize({ width: 1280, height: 800 });
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        const row = journal.locator('tbody tr', { hasText: 'Büromaterial bar' });
        await row.waitFor({ timeout: 20_000 });

        await row.getByRole('button', { name: /^Aktionen für / }).click();
        await page.getByRole('menuitem', { name: 'Storno buchen' }).click();
        const dialog = page.getByRole('dialog', { name: 'Storno buchen' });
        await dialog.waitFor();
        const subject = dialog.locator('dl[aria-label="Wird storniert"]');
        const dated = subject.locator('div', { hasText: 'Datum der Gegenbuchung' }).locator('dd');
        assert.equal(await dated.innerText(), '31.12.2025 (letzter Tag des Geschäftsjahres)');
        assert.equal(await dialog.getByRole('alert').count(), 0, 'the dialog opens without a refusal');

        // The reason typed as a person does: a click into the field, typing, Tab on to the buttons.
        const reason = dialog.getByLabel('Stornogrund');
        await reason.click();
        await page.keyboard.type('Doppelt erfasst');
        assert.equal(await reason.inputValue(), 'Doppelt erfasst');
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null);
        assert.ok(focused, 'Tab keeps the focus in the dialog');
        await shots(page, artifacts, '01-dialog');
        await page.setViewportSize({ width: 1280, height: 800 });
        await dialog.getByRole('button', { name: 'Storno buchen' }).click();

        await page
          .getByRole('status')
          .filter({ hasText: 'Stornobuchung wurde als nachvollziehbare Gegenbuchung erstellt.' })
          .waitFor({ timeout: 20_000 });
        await dialog.waitFor({ state: 'detached' });
        const counterRow = journal.locator('tbody tr', { hasText: 'Storno: Doppelt erfasst' });
        await counterRow.waitFor();
        assert.match(await counterRow.innerText(), /31\.12\.(2025|25)/);
        await shots(page, artifacts, '02-journal');

        // The back end booked it so, in the entry's year.
        const listed = await bridge.backend.invoke('get_local_journal', { filter: {} });
        const rows = listed.ok.map((e) => [e.description, e.status, e.bookedOn, e.fiscalYearId]);
        assert.deepEqual(rows.sort(), [
          ['Büromaterial bar', 'reversed', '2025-03-07', 'fy1'],
          ['Storno: Doppelt erfasst', 'posted', '2025-12-31', 'fy1'],
        ]);
      });
    },
  },
];
