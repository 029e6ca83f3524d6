// What a picker, a menu and a field offer on the expenses page and in the
// journal, reached through the real frame's navigation: the payment's
// account picker offers the year's default bank only and says why, Enter in
// its search chooses the only match, the amount field says at once that the
// amount must be above 0, "Öffnen" opens the invoice itself, and the
// journal's menu on the payment's entry leads to the invoice instead of a
// reversal the back end refuses. Looked at in 1280×800 and in 880×640.
import assert from 'node:assert/strict';
import path from 'node:path';
import { chooseAccount, worklistRow } from './expenses_page.mjs';
import { withPrivateBackend } from './private_backend.mjs';

const SIZES = [
  [1280, 800],
  [880, 640],
];

async function shots(page, artifacts, name) {
  for (const [width, height] of [...SIZES].reverse()) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: path.join(artifacts, `pickers-${name}-${width}x${height}.png`) });
  }
}

export const tests = [
  {
    name: 'the payment offers the default bank, the amount says above 0, Öffnen opens the invoice, the journal leads to it',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, store: 'expense-roads', section: 'pickers' }, async (bridge) => {
        await page.setViewportSize({ width: 1280, height: 800 });
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        await page.getByRole('region', { name: 'Ausgaben', exact: true }).waitFor({ timeout: 20_000 });

        // A supplier invoice, booked directly.
        await page.getByRole('button', { name: 'Neue Lieferantenrechnung', exact: true }).click();
        const invoice = page.getByRole('dialog', { name: /Lieferantenrechnung/ });
        // A new supplier: chosen at once, and the focus goes to the choice, not to the page body.
        await invoice.getByPlaceholder('Firmenname').fill('Papeterie Neu');
        await invoice.getByRole('button', { name: '+ Neuer Lieferant' }).click();
        await invoice.getByText('Papeterie Neu wurde angelegt und ausgewählt.').waitFor({ timeout: 20_000 });
        assert.equal(await invoice.getByLabel('Lieferant *').evaluate((el) => el === document.activeElement), true);
        await invoice.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
        await invoice.getByLabel('Rechnungsnummer').fill('PK-1');
        await invoice.getByLabel('Rechnungsdatum').fill('2025-03-10');
        await invoice.getByLabel('Fällig am').fill('2025-04-09');
        await invoice.getByLabel('Betrag (CHF)').fill('0');
        // The amount field says at once what is wrong, before the field is left.
        await invoice.getByText('Der Betrag muss grösser als 0 sein.').waitFor();
        await shots(page, artifacts, '01-amount-above-zero');
        await invoice.getByLabel('Betrag (CHF)').fill('480.00');
        assert.equal(await invoice.getByText('Der Betrag muss grösser als 0 sein.').count(), 0);
        await chooseAccount(invoice, 'Aufwandskonto', '6000 – Büromaterial');
        await invoice.getByRole('button', { name: 'Definitiv buchen' }).click();
        await invoice.getByRole('status').filter({ hasText: 'Lieferantenrechnung wurde definitiv gebucht.' }).waitFor({ timeout: 20_000 });
        await page.getByRole('dialog', { name: 'Lieferantenrechnung', exact: true }).getByRole('button', { name: 'Schliessen', exact: true }).first().click();

        // "Öffnen" opens the invoice's details; Escape closes them.
        const row = worklistRow(page, 'PK-1');
        await row.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        await row.getByRole('button', { name: 'Öffnen', exact: true }).click();
        const details = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        await details.getByText('PK-1').first().waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('dialog', { name: 'Zahlung erfassen' }).count(), 0);
        await shots(page, artifacts, '02-open-is-details');
        await page.keyboard.press('Escape');
        await details.waitFor({ state: 'detached' });

        // The payment: the default bank only, and why.
        await row.getByRole('button', { name: 'Zahlung erfassen' }).click();
        const pay = page.getByRole('dialog', { name: 'Zahlung erfassen' });
        const picker = pay.getByRole('region', { name: 'Bezahlt über', exact: true });
        await picker.getByRole('combobox').click();
        const offered = await picker.getByRole('option').allInnerTexts();
        assert.deepEqual(offered, ['1020 – Bank']);
        await pay.getByRole('note', { name: 'Bezahlt über: Auswahl' }).getByText(/Standardkonto Bank des Geschäftsjahres/).waitFor();
        await shots(page, artifacts, '03-payment-default-bank');
        // Enter in the search chooses the only match, and the form is not sent.
        await picker.getByPlaceholder('Nummer oder Kontobezeichnung').fill('1020');
        await picker.getByPlaceholder('Nummer oder Kontobezeichnung').press('Enter');
        await picker.getByRole('combobox', { name: '' }).filter({ hasText: '1020 – Bank' }).waitFor();
        assert.equal(await pay.isVisible(), true);
        await pay.getByLabel('Zahlungsdatum').fill('2025-04-01');
        await pay.getByLabel('Zahlungsbetrag (CHF)').fill('200.00');
        await pay.getByRole('button', { name: 'Zahlung buchen' }).click();
        await pay.waitFor({ state: 'detached', timeout: 20_000 });
        await row.getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '04-worklist-after-payment');

        // The journal: the payment's menu leads to the invoice, and offers no reversal that is refused.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        const entry = journal.locator('tbody tr', { hasText: 'Zahlung Lieferantenrechnung' });
        await entry.waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '05-journal');
        await page.setViewportSize({ width: 1280, height: 800 });
        await entry.getByRole('button', { name: /^Aktionen für/ }).click();
        assert.equal(await page.getByRole('menuitem', { name: 'Storno buchen' }).count(), 0);
        await page.getByRole('menuitem', { name: 'Im Beleg stornieren (Ausgaben)' }).click();
        const opened = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        await opened.getByRole('region', { name: 'Zahlungen und Gutschriften' }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '06-journal-road-to-details');
      });
    },
  },
];
