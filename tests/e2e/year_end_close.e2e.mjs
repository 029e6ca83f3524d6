// A tenant administrator closes the year 2025 from its card on the
// fiscal-year page, reached through the frame (Einstellungen › Buchhaltung ›
// Geschäftsjahre): the empty workpaper is marked reviewed, "2. Abschlussprüfung"
// shows the technical checks, the preview table puts the year's profit on
// 2800, both confirmations open "Abschlussbuchung vorbereiten", and the
// waiting close ("Archivversion 1") is what the card shows after a reload;
// the successor's card offers "Jahresarchiv fortsetzen" instead of its
// activation. The archive, its reports and the reopening follow once the
// archive commands are served (skipped while they answer "not found").
// Screenshots at 1280×800 and 880×640; the back end agrees.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

const WORKPAPER = 'Abschreibungen und Wertberichtigungen';
const PANEL = 'Jahresabschluss Geschäftsjahr 2025';

async function openYears(page) {
  await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Buchhaltung' }).click();
  const card = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
  await card.waitFor({ timeout: 20_000 });
  return card;
}

async function noAlert(page, where) {
  assert.deepEqual(await page.getByRole('alert').allInnerTexts(), [], `${where} shows an error`);
}

async function shots(page, artifacts, name, ...parts) {
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    for (const [index, part] of parts.entries()) {
      await part.scrollIntoViewIfNeeded();
      const suffix = parts.length > 1 ? `-${index + 1}` : '';
      await page.screenshot({ path: path.join(artifacts, `year-end-close-${name}-${width}${suffix}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

function notServed(answer) {
  return typeof answer?.err === 'string' && /^Command [a-z_]+ not found$/.test(answer.err);
}

export const tests = [
  {
    name: 'the checked year is previewed, its close prepared and kept waiting for its archive',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, testBinary: 'test_year_end', suite: 'CloseBrowserTestStore', section: 'year-end-close' },
        async (bridge) => {
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          let card = await openYears(page);
          const workpaper = card.getByRole('region', { name: WORKPAPER });
          await workpaper.getByRole('heading', { name: WORKPAPER }).waitFor({ timeout: 20_000 });
          await workpaper.getByLabel('Keine Abschreibung oder Wertminderung zu erfassen').check();
          await workpaper.getByRole('status').filter({ hasText: 'Zwischenstand gespeichert' }).waitFor({ timeout: 20_000 });
          await workpaper.getByRole('button', { name: '2. Abschlussprüfung' }).click();

          const panel = page.getByRole('region', { name: PANEL });
          await panel.getByText('Technische Abschlussprüfung').waitFor({ timeout: 20_000 });
          await panel.getByText('Erledigt', { exact: true }).nth(8).waitFor({ timeout: 20_000 });
          assert.equal(await panel.getByText('Erledigt', { exact: true }).count(), 9);
          await panel.getByText('Hinweis', { exact: true }).first().waitFor();
          await noAlert(page, 'the checks');
          await shots(page, artifacts, '01-checks', panel.getByText('Technische Abschlussprüfung'), panel.getByLabel('Ergebnis auf Konto übertragen'));

          assert.equal(await panel.getByLabel('Ergebnis auf Konto übertragen').inputValue(), 'a2800');
          await panel.getByRole('button', { name: 'Abschlussvorschau laden' }).click();
          await panel.getByText('Unveränderbare Abschlussvorschau').waitFor({ timeout: 20_000 });
          await panel.getByText(/^Jahresgewinn: CHF\s600\.00$/).waitFor();
          const rows = await panel.getByRole('row').allInnerTexts();
          const separator = await apostrophe(page);
          assert.deepEqual(
            rows.map((row) => row.replace(/\s+/g, ' ').trim()),
            [
              'Konto Soll Haben',
              "3000 – Dienstleistungserlöse CHF 1’000.00 —",
              '6000 – Büromaterial — CHF 400.00',
              '2800 – Eigenkapital — CHF 600.00',
            ].map((row) => row.replace(/’/g, separator)),
          );
          const start = panel.getByRole('button', { name: 'Abschlussbuchung vorbereiten' });
          assert.equal(await start.isDisabled(), true);
          await panel.getByLabel('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.').check();
          await panel.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
          assert.equal(await start.isDisabled(), false);
          await noAlert(page, 'the preview');
          await shots(page, artifacts, '02-preview', panel.getByText('Unveränderbare Abschlussvorschau'), start);

          await start.click();
          await panel.getByText('Jahresabschluss fortsetzen').waitFor({ timeout: 30_000 });
          await panel.getByText('Archivversion 1', { exact: true }).waitFor();
          await panel.getByRole('status').filter({ hasText: 'Speichern Sie nun das Jahresarchiv.' }).waitFor();
          await noAlert(page, 'the prepared close');
          await shots(page, artifacts, '03-pending', panel);

          // After a reload the card shows the waiting close; the successor waits too.
          await page.reload();
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          card = await openYears(page);
          const pending = card.getByRole('region', { name: PANEL });
          await pending.getByText('Jahresabschluss fortsetzen').waitFor({ timeout: 20_000 });
          await pending.getByText('Archivversion 1', { exact: true }).waitFor();
          const successor = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
          await successor.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).waitFor();
          assert.equal(await successor.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).count(), 0);
          // While the year is closing it stays the working year, and screens that book into the
          // open working year say so in their own place; the fiscal years show no error.
          await noAlert(page.getByRole('region', { name: 'Geschäftsjahre' }), 'the reloaded years');
          await shots(page, artifacts, '04-reloaded', pending, successor);

          const years = await bridge.backend.invoke('get_local_fiscal_year_management', {});
          assert.ok('ok' in years, JSON.stringify(years));
          const closing = years.ok.find((y) => y.fiscalYearId === 'fy1');
          assert.equal(closing.status, 'closing');
          assert.deepEqual([closing.closeRunSummary.status, closing.closeRunSummary.archiveVersion, closing.closeRunSummary.archiveStatus], ['archive_pending', 1, 'pending']);
          const next = years.ok.find((y) => y.fiscalYearId !== 'fy1');
          assert.deepEqual([next.startsOn, next.endsOn, next.status], ['2026-01-01', '2026-12-31', 'open']);

          // The archive: only once its commands are served.
          const probe = await bridge.backend.invoke('get_local_year_end_archives', { request: { fiscalYearId: 'fy1' } });
          if (notServed(probe)) {
            await pending.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
            await pending.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).click();
            await pending.getByRole('alert').filter({ hasText: 'Diese Funktion ist in dieser Version noch nicht verfügbar.' }).waitFor({ timeout: 20_000 });
            await pending.getByText('Jahresabschluss fortsetzen').waitFor();
            await shots(page, artifacts, '05-archive-not-served', pending);
            return;
          }
          assert.fail('the archive commands are served: walk the archive, its report and the reopening here');
        },
      );
    },
  },
];

/** The group separator the browser's de-CH format writes. */
async function apostrophe(page) {
  return page.evaluate(() => new Intl.NumberFormat('de-CH').format(1000).replace(/\d/g, ''));
}
