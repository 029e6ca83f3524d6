// A new user goes through the real frame: signs in through the development
// login service, sets up a GmbH with the GmbH chart template after the frame
// has loaded, books the opening balances, works in the journal (a booking
// the back end refuses while the entry dialog is open, the row menu of the
// last row), opens the expenses page, opens Settings › Buchhaltung with each
// section, and creates, configures and activates a second fiscal year from
// the screens.
import assert from 'node:assert/strict';
import path from 'node:path';
import { invoke, signIn, startDevLoginService } from './dev_login.mjs';

const TENANT = 'mandant-gmbh-walkthrough';

async function shot(page, artifacts, name) {
  await page.screenshot({ path: path.join(artifacts, `walkthrough-${name}.png`), fullPage: true });
}

async function noAlert(page, where) {
  const alerts = await page.getByRole('alert').allInnerTexts();
  assert.deepEqual(alerts, [], `${where} shows an error`);
}

export const tests = [
  {
    name: 'a new user sets up a GmbH with its template and works through journal and settings',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await signIn({ page, url, bridge }, { tenant: TENANT, displayName: 'Walkthrough Muster GmbH', permissions: ['close'] });

        // The frame is loaded before set-up; the wizard chooses the GmbH template.
        const wizard = page.getByRole('form', { name: 'Mandant einrichten' });
        await wizard.waitFor({ timeout: 20_000 });
        await page.locator('.desktop-top-bar').waitFor();
        await page.getByLabel('Organisationsform').selectOption('gmbh');
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await wizard.locator('label', { hasText: /^Kontenplan/ }).locator('select').selectOption({ label: 'GmbH' });
        await page.getByRole('region', { name: 'GmbH' }).waitFor({ timeout: 20_000 });
        await shot(page, artifacts, '01-wizard-gmbh-template');
        await page.getByRole('button', { name: 'Mandant einrichten' }).click();

        // Opening balances on the template's accounts.
        const opening = page.getByRole('form', { name: 'Eröffnungsbuchung' });
        await opening.waitFor({ timeout: 20_000 });
        await noAlert(page, 'the opening booking');
        await page.getByLabel('Konto 1', { exact: true }).selectOption({ label: '1020 Bankguthaben' });
        await page.getByLabel('Soll 1', { exact: true }).fill('20000');
        await page.getByLabel('Konto 2', { exact: true }).selectOption({ label: '2800 Stammkapital' });
        // An amount that does not parse is named under its own field.
        const credit = page.getByLabel('Haben 2', { exact: true });
        await credit.fill('20000x');
        assert.equal(await credit.getAttribute('aria-invalid'), 'true');
        const hint = page.locator(`#${await credit.getAttribute('aria-describedby')}`);
        assert.match(await hint.innerText(), /Betrag muss als positiver CHF-Betrag/);
        await shot(page, artifacts, '02a-opening-booking-amount-error');
        await credit.fill('20000');
        await page.getByRole('button', { name: 'Eröffnungsbuchung erfassen' }).and(page.locator(':enabled')).waitFor();
        await shot(page, artifacts, '02-opening-booking');
        await page.getByRole('button', { name: 'Eröffnungsbuchung erfassen' }).click();
        await opening.waitFor({ state: 'detached', timeout: 20_000 });
        const status = await invoke(url, 'get_local_tenant_setup_status');
        assert.equal(status.ok?.setupStatus, 'ready', JSON.stringify(status));
        assert.equal(status.ok?.chartTemplateId, 'ch_gmbh_v1');

        // The journal: a booking the back end refuses shows its text inside the open dialog.
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        await journal.waitFor({ timeout: 20_000 });
        await shot(page, artifacts, '03-journal');
        await page.getByRole('button', { name: 'Neue Buchung', exact: true }).first().click();
        const dialog = page.getByRole('dialog', { name: 'Neue Buchung erfassen' });
        await dialog.waitFor();
        assert.equal(await dialog.evaluate((d) => d.contains(document.activeElement)), true, 'the focus stays outside the dialog');
        // The receipt choice is ours, in German, not the browser's "Choose Files".
        await dialog.getByRole('button', { name: 'Dateien auswählen' }).waitFor();
        const nativeChoice = await dialog.locator('input[type=file]').boundingBox();
        assert.ok(nativeChoice === null || nativeChoice.width <= 1, `the browser's file button shows: ${JSON.stringify(nativeChoice)}`);
        await dialog.getByLabel('Datum').fill('2027-02-01');
        await dialog.getByLabel('Betrag CHF').fill('12x');
        await dialog.getByText('Betrag muss als positiver CHF-Betrag', { exact: false }).waitFor();
        assert.equal(await dialog.getByText('Ausgeglichen', { exact: true }).count(), 0, 'an unreadable amount reads as balanced');
        await dialog.getByLabel('Betrag CHF').fill('150.00');
        await dialog.getByLabel('Buchungstext').fill('Büromaterial');
        const account = (label) => dialog.locator('label.field', { hasText: new RegExp(`^${label}`) }).locator('select');
        await account('Sollkonto').selectOption({ index: 30 });
        await account('Habenkonto').selectOption({ label: '1020 – Bankguthaben' });
        await shot(page, artifacts, '04-booking-dialog');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        const refusal = dialog.getByRole('alert');
        await refusal.waitFor({ timeout: 20_000 });
        assert.match(await refusal.innerText(), /Geschäftsjahr/);
        await shot(page, artifacts, '05-booking-refused-in-dialog');
        await dialog.getByLabel('Datum').fill('2026-02-01');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });

        // The search finds the booking once it is used (its records load then).
        await page.getByRole('searchbox', { name: 'Global suchen' }).fill('Büromaterial');
        const found = page.getByRole('listbox', { name: 'Suchergebnisse' });
        await found.getByText('Büromaterial').first().waitFor({ timeout: 20_000 });
        await shot(page, artifacts, '05b-search');
        await page.keyboard.press('Escape');

        // The row menu of the last row opens beyond the table and its last item is clickable.
        const rows = journal.locator('tbody tr');
        await rows.nth(1).waitFor({ timeout: 20_000 });
        const last = rows.last();
        await last.getByRole('button', { name: /^Aktionen für / }).click();
        const menu = page.getByRole('menu');
        await menu.waitFor();
        const box = await menu.boundingBox();
        assert.ok(box && box.width >= 210, `menu ${JSON.stringify(box)}`);
        await shot(page, artifacts, '06-row-menu');
        const items = menu.getByRole('menuitem');
        await items.last().click({ timeout: 5_000 });
        await shot(page, artifacts, '07-row-menu-last-item');
        const open = page.getByRole('dialog');
        if (await open.count()) {
          const close = open.getByRole('button', { name: /Abbrechen|Schliessen/ }).first();
          await close.click();
        }

        // The expenses page loads its lists when it is shown: the empty worklist and its tools.
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        const expenses = page.getByRole('region', { name: 'Ausgaben', exact: true });
        await expenses.getByText('Keine Ausgaben für diese Auswahl vorhanden.').waitFor({ timeout: 20_000 });
        await page.getByRole('complementary', { name: 'Werkzeuge' }).getByRole('button', { name: 'Neue Lieferantenrechnung' }).waitFor();
        assert.equal(await page.getByText('werden nativ geladen', { exact: false }).count(), 0);
        assert.equal(await page.getByText('nicht verfügbar', { exact: false }).count(), 0);
        await noAlert(page, 'the expenses page');
        await shot(page, artifacts, '07b-expenses');

        // Settings › Buchhaltung with each section.
        await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();
        // The page frame names the page once; the categories are its tabs.
        assert.equal(await page.getByRole('heading', { name: 'Einstellungen', exact: true }).count(), 1);
        const chart = page.getByRole('region', { name: 'Kontenplan & Kontorollen' });
        await chart.waitFor({ timeout: 20_000 });
        await chart.getByText('GmbH', { exact: false }).first().waitFor({ timeout: 20_000 });
        const years = page.getByRole('region', { name: 'Geschäftsjahre' }).first();
        await years.getByRole('article', { name: 'Geschäftsjahr 2026' }).waitFor({ timeout: 20_000 });
        await noAlert(page, 'Settings › Buchhaltung');
        await shot(page, artifacts, '08-settings-accounting');
        for (const tab of ['Unternehmen', 'Integrationen', 'Benutzer']) {
          await page.getByRole('tab', { name: tab }).click();
          await noAlert(page, `Settings › ${tab}`);
        }
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();

        // A second fiscal year, created, configured and activated from the screens.
        await years.getByLabel('Beginn').fill('2027-01-01');
        await years.getByLabel('Ende').fill('2027-12-31');
        await years.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        const draft = page.getByRole('region', { name: 'Einrichtung Geschäftsjahr 2027' });
        await draft.waitFor({ timeout: 20_000 });
        // The draft names what it lacks with the chart section's labels (the GmbH template's needs).
        const lacking = draft.getByText('Fehlende Kontorollen: Kreditoren, Debitoren, Kasse, Bank', { exact: false });
        await lacking.waitFor({ timeout: 20_000 });
        assert.equal(await draft.getByText(/account_roles_missing|standard_accounts_missing/).count(), 0);
        await lacking.scrollIntoViewIfNeeded();
        await shot(page, artifacts, '09-second-year-draft');
        await draft.getByLabel('Buchhaltungsart').selectOption('accrual');
        await draft.getByRole('button', { name: 'Buchhaltungsart bestätigen' }).click();
        await draft.getByRole('button', { name: 'Buchhaltungsart bestätigen' }).waitFor();
        await draft.getByLabel('Kontenplanversion').selectOption({ index: 1 });
        await draft.getByRole('button', { name: 'Kontenplan bestätigen' }).click();
        await draft.getByRole('button', { name: 'Konfiguration übernehmen' }).click();
        const card2027 = years.getByRole('article', { name: 'Geschäftsjahr 2027' });
        await card2027.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).click({ timeout: 20_000 });
        await card2027.getByText('Aktives Arbeitsjahr').waitFor({ timeout: 20_000 });
        await noAlert(page, 'the fiscal-year section');
        // The top bar's switcher follows the activation.
        const switcher = page.getByLabel('Geschäftsjahr wählen');
        await page.waitForFunction(
          () => document.querySelector('select[aria-label="Geschäftsjahr wählen"]')?.selectedOptions[0]?.textContent === '2027',
          null,
          { timeout: 20_000 },
        );
        assert.equal(await switcher.isDisabled(), false);
        await shot(page, artifacts, '10-second-year-active');
        const management = await invoke(url, 'get_local_fiscal_year_management');
        const active = management.ok.find((y) => y.isActiveWorkingYear);
        assert.equal(active?.startsOn, '2027-01-01', JSON.stringify(management));

        // The smallest window: every screen fits its width (wide tables scroll in their own frame),
        // and another module opens at its top.
        await page.setViewportSize({ width: 880, height: 640 });
        const content = page.locator('.desktop-content');
        for (const module of ['Buchhaltung', 'Ausgaben', 'Einstellungen']) {
          await content.evaluate((el) => {
            el.scrollTop = el.scrollHeight;
          });
          await page.locator('.desktop-nav-item', { hasText: module }).click();
          await page.locator('.desktop-page-frame-header h1', { hasText: module }).waitFor();
          await page.waitForTimeout(500);
          const [clientWidth, scrollWidth, scrollTop] = await content.evaluate((el) => [el.clientWidth, el.scrollWidth, el.scrollTop]);
          assert.ok(scrollWidth <= clientWidth, `${module} is cut off at 880 px: ${scrollWidth} > ${clientWidth}`);
          assert.equal(scrollTop, 0, `${module} opens scrolled down`);
          await shot(page, artifacts, `11-narrow-${module.toLowerCase()}`);
        }
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
