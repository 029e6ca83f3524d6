// "Entwurf bearbeiten" on a draft with a stored receipt, reached through the
// real frame: while the draft's receipts cannot be read, the work list's
// action keeps the draft unopened and says so where the user is; nothing is
// lost, and once the receipts can be read the same action opens the form
// with the receipt listed.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

const PDF = [...Buffer.from('%PDF-1.7\n')].concat([0, 255]);
const FALLBACK = 'Entwurf konnte nicht zur Bearbeitung geöffnet werden.';

export const tests = [
  {
    name: 'a draft whose receipts cannot be read stays unopened, and opens with them once they can',
    async run({ page, artifacts }) {
      // The long book's store with a handful of entries; the draft with its
      // receipt is written through the commands.
      const entries = process.env.VANTORINE_E2E_ENTRIES;
      process.env.VANTORINE_E2E_ENTRIES = '5';
      try {
        await withPrivateBackend(
          { page, artifacts, store: 'long-journal', section: 'draft-receipts' },
          async (bridge) => {
            const created = await bridge.backend.invoke('create_local_journal_draft', {
              request: {
                input: {
                  bookedOn: '2025-06-16',
                  description: 'Entwurf mit Quittung',
                  lines: [
                    { accountId: 'a6000', debitMinor: 4200, creditMinor: 0 },
                    { accountId: 'a1020', debitMinor: 0, creditMinor: 4200 },
                  ],
                },
              },
            });
            assert.ok(created.ok, JSON.stringify(created));
            const DRAFT = created.ok.id;
            const imported = await bridge.backend.invoke('import_local_journal_attachment', {
              request: { journalEntryId: DRAFT, originalFileName: 'Quittung.pdf', bytes: PDF },
            });
            assert.ok(imported.ok, JSON.stringify(imported));

            // The receipts' read fails without a text of its own; every other call reaches the back end.
            let failing = true;
            let reads = 0;
            await page.route(`${bridge.url}/invoke`, async (route) => {
              const body = JSON.parse(route.request().postData() ?? '{}');
              if (body.cmd === 'list_local_journal_attachments' && body.args?.request?.journalEntryId === DRAFT) {
                reads += 1;
                if (failing) return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: null }) });
              }
              return route.continue();
            });

            await page.goto(bridge.url);
            await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
            await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
            const worklist = page.getByRole('table', { name: 'Arbeitsliste' });
            const draftRow = worklist.getByRole('row', { name: /Entwurf mit Quittung/ });
            await draftRow.waitFor();
            await draftRow.getByRole('button', { name: 'Entwurf bearbeiten' }).click();

            await page.getByRole('alert').filter({ hasText: FALLBACK }).waitFor();
            assert.equal(reads, 1);
            assert.equal(await page.getByRole('dialog', { name: 'Entwurf bearbeiten' }).count(), 0);
            await page.screenshot({ path: path.join(artifacts, 'draft-receipts-refused.png') });

            // Nothing was changed: the draft and its receipt are as stored.
            const listed = await bridge.backend.invoke('list_local_journal_attachments', { request: { journalEntryId: DRAFT } });
            assert.deepEqual(listed.ok.map((a) => a.originalFileName), ['Quittung.pdf']);
            const journal = await bridge.backend.invoke('get_local_journal', { filter: { status: 'draft' } });
            assert.deepEqual(
              journal.ok.filter((e) => e.id === DRAFT).map((e) => [e.status, e.totalMinor, e.description]),
              [['draft', 4200, 'Entwurf mit Quittung']],
            );

            // Readable again: the same action opens the form with the stored receipt.
            failing = false;
            await draftRow.getByRole('button', { name: 'Entwurf bearbeiten' }).click();
            const dialog = page.getByRole('dialog', { name: 'Entwurf bearbeiten' });
            await dialog.waitFor();
            await dialog.getByText('Quittung.pdf', { exact: false }).waitFor();
            assert.equal(await page.getByRole('alert').filter({ hasText: FALLBACK }).count(), 0);
            await page.screenshot({ path: path.join(artifacts, 'draft-receipts-opened.png') });
            await page.setViewportSize({ width: 880, height: 640 });
            await page.screenshot({ path: path.join(artifacts, 'draft-receipts-opened-880.png') });
            await page.unroute(`${bridge.url}/invoke`);
          },
        );
      } finally {
        if (entries === undefined) delete process.env.VANTORINE_E2E_ENTRIES;
        else process.env.VANTORINE_E2E_ENTRIES = entries;
      }
    },
  },
];
