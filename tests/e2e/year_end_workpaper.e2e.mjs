// A tenant administrator works through the year-end workpaper of 2025 on the
// fiscal-year page, reached through the frame (Einstellungen › Buchhaltung ›
// Geschäftsjahre): adds a position, takes the proposal, chooses the
// accounts, creates the booking draft, posts it in the journal, comes back
// to find it "Gebucht", ticks the review and finds everything kept after a
// reload. Screenshots at 1280×800 and 880×640; the back end agrees.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

const HEADING = 'Abschreibungen und Wertberichtigungen';

async function openWorkpaper(page) {
  await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Buchhaltung' }).click();
  const card = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
  const workpaper = card.getByRole('region', { name: HEADING });
  await workpaper.getByRole('heading', { name: HEADING }).waitFor({ timeout: 20_000 });
  return workpaper;
}

async function saved(workpaper) {
  await workpaper.getByRole('status').filter({ hasText: 'Zwischenstand gespeichert' }).waitFor({ timeout: 20_000 });
}

async function noAlert(page, where) {
  assert.deepEqual(await page.getByRole('alert').allInnerTexts(), [], `${where} shows an error`);
}

/** Screenshots at both sizes, one for each part shown (scrolled into view), in order. */
async function shots(page, artifacts, name, ...parts) {
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    for (const [index, part] of parts.entries()) {
      await part.scrollIntoViewIfNeeded();
      const suffix = parts.length > 1 ? `-${index + 1}` : '';
      await page.screenshot({ path: path.join(artifacts, `year-end-workpaper-${name}-${width}${suffix}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

export const tests = [
  {
    name: 'a position is judged, drafted, posted in the journal and the reviewed workpaper is kept',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'year-end-workpaper', section: 'year-end-workpaper' },
        async (bridge) => {
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          let workpaper = await openWorkpaper(page);
          await saved(workpaper);
          await workpaper.getByText('Keine Abschreibung oder Wertminderung zu erfassen').waitFor();
          await noAlert(page, 'the empty workpaper');
          await shots(page, artifacts, '01-empty', workpaper);

          // A position with its values: the proposal comes from the back end after the save.
          await workpaper.getByRole('button', { name: 'Position hinzufügen' }).click();
          const card = workpaper.getByRole('article').first();
          // Typed as a person does, with a pause that lets the autosave run: the field keeps the
          // focus and every key, before, while and after the save.
          const description = card.getByLabel('Beschreibung', { exact: true });
          await description.click();
          await page.keyboard.type('CNC');
          await saved(workpaper);
          await page.keyboard.type('-Fräse', { delay: 120 });
          assert.equal(await description.inputValue(), 'CNC-Fräse');
          assert.equal(await description.evaluate((field) => document.activeElement === field), true);
          await page.keyboard.press('Tab');
          // A refused save: the back end's text under the heading, the input kept; corrected, it saves.
          await card.getByLabel('Referenz', { exact: true }).fill('R'.repeat(501));
          const refusal = workpaper.getByRole('alert');
          await refusal.filter({ hasText: 'Eine Arbeitsposition enthält ungültige Angaben. Die Eingaben bleiben erhalten. Bitte erneut speichern.' }).waitFor({ timeout: 20_000 });
          assert.equal(await card.getByLabel('Referenz', { exact: true }).inputValue(), 'R'.repeat(501));
          await workpaper.getByRole('status').filter({ hasText: 'Ungespeicherte Änderungen' }).waitFor();
          await shots(page, artifacts, '02-refused', refusal);
          await card.getByLabel('Referenz', { exact: true }).fill('ANL-1');
          await refusal.waitFor({ state: 'detached' });
          await card.getByLabel('Aktueller Buchwert (CHF)', { exact: true }).fill("12'000");
          await card.getByLabel('Restwert (CHF)', { exact: true }).fill('0');
          await card.getByLabel('Methode', { exact: true }).selectOption('linear');
          await card.getByLabel('Anschaffungswert (CHF)', { exact: true }).fill("12'000");
          await card.getByLabel('Nutzungsdauer (Monate)', { exact: true }).fill('60');
          await card.getByLabel('Restnutzungsdauer (Monate)', { exact: true }).fill('60');
          await card.getByLabel('Abschreibungszeitraum (Monate)', { exact: true }).fill('12');
          await saved(workpaper);
          const proposal = card.getByText(/^Vorschlag: CHF\s2.400\.00\. \(CHF\s12.000\.00 − CHF\s0\.00\) × 12\/60 Monate/);
          await proposal.waitFor();
          await card.getByRole('heading', { name: 'CNC-Fräse · Offen – Angaben prüfen' }).waitFor();
          await noAlert(page, 'the position with values');
          await shots(page, artifacts, '03-proposal', card.getByRole('heading').first(), card.getByRole('button', { name: 'Buchungsentwurf erstellen' }));

          await card.getByRole('button', { name: 'Vorschlag übernehmen' }).click();
          await card.getByLabel('Sollkonto', { exact: true }).selectOption({ label: '6800 – Abschreibungen' });
          await card.getByLabel('Habenkonto', { exact: true }).selectOption({ label: '1500 – Maschinen' });
          await saved(workpaper);
          await card.getByRole('heading', { name: 'CNC-Fräse · Bestätigt – Entwurf erstellen' }).waitFor();
          assert.equal(await card.getByLabel('Bestätigter Betrag (CHF)', { exact: true }).inputValue(), '2400.00');

          await card.getByRole('button', { name: 'Buchungsentwurf erstellen' }).click();
          await card.getByRole('heading', { name: 'CNC-Fräse · Entwurf – im Journal buchen' }).waitFor({ timeout: 20_000 });
          await card.getByText('Verknüpfter Journaleintrag:').waitFor();
          assert.equal(await card.getByLabel('Beschreibung', { exact: true }).isDisabled(), true);
          await noAlert(page, 'the drafted position');
          await shots(page, artifacts, '04-draft', card.getByRole('heading').first(), card.getByRole('button', { name: 'Notiz ergänzen' }));

          // The draft is posted in the journal.
          await card.getByRole('button', { name: 'Journal öffnen' }).click();
          // The draft waits in the journal's work list.
          const row = page.locator('tr', { hasText: 'Abschreibung: CNC-Fräse' }).filter({ hasText: 'Endgültig buchen' });
          await row.getByText('Entwurf', { exact: true }).waitFor({ timeout: 20_000 });
          await noAlert(page, 'the journal with the draft');
          await shots(page, artifacts, '05-journal-draft', row);
          await row.getByRole('button', { name: 'Endgültig buchen' }).click();
          await row.waitFor({ state: 'detached', timeout: 20_000 });
          const journal = page.getByRole('region', { name: 'Journal' });
          await journal.getByText('Abschreibung: CNC-Fräse').first().waitFor({ timeout: 20_000 });

          // Back on the workpaper: booked, and the review ticked.
          workpaper = await openWorkpaper(page);
          const booked = workpaper.getByRole('article').first();
          await booked.getByRole('heading', { name: 'CNC-Fräse · Gebucht' }).waitFor({ timeout: 20_000 });
          await workpaper.getByLabel('Arbeitsliste geprüft', { exact: true }).check();
          await saved(workpaper);
          await noAlert(page, 'the booked and reviewed workpaper');
          await shots(page, artifacts, '06-booked', booked.getByRole('heading').first(), workpaper.getByRole('button', { name: 'Weiter zur Abschlussprüfung' }));

          // After a reload everything is as it was left.
          await page.reload();
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          workpaper = await openWorkpaper(page);
          await workpaper.getByRole('heading', { name: 'CNC-Fräse · Gebucht' }).waitFor({ timeout: 20_000 });
          assert.equal(await workpaper.getByLabel('Arbeitsliste geprüft', { exact: true }).isChecked(), true);
          assert.equal(await workpaper.getByRole('article').first().getByLabel('Referenz', { exact: true }).inputValue(), 'ANL-1');

          // The review step holds the close panel's place.
          await workpaper.getByRole('button', { name: 'Weiter zur Abschlussprüfung' }).click();
          await page.getByRole('region', { name: 'Jahresabschluss Geschäftsjahr 2025' }).waitFor();
          await saved(workpaper);
          await shots(page, artifacts, '07-review', workpaper);

          const view = await bridge.backend.invoke('get_local_year_end_workpaper', { request: { fiscalYearId: 'fy1' } });
          assert.ok('ok' in view, JSON.stringify(view));
          assert.equal(view.ok.complete, true);
          assert.equal(view.ok.input.step, 'review');
          assert.deepEqual(
            view.ok.items.map((i) => [i.status, i.calculation.amountMinor]),
            [['posted', 240_000]],
          );
          const listed = await bridge.backend.invoke('get_local_journal', { filter: {} });
          assert.deepEqual(
            listed.ok.map((e) => [e.status, e.description, e.totalMinor, e.reference]),
            [['posted', 'Abschreibung: CNC-Fräse', 240_000, 'ANL-1']],
          );
        },
      );
    },
  },
];
