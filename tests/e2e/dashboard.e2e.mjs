// A new user signs in through the frame (the development login service) and
// meets the start page ("Übersicht") on an empty book, books entries on the
// journal screen, finds the month's cards and the latest entries on the
// start page, hides "Buchungsaktivität" and finds it still hidden after a
// reload; at 1280 × 800 and at 880 × 640, with no alert and no raw text.
import assert from 'node:assert/strict';
import path from 'node:path';
import { signIn, startDevLoginService } from './dev_login.mjs';
import { withPrivateBackend } from './private_backend.mjs';

const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `dashboard-${name}.png`), fullPage: true });

async function noAlert(page, where) {
  assert.deepEqual(await page.getByRole('alert').allInnerTexts(), [], `${where} shows an error`);
}

// Nothing blank or raw: no engine or shell text, no unfilled value.
async function noRawText(page, where) {
  const text = await page.locator('.desktop-content').innerText();
  for (const raw of [/SQLITE/i, /constraint/i, /invalid args/, /not found/, /undefined/, /NaN/, /\[object/, /Command /]) {
    assert.doesNotMatch(text, raw, `${where} shows raw text`);
  }
  assert.ok(text.trim().length > 0, `${where} is blank`);
}

async function openModule(page, label) {
  await page.locator('.desktop-nav-item', { hasText: label }).click();
}

async function book(page, { date, amount, text, debit, credit }) {
  await page.getByRole('button', { name: 'Neue Buchung' }).click();
  await page.getByLabel('Datum', { exact: true }).fill(date);
  await page.getByPlaceholder('0.00').fill(amount);
  await page.getByPlaceholder('z. B. Büromaterial').fill(text);
  await page.getByLabel('Sollkonto').selectOption(debit);
  await page.getByLabel('Habenkonto').selectOption(credit);
  await page.getByText('Ausgeglichen', { exact: true }).waitFor();
  await page.getByRole('button', { name: 'Definitiv buchen' }).click();
  await page.getByRole('region', { name: 'Journal' }).getByText(text).waitFor({ timeout: 20_000 });
}

const plain = (text) => text.replace(/\s+/g, ' ').replace(/[’']/g, "'").trim();

/** The value line of the summary card `label`. */
async function cardValue(page, label) {
  const card = page.getByRole('region', { name: 'Finanzkennzahlen' }).locator('.dashboard-card', { hasText: label });
  return plain(await card.locator('.dashboard-card-value').innerText());
}

// The content scrolls inside the frame: the top, then each lower section
// scrolled into view, at both window sizes.
async function atBothSizes(page, artifacts, name, where) {
  await noAlert(page, where);
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    await page.locator('.dashboard-screen').waitFor();
    await noRawText(page, `${where} at ${width} × ${height}`);
    await page.locator('.desktop-content').evaluate((el) => el.scrollTo(0, 0));
    await shot(page, artifacts, `${name}-${width}`);
    let part = 1;
    for (const section of ['.dashboard-tasks', '.dashboard-toolbar', '.dashboard-widget-grid', '.dashboard-note']) {
      const found = page.locator(section);
      if ((await found.count()) === 0) continue;
      await found.first().evaluate((el) => el.scrollIntoView({ block: 'start' }));
      await shot(page, artifacts, `${name}-${width}-${part++}`);
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.locator('.desktop-content').evaluate((el) => el.scrollTo(0, 0));
}

export const tests = [
  {
    name: 'the start page shows the booked figures and keeps a hidden widget hidden',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'reporting', section: 'dashboard' },
        async (bridge) => {
          await page.setViewportSize({ width: 1280, height: 800 });
          const service = startDevLoginService();
          try {
            await service.ready;
            await signIn({ page, url: bridge.url, bridge }, { tenant: 't1', displayName: 'Muster GmbH', permissions: ['read', 'book'] });
            await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          } finally {
            service.stop();
          }

          // The first page a new user meets: the empty book.
          const start = page.locator('.dashboard-screen');
          await start.waitFor({ timeout: 20_000 });
          assert.equal(await page.locator('.desktop-nav-item.is-active').innerText().then(plain), 'Übersicht');
          await page.getByText('Noch keine gebuchten Buchungen vorhanden').waitFor({ timeout: 20_000 });
          assert.match(plain(await start.getByRole('heading', { level: 1 }).innerText()), /^Guten Tag/);
          await start.getByText('Desktop-Berechtigung').waitFor();
          await start.getByText(/Geschäftsjahr 2025/).waitFor();
          await atBothSizes(page, artifacts, '01-empty', 'the empty start page');

          // Entries of this calendar month in the year 2025, which the start page shows.
          const month = String(new Date().getMonth() + 1).padStart(2, '0');
          const other = month === '01' ? '02' : '01';
          await openModule(page, 'Buchhaltung');
          await book(page, { date: `2025-${month}-10`, amount: "1'500.00", text: 'Beratung Monat', debit: 'a1020', credit: 'a3000' });
          await book(page, { date: `2025-${month}-12`, amount: '400', text: 'Druckerpapier', debit: 'a6000', credit: 'a1020' });
          await book(page, { date: `2025-${other}-05`, amount: '250', text: 'Porto', debit: 'a6000', credit: 'a1020' });

          await openModule(page, 'Übersicht');
          const cards = page.getByRole('region', { name: 'Finanzkennzahlen' });
          await cards.waitFor({ timeout: 20_000 });
          assert.equal(await cardValue(page, 'Einnahmen (Monat)'), "CHF 1'500.00");
          assert.equal(await cardValue(page, 'Ausgaben (Monat)'), 'CHF 400.00');
          assert.equal(await cardValue(page, 'Ergebnis (Monat)'), "CHF 1'100.00");
          assert.equal(await cardValue(page, 'Offene Entwürfe'), '0');
          const monthName = new Intl.DateTimeFormat('de-CH', { month: 'long', timeZone: 'UTC' }).format(
            new Date(Date.UTC(2025, Number(month) - 1, 1)),
          );
          await cards.getByText(`${monthName} 2025`).first().waitFor();
          // The back end's own figures for the same month.
          const figures = (await bridge.backend.invoke('get_local_accounting_dashboard', { year: 2026, month: Number(month) })).ok;
          assert.deepEqual(figures.currentMonth, { revenueMinor: 150_000, expenseMinor: 40_000, resultMinor: 110_000, entryCount: 2 });
          assert.deepEqual(figures.currentYear, { revenueMinor: 150_000, expenseMinor: 65_000, resultMinor: 85_000, entryCount: 3 });

          const recent = page.getByRole('region', { name: 'Letzte Buchungen' });
          const rows = (await recent.locator('tbody tr').allInnerTexts()).map(plain);
          assert.equal(rows.length, 3);
          assert.ok(rows.some((row) => /^12\.\d\d\.25 Druckerpapier Gebucht CHF 400\.00$/.test(row)), rows.join(' | '));
          await page.getByRole('region', { name: 'Ausgabenstruktur' }).getByText('6000 · Büromaterial').waitFor();
          await page.getByRole('region', { name: 'Finanzübersicht' }).getByText('Keine offenen Hinweise vorhanden.').waitFor();
          await page.getByRole('button', { name: /Manuelle Buchung/ }).waitFor();
          // The trend chart has an axis from zero to its largest value, its bars rising from the zero line.
          const trend = page.getByRole('region', { name: 'Einnahmen und Ausgaben' });
          const ticks = (await trend.locator('.dashboard-chart-tick').allInnerTexts()).map(plain);
          assert.deepEqual(ticks, ["CHF 1'500.00", 'CHF 0.00']);
          assert.equal(await trend.locator('.dashboard-chart-row.is-below').count(), 0);
          await atBothSizes(page, artifacts, '02-booked', 'the start page with entries');

          // Hiding "Buchungsaktivität" saves the whole layout of this user.
          assert.equal(await page.getByRole('region', { name: 'Buchungsaktivität' }).count(), 1);
          await page.getByRole('button', { name: 'Dashboard anpassen' }).click();
          const panel = page.getByRole('region', { name: 'Widgets ein- oder ausblenden' });
          await panel.getByRole('checkbox', { name: 'Buchungsaktivität' }).click();
          await page.getByRole('region', { name: 'Buchungsaktivität' }).waitFor({ state: 'detached' });
          await noAlert(page, 'the saved layout');
          const stored = (await bridge.backend.invoke('get_local_dashboard_preferences', {})).ok;
          assert.equal(stored.length, 7);
          assert.deepEqual(stored.filter((p) => !p.visible).map((p) => p.widgetId), ['dashboard.activity']);
          await shot(page, artifacts, '03-customised-1280');

          await page.reload();
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await page.getByRole('region', { name: 'Finanzkennzahlen' }).waitFor({ timeout: 20_000 });
          await page.getByRole('region', { name: 'Letzte Buchungen' }).waitFor();
          assert.equal(await page.getByRole('region', { name: 'Buchungsaktivität' }).count(), 0);
          await page.getByRole('button', { name: 'Dashboard anpassen' }).click();
          assert.equal(await page.getByRole('checkbox', { name: 'Buchungsaktivität' }).isChecked(), false);
          assert.equal(await page.getByRole('checkbox', { name: 'Letzte Buchungen' }).isChecked(), true);
          await atBothSizes(page, artifacts, '04-after-reload', 'the start page after a reload');
        },
      );
    },
  },
];
