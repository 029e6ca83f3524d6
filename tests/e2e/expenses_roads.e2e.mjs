// A bookkeeper takes bookings back and settles in batches on the expenses
// page, reached through the real frame's navigation: a partly paid invoice is
// reversed from the journal's refusal through its details (payment first,
// then the invoice; the journal shows both counter-entries), a supplier
// credit is refunded, a credit is set against an invoice, two invoices are
// paid with one debit and two private expenses are reimbursed together.
// Every dialog is looked at in 1280×800 and in 880×640.
import assert from 'node:assert/strict';
import path from 'node:path';
import { backendAnswer, chooseAccount, noAlert, rowCells, worklistRow } from './expenses_page.mjs';
import { withPrivateBackend } from './private_backend.mjs';
import { typeInto } from './typing.mjs';

const SIZES = [
  [1280, 800],
  [880, 640],
];

/** The page as it is now, in both window sizes (the larger one stays). */
async function shots(page, artifacts, name) {
  for (const [width, height] of [...SIZES].reverse()) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: path.join(artifacts, `roads-${name}-${width}x${height}.png`) });
  }
}

function withRoadsBackend({ page, artifacts, section }, body) {
  return withPrivateBackend(
    { page, artifacts, store: 'expense-roads', section },
    async (bridge) => {
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.goto(bridge.url);
      await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
      await goToExpenses(page);
      await body(bridge);
    },
  );
}

async function goToExpenses(page) {
  await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
  await page.getByRole('region', { name: 'Ausgaben', exact: true }).waitFor({ timeout: 20_000 });
}

/** A supplier invoice of "Lieferant AG" booked directly from its dialog. */
async function bookInvoice(page, number, amount, { date = '2025-03-10', due = '2025-04-09' } = {}) {
  await page.getByRole('button', { name: 'Neue Lieferantenrechnung', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: /Lieferantenrechnung/ });
  await dialog.waitFor();
  await dialog.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
  await dialog.getByLabel('Rechnungsnummer').fill(number);
  await dialog.getByLabel('Rechnungsdatum').fill(date);
  await dialog.getByLabel('Fällig am').fill(due);
  await dialog.getByLabel('Betrag (CHF)').fill(amount);
  await chooseAccount(dialog, 'Aufwandskonto', '6000 – Büromaterial');
  await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
  await dialog.getByRole('status').filter({ hasText: 'Lieferantenrechnung wurde definitiv gebucht.' }).waitFor({ timeout: 20_000 });
  return dialog;
}

async function menu(row, label) {
  await row.getByRole('button', { name: /^Weitere Aktionen/ }).click();
  await row.page().getByRole('menuitem', { name: label }).click();
}

async function pageStatus(page, pattern) {
  const status = page.locator('.expense-page-status');
  await status.waitFor({ timeout: 20_000 });
  assert.match(await status.innerText(), pattern);
}

