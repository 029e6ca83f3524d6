import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

// A reviewer opens "Daten & Sicherung" through the frame's navigation, sees
// what the backup holds, confirms the unencrypted file and writes a verified
// backup, following its progress to the success line. The store (one tenant
// with three receipts, a signed-in admin with review) is prepared by
// `vantorine-test-store portable-backup`.

export const tests = [
  {
    name: 'a reviewer writes a verified backup from the data-and-backup page',
    async run({ page, artifacts }) {
      const out = mkdtempSync(path.join(os.tmpdir(), 'vantorine-e2e-backup-'));
      const target = path.join(out, 'Sicherung Muster.vtbackup');
      try {
        await withPrivateBackend({
          page,
          artifacts,
          store: 'portable-backup',
          section: 'portable-backup',
        }, async (bridge) => {
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
          await page.getByRole('tab', { name: 'Unternehmen' }).click();
          const entry = page.getByRole('region', { name: 'Daten & Sicherung', exact: true });
          await entry.getByText('Lokale Sicherung und Wiederherstellung dieses Mandanten').waitFor();
          const section = entry.getByRole('region', { name: 'Daten und Sicherung' });
          const summary = section.locator('.portable-backup-summary').first();
          await summary.getByText('Muster Treuhand AG').waitFor({ timeout: 20_000 });
          const row = (label) => summary.locator('div', { has: page.locator('dt', { hasText: label }) }).locator('dd');
          assert.equal(await row('Journalbuchungen').innerText(), '2');
          assert.equal(await row('Entwürfe').innerText(), '1');
          assert.equal(await row('Belegdateien').innerText(), '3');
          // No estimate of the file's size: no answer holds it, and a wrong one misleads.
          assert.equal(await summary.locator('dt', { hasText: 'Geschätzte Dateigrösse' }).count(), 0);

          const create = section.getByRole('button', { name: 'Sicherung erstellen' });
          assert.equal(await create.isDisabled(), true, 'the backup needs the acknowledgement first');
          await section.getByLabel('Ich verstehe, dass die Sicherungsdatei unverschlüsselt gespeichert wird.').check();
          await page.screenshot({ path: path.join(artifacts, 'portable-backup-before.png'), fullPage: true });

          const answered = await fetch(new URL('/__test/dialog-answers', bridge.url), {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify({ paths: [target] }),
          });
          assert.equal(answered.status, 200);
          await create.click();
          await section
            .getByRole('status')
            .filter({ hasText: 'Die Sicherung wurde erstellt und vor dem Abschluss vollständig geprüft.' })
            .waitFor({ timeout: 60_000 });
          // One status line after the backup: the success, not the progress beside it.
          assert.equal(await section.getByRole('status').count(), 1);
          assert.equal(await section.getByRole('alert').count(), 0, 'the page shows an error');
          assert.equal(await row('Belegdateien').innerText(), '3');
          await page.setViewportSize({ width: 880, height: 640 });
          await page.screenshot({ path: path.join(artifacts, 'portable-backup-written-880.png'), fullPage: true });
          await page.setViewportSize({ width: 1280, height: 800 });
          await page.screenshot({ path: path.join(artifacts, 'portable-backup-written.png'), fullPage: true });

          assert.ok(existsSync(target), 'no backup file at the chosen path');
          assert.equal(readFileSync(target).subarray(0, 4).toString('latin1'), 'PK\x03\x04');
        });
      } finally {
        rmSync(out, { recursive: true, force: true });
      }
    },
  },
];
