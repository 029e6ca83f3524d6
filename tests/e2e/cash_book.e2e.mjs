// A bookkeeper of a cash-book tenant works the cash book through the real
// frame: follows the road from the missing opening balance to the settings
// and sets it, records a cash expense with its PDF receipt on the expenses
// page (the category picker offers neither the cash account nor a revenue
// account), meets a refused booking's text in the expense dialog and finds
// its draft waiting in the cash book, records a cash payment, records a
// reimbursement dated before that payment and finds it listed by its date
// with the cash after each row, records a cash expense and a refund of it (the refund's choice
// dated de-CH, its generated receipt cut to one line; more than is open or
// refundable is refused in its dialog before anything is sent), is led from the
// expense's reversal to the refund's, and takes every movement back from
// its row. Screenshots at 1280×800 and at 880×640.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { PDF, backendAnswer, chooseAccount, noAlert } from './expenses_page.mjs';
import { typeDate, typeInto } from './typing.mjs';

const YEAR = new Date().getUTCFullYear();
const YY = String(YEAR).slice(2);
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
    name: 'the cash book: opening balance, expenses, a back-dated movement listed by its date, refund, reversal order',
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

          // No dead end: the road leads to the opening balance in the settings.
          await panel.getByRole('button', { name: 'Eröffnungsbestand der Kasse erfassen' }).click();
          const settings = page.getByRole('region', { name: 'Kassenbuch Eröffnungsbestand' });
          await settings.waitFor({ timeout: 20_000 });
          await settings.getByText('1000 – Kasse').waitFor();
          await settings.getByText(`01.01.${YY}`).waitFor();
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
          // A required field left empty: the refusal stands above the fields, the footer keeps its size.
          const footerBefore = await dialog.locator('footer').boundingBox();
          await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
          await dialog.getByRole('alert').getByText('Lieferant, Datum, Betrag, Beschreibung und Kategorie sind erforderlich.').waitFor();
          const footerAfter = await dialog.locator('footer').boundingBox();
          assert.equal(Math.round(footerAfter.height), Math.round(footerBefore.height));
          assert.equal(await dialog.locator('footer [role="alert"]').count(), 0);
          await dialog.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
          await dialog.getByLabel('Datum *').fill(`${YEAR}-01-15`);
          await dialog.getByLabel('Betrag (CHF) *').fill('120.50');
          await dialog.getByLabel('Beschreibung *').fill('Druckerpapier');
          await dialog.getByLabel('Referenz').fill('Q-17');
          // The category picker offers what the command accepts: never the cash account.
          const picker = dialog.getByRole('region', { name: 'Kategorie / Konto', exact: true });
          await picker.getByRole('combobox').click();
          const offered = await picker.getByRole('option').allInnerTexts();
          assert.ok(offered.some((text) => text.includes('6000 – Büromaterial')), offered.join(' | '));
          assert.ok(!offered.some((text) => text.includes('1000 – Kasse')), offered.join(' | '));
          await picker.getByRole('option', { name: '6000 – Büromaterial', exact: true }).click();
          await dialog.getByText('Ertragskonten und das Kassenkonto selbst stehen als Kategorie einer Kassenausgabe nicht zur Wahl.').waitFor();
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
          const row = panel.locator('tbody tr', { hasText: 'Druckerpapier' }).first();
          const cells = (await row.locator('td').allInnerTexts()).map((cell) => chf(cell.trim()));
          assert.deepEqual(cells.slice(0, 7), [`15.01.${YY}`, 'Q-17', 'Druckerpapier', '', 'CHF 120.50', "CHF 1'379.50", 'Erfasst']);
          await noAlert(page, 'the booked cash expense');
          await shot(page, artifacts, '05-expense-booked');

          // The small dialogs open with their presets; cancelled, they record nothing.
          await panel.getByRole('button', { name: '+ Bar-Rückerstattung' }).click();
          const refund = page.getByRole('dialog', { name: 'Bar-Rückerstattung' });
          await refund.getByText(/^Noch erstattungsfähig: CHF\s120\.50$/).waitFor();
          // The choice names its expense with a de-CH date.
          assert.match(chf(await refund.getByLabel('Ursprüngliche Kassenausgabe *').locator('option').first().innerText()), new RegExp(`^15\\.01\\.${YEAR} · Druckerpapier · Rest CHF 120\\.50$`));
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

          // Its receipt.
          await row.getByRole('button', { name: 'Weitere Aktionen' }).click();
          await page.getByRole('menuitem', { name: 'Belege' }).click();
          const receipts = page.getByRole('dialog', { name: 'Druckerpapier' });
          await receipts.getByText('Quittung.pdf').waitFor({ timeout: 20_000 });
          await shot(page, artifacts, '06-receipts');
          await receipts.getByRole('button', { name: 'Schliessen' }).last().click();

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
            .getByText(/^Die Barausgabe über 200000 Rappen würde den Kassensaldo von 137950 auf -62050 Rappen senken\. Die definitive Bewegung wurde blockiert\./)
            .waitFor({ timeout: 20_000 });
          // Beside the text in Rappen, its amounts in francs.
          assert.match(
            chf(await refused.getByRole('alert').innerText()),
            /In Franken: Ausgabe CHF 2'000\.00, Kassenbestand CHF 1'379\.50, danach CHF ?-620\.50\.$/,
          );
          await refused.getByText('Entwurf', { exact: true }).waitFor();
          assert.equal(await refused.getByLabel('Betrag (CHF) *').isDisabled(), true);
          await shot(page, artifacts, '09-refused-booking');

          // The draft waits in the cash book and in the list; either road goes on with it.
          await refused.getByRole('button', { name: 'Schliessen', exact: true }).last().click();
          await refused.waitFor({ state: 'detached' });
          const waiting = panel.getByRole('group', { name: 'Nicht gebuchte Kassenausgaben' });
          await waiting.getByText(new RegExp(`^01\\.02\\.${YY} · Bürostuhl · CHF`)).waitFor({ timeout: 20_000 });
          await shot(page, artifacts, '09a-waiting-draft');
          await waiting.getByRole('button', { name: 'Öffnen' }).click();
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
          await waiting.waitFor({ state: 'detached', timeout: 20_000 });
          // The cash book stands above the fold, before the document list.
          await page.evaluate(() => window.scrollTo(0, 0));
          const panelBox = await panel.boundingBox();
          assert.ok(panelBox && panelBox.y < 640, `cash book at y=${panelBox?.y}`);
          await page.screenshot({ path: path.join(artifacts, 'cash-book-11-panel-880.png') });
          await panel.screenshot({ path: path.join(artifacts, 'cash-book-11b-panel-880.png') });
          await page.setViewportSize({ width: 1280, height: 800 });

          // A cash payment of the invoice.
          await panel.getByRole('button', { name: '+ Barzahlung' }).click();
          await payment.getByLabel('Barzahlung (CHF) *').fill('250');
          await payment.getByLabel('Referenz').fill('Q-2');
          await payment.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await payment.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Barzahlung erfasst.').waitFor();
          await panel.locator('tbody tr', { hasText: 'Barzahlung zu Toner' }).waitFor({ timeout: 20_000 });
          await page.waitForFunction(() => /1.129\.50/.test(document.querySelector('.cash-book-facts')?.textContent ?? ''), null, {
            timeout: 20_000,
          });
          // The invoice is paid: nothing is left to pay in cash.
          await panel.getByRole('button', { name: '+ Barzahlung' }).waitFor({ state: 'detached', timeout: 20_000 });
          await shot(page, artifacts, '13-payment-booked');

          // A reimbursement dated before the payment of 09.02. is booked on its
          // date: the list runs by date, each row's balance the cash after it.
          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).click();
          await typeDate(page, reimbursement.getByLabel('Datum *'), `${YEAR}-01-20`);
          // More than is still open: refused beside the amount, nothing sent.
          const paidBack = reimbursement.getByLabel('Barauszahlung (CHF) *');
          await typeInto(page, paidBack, '90');
          await reimbursement.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await reimbursement
            .getByRole('alert')
            .filter({ hasText: /^Die Rückzahlung von CHF\s90\.00 übersteigt den noch offenen Betrag von CHF\s80\.00 dieser privaten Ausgabe\.$/ })
            .waitFor();
          assert.equal(await paidBack.evaluate((field) => field === document.activeElement), true);
          await shot(page, artifacts, '12a-reimbursement-above-open');
          await page.setViewportSize({ width: 880, height: 640 });
          await shot(page, artifacts, '12b-reimbursement-above-open-880');
          await page.setViewportSize({ width: 1280, height: 800 });
          await typeInto(page, paidBack, '80');
          await reimbursement.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await reimbursement.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Bar zurückerstattet.').waitFor();
          await panel.locator('tbody tr', { hasText: 'Bar zurückerstattet zu Zugbillett' }).waitFor({ timeout: 20_000 });
          const listedRows = [];
          for (const tableRow of await panel.locator('tbody tr').all()) {
            const texts = (await tableRow.locator('td').allInnerTexts()).map((cell) => chf(cell.trim()));
            listedRows.push([texts[0], texts[2], texts[5]]);
          }
          assert.deepEqual(listedRows, [
            [`15.01.${YY}`, 'Druckerpapier', "CHF 1'379.50"],
            [`20.01.${YY}`, 'Bar zurückerstattet zu Zugbillett', "CHF 1'299.50"],
            [`09.02.${YY}`, 'Barzahlung zu Toner', "CHF 1'049.50"],
          ]);
          assert.equal(await balanceText(panel), "CHF 1'049.50");
          await noAlert(page, 'the back-dated reimbursement');
          await shot(page, artifacts, '13a-back-dated-listed');
          await page.setViewportSize({ width: 880, height: 640 });
          await page.screenshot({ path: path.join(artifacts, 'cash-book-13b-back-dated-listed-880.png') });
          await page.setViewportSize({ width: 1280, height: 800 });
          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).waitFor({ state: 'detached', timeout: 20_000 });

          // The top bar's "Neue Ausgabe" opens a new cash expense too.
          await page.getByRole('button', { name: 'Neu', exact: true }).click();
          await page.getByRole('menu', { name: 'Neu erstellen' }).getByRole('menuitem', { name: /Neue Ausgabe/ }).click();
          const coffee = page.getByRole('dialog', { name: 'Kassenausgabe' });
          await coffee.getByText('Neu', { exact: true }).waitFor();
          await coffee.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
          await coffee.getByLabel('Datum *').fill(`${YEAR}-02-11`);
          await coffee.getByLabel('Betrag (CHF) *').fill('40');
          await coffee.getByLabel('Beschreibung *').fill('Kaffee');
          await chooseAccount(coffee, 'Kategorie / Konto', '6000 – Büromaterial');
          await coffee.getByRole('button', { name: 'Definitiv buchen' }).click();
          await coffee.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByRole('button', { name: '+ Bar-Rückerstattung' }).click();
          await refund.getByLabel('Ursprüngliche Kassenausgabe *').selectOption({ label: `11.02.${YEAR} · Kaffee · Rest CHF 40.00` }).catch(async () => {
            const labels = await refund.getByLabel('Ursprüngliche Kassenausgabe *').locator('option').allInnerTexts();
            const chosen = labels.find((label) => label.startsWith(`11.02.${YEAR} · Kaffee`));
            await refund.getByLabel('Ursprüngliche Kassenausgabe *').selectOption({ label: chosen });
          });
          await refund.getByText(/^Noch erstattungsfähig: CHF\s40\.00$/).waitFor();
          // Above what remains: the dialog refuses beside the amount, naming
          // the amount and the remainder, and sends nothing.
          await typeDate(page, refund.getByLabel('Datum *'), `${YEAR}-02-12`);
          const refunded = refund.getByLabel('Betrag (CHF) *');
          await typeInto(page, refunded, '50');
          await refund.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await refund
            .getByRole('alert')
            .filter({ hasText: /^Die Rückerstattung von CHF\s50\.00 übersteigt den noch erstattungsfähigen Betrag von CHF\s40\.00 dieser Kassenausgabe\.$/ })
            .waitFor();
          assert.equal(await refunded.evaluate((field) => field === document.activeElement), true);
          assert.equal(await refunded.getAttribute('aria-invalid'), 'true');
          await shot(page, artifacts, '14a-refund-above-remainder');
          await page.setViewportSize({ width: 880, height: 640 });
          await shot(page, artifacts, '14b-refund-above-remainder-880');
          await typeInto(page, refunded, '15');
          assert.equal(await refund.getByRole('alert').count(), 0);
          await page.setViewportSize({ width: 880, height: 640 });
          await shot(page, artifacts, '14-refund-dialog-880');
          await refund.getByRole('button', { name: 'Definitiv erfassen' }).click();
          await refund.waitFor({ state: 'detached', timeout: 20_000 });
          await panel.getByText('Bar-Rückerstattung erfasst.').waitFor();
          const refundRow = panel.locator('tbody tr', { hasText: 'Bar-Rückerstattung zu Kaffee' });
          await refundRow.waitFor({ timeout: 20_000 });
          // Its generated receipt (a UUID) stands on one line, whole in its title.
          const receiptCell = refundRow.locator('td').nth(1);
          assert.match(await receiptCell.innerText(), /^Kassenrückerstattung-[0-9a-f]{8}…$/);
          assert.match(await receiptCell.locator('span').getAttribute('title'), /^Kassenrückerstattung-[0-9a-f-]{36}$/);
          const receiptBox = await receiptCell.locator('span').boundingBox();
          assert.ok(receiptBox && receiptBox.height < 30, `receipt ${receiptBox?.height}px high`);
          await shot(page, artifacts, '15-refund-booked-880');
          await page.setViewportSize({ width: 1280, height: 800 });

          // The reversals, dated today, in their order: the expense's refund first.
          const reverseRow = async (text, reason, name) => {
            const booked = panel.locator('tbody tr', { hasText: text }).first();
            await booked.getByRole('button', { name: 'Weitere Aktionen' }).click();
            await page.getByRole('menuitem', { name: 'Stornieren', exact: true }).click();
            const dialog = page.getByRole('dialog', { name: 'Kassenbewegung stornieren' });
            await dialog.getByLabel('Grund *').fill(reason);
            await dialog.getByRole('button', { name: 'Stornieren' }).click();
            await dialog.waitFor({ state: 'detached', timeout: 20_000 });
            await booked.getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
            await panel.locator('tbody tr', { hasText: `Storno zu ${name}` }).last().waitFor();
          };
          const coffeeRow = panel.locator('tbody tr', { hasText: 'Kaffee' }).first();
          // The row's menu with the keyboard: the first item takes the focus, the arrows move on.
          const trigger = coffeeRow.getByRole('button', { name: 'Weitere Aktionen' });
          await trigger.focus();
          await page.keyboard.press('Enter');
          const menu = page.getByRole('menu');
          await menu.waitFor();
          await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
          assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Belege');
          await page.keyboard.press('ArrowDown');
          assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Rückerstattung zuerst stornieren');
          // The expense's own entry is refused with the road's reason.
          await menu
            .getByText(
              `Zu dieser Kassenausgabe ist eine Bar-Rückerstattung vom 12.02.${YEAR} über CHF 15.00 erfasst. Bitte stornieren Sie zuerst die Rückerstattung und danach die Kassenausgabe.`,
            )
            .waitFor();
          assert.equal(await menu.getByRole('menuitem', { name: 'Stornieren', exact: true }).isDisabled(), true);
          await shot(page, artifacts, '16-refund-first');
          await page.keyboard.press('Enter');
          const refundReversal = page.getByRole('dialog', { name: 'Kassenbewegung stornieren' });
          await refundReversal.getByText('Bar-Rückerstattung zu Kaffee').waitFor();
          await refundReversal.getByLabel('Grund *').fill('Betrag falsch');
          await refundReversal.getByRole('button', { name: 'Stornieren' }).click();
          await refundReversal.waitFor({ state: 'detached', timeout: 20_000 });
          await refundRow.getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
          await reverseRow('Kaffee', 'Nicht gekauft', 'Kaffee');

          // The first expense, with the reversal dialog's subject.
          await row.getByRole('button', { name: 'Weitere Aktionen' }).click();
          await page.getByRole('menuitem', { name: 'Stornieren', exact: true }).click();
          const reversal = page.getByRole('dialog', { name: 'Kassenbewegung stornieren' });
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
          await panel.locator('tbody tr', { hasText: 'Storno zu Druckerpapier' }).waitFor();

          await reverseRow('Barzahlung zu Toner', 'Falsche Rechnung', 'Toner');
          // Open again.
          await panel.getByRole('button', { name: '+ Barzahlung' }).waitFor({ timeout: 20_000 });
          await reverseRow('Bar zurückerstattet zu Zugbillett', 'Privat bezahlt', 'Zugbillett');
          await panel.getByRole('button', { name: '+ Bar zurückerstatten' }).waitFor({ timeout: 20_000 });
          assert.equal(await balanceText(panel), "CHF 1'500.00");
          await noAlert(page, 'every movement reversed');
          await shot(page, artifacts, '17-all-reversed');
          await page.setViewportSize({ width: 880, height: 640 });
          await page.evaluate(() => window.scrollTo(0, 0));
          await page.screenshot({ path: path.join(artifacts, 'cash-book-17b-all-reversed-880.png') });
          await shot(page, artifacts, '17c-all-reversed-880-full');
          await goTo(page, 'Einstellungen');
          await page.getByRole('tab', { name: 'Buchhaltung' }).click();
          await settings.getByText('Nicht mehr änderbar').waitFor({ timeout: 20_000 });
          await settings.scrollIntoViewIfNeeded();
          await shot(page, artifacts, '12-settings-locked-880');
          await page.setViewportSize({ width: 1280, height: 800 });

          // The back end agrees: the list runs by date, the last row's balance
          // is the cash on hand, and nothing is left booked.
          const view = await backendAnswer(bridge, 'get_local_cash_book_movement_view_model');
          assert.equal(view.balanceMinor, 150_000);
          const shown = (m) => [m.description, m.direction, m.amountMinor];
          assert.deepEqual(
            view.movements.filter((m) => m.status === 'storniert').map(shown),
            [
              ['Druckerpapier', 'out', 12_050],
              ['Bar zurückerstattet zu Zugbillett', 'out', 8_000],
              ['Barzahlung zu Toner', 'out', 25_000],
              ['Kaffee', 'out', 4_000],
              ['Bar-Rückerstattung zu Kaffee', 'in', 1_500],
            ],
          );
          // The reversals are dated today (never before their movement), each in its year.
          assert.deepEqual(
            view.movements.filter((m) => m.status === 'erfasst').map(shown).sort(),
            [
              ['Storno zu Druckerpapier', 'in', 12_050],
              ['Storno zu Kaffee', 'in', 4_000],
              ['Storno zu Kaffee', 'out', 1_500],
              ['Storno zu Toner', 'in', 25_000],
              ['Storno zu Zugbillett', 'in', 8_000],
            ],
          );
          const dates = view.movements.map((m) => m.occurredOn);
          assert.deepEqual([...dates].sort(), dates);
          assert.ok(dates.every((date) => date.startsWith(`${YEAR}-`)), dates.join(' '));
          assert.equal(view.movements.at(-1).balanceAfterMinor, 150_000);
          assert.ok(view.movements.some((m) => m.receiptReference === 'Storno Q-17'));
          const listed = await backendAnswer(bridge, 'list_local_creditor_attachments', {
            request: { documentId: view.movements.find((m) => m.description === 'Druckerpapier').documentId },
          });
          assert.deepEqual(listed.map((a) => [a.originalFileName, a.mediaType]), [['Quittung.pdf', 'application/pdf']]);
        },
      );
    },
  },
];
