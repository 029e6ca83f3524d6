import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { signIn, startDevLoginService } from './dev_login.mjs';

// A reviewer opens "Daten & Sicherung" through the frame's navigation,
// chooses a backup of the tenant in the open dialog, sees what it holds,
// confirms that the local data is replaced and prepares the restore up to its
// success line. From then on the frame shows on every page that a restore
// waits for the restart, until the reviewer discards it on the same page.
// Prepared again and restarted, the application asks for the sign-in and then
// says once, with the backup's date, that the restore was applied. The store (one tenant with data, a signed-in admin with
// review) and the backup are prepared by `vantorine-test-store portable-restore`.

export const tests = [
  {
    name: 'a reviewer prepares the restore of a verified backup from the data-and-backup page',
    async run({ page, artifacts }) {
      const out = mkdtempSync(path.join(os.tmpdir(), 'vantorine-e2e-restore-'));
      const backup = path.join(out, 'Sicherung Muster.vtbackup');
      process.env.VANTORINE_E2E_BACKUP = backup;
      try {
        await withPrivateBackend({
          page,
          artifacts,
          store: 'portable-restore',
          section: 'portable-restore',
        }, async (firstBridge, _env, restart) => {
          let bridge = firstBridge;
          assert.ok(existsSync(backup), 'the preparation wrote no backup');
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
          await page.getByRole('tab', { name: 'Unternehmen' }).click();
          const entry = page.getByRole('region', { name: 'Daten & Sicherung', exact: true });
          const section = entry.getByRole('region', { name: 'Daten und Sicherung' });
          await section.locator('.portable-backup-summary').first().getByText('Muster Treuhand AG').waitFor({ timeout: 20_000 });

          // Chooses the backup in the open dialog and prepares its restore up
          // to the success line; the first time it checks what the preview shows.
          const chooseAndPrepare = async (firstTime) => {
            const answered = await fetch(new URL('/__test/dialog-answers', bridge.url), {
              method: 'POST',
              headers: { 'Content-Type': 'application/json' },
              body: JSON.stringify({ paths: [backup] }),
            });
            assert.equal(answered.status, 200);
            await section.getByRole('button', { name: 'Sicherung auswählen' }).click();
            const preview = section.locator('.portable-backup-restore-preview');
            await preview.waitFor({ timeout: 60_000 });
            await preview.getByText('Geprüfte Sicherung · erstellt am').waitFor();
            const row = (label) => preview.locator('div', { has: page.locator('dt', { hasText: label }) }).locator('dd');
            assert.equal(await row('Mandant').innerText(), 'Muster Treuhand AG');
            assert.equal(await row('Journalbuchungen').innerText(), '1');
            assert.equal(await row('Belegdateien').innerText(), '1');

            const prepare = preview.getByRole('button', { name: 'Wiederherstellung vorbereiten' });
            assert.equal(await prepare.isDisabled(), true, 'replacing local data needs the confirmation first');
            await preview.getByLabel(/Ich bestätige, dass die vorhandenen lokalen Buchhaltungsdaten/).check();
            if (firstTime) await page.screenshot({ path: path.join(artifacts, 'portable-restore-chosen.png'), fullPage: true });
            await prepare.click();
            await section
              .getByRole('status')
              .filter({
                hasText:
                  'Die Wiederherstellung wurde vorbereitet. Zuvor wurde eine lokale Rettungskopie erstellt. Bitte starte Vantorine jetzt neu.',
              })
              .waitFor({ timeout: 60_000 });
          };
          await chooseAndPrepare(true);
          assert.equal(await section.getByRole('alert').count(), 0, 'the page shows an error');
          const pendingText =
            'Eine Wiederherstellung ist vorbereitet. Starten Sie Vantorine neu, um sie abzuschliessen, oder verwerfen Sie sie in Einstellungen › Daten & Sicherung.';
          const banner = page.locator('.restore-pending-banner');
          await banner.getByText(pendingText).waitFor({ timeout: 20_000 });
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-prepared.png'), fullPage: true });

          // Every page carries the banner, at both window sizes.
          await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
          await banner.waitFor();
          assert.equal(await banner.innerText(), pendingText);
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-banner-accounting.png') });
          await page.setViewportSize({ width: 880, height: 640 });
          await page.locator('.desktop-nav-item', { hasText: 'Übersicht' }).click();
          await banner.waitFor();
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-banner-880.png') });
          await page.setViewportSize({ width: 1280, height: 800 });

          // Signing out while the restore waits: the back end refuses to end the
          // session, so the page stays signed in and says why, never "abgemeldet"
          // beside the failure; a reload shows the same.
          await page.locator('.desktop-sidebar-footer').getByRole('button', { name: 'Abmelden' }).click();
          const refused = page.locator('.desktop-notice.is-error', {
            hasText: 'Die lokale Abmeldung konnte nicht abgeschlossen werden.',
          });
          await refused.waitFor({ timeout: 20_000 });
          assert.match(await refused.innerText(), /Eine Wiederherstellung ist vorbereitet\./);
          await page.locator('.desktop-application').waitFor();
          assert.equal(await page.getByText('Sie sind abgemeldet').count(), 0);
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-sign-out-refused.png') });
          await page.reload();
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await banner.waitFor();

          // Discarded on the data-and-backup page: the banner goes.
          await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
          await page.getByRole('tab', { name: 'Unternehmen' }).click();
          await section.getByRole('button', { name: 'Vorbereitete Wiederherstellung verwerfen' }).click();
          await section
            .getByRole('status')
            .filter({ hasText: 'Die vorbereitete Wiederherstellung wurde verworfen. Die lokalen Daten bleiben unverändert.' })
            .waitFor({ timeout: 20_000 });
          await banner.waitFor({ state: 'detached' });
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-discarded.png'), fullPage: true });

          // Prepared again, then the restart: the restored store holds no
          // sign-in, so the frame asks for one; after it the frame says once
          // which backup is now in force.
          await chooseAndPrepare(false);
          await banner.waitFor({ timeout: 20_000 });
          bridge = await restart();
          const service = startDevLoginService();
          try {
            await service.ready;
            await signIn({ page, url: bridge.url, bridge }, { tenant: 'e2e-tenant', displayName: 'Muster Treuhand AG' });
            // The frame exchanges the code with the service after the callback.
            await page.locator('.desktop-application').waitFor({ timeout: 30_000 });
          } finally {
            service.stop();
          }
          const day = new Intl.DateTimeFormat('de-CH', {
            timeZone: 'Europe/Zurich',
            day: '2-digit',
            month: '2-digit',
            year: 'numeric',
          }).format(new Date());
          const appliedText = `Die Wiederherstellung der Sicherung vom ${day} wurde angewendet.`;
          const applied = page.locator('.restore-applied-notice');
          await applied.getByText(appliedText, { exact: true }).waitFor({ timeout: 20_000 });
          assert.equal(await page.locator('.restore-pending-banner').count(), 0, 'the restore still shows as pending');
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-applied.png') });
          await page.setViewportSize({ width: 880, height: 640 });
          await applied.waitFor();
          await page.screenshot({ path: path.join(artifacts, 'portable-restore-applied-880.png') });
          await page.setViewportSize({ width: 1280, height: 800 });
          // The notice moves with the pages until it is dismissed, and a reload
          // (the back end gave it once) does not bring it back.
          await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
          await applied.getByText(appliedText, { exact: true }).waitFor();
          await applied.getByRole('button', { name: 'Hinweis zur Wiederherstellung schliessen' }).click();
          await applied.waitFor({ state: 'detached' });
          await page.reload();
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.locator('.desktop-top-bar').waitFor();
          await page.waitForTimeout(500);
          assert.equal(await page.locator('.restore-applied-notice').count(), 0, 'the notice came back');
        });
      } finally {
        delete process.env.VANTORINE_E2E_BACKUP;
        rmSync(out, { recursive: true, force: true });
      }
    },
  },
];