export const tests = [
  {
    name: 'a partly paid invoice is reversed from the journal refusal through its details: payment first, then the invoice',
    async run({ page, artifacts }) {
      await withRoadsBackend({ page, artifacts, section: 'roads-reverse' }, async (bridge) => {
        // Booked directly, the dialog follows the booked invoice and pays it.
        const dialog = await bookInvoice(page, 'RV-1', '480.00');
        await page.getByRole('dialog', { name: 'Lieferantenrechnung', exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await dialog.getByRole('button', { name: 'Definitiv buchen' }).count(), 0);
        await dialog.getByRole('button', { name: 'Zahlung erfassen' }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '01-invoice-booked');
        await dialog.getByRole('button', { name: 'Zahlung erfassen' }).click();
        const pay = page.getByRole('dialog', { name: 'Zahlung erfassen' });
        await pay.getByLabel('Zahlungsbetrag (CHF)').fill('200.00');
        // A payment dated in the next year: the refusal names the date outside the active year,
        // in place of the general "no valid fiscal year" (one sentence, the true one).
        // (the prepared year ends with the current calendar year)
        const nextYear = new Date().getFullYear() + 1;
        await pay.getByLabel('Zahlungsdatum').fill(`${nextYear}-01-05`);
        await chooseAccount(pay, 'Bezahlt über', '1020 – Bank');
        await pay.getByRole('button', { name: 'Zahlung buchen' }).click();
        const outside = pay.getByRole('alert').filter({ hasText: 'liegt ausserhalb des aktiven Geschäftsjahres' });
        await outside.waitFor({ timeout: 20_000 });
        assert.ok(!(await outside.innerText()).includes('kein gültiges Geschäftsjahr ausgewählt'), await outside.innerText());
        assert.match(
          await outside.innerText(),
          new RegExp(`Das Zahlungsdatum 05\\.01\\.${nextYear} liegt ausserhalb des aktiven Geschäftsjahres \\(01\\.01\\.2025 – 31\\.12\\.${nextYear - 1}\\)\\.`),
        );
        await shots(page, artifacts, '01b-payment-outside-year');
        await pay.getByLabel('Zahlungsdatum').fill('2025-04-01');
        await pay.getByRole('button', { name: 'Zahlung buchen' }).click();
        await pay.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Zahlung über CHF.200\.00 für Rechnung RV-1 wurde definitiv gebucht\./);
        // The invoice dialog comes back with the payment and the invoice's fresh state.
        const paidInvoice = page.getByRole('dialog', { name: 'Lieferantenrechnung', exact: true });
        await paidInvoice.getByRole('status').filter({ hasText: /^Zahlung über CHF.200\.00 für Rechnung RV-1/ }).waitFor({ timeout: 20_000 });
        const paymentState = paidInvoice.getByRole('region', { name: 'Zahlungsstand' });
        await paymentState.getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await paymentState.getByText(/280\.00/).waitFor();
        assert.equal(await paidInvoice.getByText('Lieferantenrechnung wurde definitiv gebucht.').count(), 0);
        await shots(page, artifacts, '01c-invoice-after-payment');
        await page.getByRole('dialog', { name: 'Lieferantenrechnung', exact: true }).getByRole('button', { name: 'Schliessen', exact: true }).first().click();
        const row = worklistRow(page, 'RV-1');
        await row.getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '02-partly-paid');

        // The journal refuses the payment's entry and leads to the invoice's details.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        const payment = journal.locator('tbody tr', { hasText: 'Zahlung Lieferantenrechnung' });
        await payment.waitFor({ timeout: 20_000 });
        // Its menu offers the road through the invoice, not a reversal the back end refuses.
        await payment.getByRole('button', { name: /^Aktionen für/ }).click();
        await page.getByRole('menuitem', { name: 'Im Beleg stornieren (Ausgaben)' }).waitFor();
        assert.equal(await page.getByRole('menuitem', { name: 'Storno buchen' }).count(), 0);
        await shots(page, artifacts, '02b-journal-menu-road');
        await page.keyboard.press('Escape');
        // The tool "Stornieren" names the road at once and shows the refusal beside it.
        await payment.click();
        await page.getByRole('button', { name: 'Stornieren', exact: true }).click();
        const storno = page.getByRole('dialog', { name: 'Storno buchen' });
        await storno.waitFor();
        // The dialog names the entry, its date and amount, and the counter-entry's date.
        const subject = await storno.getByRole('definition').allInnerTexts();
        assert.ok(subject.some((t) => /Zahlung Lieferantenrechnung/.test(t)), subject.join(' | '));
        assert.ok(subject.includes('RV-1'), subject.join(' | '));
        assert.ok(subject.includes('01.04.2025'), subject.join(' | '));
        assert.ok(subject.some((t) => /\(heute\)$/.test(t)), subject.join(' | '));
        assert.equal(await storno.getByRole('button', { name: 'Storno buchen' }).isDisabled(), true);
        await storno.getByLabel('Stornogrund').fill('Falsch erfasst');
        await shots(page, artifacts, '03-journal-storno');
        await storno.getByLabel('Stornogrund').press('Enter');
        await storno.getByRole('alert').filter({ hasText: 'Dieser Kreditorenvorgang muss über seinen fachlichen Stornopfad korrigiert werden.' }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '04-journal-refusal');
        await storno.getByRole('button', { name: 'Beleg in den Ausgaben öffnen' }).click();

        const details = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        await details.waitFor({ timeout: 20_000 });
        const settled = details.getByRole('region', { name: 'Zahlungen und Gutschriften' });
        await settled.getByText(/zuerst diese/).waitFor({ timeout: 20_000 });
        assert.equal(await details.getByRole('button', { name: 'Stornieren', exact: true }).count(), 0);
        await shots(page, artifacts, '05-details-blocked');
        await settled.getByRole('button', { name: 'Zahlung stornieren' }).click();
        const paymentBack = page.getByRole('dialog', { name: 'Zahlung stornieren' });
        await paymentBack.getByText('Datum der Gegenbuchung').waitFor();
        await paymentBack.getByLabel('Stornogrund').fill('Zahlung doppelt');
        await shots(page, artifacts, '06-payment-reversal');
        await paymentBack.getByLabel('Stornogrund').press('Enter');
        await paymentBack.waitFor({ state: 'detached', timeout: 20_000 });
        await details.getByRole('status').filter({ hasText: /^Zahlung wurde storniert\. Die Gegenbuchung trägt das Datum/ }).waitFor({ timeout: 20_000 });
        await settled.getByText('Storniert', { exact: true }).waitFor();

        await details.getByRole('button', { name: 'Stornieren', exact: true }).click();
        const documentBack = page.getByRole('dialog', { name: 'Beleg stornieren' });
        await documentBack.getByText('Lieferantenrechnung RV-1').waitFor();
        await documentBack.getByLabel('Stornogrund').fill('Rechnung falsch');
        await shots(page, artifacts, '07-document-reversal');
        await documentBack.getByRole('button', { name: 'Stornieren', exact: true }).click();
        await documentBack.waitFor({ state: 'detached', timeout: 20_000 });
        await details.getByRole('status').filter({ hasText: /^Beleg wurde storniert\./ }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '08-document-reversed');
        // The focus stays in the details (its "Stornieren" is gone), so Escape still closes them.
        await page.waitForFunction(() => document.activeElement !== document.body && document.activeElement?.closest('[role="dialog"]') !== null);
        await page.keyboard.press('Escape');
        await details.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Beleg wurde storniert\. Die Gegenbuchung trägt das Datum/);

        // Reversed, the invoice is found again with "Storniert" when asked for.
        assert.equal(await worklistRow(page, 'RV-1').count(), 0);
        await page.getByLabel('Stornierte Belege anzeigen').check();
        await worklistRow(page, 'RV-1').getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
        await noAlert(page, 'the reversed invoice');
        await shots(page, artifacts, '09-reversed-in-worklist');

        // The reversed invoice is entered again under its number: no duplicate question.
        await page.getByLabel('Stornierte Belege anzeigen').uncheck();
        const again = await bookInvoice(page, 'RV-1', '408.00');
        assert.equal(await again.getByRole('region', { name: 'Möglicher Doppelbeleg' }).count(), 0);
        await again.getByRole('button', { name: 'Schliessen', exact: true }).first().click();
        await worklistRow(page, 'RV-1').getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });

        // The journal shows both counter-entries, dated today.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        await journal.locator('tbody tr', { hasText: 'Storno: Rechnung falsch' }).waitFor({ timeout: 20_000 });
        await journal.locator('tbody tr', { hasText: 'Storno: Zahlung doppelt' }).waitFor();
        const entries = await backendAnswer(bridge, 'get_local_journal', { filter: {} });
        const counters = entries.filter((e) => e.reversalOfId);
        assert.deepEqual(counters.map((e) => e.description).sort(), ['Storno: Rechnung falsch', 'Storno: Zahlung doppelt']);
        const today = new Date();
        const iso = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
        for (const counter of counters) assert.equal(counter.bookedOn, iso);
        assert.equal(entries.filter((e) => e.status === 'reversed').length, 2);
      });
    },
  },
  {
    name: 'a supplier credit is refunded, and another is set against an invoice whose open amount falls',
    async run({ page, artifacts }) {
      await withRoadsBackend({ page, artifacts, section: 'roads-credits' }, async (bridge) => {
        // A standalone credit, booked.
        await page.getByRole('button', { name: 'Gutschrift', exact: true }).click();
        const credit = page.getByRole('dialog', { name: 'Eigenständige Lieferantengutschrift' });
        await credit.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
        await credit.getByLabel('Gutschriftnummer *').fill('GS-10');
        await credit.getByLabel('Datum *').fill('2025-05-02');
        await credit.getByLabel('Betrag (CHF) *').fill('300.00');
        await chooseAccount(credit, 'Kontierung *', '6000 – Büromaterial');
        await credit.getByRole('button', { name: 'Definitiv buchen' }).click();
        await credit.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Eigenständige Gutschrift wurde zur Prüfung eingereicht und definitiv erfasst\.$/);

        // Refunded from its row.
        const row = worklistRow(page, 'GS-10');
        await row.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        await row.getByRole('button', { name: 'Rückerstattung erfassen' }).click();
        const refund = page.getByRole('dialog', { name: 'Rückerstattung des Lieferanten erfassen' });
        assert.equal(await refund.getByLabel('Rückerstattungsbetrag (CHF)').inputValue(), '300.00');
        await refund.getByLabel('Rückerstattungsdatum').fill('2025-05-20');
        await chooseAccount(refund, 'Erhalten auf', '1020 – Bank');
        await refund.getByText('Zunahme 1020 – Bank').waitFor();
        await shots(page, artifacts, '10-refund');
        await refund.getByRole('button', { name: 'Rückerstattung buchen' }).click();
        await refund.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Rückerstattung des Lieferanten über CHF.300\.00 zur Gutschrift GS-10 wurde definitiv gebucht\.$/);
        await noAlert(page, 'the refunded credit');
        assert.deepEqual(await backendAnswer(bridge, 'get_local_supplier_credits'), []);

        // Another credit, refunded in part from its details: the refund starts at what is left.
        await page.getByRole('button', { name: 'Gutschrift', exact: true }).click();
        const second = page.getByRole('dialog', { name: 'Eigenständige Lieferantengutschrift' });
        await second.getByLabel('Lieferant *').selectOption({ label: 'Lieferant AG' });
        await second.getByLabel('Gutschriftnummer *').fill('GS-12');
        await second.getByLabel('Datum *').fill('2025-05-04');
        await second.getByLabel('Betrag (CHF) *').fill('90.00');
        await chooseAccount(second, 'Kontierung *', '6000 – Büromaterial');
        await second.getByRole('button', { name: 'Definitiv buchen' }).click();
        await second.waitFor({ state: 'detached', timeout: 20_000 });
        const creditRow = worklistRow(page, 'GS-12');
        await creditRow.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        await creditRow.getByRole('button', { name: 'Öffnen' }).click();
        const creditDetails = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        await creditDetails.getByRole('button', { name: 'Rückerstattung erfassen' }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '10b-credit-details');
        await creditDetails.getByRole('button', { name: 'Rückerstattung erfassen' }).click();
        const fromDetails = page.getByRole('dialog', { name: 'Rückerstattung des Lieferanten erfassen' });
        assert.equal(await fromDetails.getByLabel('Rückerstattungsbetrag (CHF)').inputValue(), '90.00');
        await fromDetails.getByLabel('Rückerstattungsbetrag (CHF)').fill('');
        await fromDetails.getByLabel('Rückerstattungsdatum').fill('2025-05-21');
        await chooseAccount(fromDetails, 'Erhalten auf', '1020 – Bank');
        await fromDetails.getByRole('button', { name: 'Rückerstattung buchen' }).click();
        // Only the empty field is named.
        await fromDetails.getByRole('alert').filter({ hasText: /^Rückerstattungsbetrag ist erforderlich\.$/ }).waitFor({ timeout: 20_000 });
        await fromDetails.getByLabel('Rückerstattungsbetrag (CHF)').fill('40.00');
        await fromDetails.getByRole('button', { name: 'Rückerstattung buchen' }).click();
        await fromDetails.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Rückerstattung des Lieferanten über CHF.40\.00 zur Gutschrift GS-12 wurde definitiv gebucht\.$/);
        const left = await backendAnswer(bridge, 'get_local_supplier_credits');
        assert.deepEqual(left.map((c) => [c.creditNumber, c.remainingSupplierCreditMinor]), [['GS-12', 5_000]]);

        // A credit set against an invoice lowers its open amount.
        const invoice = await bookInvoice(page, 'GV-1', '500.00');
        await invoice.getByRole('button', { name: 'Schliessen', exact: true }).first().click();
        const item = worklistRow(page, 'GV-1');
        await item.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        await menu(item, 'Gutschrift verrechnen');
        const against = page.getByRole('dialog', { name: 'Gutschrift mit Rechnung verrechnen' });
        await against.getByLabel('Gutschriftnummer *').fill('GS-11');
        await against.getByLabel('Datum *').fill('2025-05-03');
        await against.getByLabel('Betrag (CHF) *').fill('120.00');
        await shots(page, artifacts, '11-credit-against-invoice');
        await against.getByRole('button', { name: 'Definitiv buchen' }).click();
        await against.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Gutschrift GS-11 wurde definitiv erfasst und mit CHF.120\.00 mit der Rechnung GV-1 verrechnet\.$/);
        await item.getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        // The open amount beside the invoice amount.
        assert.match((await rowCells(item))[4], /^CHF\s380\.00\s+von CHF\s500\.00$/);

        // "Öffnen" opens the invoice itself: its details show the credit, which opens in its own details.
        await item.getByRole('button', { name: 'Öffnen', exact: true }).click();
        const details = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        const settled = details.getByRole('region', { name: 'Zahlungen und Gutschriften' });
        await settled.getByText('GS-11', { exact: false }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '12-details-with-credit');
        await settled.getByRole('button', { name: 'Gutschrift öffnen' }).click();
        await details.getByText('Lieferantengutschrift', { exact: true }).waitFor({ timeout: 20_000 });
        await details.getByRole('region', { name: 'Zahlungen und Gutschriften' }).getByText('Verrechnet mit Rechnung').waitFor();
        await noAlert(page, 'the credit set against the invoice');
        const [open] = (await backendAnswer(bridge, 'get_local_supplier_open_items', { request: {} })).items.filter((i) => i.invoiceNumber === 'GV-1');
        assert.equal(open.openMinor, 38_000);
      });
    },
  },
  {
    name: 'two invoices are paid with one batch payment and two private expenses are reimbursed together',
    async run({ page, artifacts }) {
      await withRoadsBackend({ page, artifacts, section: 'roads-batches' }, async (bridge) => {
        for (const [number, amount] of [
          ['SB-1', '100.00'],
          ['SB-2', '250.00'],
        ]) {
          const dialog = await bookInvoice(page, number, amount);
          await dialog.getByRole('button', { name: 'Schliessen', exact: true }).first().click();
          await dialog.waitFor({ state: 'detached' });
        }
        for (const number of ['SB-1', 'SB-2']) {
          const row = worklistRow(page, number);
          await row.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
          await row.getByRole('checkbox', { name: 'Für Sammelzahlung' }).check();
        }
        const bar = page.getByRole('group', { name: 'Sammelzahlung' });
        await bar.getByText('2 Rechnungen ausgewählt').waitFor();
        await shots(page, artifacts, '13-batch-chosen');
        await bar.getByRole('button', { name: 'Sammelzahlung erfassen' }).click();
        const batch = page.getByRole('dialog', { name: 'Sammelzahlung erfassen' });
        assert.equal(await batch.getByLabel('Zahlungsbetrag SB-2 (CHF)').inputValue(), '250.00');
        await batch.getByLabel('Zahlungsdatum').fill('2025-04-15');
        await chooseAccount(batch, 'Bezahlt über', '1020 – Bank');
        await batch.getByLabel('Referenz').fill('Sammel April');
        await shots(page, artifacts, '14-batch-payment');
        await batch.getByRole('button', { name: 'Sammelzahlung buchen' }).click();
        await batch.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Sammelzahlung über CHF.350\.00 an Lieferant AG für 2 Rechnungen wurde definitiv gebucht\.$/);
        for (const number of ['SB-1', 'SB-2']) await worklistRow(page, number).getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        const entries = await backendAnswer(bridge, 'get_local_journal', { filter: {} });
        assert.equal(entries.filter((e) => e.reference === 'AC-04').length, 1);

        // Two private expenses on the same clearing account.
        for (const [text, amount] of [
          ['Taxi Kunde', '45.00'],
          ['Parkhaus Messe', '30.00'],
        ]) {
          await page.getByRole('button', { name: 'Privat bezahlt', exact: true }).click();
          const dialog = page.getByRole('dialog', { name: 'Private Auslage erfassen' });
          await dialog.getByLabel('Datum', { exact: true }).fill('2025-04-02');
          await dialog.getByLabel('Betrag (CHF)').fill(amount);
          await dialog.getByLabel('Beschreibung').fill(text);
          await chooseAccount(dialog, 'Aufwandskonto', '6000 – Büromaterial');
          await chooseAccount(dialog, 'Bezahlt durch / Verrechnung über', '2100 – Verrechnung Mitarbeitende · Verrechnungsrolle');
          await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
          await dialog.waitFor({ state: 'detached', timeout: 20_000 });
          await pageStatus(page, /^Private Auslage wurde definitiv erfasst\./);
        }
        await page.getByRole('button', { name: 'Sammelrückerstattung', exact: true }).click();
        const together = page.getByRole('dialog', { name: 'Sammelrückerstattung' });
        assert.match(await together.getByLabel('Verrechnung über').locator('option:checked').innerText(), /^2100 – Verrechnung Mitarbeitende$/);
        await together.getByLabel('Rückerstattungsdatum').fill('2025-04-30');
        await chooseAccount(together, 'Bezahlt über', '1020 – Bank');
        await together.getByLabel(/^Taxi Kunde · offen/).fill('45');
        // More than the parking still has open: refused beside its amount, nothing sent.
        const parking = together.getByLabel(/^Parkhaus Messe · offen/);
        await typeInto(page, parking, '35');
        await together.getByRole('button', { name: 'Sammelrückerstattung buchen' }).click();
        const refusal = together.getByRole('alert');
        await refusal.waitFor();
        assert.equal(
          (await refusal.innerText()).replace(/\s/g, ' '),
          'Die Rückzahlung von CHF 35.00 übersteigt den noch offenen Betrag von CHF 30.00 dieser privaten Ausgabe.',
        );
        assert.equal(await parking.evaluate((field) => field === document.activeElement), true);
        await shots(page, artifacts, '15a-batch-reimbursement-above-open');
        await typeInto(page, parking, '20');
        assert.equal(await together.getByRole('alert').count(), 0);
        await together.getByText('Abnahme 1020 – Bank').waitFor();
        await shots(page, artifacts, '15-batch-reimbursement');
        await together.getByRole('button', { name: 'Sammelrückerstattung buchen' }).click();
        await together.waitFor({ state: 'detached', timeout: 20_000 });
        await pageStatus(page, /^Sammelrückerstattung über CHF.65\.00 für 2 private Auslagen wurde definitiv gebucht\.$/);
        await worklistRow(page, 'Taxi Kunde').getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await worklistRow(page, 'Parkhaus Messe').getByText('Teilbezahlt', { exact: true }).waitFor();
        await noAlert(page, 'the batches');
        const expenses = await backendAnswer(bridge, 'get_local_private_expense_worklist');
        assert.deepEqual(expenses.map((e) => [e.reference, e.outstandingMinor]).sort(), [
          ['Parkhaus Messe', 1_000],
          ['Taxi Kunde', 0],
        ]);

        // The reimbursement is taken back from the private expense's details.
        await worklistRow(page, 'Parkhaus Messe').getByRole('button', { name: 'Öffnen', exact: true }).click();
        const details = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        const settled = details.getByRole('region', { name: 'Zahlungen und Gutschriften' });
        await settled.getByText('Sammelrückerstattung').waitFor({ timeout: 20_000 });
        await settled.getByRole('button', { name: 'Rückzahlung stornieren' }).click();
        const back = page.getByRole('dialog', { name: 'Rückzahlung stornieren' });
        await back.getByText(/ganze Sammelrückerstattung/).waitFor();
        await back.getByLabel('Stornogrund').fill('Falscher Betrag');
        await shots(page, artifacts, '16-reimbursement-reversal');
        await back.getByLabel('Stornogrund').press('Enter');
        await back.waitFor({ state: 'detached', timeout: 20_000 });
        await details.getByRole('status').filter({ hasText: /^Rückzahlung wurde storniert\./ }).waitFor({ timeout: 20_000 });
        const after = await backendAnswer(bridge, 'get_local_private_expense_worklist');
        assert.deepEqual(after.map((e) => e.outstandingMinor).sort((a, b) => a - b), [3_000, 4_500]);

        // Without a live reimbursement the private expense itself is taken back; it leaves the
        // live list and is found again with "Storniert" when the reversed documents are shown.
        await details.getByRole('button', { name: 'Stornieren', exact: true }).click();
        const documentBack = page.getByRole('dialog', { name: 'Beleg stornieren' });
        await documentBack.getByText('Private Auslage Parkhaus Messe').waitFor({ timeout: 20_000 });
        await documentBack.getByLabel('Stornogrund').fill('Doppelt erfasst');
        await documentBack.getByRole('button', { name: 'Stornieren', exact: true }).click();
        await documentBack.waitFor({ state: 'detached', timeout: 20_000 });
        await details.getByRole('status').filter({ hasText: /^Beleg wurde storniert\./ }).waitFor({ timeout: 20_000 });
        await details.getByRole('button', { name: 'Schliessen', exact: true }).last().click();
        await worklistRow(page, 'Parkhaus Messe').waitFor({ state: 'detached', timeout: 20_000 });
        await page.getByLabel('Stornierte Belege anzeigen').check();
        const reversed = worklistRow(page, 'Parkhaus Messe');
        await reversed.getByText('Storniert', { exact: true }).waitFor({ timeout: 20_000 });
        assert.deepEqual((await rowCells(reversed)).slice(0, 3), ['Privat bezahlt', '—', 'Parkhaus Messe']);
        await noAlert(page, 'the reversed private expense');
        await shots(page, artifacts, '16b-reversed-private-expense');
      });
    },
  },
  {
    name: 'the supplier management creates a supplier',
    async run({ page, artifacts }) {
      await withRoadsBackend({ page, artifacts, section: 'roads-suppliers' }, async (bridge) => {
        await page.getByRole('button', { name: 'Lieferanten verwalten', exact: true }).click();
        const dialog = page.getByRole('dialog', { name: 'Lieferanten verwalten' });
        await dialog.getByLabel('Neuer Lieferant').fill('  Druckerei Thun AG ');
        await dialog.getByRole('button', { name: '+ Neuer Lieferant' }).click();
        await dialog.getByRole('status').filter({ hasText: 'Druckerei Thun AG wurde angelegt.' }).waitFor({ timeout: 20_000 });
        await dialog.getByText('Druckerei Thun AG', { exact: true }).waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '17-suppliers');
        const suppliers = await backendAnswer(bridge, 'get_local_supplier_contacts');
        assert.ok(suppliers.some((s) => s.displayName === 'Druckerei Thun AG'), JSON.stringify(suppliers));
      });
    },
  },
];
