import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

// Posting a manual booking on the journal screen against the real back end
// and seeing it listed. The test runs its own back end on its own HOME,
// prepared by `vantorine-test-store journal` (one tenant with the
// open year 2025, two accounts, a signed-in bookkeeper).

export const tests = [
  {
    name: 'a bookkeeper posts a manual booking and finds it in the journal',
    async run({ page, artifacts }) {
      await withPrivateBackend({
        page,
        artifacts,
        store: 'journal',
        section: 'journal',
        entry: 'journal.page.tsx',
        title: 'Journal',
      }, async (bridge) => {
        await page.goto(`${bridge.url}/journal/?tenant=e2e-tenant`);
        const journal = page.getByRole('region', { name: 'Journal' });
        await journal.getByText('Keine Buchungen für diese Auswahl.').waitFor();

        await page.getByRole('button', { name: 'Neue Buchung' }).click();
        await page.getByLabel('Datum', { exact: true }).fill('2025-03-07');
        await page.getByPlaceholder('0.00').fill("1'234.50");
        await page.getByPlaceholder('z. B. Büromaterial').fill('Bareinzahlung Bank');
        await page.getByLabel('Sollkonto').selectOption('e2e-bank');
        await page.getByLabel('Habenkonto').selectOption('e2e-cash');
        await page.getByText('Ausgeglichen', { exact: true }).waitFor();
        await page.getByRole('button', { name: 'Definitiv buchen' }).click();

        await page
          .getByRole('status')
          .filter({ hasText: 'Buchung wurde definitiv gebucht. Betrag, Datum und Kontierung bleiben unveränderbar.' })
          .waitFor();
        await journal.getByText('Bareinzahlung Bank').waitFor();
        await journal.getByText('Soll: 1020 – Bank').waitFor();
        await journal.getByText('Haben: 1000 – Kasse').waitFor();
        await journal.getByText('1 Eintrag', { exact: true }).waitFor();
        await page.screenshot({ path: path.join(artifacts, 'journal-posted.png'), fullPage: true });

        // The back end agrees.
        const listed = await bridge.backend.invoke('get_local_journal', { filter: {} });
        assert.deepEqual(
          listed.ok.map((e) => [e.status, e.bookedOn, e.description, e.totalMinor, e.documentNumber]),
          [['posted', '2025-03-07', 'Bareinzahlung Bank', 123450, null]],
        );
      });
    },
  },
];
