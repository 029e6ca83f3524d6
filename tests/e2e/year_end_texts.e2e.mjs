// A cash-book association set up through the wizard on its "Verein" chart,
// which has no equity account, reaches its close as a new user does: the
// check for the closing account leads ("Öffnen") into "Konto hinzufügen"
// with the kind "Eigenkapital" and the name "Vereinsvermögen" proposed;
// saved, the check reads as passed and the close starts. While the close
// waits for its archive: one "Jahresarchiv fortsetzen" on the page, its
// acknowledgement still ticked after leaving the page, the expense screen
// saying one true sentence, the backup summary answering with the years.
// Screenshots at 1280×800 and 880×640.
import assert from 'node:assert/strict';
import path from 'node:path';
import { invoke, signIn, startDevLoginService } from './dev_login.mjs';
import { chooseAccount, noAlert } from './expenses_page.mjs';

const GENERIC = 'Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.';
const ARCHIVE_BOX = 'Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.';
const PANEL = 'Jahresabschluss Geschäftsjahr 2026';
const WORKPAPER = 'Abschreibungen und Wertberichtigungen';

async function shots(page, artifacts, name, ...parts) {
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    if (parts.length === 0) await page.screenshot({ path: path.join(artifacts, `year-end-texts-${name}-${width}.png`) });
    for (const [index, part] of parts.entries()) {
      await part.scrollIntoViewIfNeeded();
      const suffix = parts.length > 1 ? `-${index + 1}` : '';
      await page.screenshot({ path: path.join(artifacts, `year-end-texts-${name}-${width}${suffix}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

const nav = (page, label) => page.locator('.desktop-nav-item', { hasText: label });

async function openYears(page) {
  await nav(page, 'Einstellungen').click();
  await page.getByRole('tab', { name: 'Buchhaltung' }).click();
  const card = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
  await card.waitFor({ timeout: 20_000 });
  return card;
}

export const tests = [
  {
    name: 'a cash-book association adds its equity account from the close check and starts its close',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await signIn({ page, url, bridge }, { tenant: 'mandant-verein-close-e2e', displayName: 'Verein Alpenblick', permissions: ['close'] });
        const wizard = page.getByRole('form', { name: 'Mandant einrichten' });
        await wizard.waitFor({ timeout: 20_000 });
        await page.getByLabel('Organisationsform').selectOption('association');
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByLabel('Buchhaltungsart').selectOption('cash_book');
        await page.getByLabel('Kontenplan').selectOption({ label: 'Verein' });
        const submit = page.getByRole('button', { name: 'Mandant einrichten' });
        await page.waitForFunction((button) => !button.disabled, await submit.elementHandle(), { timeout: 20_000 });
        await submit.click();

        const opening = page.getByRole('form', { name: 'Eröffnungsbestand der Kasse' });
        await opening.waitFor({ timeout: 20_000 });
        await opening.getByLabel('Eröffnungsbestand (CHF)').fill('1250.00');
        await opening.getByRole('button', { name: 'Eröffnungsbestand erfassen' }).click();
        await opening.waitFor({ state: 'detached', timeout: 20_000 });
        // The cash book's confirmation speaks of the cash book, not of a journal.
        await page.getByText('Der Eröffnungsbestand der Kasse wurde gespeichert.', { exact: false }).waitFor({ timeout: 20_000 });
        assert.equal(await page.getByText('Die Eröffnungssalden stehen jetzt im Journal.', { exact: false }).count(), 0);

        await page.getByRole('button', { name: '+ Kassenausgabe' }).click();
        const dialog = page.getByRole('dialog', { name: 'Kassenausgabe' });
        await dialog.waitFor();
        await dialog.getByLabel('Neuer Lieferant').fill('Papeterie Muster');
        await dialog.getByRole('button', { name: '+ Neuer Lieferant' }).click();
        await dialog.getByLabel('Lieferant *').locator('option', { hasText: 'Papeterie Muster' }).waitFor({ state: 'attached', timeout: 20_000 });
        await dialog.getByLabel('Lieferant *').selectOption({ label: 'Papeterie Muster' });
        await dialog.getByLabel('Datum *').fill('2026-02-10');
        await dialog.getByLabel('Betrag (CHF) *').fill('42.80');
        await dialog.getByLabel('Beschreibung *').fill('Bastelmaterial');
        await chooseAccount(dialog, 'Kategorie / Konto', '4000 – Vereinsmaterial');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });
        // The opening's confirmation belonged to its moment: it is gone beside the later one.
        await page.getByText('Kassenausgabe definitiv erfasst.').waitFor({ timeout: 20_000 });

        // Another screen: the status lines of the expenses stay there.
        let card = await openYears(page);
        assert.equal(await page.getByText('Der Eröffnungsbestand der Kasse wurde gespeichert.', { exact: false }).count(), 0);
        await card.getByText('Konfiguration vollständig', { exact: true }).waitFor({ timeout: 20_000 });

        const workpaper = card.getByRole('region', { name: WORKPAPER });
        await workpaper.getByRole('heading', { name: WORKPAPER }).waitFor({ timeout: 20_000 });
        await workpaper.getByLabel('Keine Abschreibung oder Wertminderung zu erfassen').check();
        await workpaper.getByRole('status').filter({ hasText: 'Zwischenstand gespeichert' }).waitFor({ timeout: 20_000 });
        await workpaper.getByRole('button', { name: '2. Abschlussprüfung' }).click();
        const panel = page.getByRole('region', { name: PANEL });
        await panel.getByText('Technische Abschlussprüfung').waitFor({ timeout: 20_000 });
        const equityFault = panel.getByText('Es ist kein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto im Kontenplan vorhanden.');
        await equityFault.waitFor({ timeout: 20_000 });
        // Passed checks say what was found.
        await panel.getByText('Alle definitiven Journalbuchungen sind ausgeglichen.').waitFor();
        assert.equal(await panel.getByText('Mindestens eine definitive Journalbuchung ist nicht ausgeglichen.').count(), 0);
        await shots(page, artifacts, '01-equity-missing', equityFault);

        // The road: "Konto hinzufügen" with the kind and a name proposed.
        await panel
          .locator('article')
          .filter({ hasText: 'Es ist kein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto' })
          .getByRole('button', { name: 'Öffnen' })
          .click();
        const create = page.getByRole('dialog', { name: 'Konto hinzufügen' });
        await create.waitFor({ timeout: 20_000 });
        assert.equal(await create.getByLabel('Kontenart').inputValue(), 'equity');
        assert.equal(await create.getByLabel('Bezeichnung').inputValue(), 'Vereinsvermögen');
        const number = await create.getByLabel('Kontonummer').inputValue();
        assert.match(number, /^2[89]\d\d$/);
        await shots(page, artifacts, '02-create-equity', create);
        await create.getByRole('button', { name: 'Konto speichern' }).click();
        await create.waitFor({ state: 'detached', timeout: 20_000 });
        // The saved account leads back to the check, which has the focus and stands in view.
        const checks = page.getByRole('group', { name: 'Technische Abschlussprüfung' });
        await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Technische Abschlussprüfung', null, { timeout: 20_000 });
        const box = await checks.boundingBox();
        assert.ok(box && box.y >= 0 && box.y < page.viewportSize().height, `the check is not in view: ${JSON.stringify(box)}`);
        await shots(page, artifacts, '02-back-to-check', checks);

        // The checks read again: the closing account is there and chosen.
        card = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        const checked = page.getByRole('region', { name: PANEL });
        await checked.getByText('Ein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto ist vorhanden.').waitFor({ timeout: 30_000 });
        const account = checked.getByLabel('Ergebnis auf Konto übertragen');
        await page.waitForFunction(
          (select) => select.selectedOptions[0]?.textContent?.includes('Vereinsvermögen'),
          await account.elementHandle(),
          { timeout: 20_000 },
        );
        await checked.getByRole('button', { name: 'Abschlussvorschau laden' }).click();
        await checked.getByText('Unveränderbare Abschlussvorschau').waitFor({ timeout: 20_000 });
        await checked.getByLabel('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.').check();
        await checked.getByLabel(ARCHIVE_BOX).check();
        await noAlert(page.getByRole('region', { name: 'Geschäftsjahre' }), 'the close ready to start');
        await shots(page, artifacts, '03-ready', checked.getByText('Unveränderbare Abschlussvorschau'));
        await checked.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
        const pending = page.getByRole('region', { name: PANEL });
        await pending.getByText('Jahresabschluss fortsetzen').waitFor({ timeout: 30_000 });

        // One archive button on the page; the successor names the wait.
        const successor = page.getByRole('article', { name: 'Geschäftsjahr 2027' });
        await successor.getByText('Das Folgejahr wird erst aktiv, wenn das Jahresarchiv des Vorjahres versiegelt ist.').waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).count(), 1);
        assert.equal(await pending.getByLabel(ARCHIVE_BOX).isChecked(), true);
        await shots(page, artifacts, '04-pending', pending, successor);

        // The expenses while the close waits: one sentence, the true one.
        await nav(page, 'Ausgaben').click();
        await page.waitForTimeout(1500);
        const body = await page.locator('.desktop-application').innerText();
        assert.ok(!body.includes(GENERIC), `the expenses still show the general sentence:\n${body}`);
        await shots(page, artifacts, '05-expenses-closing');

        // Back on the page: the acknowledgement given for this close stands.
        card = await openYears(page);
        const again = page.getByRole('region', { name: PANEL });
        await again.getByText('Jahresabschluss fortsetzen').waitFor({ timeout: 20_000 });
        assert.equal(await again.getByLabel(ARCHIVE_BOX).isChecked(), true);
        assert.equal(await again.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).isDisabled(), false);
        const settingsText = await page.locator('.desktop-application').innerText();
        assert.ok(!settingsText.includes(GENERIC), `the settings still show the general sentence:\n${settingsText}`);

        // The backup summary of the waiting close answers with the years.
        const summary = await invoke(url, 'get_local_portable_backup_export_summary');
        assert.ok('ok' in summary, JSON.stringify(summary));
        assert.deepEqual(summary.ok.fiscalYears.map((y) => [y.startsOn, y.status]), [['2026-01-01', 'open'], ['2027-01-01', 'open']]);
        await page.getByRole('tab', { name: 'Unternehmen' }).click();
        await page.getByText('Mandant', { exact: true }).first().waitFor({ timeout: 20_000 });
        await page.waitForTimeout(1000);
        assert.equal(await page.getByText('Die Sicherungsdatei enthält einen ungültigen Geschäftsjahrstatus.').count(), 0);
        await shots(page, artifacts, '06-backup-summary');
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
  {
    name: 'a GmbH on the standard chart: its year card asks for the shareholders clearing and reads a role given on the same page',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await signIn({ page, url, bridge }, { tenant: 'mandant-gmbh-card-e2e', displayName: 'Muster GmbH', permissions: ['close'] });
        const wizard = page.getByRole('form', { name: 'Mandant einrichten' });
        await wizard.waitFor({ timeout: 20_000 });
        await page.getByLabel('Organisationsform').selectOption('gmbh');
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByLabel('Buchhaltungsart').selectOption('accrual');
        await page.getByLabel('Kontenplan').selectOption({ label: 'Standard-Kontenplan (65 Konten)' });
        const submit = page.getByRole('button', { name: 'Mandant einrichten' });
        await page.waitForFunction((button) => !button.disabled, await submit.elementHandle(), { timeout: 20_000 });
        await submit.click();
        const opening = page.getByRole('form', { name: 'Eröffnungsbuchung' });
        await opening.waitFor({ timeout: 20_000 });
        await page.getByRole('option', { name: '1020 Bankguthaben' }).first().waitFor({ state: 'attached' });
        await page.getByLabel('Konto 1', { exact: true }).selectOption({ label: '1020 Bankguthaben' });
        await page.getByLabel('Soll 1', { exact: true }).fill('20000');
        await page.getByLabel('Konto 2', { exact: true }).selectOption({ label: '2800 Eigenkapital' });
        await page.getByLabel('Haben 2', { exact: true }).fill('20000');
        await page.getByRole('button', { name: 'Eröffnungsbuchung erfassen' }).click();
        await opening.waitFor({ state: 'detached', timeout: 20_000 });

        await nav(page, 'Einstellungen').click();
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();
        const card = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        await card.waitFor({ timeout: 20_000 });
        await page.waitForTimeout(1000);
        // Whatever the card still asks for, a company is never asked for an owner's clearing.
        assert.ok(!(await card.innerText()).includes('Inhaber-Verrechnung'), await card.innerText());
        await shots(page, artifacts, '10-gmbh-card', card);

        // 2210 becomes the shareholders' clearing in the chart section of the same page.
        await page.getByRole('button', { name: 'Erweiterte Kontorollen bearbeiten' }).click();
        await page.getByPlaceholder('Nummer oder Kontobezeichnung').fill('2210');
        await page.getByRole('button', { name: 'Kontorollen bearbeiten' }).first().click();
        const roles = page.getByRole('dialog', { name: 'Kontorollen bearbeiten' });
        await roles.waitFor();
        await roles.getByLabel('Gesellschafter-Verrechnung').check();
        await roles.getByRole('button', { name: 'Änderungen speichern' }).click();
        await roles.waitFor({ state: 'detached', timeout: 20_000 });
        // The card reads the change without a reload: no clearing role is named as missing.
        await page.waitForFunction(
          () => {
            const text = document.querySelector('[data-fiscal-year-id]')?.textContent ?? '';
            return !text.includes('Gesellschafter-Verrechnung') && !text.includes('Inhaber-Verrechnung');
          },
          null,
          { timeout: 20_000 },
        );
        const years = await invoke(url, 'get_local_fiscal_year_management');
        const year = years.ok?.[0];
        assert.ok(year, JSON.stringify(years));
        const shown = await card.innerText();
        assert.equal(shown.includes('Konfiguration vollständig'), year.configurationComplete, shown);
        await shots(page, artifacts, '11-gmbh-card-after-role', card);
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
