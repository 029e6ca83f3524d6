// A tenant administrator closes the year 2025 from its card on the
// fiscal-year page, reached through the frame (Einstellungen › Buchhaltung ›
// Geschäftsjahre): the empty workpaper is marked reviewed, "2. Abschlussprüfung"
// shows the technical checks, the preview table puts the year's profit on
// 2800, both confirmations open "Abschlussbuchung vorbereiten", and the
// waiting close ("Archivversion 1") is what the card shows after a reload;
// the successor's card names the wait and leads to the close, whose
// "Jahresarchiv fortsetzen" is the one on the page. Then "Jahresarchiv fortsetzen": a cancelled choice keeps the
// close waiting, a chosen file seals it (the year closed, version 1 listed),
// the income statement is read back from the file, the reopening supersedes
// the version and the next close seals version 2 beside it, the superseded
// one still readable. Screenshots at 1280×800 and 880×640; the back end
// agrees, and its archive answers carry the keys the typed contract declares.
import assert from 'node:assert/strict';
import path from 'node:path';
import { compare, loadContract } from './contract_shapes.mjs';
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

/** The paths the back end's next file dialogs answer with. */
async function answerDialogs(bridge, paths) {
  const answered = await fetch(new URL('/__test/dialog-answers', bridge.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ paths }),
  });
  assert.equal(answered.status, 200);
}

