// A bookkeeper of a cash-book tenant works the cash book through the real
// frame: sets the opening balance in the settings, records a cash expense
// with its PDF receipt on the expenses page, sees the balance fall, reverses
// the expense with a reason and sees it "Storniert" with the balance back,
// and meets a refused booking's text in the expense dialog; then records a
// cash payment, a cash reimbursement and a refund and takes each back from
// its row. Screenshots at 1280×800 and at 880×640.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { PDF, backendAnswer, chooseAccount, noAlert } from './expenses_page.mjs';

const YEAR = new Date().getUTCFullYear();
const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `cash-book-${name}.png`), fullPage: true });
// The grouping mark of the CHF format differs between ICU versions (' or ’).
const chf = (text) => text.replace(/\s/g, ' ').replace(/’/g, "'");

async function goTo(page, label) {
  await page.locator('.desktop-nav-item', { hasText: label }).click();
}

async function balanceText(panel) {
  const fact = panel.locator('.cash-book-facts > div', { hasText: 'Aktueller Kassenbestand' }).locator('dd');
  return chf(await fact.innerText());
}

export const tests = [
  {
    name: 'the cash book: opening balance, a cash expense with its receipt, its reversal and a refused booking',
    async run({ page, artifacts }) {
      await withPrivateBackend(
        { page, artifacts, store: 'cash-book', section: 'cash-book' },
        async (bridge) => {
          await page.goto(bridge.url);
          await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
          await goTo(page, 'Ausgaben');
          const panel = page.getByRole('region', { name: 'Kassenbuch', exact: true });
          await panel.waitFor({ timeout: 20_000 });
          await panel.getByText('Eröffnungsbestand noch nicht erfasst.').waitFor();
          assert.equal(await panel.getByRole('toolbar').count(), 0);
          await noAlert(page, 'the cash book without opening balance');
          await shot(page, artifacts, '01-no-opening-balance');

          // The opening balance in the settings.
          await goTo(page, 'Einstellungen');
          await page.getByRole('tab', { name: 'Buchhaltung' }).click();
          const settings = page.getByRole('region', { name: 'Kassenbuch Eröffnungsbestand' });
          await settings.waitFor({ timeout: 20_000 });
          await settings.getByText('1000 – Kasse').waitFor();
          await settings.getByText(`01.01.${String(YEAR).slice(2)}`).waitFor();
          await settings.getByLabel('Eröffnungsbestand (CHF)').fill('');
          await settings.getByRole('button', { name: 'Eröffnungsbestand speichern' }).click();
          await settings.getByText('Eröffnungsbestand muss als CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.').waitFor();
          await settings.getByLabel('Eröffnungsbestand (CHF)').fill("1'500");
          await settings.getByRole('button', { name: 'Eröffnungsbestand speichern' }).click();
          await page.waitForFunction(
            () => document.querySelector('[aria-label="Kassenbuch Eröffnungsbestand"] input')?.value === '1500.00',
            null,
            { timeout: 20_000 },
          );
          // The save is confirmed with what is stored, which stands beside the field.
          assert.equal(
            chf(await settings.getByRole('status').innerText()),
            "Der Eröffnungsbestand von CHF 1'500.00 wurde gespeichert.",
          );
          const storedFact = settings.locator('.cash-book-facts > div', { hasText: 'Gespeicherter Eröffnungsbestand' }).locator('dd');
          assert.equal(chf(await storedFact.innerText()), "CHF 1'500.00");
          await noAlert(page, 'the saved opening balance');
          await settings.scrollIntoViewIfNeeded();
          await shot(page, artifacts, '02-settings');

          // A cash expense with its PDF receipt.
          await goTo(page, 'Ausgaben');
          await panel.getByRole('toolbar', { name: 'Kassenbuch-Aktionen' }).waitFor({ timeout: 20_000 });
          assert.equal(await balanceText(panel), "CHF 1'500.00");
          await panel.getByText('Keine erstattungsfähige Kassenausgabe vorhanden.').waitFor();
          await panel.getByRole('button', { name: '+ Kassenausgabe' }).click();
          const dialog = page.getByRole('dialog', { name: 'Kassenausgabe' });
          await dialog.waitFor();
          await dialog.getByText('Neu', { exact: true }).waitFor();
          await dialog.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
          await dialog.getByLabel('Datum *').fill(`${YEAR}-01-15`);
          await dialog.getByLabel('Betrag (CHF) *').fill('120.50');
          await dialog.getByLabel('Beschreibung *').fill('Druckerpapier');
          await dialog.getByLabel('Referenz').fill('Q-17');
          await chooseAccount(dialog, 'Kategorie / Konto', '6000 – Büromaterial');
          await dialog.getByText(/Die Ausgabe vermindert den Kassenbestand um CHF\s120\.50\./).waitFor();
          await shot(page, artifacts, '03-expense-dialog');
          await dialog.getByRole('tab', { name: 'Belege' }).click();
          await dialog.getByLabel('Beleg / Anhänge').setInputFiles({ name: 'Quittung.pdf', mimeType: 'application/pdf', buffer: PDF });
          await dialog.getByText(`Quittung.pdf · ${PDF.length} B`).waitFor();
          await shot(page, artifacts, '04-expense-receipt');
          await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
          await dialog.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Kassenausgabe definitiv erfasst.').waitFor();
          await page.waitForFunction(
            () => /1.379\.50/.test(document.querySelector('.cash-book-facts')?.textContent ?? ''),
            null,
            { timeout: 20_000 },
          );
          const row = panel.locator('tbody tr', { hasText: 'Druckerpapier' });
          const cells = (await row.locator('td').allInnerTexts()).map((cell) => chf(cell.trim()));
          assert.deepEqual(cells.slice(0, 7), [`15.01.${String(YEAR).slice(2)}`, 'Q-17', 'Druckerpapier', '', 'CHF 120.50', "CHF 1'379.50", 'Erfasst']);
          await noAlert(page, 'the booked cash expense');
          await shot(page, artifacts, '05-expense-booked');

          // The small dialogs open with their presets; cancelled, they record nothing.
          await panel.getByRole('button', { name: '+ Bar-Rückerstattung' }).click();
          const refund = page.getByRole('dialog', { name: 'Bar-Rückerstattung' });
          await refund.getByText(/^Noch erstattungsfähig: CHF\s120\.50$/).waitFor();
          await shot(page, artifacts, '05a-refund-dialog');
          await refund.getByRole('button', { name: 'Abbrechen' }).click();
          await panel.getByRole('button', { name: '+ Barzahlung' }).click();
          const payment = page.getByRole('dialog', { name: 'Barzahlung erfassen' });
          assert.equal(await payment.getByLabel('Datum *').inputValue(), `${YEAR}-02-09`);
          assert.match(chf(await payment.getByText(/^Offen: /).innerText()), /^Offen: CHF 250\.00 · Kassenbestand: CHF 1'379\.50$/);
          await shot(page, artifacts, '05b-payment-dialog');
          await payment.getByRole('button', { name: 'Abbrechen' }).click();
          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).click();
          const reimbursement = page.getByRole('dialog', { name: 'Bar zurückerstatten' });
          await reimbursement.getByLabel('Barauszahlung (CHF) *').fill('1.234,5');
          await reimbursement.getByLabel('Datum *').fill(`${YEAR}-01-20`);
          await reimbursement.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await reimbursement.getByText('Betrag muss als positiver CHF-Betrag mit höchstens zwei Nachkommastellen angegeben werden.').waitFor();
          await shot(page, artifacts, '05c-reimbursement-dialog');
          await reimbursement.getByRole('button', { name: 'Abbrechen' }).click();
          await reimbursement.waitFor({ state: 'detached' });

          // Its receipt, then its reversal.
          await row.getByRole('button', { name: 'Weitere Aktionen' }).click();
          await page.getByRole('menuitem', { name: 'Belege' }).click();
          const receipts = page.getByRole('dialog', { name: 'Druckerpapier' });
          await receipts.getByText('Quittung.pdf').waitFor({ timeout: 20_000 });
          await shot(page, artifacts, '06-receipts');
          await receipts.getByRole('button', { name: 'Schliessen' }).last().click();
          await row.getByRole('button', { name: 'Weitere Aktionen' }).click();
          await page.getByRole('menuitem', { name: 'Stornieren' }).click();
          const reversal = page.getByRole('dialog', { name: 'Kassenbewegung stornieren' });
          // The dialog names the movement it takes back.
          const named = (await reversal.getByRole('definition').allInnerTexts()).map(chf);
          assert.deepEqual(named.slice(0, 4), ['Q-17', 'Druckerpapier', `15.01.${YEAR}`, 'CHF 120.50 (Ausgang)']);
          assert.match(named[4], /\(heute\)$/);
          await reversal.getByLabel('Grund *').fill('Doppelt erfasst');
          await shot(page, artifacts, '07-reversal-dialog');
          await page.setViewportSize({ width: 880, height: 640 });
          await page.screenshot({ path: path.join(artifacts, 'cash-book-07-reversal-dialog-880.png') });
          await page.setViewportSize({ width: 1280, height: 800 });
          await reversal.getByRole('button', { name: 'Stornieren' }).click();
          await reversal.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Kassenbewegung wurde durch eine Gegenbewegung storniert.').waitFor();
          await row.getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
          assert.equal(await balanceText(panel), "CHF 1'500.00");
          // The expense list above says the same as the cash book: the reversed expense (under its
          // reference) is left out until reversed documents are asked for.
          const listedExpense = page.locator('.expense-worklist tbody tr', { hasText: 'Q-17' });
          await listedExpense.waitFor({ state: 'detached', timeout: 20_000 });
          await page.getByLabel('Stornierte Belege anzeigen').check();
          await listedExpense.getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
          assert.equal(await listedExpense.getByText('Bezahlt', { exact: true }).count(), 0);
          await listedExpense.scrollIntoViewIfNeeded();
          await page.screenshot({ path: path.join(artifacts, 'cash-book-08a-expense-list-reversed.png') });
          await page.getByLabel('Stornierte Belege anzeigen').uncheck();
          await panel.locator('tbody tr', { hasText: 'Storno zu Druckerpapier' }).waitFor();
          await noAlert(page, 'the reversed cash expense');
          await shot(page, artifacts, '08-reversed');
          await panel.screenshot({ path: path.join(artifacts, 'cash-book-08b-panel.png') });

          // A booking the cash box cannot pay keeps its draft and shows why.
          await panel.getByRole('button', { name: '+ Kassenausgabe' }).click();
          const refused = page.getByRole('dialog', { name: 'Kassenausgabe' });
          await refused.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
          await refused.getByLabel('Datum *').fill(`${YEAR}-02-01`);
          await refused.getByLabel('Betrag (CHF) *').fill('2000');
          await refused.getByLabel('Beschreibung *').fill('Bürostuhl');
          await chooseAccount(refused, 'Kategorie / Konto', '6000 – Büromaterial');
          await refused.getByRole('button', { name: 'Definitiv buchen' }).click();
          await refused
            .getByRole('alert')
            .getByText(/^Die Barausgabe über 200000 Rappen würde den Kassensaldo von 150000 auf -50000 Rappen senken\. Die definitive Bewegung wurde blockiert\./)
            .waitFor({ timeout: 20_000 });
          // Beside the text in Rappen, its amounts in francs.
          assert.match(
            chf(await refused.getByRole('alert').innerText()),
            /In Franken: Ausgabe CHF 2'000\.00, Kassenbestand CHF 1'500\.00, danach CHF ?-500\.00\.$/,
          );
          await refused.getByText('Entwurf', { exact: true }).waitFor();
          assert.equal(await refused.getByLabel('Betrag (CHF) *').isDisabled(), true);
          await shot(page, artifacts, '09-refused-booking');

          // The draft stays in the list; "Öffnen" goes on with it in the cash expense dialog.
          await refused.getByRole('button', { name: 'Schliessen', exact: true }).last().click();
          await refused.waitFor({ state: 'detached' });
          const draftRow = page.locator('.expense-worklist tbody tr', { hasText: 'Entwurf' });
          assert.match(chf((await draftRow.locator('td').allInnerTexts()).join(' | ')), /^Direkt bezahlt \| Lieferant AG \| Kasse-[0-9a-f-]{36} \| 01\.02\.\d\d \| CHF 2'000\.00 \| Entwurf/);
          await draftRow.getByRole('button', { name: 'Öffnen' }).click();
          await refused.waitFor();
          await refused.getByText('Entwurf', { exact: true }).waitFor();
          assert.equal(await refused.getByLabel('Betrag (CHF) *').inputValue(), '2000.00');
          assert.equal(await refused.getByLabel('Beschreibung *').inputValue(), 'Bürostuhl');
          await refused.getByText('6000 – Büromaterial').waitFor();

          // The narrow window: the dialog and the panel still fit.
          await page.setViewportSize({ width: 880, height: 640 });
          await shot(page, artifacts, '10-refused-booking-880');
          await refused.getByRole('button', { name: 'Entwurf löschen' }).click();
          await refused.getByText('Entwurf und seine zugehörigen Anhänge wurden kontrolliert gelöscht.').waitFor({ timeout: 20_000 });
          await refused.getByRole('button', { name: 'Abbrechen' }).click();
          await refused.waitFor({ state: 'detached' });
          await shot(page, artifacts, '11-panel-880');
          await panel.screenshot({ path: path.join(artifacts, 'cash-book-11b-panel-880.png') });
          await goTo(page, 'Einstellungen');
          await page.getByRole('tab', { name: 'Buchhaltung' }).click();
          await settings.getByText('Nicht mehr änderbar').waitFor({ timeout: 20_000 });
          await settings.scrollIntoViewIfNeeded();
          await shot(page, artifacts, '12-settings-locked-880');
          await page.setViewportSize({ width: 1280, height: 800 });

          // Every other kind of booking is recorded from the panel and taken
          // back from its row: a cash payment of the invoice, a cash
          // reimbursement of the private expense, and a refund of a new
          // cash expense.
          await goTo(page, 'Ausgaben');
          await panel.getByRole('toolbar', { name: 'Kassenbuch-Aktionen' }).waitFor({ timeout: 20_000 });
          const reverseRow = async (text, reason, name) => {
            const booked = panel.locator('tbody tr', { hasText: text }).first();
            await booked.getByRole('button', { name: 'Weitere Aktionen' }).click();
            await page.getByRole('menuitem', { name: 'Stornieren' }).click();
            const dialog = page.getByRole('dialog', { name: 'Kassenbewegung stornieren' });
            await dialog.getByLabel('Grund *').fill(reason);
            await dialog.getByRole('button', { name: 'Stornieren' }).click();
            await dialog.waitFor({ state: 'detached', timeout: 20_000 });
            await booked.getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
            await panel.locator('tbody tr', { hasText: `Storno zu ${name}` }).waitFor();
          };

          await panel.getByRole('button', { name: '+ Barzahlung' }).click();
          await payment.getByLabel('Barzahlung (CHF) *').fill('250');
          await payment.getByLabel('Referenz').fill('Q-2');
          await payment.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await payment.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Barzahlung erfasst.').waitFor();
          await panel.locator('tbody tr', { hasText: 'Barzahlung zu Toner' }).waitFor({ timeout: 20_000 });
          await page.waitForFunction(() => /1.250\.00/.test(document.querySelector('.cash-book-facts')?.textContent ?? ''), null, {
            timeout: 20_000,
          });
          // The invoice is paid: nothing is left to pay in cash.
          await panel.getByRole('button', { name: '+ Barzahlung' }).waitFor({ state: 'detached', timeout: 20_000 });
          await shot(page, artifacts, '13-payment-booked');
          await reverseRow('Barzahlung zu Toner', 'Falsche Rechnung', 'Toner');
          assert.equal(await balanceText(panel), "CHF 1'500.00");
          // Open again.
          await panel.getByRole('button', { name: '+ Barzahlung' }).waitFor({ timeout: 20_000 });

          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).click();
          await reimbursement.getByLabel('Datum *').fill(`${YEAR}-01-20`);
          await reimbursement.getByLabel('Barauszahlung (CHF) *').fill('80');
          await reimbursement.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await reimbursement.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Bar zurückerstattet.').waitFor();
          await panel.locator('tbody tr', { hasText: 'Bar zurückerstattet zu Zugbillett' }).waitFor({ timeout: 20_000 });
          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).waitFor({ state: 'detached', timeout: 20_000 });
          await reverseRow('Bar zurückerstattet zu Zugbillett', 'Privat bezahlt', 'Zugbillett');
          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).waitFor({ timeout: 20_000 });

          // The top bar's "Neue Ausgabe" opens a new cash expense too.
          await page.getByRole('button', { name: 'Neu', exact: true }).click();
          await page.getByRole('menu', { name: 'Neu erstellen' }).getByRole('menuitem', { name: /Neue Ausgabe/ }).click();
          const coffee = page.getByRole('dialog', { name: 'Kassenausgabe' });
          await coffee.getByText('Neu', { exact: true }).waitFor();
          await coffee.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
          await coffee.getByLabel('Datum *').fill(`${YEAR}-01-25`);
          await coffee.getByLabel('Betrag (CHF) *').fill('40');
          await coffee.getByLabel('Beschreibung *').fill('Kaffee');
          await chooseAccount(coffee, 'Kategorie / Konto', '6000 – Büromaterial');
          await coffee.getByRole('button', { name: 'Definitiv buchen' }).click();
          await coffee.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByRole('button', { name: '+ Bar-Rückerstattung' }).click();
          await refund.getByText(/^Noch erstattungsfähig: CHF\s40\.00$/).waitFor();
          await refund.getByLabel('Datum *').fill(`${YEAR}-01-26`);
          await refund.getByLabel('Betrag (CHF) *').fill('15');
          await page.setViewportSize({ width: 880, height: 640 });
          await shot(page, artifacts, '14-refund-dialog-880');
          await refund.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await refund.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Bar-Rückerstattung erfasst.').waitFor();
          await panel.locator('tbody tr', { hasText: 'Bar-Rückerstattung zu Kaffee' }).waitFor({ timeout: 20_000 });
          await reverseRow('Bar-Rückerstattung zu Kaffee', 'Betrag falsch', 'Kaffee');
          await noAlert(page, 'the reversed payment, reimbursement and refund');
          await shot(page, artifacts, '15-all-reversed-880');
          await page.setViewportSize({ width: 1280, height: 800 });
          await shot(page, artifacts, '16-all-reversed');

          // The back end agrees.
          const view = await backendAnswer(bridge, 'get_local_cash_book_movement_view_model');
          assert.equal(view.balanceMinor, 146_000);
          assert.deepEqual(
            view.movements.map((m) => [m.description, m.direction, m.amountMinor, m.status]),
            [
              ['Druckerpapier', 'out', 12_050, 'storniert'],
              ['Storno zu Druckerpapier', 'in', 12_050, 'erfasst'],
              ['Barzahlung zu Toner', 'out', 25_000, 'storniert'],
              ['Storno zu Toner', 'in', 25_000, 'erfasst'],
              ['Bar zurückerstattet zu Zugbillett', 'out', 8_000, 'storniert'],
              ['Storno zu Zugbillett', 'in', 8_000, 'erfasst'],
              ['Kaffee', 'out', 4_000, 'erfasst'],
              ['Bar-Rückerstattung zu Kaffee', 'in', 1_500, 'storniert'],
              ['Storno zu Kaffee', 'out', 1_500, 'erfasst'],
            ],
          );
          assert.equal(view.movements[1].receiptReference, 'Storno Q-17');
          const listed = await backendAnswer(bridge, 'list_local_creditor_attachments', { request: { documentId: view.movements[0].documentId } });
          assert.deepEqual(listed.map((a) => [a.originalFileName, a.mediaType]), [['Quittung.pdf', 'application/pdf']]);
        },
      );
    },
  },
];
