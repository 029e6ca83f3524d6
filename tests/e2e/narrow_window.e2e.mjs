// A new user in the smallest window (880 × 640) through the real frame: the
// set-up wizard's refusal appears beside its button after Enter, with the
// focus, and goes once a field changes; the top bar stays one row; the entry
// dialog starts at its first field and gives the focus back; the tool rail
// shows its icons with their labels as tooltips; the GmbH chart lists only
// the rows in its frame and its last account's actions are in reach. Every
// screen is photographed at 880 × 640 and at 1280 × 800.
import assert from 'node:assert/strict';
import path from 'node:path';
import { signIn, startDevLoginService, invoke } from './dev_login.mjs';

const TENANT = 'mandant-schmales-fenster';
const SIZES = [
  [880, 640],
  [1280, 800],
];

const shot = (page, artifacts, name) => {
  const { width } = page.viewportSize();
  return page.screenshot({ path: path.join(artifacts, `narrow-${name}-${width}.png`) });
};

async function inWindow(locator) {
  const box = await locator.boundingBox();
  const { width, height } = locator.page().viewportSize();
  return box !== null && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height;
}

/** The top bar's controls stand in one row: every one of them starts within the first row's height. */
async function topBarRows(page) {
  return page.locator('.desktop-top-bar').evaluate((bar) => {
    const tops = Array.from(bar.querySelectorAll('.desktop-global-search, .desktop-top-bar-actions > *')).map(
      (el) => el.getBoundingClientRect().top,
    );
    return { spread: Math.max(...tops) - Math.min(...tops), height: bar.getBoundingClientRect().height };
  });
}

