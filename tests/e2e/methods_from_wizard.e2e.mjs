// A new user sets up a tenant on each method without journal of its own
// through the set-up wizard, with its preselected route "Eröffnungssalden
// anschliessend erfassen", and books at once without giving any role by
// hand: a sole proprietor on the income/expense method a supplier invoice, a
// direct and a private expense; an association on the cash book its first
// cash expense after the cash book's opening balance.
import assert from 'node:assert/strict';
import path from 'node:path';
import { invoke, signIn, startDevLoginService } from './dev_login.mjs';
import { chooseAccount, noAlert, worklistRow } from './expenses_page.mjs';

const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `methods-${name}.png`), fullPage: true });

async function narrowShot(page, artifacts, name) {
  await page.setViewportSize({ width: 880, height: 640 });
  await shot(page, artifacts, `${name}-880`);
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** The wizard filled as a new user does: the route stays the preselected one. */
async function setUp(page, { form, method, chart }) {
  const wizard = page.getByRole('form', { name: 'Mandant einrichten' });
  await wizard.waitFor({ timeout: 20_000 });
  await page.getByLabel('Organisationsform').selectOption(form);
  await page.getByLabel('Beginn').fill('2026-01-01');
  await page.getByLabel('Ende').fill('2026-12-31');
  assert.equal(await page.getByLabel('Eröffnungssalden anschliessend erfassen').isChecked(), true);
  await page.getByLabel('Buchhaltungsart').selectOption(method);
  await page.getByLabel('Kontenplan').selectOption({ label: chart });
  const submit = page.getByRole('button', { name: 'Mandant einrichten' });
  await page.waitForFunction((button) => !button.disabled, await submit.elementHandle(), { timeout: 20_000 });
  await submit.click();
}

const nav = (page, label) => page.locator('.desktop-nav-item', { hasText: label });
const activeModule = (page, label) => page.locator('.desktop-nav-item.is-active', { hasText: label });

export const tests = [
  {
    name: 'an income/expense tenant from the wizard books a supplier invoice, a direct and a private expense',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await signIn({ page, url, bridge }, { tenant: 'mandant-ie-wizard-e2e', displayName: 'Muster Einzelfirma' });
        await setUp(page, { form: 'sole_proprietorship', method: 'income_expense', chart: 'Einzelfirma' });

        // The opening booking on balance-sheet accounts.
        const opening = page.getByRole('form', { name: 'Eröffnungsbuchung' });
        await opening.waitFor({ timeout: 20_000 });
        await page.getByRole('option', { name: '1020 Bankguthaben' }).first().waitFor({ state: 'attached' });
        await page.getByLabel('Konto 1', { exact: true }).selectOption({ label: '1020 Bankguthaben' });
        await page.getByLabel('Soll 1', { exact: true }).fill('5000');
        await page.getByLabel('Konto 2', { exact: true }).selectOption({ label: '2800 Eigenkapital' });
        await page.getByLabel('Haben 2', { exact: true }).fill('5000');
        await page.getByRole('button', { name: 'Eröffnungsbuchung erfassen' }).click();
        await opening.waitFor({ state: 'detached', timeout: 20_000 });

        // The frame lands where the method records.
        await activeModule(page, 'Ausgaben').waitFor({ timeout: 20_000 });
        await page.getByRole('region', { name: 'Ausgaben', exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await page.getByText('Buchhaltungsart nicht verfügbar').count(), 0);
        await shot(page, artifacts, 'ie-01-landed');

        // A supplier invoice, booked at once on 4000 with a new supplier.
        await page.getByRole('button', { name: 'Neue Lieferantenrechnung', exact: true }).click();
        const invoice = page.getByRole('dialog', { name: /Lieferantenrechnung/ });
        await invoice.waitFor();
        await invoice.getByLabel('Neuer Lieferant').fill('Lieferant AG');
        await invoice.getByRole('button', { name: '+ Neuer Lieferant' }).click();
        await invoice.getByLabel('Lieferant *').locator('option', { hasText: 'Lieferant AG' }).waitFor({ state: 'attached', timeout: 20_000 });
        await invoice.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
        await invoice.getByLabel('Rechnungsnummer').fill('EA-2026-1');
        await invoice.getByLabel('Rechnungsdatum').fill('2026-03-10');
        await invoice.getByLabel('Fällig am').fill('2026-04-09');
        await invoice.getByLabel('Betrag (CHF)').fill('250.00');
        await chooseAccount(invoice, 'Aufwandskonto', '4000 – Materialaufwand');
        await invoice.getByRole('button', { name: 'Definitiv buchen' }).click();
        await worklistRow(page, 'EA-2026-1').getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        // The booked invoice stays open in its dialog; the user closes it.
        await invoice.getByRole('button', { name: 'Schliessen', exact: true }).first().click();
        await invoice.waitFor({ state: 'detached', timeout: 20_000 });
        await noAlert(page, 'the booked supplier invoice');

        // A direct expense: "Bezahlt über" offers the bank accounts only and says why.
        await page.getByRole('button', { name: 'Direkt bezahlt', exact: true }).click();
        const direct = page.getByRole('dialog', { name: 'Direkt bezahlte Ausgabe' });
        await direct.waitFor();
        await direct.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
        await direct.getByLabel('Datum *').fill('2026-03-12');
        await direct.getByLabel('Betrag (CHF) *').fill('25.00');
        await direct.getByLabel('Beschreibung *').fill('Druckerpapier');
        await chooseAccount(direct, 'Aufwand / Anlage', '6500 – Verwaltungsaufwand');
        const paidThrough = direct.getByRole('region', { name: 'Bezahlt über', exact: true });
        await paidThrough.getByRole('combobox').click();
        assert.deepEqual(await paidThrough.getByRole('option').allInnerTexts(), ['1020 – Bankguthaben']);
        await paidThrough.getByRole('option', { name: '1020 – Bankguthaben', exact: true }).click();
        await direct.getByText(/^Angeboten werden die Konten mit der Rolle «Bank»/).waitFor();
        await shot(page, artifacts, 'ie-02-direct-expense');
        await narrowShot(page, artifacts, 'ie-02-direct-expense');
        await direct.getByRole('button', { name: 'Definitiv buchen' }).click();
        await direct.waitFor({ state: 'detached', timeout: 20_000 });
        await noAlert(page, 'the booked direct expense');

        // A private expense on the owner's private account.
        await page.getByRole('button', { name: 'Privat bezahlt', exact: true }).click();
        const privateExpense = page.getByRole('dialog', { name: 'Private Auslage erfassen' });
        await privateExpense.waitFor();
        await privateExpense.getByLabel('Datum', { exact: true }).fill('2026-03-13');
        await privateExpense.getByLabel('Betrag (CHF)').fill('45.00');
        await privateExpense.getByLabel('Beschreibung').fill('Bastelmaterial');
        await chooseAccount(privateExpense, 'Aufwandskonto', '4000 – Materialaufwand');
        await chooseAccount(privateExpense, 'Bezahlt durch / Verrechnung über', '2850 – Privat · Verrechnungsrolle');
        await shot(page, artifacts, 'ie-03-private-expense');
        await privateExpense.getByRole('button', { name: 'Definitiv buchen' }).click();
        await page.locator('.expense-worklist tbody tr', { hasText: 'Bastelmaterial' }).waitFor({ timeout: 20_000 });
        await privateExpense.waitFor({ state: 'detached', timeout: 20_000 });
        await noAlert(page, 'the booked private expense');
        await shot(page, artifacts, 'ie-04-worklist');

        const view = await invoke(url, 'get_local_income_expense_entry_view_model');
        assert.ok(view.ok, JSON.stringify(view));
        assert.deepEqual(view.ok.entries.map((e) => e.referenceCaseId).sort(), ['IE-01', 'IE-02', 'IE-07']);

        // The journal tab says what it is for; the reports count the method's records (no sentence above them).
        await nav(page, 'Buchhaltung').click();
        await page.getByRole('heading', { name: 'Einnahmen-Ausgaben-Rechnung' }).waitFor({ timeout: 20_000 });
        await shot(page, artifacts, 'ie-05-accounting-tab');
        await page.getByRole('button', { name: 'Zu den Ausgaben' }).click();
        await activeModule(page, 'Ausgaben').waitFor();
        await nav(page, 'Auswertungen').click();
        await page.getByRole('tablist', { name: 'Auswertungen' }).waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('note').filter({ hasText: 'lesen nur das Journal' }).count(), 0);
        await shot(page, artifacts, 'ie-06-reports');
        await narrowShot(page, artifacts, 'ie-06-reports');
        // The income statement holds the direct and the private expense.
        await page.getByRole('tab', { name: 'Erfolgsrechnung' }).click();
        const office = page.locator('tr', { hasText: 'Verwaltungsaufwand' }).first();
        await office.waitFor({ timeout: 20_000 });
        assert.match(await office.innerText(), /25\.00/);
        assert.match(await page.locator('tr', { hasText: 'Materialaufwand' }).first().innerText(), /45\.00/);
        await shot(page, artifacts, 'ie-06-income-statement');
        await narrowShot(page, artifacts, 'ie-06-income-statement');

        // The year card: complete, and no confirmation of what the wizard chose.
        await nav(page, 'Einstellungen').click();
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();
        const card = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        await card.waitFor({ timeout: 20_000 });
        await card.getByText('Konfiguration vollständig', { exact: true }).waitFor();
        assert.equal(await card.getByText('Bitte bestätigen').count(), 0);
        await shot(page, artifacts, 'ie-07-year-card');
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
  {
    name: 'a cash-book association from the wizard sets its opening cash and records its first cash expense',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await signIn({ page, url, bridge }, { tenant: 'mandant-cb-wizard-e2e', displayName: 'Muster Verein', permissions: ['close'] });
        await setUp(page, { form: 'association', method: 'cash_book', chart: 'Verein' });

        // The opening of a cash book is its cash on hand.
        const opening = page.getByRole('form', { name: 'Eröffnungsbestand der Kasse' });
        await opening.waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('form', { name: 'Eröffnungsbuchung' }).count(), 0);
        await shot(page, artifacts, 'cb-01-opening');
        await narrowShot(page, artifacts, 'cb-01-opening');
        await opening.getByLabel('Eröffnungsbestand (CHF)').fill('300.00');
        await opening.getByRole('button', { name: 'Eröffnungsbestand erfassen' }).click();
        await opening.waitFor({ state: 'detached', timeout: 20_000 });
        const status = await invoke(url, 'get_local_tenant_setup_status');
        assert.equal(status.ok?.setupStatus, 'ready', JSON.stringify(status));

        await activeModule(page, 'Ausgaben').waitFor({ timeout: 20_000 });
        // The confirmation says what happened: a cash book keeps no journal.
        await page.getByText('Der Eröffnungsbestand der Kasse wurde gespeichert. Das Kassenbuch beginnt mit diesem Bestand.').waitFor();
        assert.equal(await page.getByText('Die Eröffnungssalden stehen jetzt im Journal.', { exact: false }).count(), 0);
        await page.getByRole('toolbar', { name: 'Kassenbuch-Aktionen' }).waitFor({ timeout: 20_000 });
        await page.getByRole('button', { name: '+ Kassenausgabe' }).click();
        const dialog = page.getByRole('dialog', { name: 'Kassenausgabe' });
        await dialog.waitFor();
        await dialog.getByLabel('Neuer Lieferant').fill('Papeterie Muster');
        await dialog.getByRole('button', { name: '+ Neuer Lieferant' }).click();
        await dialog.getByLabel('Lieferant *').locator('option', { hasText: 'Papeterie Muster' }).waitFor({ state: 'attached', timeout: 20_000 });
        await dialog.getByLabel('Lieferant *').selectOption({ label: 'Papeterie Muster' });
        await dialog.getByLabel('Datum *').fill('2026-01-15');
        await dialog.getByLabel('Betrag (CHF) *').fill('120.50');
        await dialog.getByLabel('Beschreibung *').fill('Bastelmaterial');
        await chooseAccount(dialog, 'Kategorie / Konto', '4000 – Vereinsmaterial');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });
        await page.getByText('Kassenausgabe definitiv erfasst.').waitFor({ timeout: 20_000 });
        await page.waitForFunction(() => /179\.50/.test(document.querySelector('.cash-book-facts')?.textContent ?? ''), null, {
          timeout: 20_000,
        });
        await noAlert(page, 'the first cash expense');
        await shot(page, artifacts, 'cb-02-first-expense');

        const years = await invoke(url, 'get_local_fiscal_year_management');
        const year = years.ok?.[0];
        assert.equal(year?.configurationComplete, true, JSON.stringify(years));
        const preflight = await invoke(url, 'get_local_year_end_preflight', { request: { fiscalYearId: year.fiscalYearId } });
        const openingCheck = preflight.ok?.checks?.find((c) => c.code === 'invalid_opening');
        assert.equal(openingCheck?.count, 0, JSON.stringify(preflight));
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