export const tests = [
  {
    name: 'the checked year is closed, archived, read back, reopened and archived again',
    async run({ page, artifacts }) {
      const { RESULT_SHAPES } = await loadContract();
      const contract = (cmd, answer) => assert.deepEqual(compare(cmd, RESULT_SHAPES[cmd], answer), [], `${cmd} against the contract`);
      await withPrivateBackend(
        { page, artifacts, store: 'year-end-close', section: 'year-end-close' },
        async (bridge, env) => {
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
          // The kit's table writes its headings in capitals: their names are compared as the page holds them.
          assert.deepEqual(await panel.getByRole('columnheader').allTextContents(), ['Konto', 'Soll', 'Haben']);
          const rows = (await panel.getByRole('row').allInnerTexts()).slice(1);
          const separator = await apostrophe(page);
          assert.deepEqual(
            rows.map((row) => row.replace(/\s+/g, ' ').trim()),
            [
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
          await successor.getByRole('button', { name: 'Zum Jahresabschluss' }).waitFor();
          assert.equal(await successor.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).count(), 0);
          assert.equal(await page.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).count(), 1);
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

          // The archive. A cancelled choice keeps the close waiting.
          const yearsRegion = page.getByRole('region', { name: 'Geschäftsjahre' });
          const archiveBox = pending.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.');
          const continueArchive = pending.getByRole('button', { name: 'Jahresarchiv fortsetzen' });
          assert.equal(await continueArchive.isDisabled(), true);
          await archiveBox.check();
          await continueArchive.click();
          await pending
            .getByRole('status')
            .filter({ hasText: 'Die Archivwahl wurde abgebrochen. Der Abschluss bleibt vorbereitet und kann hier sicher fortgesetzt werden.' })
            .waitFor({ timeout: 20_000 });
          await noAlert(yearsRegion, 'the cancelled archive');

          // Saved: the year is closed, its archive version sealed and listed.
          const first = path.join(env.HOME, 'Jahresarchiv 2025.vtarchive');
          await answerDialogs(bridge, [first]);
          const archived = page.waitForResponse(
            (response) => response.url().endsWith('/invoke') && response.request().postDataJSON()?.cmd === 'create_local_year_end_archive',
          );
          await continueArchive.click();
          const created = await (await archived).json();
          assert.ok('ok' in created && created.ok !== null, JSON.stringify(created));
          contract('create_local_year_end_archive', created.ok);
          const closed = card.getByRole('region', { name: PANEL });
          await closed.getByText('Geschlossenes Geschäftsjahr').waitFor({ timeout: 60_000 });
          await page.getByText('Der Jahresabschluss wurde gespeichert. Das Folgejahr ist jetzt das aktive Arbeitsjahr.').first().waitFor({ timeout: 20_000 });
          await closed.getByRole('radio', { name: 'Version 1 – versiegelt' }).waitFor({ timeout: 20_000 });
          await shots(page, artifacts, '05-sealed', closed.getByText('Geschlossenes Geschäftsjahr'), closed.getByText('Archivversionen'));
          await noAlert(yearsRegion, 'the sealed year');
          // The chart's panels load again for the new working year: no error is left on the page.
          for (let tries = 0; (await page.getByRole('alert').count()) > 0; tries++) {
            if (tries === 100) await noAlert(page, 'the sealed year');
            await page.waitForTimeout(200);
          }
          const sealed = await bridge.backend.invoke('get_local_fiscal_year_management', {});
          const sealedYear = sealed.ok.find((y) => y.fiscalYearId === 'fy1');
          assert.equal(sealedYear.status, 'closed');
          assert.deepEqual([sealedYear.closeRunSummary.status, sealedYear.closeRunSummary.archiveStatus], ['sealed', 'sealed']);
          const listed = await bridge.backend.invoke('get_local_year_end_archives', { request: { fiscalYearId: 'fy1' } });
          assert.deepEqual(listed.ok.map((v) => [v.version, v.status]), [[1, 'sealed']]);
          contract('get_local_year_end_archives', listed.ok);
          const read = await bridge.backend.invoke('get_local_year_end_archive_report', {
            request: { fiscalYearId: 'fy1', archiveVersionId: listed.ok[0].archiveVersionId, reportKey: 'journal' },
          });
          assert.ok('ok' in read, JSON.stringify(read));
          contract('get_local_year_end_archive_report', read.ok);

          // A report read back from the sealed file: the only version is the one shown.
          assert.equal(await closed.getByRole('radio', { name: 'Version 1 – versiegelt' }).isChecked(), true);
          assert.equal(await closed.getByRole('button', { name: 'Auswertung anzeigen' }).isDisabled(), false);
          await closed.getByLabel('Auswertung').selectOption({ label: 'Erfolgsrechnung' });
          await closed.getByRole('button', { name: 'Auswertung anzeigen' }).click();
          const income = closed.getByLabel('Archivreport income-statement');
          await income.waitFor({ timeout: 30_000 });
          const shown = JSON.parse(await income.innerText());
          assert.deepEqual(
            shown.map((row) => [row.number, row.actualMinor]),
            [['3000', 100000], ['6000', 40000], ['6500', 0]],
          );
          await noAlert(yearsRegion, 'the archived report');
          await shots(page, artifacts, '06-report', closed.getByLabel('Auswertung'), income);

          // The reopening supersedes the version; the next close seals version 2.
          await closed.getByLabel('Begründung').fill('Nachbuchung einer Rechnung');
          await closed.getByLabel('Ich bestätige die Wiedereröffnung und die automatisch erzeugten Gegenbuchungen.').check();
          await closed.getByLabel('Ich bestätige, dass das bestehende Archiv unverändert als überholte Version erhalten bleibt.').check();
          await closed.getByRole('button', { name: 'Geschäftsjahr wiedereröffnen' }).click();
          const reopened = card.getByRole('region', { name: PANEL });
          await reopened.getByText('Technische Abschlussprüfung').waitFor({ timeout: 60_000 });
          await noAlert(yearsRegion, 'the reopened year');
          await reopened.getByRole('button', { name: 'Abschlussvorschau laden' }).click();
          await reopened.getByText('Unveränderbare Abschlussvorschau').waitFor({ timeout: 20_000 });
          await reopened.getByLabel('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.').check();
          await reopened.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
          await reopened.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
          await reopened.getByText('Archivversion 2', { exact: true }).waitFor({ timeout: 30_000 });
          // The reopening's confirmation was its moment's: the waiting close stands alone.
          assert.equal(await page.getByText(/wiedereröffnet/).count(), 0);
          await answerDialogs(bridge, [path.join(env.HOME, 'Jahresarchiv 2025 v2.vtarchive')]);
          await reopened.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).click();
          const again = card.getByRole('region', { name: PANEL });
          await again.getByRole('radio', { name: 'Version 1 – überholt' }).waitFor({ timeout: 60_000 });
          await again.getByRole('radio', { name: 'Version 2 – versiegelt' }).waitFor();
          await again.getByText(/beim erneuten Abschluss entsteht Archivversion 3\.$/).waitFor();
          // The superseded version still reads.
          await again.getByRole('radio', { name: 'Version 1 – überholt' }).check();
          await again.getByRole('button', { name: 'Auswertung anzeigen' }).click();
          const journal = again.getByLabel('Archivreport journal');
          await journal.waitFor({ timeout: 30_000 });
          assert.ok(JSON.parse(await journal.innerText()).some((entry) => entry.id === 'e-revenue'));
          await noAlert(yearsRegion, 'the superseded version');
          await shots(page, artifacts, '07-versions', again.getByText('Archivversionen'), journal);
        },
      );
    },
  },
];

/** The group separator the browser's de-CH format writes. */
async function apostrophe(page) {
  return page.evaluate(() => new Intl.NumberFormat('de-CH').format(1000).replace(/\d/g, ''));
}
