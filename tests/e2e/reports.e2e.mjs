// A user signs in through the frame (the development login service), books
// two entries on the journal screen, opens "Auswertungen"
// through the frame's navigation and reads the figures of the year and of a
// narrowed period, enters a budget of "1,5" that is still there after a
// reload, and prints: the print view shows its header and hides the
// controls, and the page prints as A4 landscape.
import assert from 'node:assert/strict';
import path from 'node:path';
import { signIn, startDevLoginService } from './dev_login.mjs';
import { withPrivateBackend } from './private_backend.mjs';

const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `reports-${name}.png`), fullPage: true });

async function noAlert(page, where) {
  assert.deepEqual(await page.getByRole('alert').allInnerTexts(), [], `${where} shows an error`);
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

/** The cells of the table row that names `account` inside `scope`. */
async function rowOf(scope, account) {
  const row = scope.locator('tbody tr', { hasText: account });
  await row.first().waitFor();
  return (await row.first().locator('td').allInnerTexts()).map((cell) => cell.trim());
}

// Money as the de-CH format writes it, compared with plain blanks and apostrophes.
const plain = (text) => text.replace(/\s+/g, ' ').replace(/[’']/g, "'");
const chf = (text) => plain(`CHF ${text}`);
const money = (cells) => cells.map(plain);

export const tests = [
  {
    name: 'the reports show the booked figures, keep a budget and print the open tab',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'reporting', section: 'reports' },
        async (bridge) => {
          await page.setViewportSize({ width: 1280, height: 800 });
          // The web interface exchanges the code at the login service after the sign-in page.
          const service = startDevLoginService();
          try {
            await service.ready;
            await signIn({ page, url: bridge.url, bridge }, { tenant: 't1', displayName: 'Muster GmbH', permissions: ['read', 'book'] });
            await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
            await page.locator('.desktop-nav-item', { hasText: 'Auswertungen' }).waitFor({ timeout: 20_000 });
          } finally {
            service.stop();
          }

          await openModule(page, 'Buchhaltung');
          await book(page, { date: '2025-02-10', amount: "1'500.00", text: 'Beratung Februar', debit: 'a1020', credit: 'a3000' });
          await book(page, { date: '2025-05-05', amount: '400', text: 'Druckerpapier', debit: 'a6000', credit: 'a1020' });

          await openModule(page, 'Auswertungen');
          const reports = page.getByRole('region', { name: 'Auswertungen', exact: true });
          const tabs = reports.getByRole('tablist', { name: 'Auswertungen' });
          await tabs.waitFor({ timeout: 20_000 });
          await noAlert(page, 'the reports of the year');
          assert.equal(await tabs.getByRole('tab', { name: 'Budget', exact: true }).getAttribute('aria-selected'), 'true');
          await shot(page, artifacts, '01-budget-1280');

          await tabs.getByRole('tab', { name: 'Summen- und Saldenliste', exact: true }).click();
          assert.deepEqual(money(await rowOf(reports, '1020 – Bank')), ['1020 – Bank', chf("1'500.00"), chf('400.00'), chf("1'100.00")]);
          assert.deepEqual(money(await rowOf(reports, '3000 – Dienstleistungserlöse')), [
            '3000 – Dienstleistungserlöse', chf('0.00'), chf("1'500.00"), chf("-1'500.00"),
          ]);
          await shot(page, artifacts, '02-trial-balance');

          await tabs.getByRole('tab', { name: 'Erfolgsrechnung', exact: true }).click();
          assert.deepEqual(money(await rowOf(reports, '6000 – Büromaterial')), ['6000 – Büromaterial', chf('400.00')]);
          assert.equal(await reports.getByText('1020 – Bank').count(), 0);

          await tabs.getByRole('tab', { name: 'Journal', exact: true }).click();
          const journal = await rowOf(reports, 'Druckerpapier');
          assert.deepEqual(money(journal.slice(0, 5)), [
            '05.05.25', 'Druckerpapier', 'Soll: 6000 – Büromaterial · Haben: 1020 – Bank', chf('400.00'), 'posted',
          ]);

          await tabs.getByRole('tab', { name: 'Kontoblätter', exact: true }).click();
          await reports.getByLabel('Konto', { exact: true }).selectOption({ label: '1020 – Bank' });
          assert.deepEqual(money(await rowOf(reports, 'Druckerpapier')), ['05.05.25', 'Druckerpapier', '—', chf('400.00'), chf("1'100.00")]);
          await shot(page, artifacts, '03-ledger');

          // A budget "1,5" for December, saved and found again after a reload.
          await tabs.getByRole('tab', { name: 'Budget', exact: true }).click();
          await reports.getByRole('button', { name: 'Alle Konten anzeigen' }).click();
          assert.equal(await reports.getByLabel('Budgetmonat').inputValue(), '2025-12');
          await reports.getByLabel('Monatsbudget 3000 – Dienstleistungserlöse').fill('1,5');
          await reports.getByRole('button', { name: 'Budget speichern' }).click();
          await reports.getByRole('button', { name: 'Budget speichern' }).waitFor();
          await noAlert(page, 'the saved budget');
          const comparison = await bridge.backend.invoke('get_local_budget_comparison', { request: { monthKey: '2025-12' } });
          assert.deepEqual(
            comparison.ok.filter((row) => row.hasBudget).map((row) => [row.accountId, row.budgetMinor]),
            [['a3000', 150]],
          );
          const saved = reports.getByRole('status').filter({ hasText: 'Das Budget wurde gespeichert.' });
          assert.match((await saved.innerText()).replace(/\s/g, ' '), /3000 – Dienstleistungserlöse: Jahresbudget CHF 1\.50, Dezember 2025 CHF 1\.50/);

          // A year's budget written with the grouping mark is read, saved and confirmed with what is stored;
          // a text that is no amount is marked at its field and refuses the save, sending nothing.
          const yearField = reports.getByLabel('Jahresbudget 6000 – Büromaterial');
          await yearField.fill('abc');
          await reports.locator('.reports-budget-error').filter({ hasText: 'Betrag muss als positiver CHF-Betrag' }).waitFor();
          assert.equal(await yearField.getAttribute('aria-invalid'), 'true');
          await reports.getByRole('button', { name: 'Budget speichern' }).click();
          await reports.getByRole('alert').filter({ hasText: 'Das Budget wurde nicht gespeichert.' }).waitFor();
          await shot(page, artifacts, '03-budget-refused');
          await yearField.fill("24'000");
          assert.equal(await yearField.getAttribute('aria-invalid'), null);
          await reports.getByRole('button', { name: 'Budget speichern' }).click();
          await saved.filter({ hasText: '6000 – Büromaterial' }).waitFor({ timeout: 20_000 });
          assert.match((await saved.innerText()).replace(/\s/g, ' '), /6000 – Büromaterial: Jahresbudget CHF 24'000\.00/);
          await noAlert(page, "the budget of 24'000");
          assert.equal(await yearField.inputValue(), '24000.00');
          await shot(page, artifacts, '03-budget-saved');
          await page.reload();
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await openModule(page, 'Auswertungen');
          await tabs.waitFor({ timeout: 20_000 });
          // Without "Alle Konten anzeigen" the budgeted account alone.
          assert.equal(await reports.getByLabel('Monatsbudget 3000 – Dienstleistungserlöse').inputValue(), '1.50');
          assert.equal(await reports.getByLabel('Jahresbudget 3000 – Dienstleistungserlöse').inputValue(), '1.50');
          assert.equal(await reports.getByLabel(/Monatsbudget 1020/).count(), 0);
          await shot(page, artifacts, '04-budget-after-reload');

          // A narrowed period: the second quarter opens with February's figures.
          await reports.getByLabel('Von', { exact: true }).fill('2025-04-01');
          await reports.getByLabel('Bis', { exact: true }).fill('2025-06-30');
          await reports.getByRole('button', { name: 'Neu laden' }).click();
          await tabs.getByRole('tab', { name: 'Saldenbilanz', exact: true }).click();
          await reports.locator('tbody tr', { hasText: '1020 – Bank' }).filter({ hasText: /1.100\.00/ }).waitFor();
          assert.deepEqual(money(await rowOf(reports, '1020 – Bank')), [
            '1020 – Bank', chf("1'500.00"), chf('0.00'), chf('400.00'), chf("1'100.00"),
          ]);
          await noAlert(page, 'the narrowed period');
          await shot(page, artifacts, '05-second-quarter');

          // The narrow window keeps every label beside its field.
          await page.setViewportSize({ width: 880, height: 640 });
          await tabs.getByRole('tab', { name: 'Budget', exact: true }).click();
          await shot(page, artifacts, '06-budget-880');
          await reports.locator('.reports-group').first().scrollIntoViewIfNeeded();
          await shot(page, artifacts, '06-budget-table-880');
          await tabs.getByRole('tab', { name: 'Journal', exact: true }).click();
          await reports.locator('.reports-journal').scrollIntoViewIfNeeded();
          await shot(page, artifacts, '07-journal-880');
          await tabs.getByRole('tab', { name: 'Kontoblätter', exact: true }).click();
          await reports.locator('.reports-ledger tbody').scrollIntoViewIfNeeded();
          await shot(page, artifacts, '07-ledger-880');
          await page.setViewportSize({ width: 1280, height: 800 });

          // The print button hands over to the browser's print.
          await page.evaluate(() => {
            window.__printed = 0;
            window.print = () => {
              window.__printed += 1;
            };
          });
          await tabs.getByRole('tab', { name: 'Bilanz', exact: true }).click();
          await reports.getByRole('button', { name: 'Als PDF drucken' }).click();
          assert.equal(await page.evaluate(() => window.__printed), 1);

          // The print view: its header shown, the controls and the frame hidden.
          await page.emulateMedia({ media: 'print' });
          const header = page.locator('.reports-print-header');
          assert.equal(await header.isVisible(), true);
          // The printed statement names the tenant and the day it was printed.
          const tenant = (await bridge.backend.invoke('get_local_workspace_status')).ok.displayName;
          const printed = await header.innerText();
          assert.deepEqual(printed.split(/\n+/).slice(0, 3), ['Vantorine', tenant, 'Druckansicht: Bilanz'], `the print header: ${printed}`);
          assert.match(printed, /Druckansicht: Bilanz\s+Geschäftsjahr\s+2025\s+Zeitraum\s+01\.04\.25 – 30\.06\.25\s+Gedruckt am\s+\d{2}\.\d{2}\.\d{4}/);
          for (const hidden of ['.desktop-sidebar', '.desktop-top-bar', '.ui-page-header', '.reports-period-toolbar', '.reports-tabs']) {
            assert.equal(await page.locator(hidden).first().isVisible(), false, `${hidden} is shown in print`);
          }
          await reports.locator('tbody tr', { hasText: '1020 – Bank' }).waitFor();
          await shot(page, artifacts, '08-print-view');
          const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
          const sizes = [...pdf.toString('latin1').matchAll(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/g)].map((m) => [
            Math.round(Number(m[1])),
            Math.round(Number(m[2])),
          ]);
          assert.ok(sizes.length > 0, 'the PDF names its page size');
          // A4 landscape: 297 × 210 mm = 842 × 595 points.
          for (const [w, h] of sizes) assert.deepEqual([w, h], [842, 595]);
          await page.emulateMedia({ media: 'screen' });
          await noAlert(page, 'the printed reports');
        },
      );
    },
  },
];
