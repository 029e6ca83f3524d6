// A reviewer connects the tenant to WBS in the settings, opens "Dokumente"
// through the frame's navigation, synchronises the stand-in service's four
// documents, opens an invoice's details (its articles, its cleaned WBS data
// without the secret members), marks it historical, and marks the invoices
// before the active year in the bulk dialog with its count line; the back
// end agrees.
import assert from 'node:assert/strict';
import { backendAnswer, connectWbs, shot, shotsAtBothSizes, withWbsBackend } from './wbs_page.mjs';

const rowOf = (page, number) => page.locator('.wbs-documents tbody tr', { hasText: number });

export const tests = [
  {
    name: 'documents are synchronised, inspected and marked historical singly and in bulk',
    async run({ page, artifacts }) {
      await withWbsBackend({ page, artifacts, section: 'wbs-documents' }, async (bridge) => {
        await connectWbs(page);
        await page.locator('.desktop-nav-item', { hasText: 'Dokumente' }).click();
        const screen = page.getByRole('region', { name: 'Dokumente', exact: true });
        await screen.getByText('Keine lokal synchronisierten WBS-Dokumente gefunden.').waitFor({ timeout: 20_000 });
        await screen.getByText('WBS bleibt schreibgeschützt. Änderungen und Zahlungsstatus werden nicht an WBS übertragen.').waitFor();

        await page.getByRole('button', { name: 'Synchronisieren', exact: true }).click();
        await rowOf(page, 'R-2025-001').waitFor({ timeout: 60_000 });
        assert.equal(await page.getByRole('alert').count(), 0, 'the sync shows an error');
        const numbers = await page.locator('.wbs-documents tbody tr td:first-child').allInnerTexts();
        assert.deepEqual(numbers, ['A-2025-009', 'R-2025-002', 'R-2025-001', 'R-2024-117']);
        const cells = (await rowOf(page, 'R-2025-001').locator('td').allInnerTexts()).map((t) => t.trim());
        assert.deepEqual(cells.slice(0, 4), ['R-2025-001', 'Müller Garten AG', 'Rechnung', '14.03.25']);
        assert.match(cells[6], /^CHF\s1.290\.00$/);
        assert.equal((await rowOf(page, 'A-2025-009').locator('td').nth(2).innerText()).trim(), 'Angebot');
        await shotsAtBothSizes(page, artifacts, 'documents-01-synchronised', rowOf(page, 'R-2024-117'));
        // In a small window the table fits: every row's action stands inside
        // the window and the table has not been scrolled sideways.
        await page.setViewportSize({ width: 880, height: 640 });
        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        await page.locator('.desktop-nav-item', { hasText: 'Dokumente' }).click();
        await rowOf(page, 'R-2025-001').waitFor({ timeout: 20_000 });
        await shot(page, artifacts, 'documents-01a-opened-880');
        const wrap = page.locator('.wbs-documents .ui-dense-table-wrap');
        const fit = await wrap.evaluate((element) => ({
          overflow: element.scrollWidth - element.clientWidth,
          right: element.getBoundingClientRect().right,
          page: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        }));
        assert.ok(fit.overflow <= 1, `the table scrolls sideways by ${fit.overflow}px`);
        assert.ok(fit.page <= 1, `the page scrolls sideways by ${fit.page}px`);
        assert.ok(fit.right <= 880, `the table ends at ${fit.right}px`);
        for (const button of await page.locator('.wbs-documents tbody tr td:last-child button').all()) {
          const box = await button.boundingBox();
          assert.ok(box && box.x >= 0 && box.x + box.width <= 880, `an action lies outside the window: ${JSON.stringify(box)}`);
        }
        await page.setViewportSize({ width: 1280, height: 800 });

        // The frame's search holds each document under "Dokumente" and each
        // invoice under "Einnahmen" too; its entry opens the document here.
        await page.getByRole('searchbox', { name: 'Global suchen' }).fill('Müller Garten');
        const found = page.getByRole('listbox', { name: 'Suchergebnisse' });
        const inDocuments = found.getByRole('group', { name: 'Dokumente' }).getByRole('option', { name: /Rechnung R-2025-001/ });
        await inDocuments.waitFor({ timeout: 20_000 });
        await found.getByRole('group', { name: 'Einnahmen' }).getByRole('option', { name: /Rechnung R-2025-001/ }).waitFor();
        assert.equal(await found.getByRole('option').count(), 2);
        await shot(page, artifacts, 'documents-01b-search-1280');
        await inDocuments.click();
        const fromSearch = page.getByRole('dialog', { name: 'WBS-Dokumentdetails' });
        await fromSearch.getByText('Müller Garten AG').first().waitFor({ timeout: 20_000 });
        await fromSearch.getByRole('button', { name: 'Schliessen' }).click();
        await fromSearch.waitFor({ state: 'detached' });

        await rowOf(page, 'R-2025-001').getByRole('button', { name: 'Details öffnen' }).click();
        const dialog = page.getByRole('dialog', { name: 'WBS-Dokumentdetails' });
        await dialog.waitFor();
        const articles = dialog.getByRole('region', { name: 'Artikel / Positionen' });
        await articles.getByText('Gartenpflege').waitFor();
        await articles.getByText('Heckenschnitt').waitFor();
        await dialog.getByText('Vollständige WBS-Daten').click();
        await dialog.getByText('customer Name').waitFor();
        const data = await dialog.locator('.wbs-detail-data').innerText();
        assert.ok(!data.includes('nie-zeigen') && !/api ?Token/i.test(data) && !/secret/i.test(data), data);
        await shotsAtBothSizes(page, artifacts, 'documents-02-detail');
        await dialog.getByRole('button', { name: 'Als historisch markieren' }).click();
        await page.getByText('Das Dokument ist lokal als historisch markiert.').waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Historisch wieder aktivieren' }).waitFor();
        await dialog.getByRole('button', { name: 'Schliessen' }).click();
        await rowOf(page, 'R-2025-001').getByText('Historisch', { exact: true }).waitFor();

        await page.getByRole('button', { name: 'Alte Rechnungen historisieren' }).click();
        const batch = page.getByRole('dialog', { name: 'Alte Rechnungen historisieren' });
        await batch.getByText('Alle WBS-Rechnungen vor dem aktiven Geschäftsjahr werden nur lokal als historisch markiert.').waitFor();
        await shotsAtBothSizes(page, artifacts, 'documents-03-bulk-dialog');
        await batch.getByRole('button', { name: 'Historisch markieren' }).click();
        await page.getByText('1 Rechnung wurde lokal als historisch markiert.').waitFor({ timeout: 20_000 });
        await batch.waitFor({ state: 'detached' });
        await rowOf(page, 'R-2024-117').getByText('Historisch', { exact: true }).waitFor();
        assert.equal(await page.getByRole('alert').count(), 0);
        await shotsAtBothSizes(page, artifacts, 'documents-04-marked', rowOf(page, 'R-2024-117'));

        const documents = await backendAnswer(bridge, 'get_local_wbs_documents');
        assert.deepEqual(
          documents.map((d) => [d.documentNumber, d.localStatus]),
          [['A-2025-009', 'active'], ['R-2025-002', 'active'], ['R-2025-001', 'historical'], ['R-2024-117', 'historical']],
        );
        const status = await backendAnswer(bridge, 'get_local_wbs_connection_status');
        assert.ok(status.lastSyncedAt !== null && status.lastErrorCode === null, JSON.stringify(status));
      });
    },
  },
];