export const tests = [
  {
    name: 'a new user sets up, books and configures in the smallest window',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await page.setViewportSize({ width: 880, height: 640 });
        await signIn({ page, url, bridge }, { tenant: TENANT, displayName: 'Schmal Muster GmbH', permissions: ['close'] });

        // The wizard refuses a year that ends before it begins; Enter in the last field submits.
        const wizard = page.getByRole('form', { name: 'Mandant einrichten' });
        await wizard.waitFor({ timeout: 20_000 });
        await page.getByLabel('Organisationsform').selectOption('gmbh');
        await wizard.locator('label', { hasText: /^Kontenplan/ }).locator('select').selectOption({ label: 'GmbH' });
        await page.getByRole('region', { name: 'GmbH' }).waitFor({ timeout: 20_000 });
        await page.getByLabel('Beginn').fill('2026-12-31');
        await page.getByLabel('Ende').fill('2026-01-01');
        await page.getByLabel('Ende').press('Enter');
        const refusal = wizard.getByRole('alert').filter({ hasText: 'Das Geschäftsjahr ist ungültig.' });
        await refusal.waitFor({ timeout: 20_000 });
        assert.equal(await inWindow(refusal), true, 'the refusal is out of view');
        assert.equal(await inWindow(wizard.getByRole('button', { name: 'Mandant einrichten' })), true, 'its button is out of view');
        assert.equal(await refusal.evaluate((el) => el === document.activeElement), true, 'the refusal has no focus');
        await shot(page, artifacts, '01-wizard-refusal');
        await page.getByLabel('Beginn').fill('2026-01-01');
        await refusal.waitFor({ state: 'detached' });
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByLabel('Ohne Eröffnungssalden starten').check();
        await shot(page, artifacts, '02-wizard');
        await page.getByRole('button', { name: 'Mandant einrichten' }).click();

        // The journal: the top bar in one row, the entry dialog's focus.
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        await journal.waitFor({ timeout: 30_000 });
        for (const [width, height] of SIZES) {
          await page.setViewportSize({ width, height });
          const bar = await topBarRows(page);
          assert.ok(bar.spread < 10 && bar.height < 70, `the top bar wraps at ${width} px: ${JSON.stringify(bar)}`);
          await shot(page, artifacts, '03-journal');
        }
        // A five-figure booking with a long text: its amount and status are whole and
        // beside the pinned menu at both sizes, never under it or cut.
        const chartAccounts = await invoke(url, 'get_local_chart_accounts');
        const accountId = (number) => chartAccounts.ok.find((a) => a.number === number)?.id;
        const posted = await invoke(url, 'post_new_local_journal_entry', {
          request: {
            input: {
              bookedOn: '2026-03-14',
              description: `Jahresmiete Lager und Büro ${'mit langer Beschreibung '.repeat(6)}`,
              reference: 'M-2026',
              note: '',
              lines: [
                { accountId: accountId('6000'), debitMinor: 4_277_500, creditMinor: 0 },
                { accountId: accountId('1020'), debitMinor: 0, creditMinor: 4_277_500 },
              ],
            },
            attachments: [],
          },
        });
        assert.ok(posted.ok, JSON.stringify(posted));
        await page.locator('.desktop-nav-item', { hasText: 'Übersicht' }).click();
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const journalTable = page.getByRole('table', { name: 'Journalbuchungen' });
        const bookedRow = journalTable.locator('tbody tr[data-row-index]', { hasText: 'Jahresmiete' });
        await bookedRow.waitFor({ timeout: 20_000 });
        for (const [width, height] of SIZES) {
          await page.setViewportSize({ width, height });
          await bookedRow.scrollIntoViewIfNeeded();
          const cells = await bookedRow.evaluate((row) => {
            const tds = Array.from(row.children);
            const pinned = tds.find((td) => td.classList.contains('ui-table-pinned')).getBoundingClientRect();
            const frame = row.closest('.ui-windowed-table').getBoundingClientRect();
            // By their headers: a narrow frame leaves the posting column out.
            const headers = Array.from(row.closest('table').querySelectorAll('thead th')).map((th) => th.textContent.trim());
            return [headers.indexOf('Betrag'), headers.indexOf('Status')].map((i) => {
              const inner = tds[i].querySelector('.ui-table-cell');
              const box = tds[i].getBoundingClientRect();
              return {
                text: tds[i].innerText.replace(/\s/g, ' '),
                cut: inner.scrollWidth > inner.clientWidth,
                covered: box.right > pinned.left + 1 || box.left < frame.left - 1,
              };
            });
          });
          assert.deepEqual(
            cells,
            [
              { text: "CHF 42'775.00", cut: false, covered: false },
              { text: 'Gebucht', cut: false, covered: false },
            ],
            `the journal's amount or status at ${width} px`,
          );
          await shot(page, artifacts, '03-journal-five-figures');
        }

        await page.setViewportSize({ width: 880, height: 640 });
        const opener = page.getByRole('button', { name: 'Neue Buchung', exact: true }).first();
        await opener.click();
        const dialog = page.getByRole('dialog', { name: 'Neue Buchung erfassen' });
        await dialog.waitFor();
        assert.equal(await dialog.getByLabel('Datum').evaluate((el) => el === document.activeElement), true, 'the dialog does not start at its first field');
        await shot(page, artifacts, '04-booking-dialog');
        await dialog.getByRole('button', { name: 'Abbrechen' }).click();
        assert.equal(await opener.evaluate((el) => el === document.activeElement), true, 'the focus is not back on "Neue Buchung"');
        // Escape closes the dialog as well, and the focus goes back the same way.
        await opener.click();
        await dialog.waitFor();
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        assert.equal(await opener.evaluate((el) => el === document.activeElement), true, 'Escape leaves the focus off "Neue Buchung"');

        // The expenses page: the tool rail as icons whose labels are their tooltips.
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        const rail = page.getByRole('complementary', { name: 'Werkzeuge' });
        await rail.waitFor({ timeout: 20_000 });
        assert.match(await rail.getAttribute('class'), /is-collapsed/);
        const tool = rail.getByRole('button', { name: 'Neue Lieferantenrechnung' });
        assert.equal(await tool.getAttribute('title'), 'Neue Lieferantenrechnung');
        await shot(page, artifacts, '05-expenses');
        await page.setViewportSize({ width: 1280, height: 800 });
        await shot(page, artifacts, '05-expenses');

        // Settings › Buchhaltung: the GmbH chart, rendered by its frame; its last account in reach.
        await page.setViewportSize({ width: 880, height: 640 });
        await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
        for (const tab of ['Unternehmen', 'Integrationen', 'Benutzer']) {
          await page.getByRole('tab', { name: tab }).click();
          for (const [width, height] of SIZES) {
            await page.setViewportSize({ width, height });
            await shot(page, artifacts, `06-settings-${tab.toLowerCase()}`);
          }
        }
        // The backup section further down, and the fiscal years beside the chart.
        await page.getByRole('tab', { name: 'Unternehmen' }).click();
        const backup = page.getByRole('region', { name: 'Daten und Sicherung' });
        await backup.getByRole('button', { name: 'Sicherung auswählen' }).waitFor({ timeout: 20_000 });
        for (const [width, height] of SIZES) {
          await page.setViewportSize({ width, height });
          await backup.scrollIntoViewIfNeeded();
          await shot(page, artifacts, '06-settings-backup');
        }
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();
        const years = page.getByRole('region', { name: 'Geschäftsjahre' }).first();
        await years.getByRole('article', { name: 'Geschäftsjahr 2026' }).waitFor({ timeout: 20_000 });
        for (const [width, height] of SIZES) {
          await page.setViewportSize({ width, height });
          await years.scrollIntoViewIfNeeded();
          await shot(page, artifacts, '06-settings-fiscal-years');
        }
        await page.setViewportSize({ width: 880, height: 640 });
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();
        const chart = page.getByRole('table', { name: 'Kontonummer – Kontobezeichnung' });
        await chart.locator('tbody tr[data-row-index]').first().waitFor({ timeout: 20_000 });
        const accounts = Number(await chart.getAttribute('aria-rowcount')) - 1;
        const rendered = await chart.locator('tbody tr[data-row-index]').count();
        assert.ok(accounts > 40 && rendered < accounts, `${rendered} of ${accounts} accounts in the page`);
        await chart.evaluate((table) => {
          const frame = table.closest('.ui-windowed-table');
          frame.scrollIntoView({ block: 'nearest' });
          frame.scrollTop = frame.scrollHeight;
        });
        const last = chart.locator(`tbody tr[data-row-index="${accounts - 1}"]`);
        await last.waitFor();
        for (const name of ['Bearbeiten', 'Löschen']) {
          assert.equal(await inWindow(last.getByRole('button', { name })), true, `the last account's "${name}" is out of view`);
        }
        const sideways = await page.locator('.desktop-content').evaluate((el) => el.scrollWidth > el.clientWidth || el.scrollLeft !== 0);
        assert.equal(sideways, false, 'the page scrolls sideways');
        await shot(page, artifacts, '07-chart-end');
        await page.setViewportSize({ width: 1280, height: 800 });
        await shot(page, artifacts, '07-chart-end');
        const status = await invoke(url, 'get_local_tenant_setup_status');
        assert.equal(status.ok?.setupStatus, 'ready', JSON.stringify(status));
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
