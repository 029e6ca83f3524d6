// People type into dialogs the way they type anywhere: a click into a field,
// the keys, Tab or Shift+Tab to the next control, keys again. Each kind of
// booking dialog is worked that way through the real frame: a supplier
// invoice with a payment opened over it, a manual journal entry, a cash
// expense and a cash payment, a WBS income with its payment. What was typed
// must stand in the fields and reach the back end, the focus must stand
// where the user put it, and a control that goes away or is locked while it
// has the focus leaves the focus in its dialog, where Tab and Escape still
// work. A dialog opened over another keeps the focus to itself.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { backendAnswer, withExpensesBackend } from './expenses_page.mjs';
import { WBS_ACCOUNT, openWbsSettings, withWbsBackend } from './wbs_page.mjs';

const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `dialog-typing-${name}.png`), fullPage: true });

// Lets the page finish what a key or a click began: a frame, then a task
// (whatever looks after the focus does it a task after the focus changed).
const settle = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

/** The focused element as a user would name it, for the failure messages. */
function focusName(page) {
  return page.evaluate(() => {
    const at = document.activeElement;
    if (!at || at === document.body) return 'the page body';
    const role = at.getAttribute('role');
    const name = at.getAttribute('aria-label') ?? at.labels?.[0]?.innerText ?? at.textContent ?? '';
    return `${at.tagName.toLowerCase()}${role ? `[role=${role}]` : ''} "${name.trim().slice(0, 60)}"`;
  });
}

async function assertFocused(page, locator, what) {
  await settle(page);
  const focused = await locator.evaluate((element) => element === document.activeElement);
  assert.ok(focused, `${what}: the focus is on ${await focusName(page)}`);
}

/** The focus is on one of the dialog's own controls (not on its frame, not on the page behind it). */
async function assertFocusOnControlOf(page, dialog, what) {
  await settle(page);
  const inside = await dialog.evaluate((root) => root.contains(document.activeElement) && document.activeElement !== root);
  assert.ok(inside, `${what}: the focus is on ${await focusName(page)}`);
}

/** The focus is within the dialog, its frame included. */
async function assertFocusWithin(page, dialog, what) {
  await settle(page);
  const inside = await dialog.evaluate((root) => root.contains(document.activeElement));
  assert.ok(inside, `${what}: the focus is on ${await focusName(page)}`);
}

/** A mouse click into the field, then the keys; with `replace` the text it holds is selected first and typed over. */
async function clickAndType(page, field, text, { replace = false } = {}) {
  await field.click();
  if (replace) await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

/**
 * Tab (or Shift+Tab) to the next control. A date field's parts (day, month,
 * year, the calendar) are Tab stops of their own: the key is pressed again
 * until the focus has left the date field it started in.
 */
async function tab(page, { back = false } = {}) {
  const key = back ? 'Shift+Tab' : 'Tab';
  const from = await page.evaluateHandle(() => document.activeElement);
  await page.keyboard.press(key);
  for (let parts = 0; parts < 6; parts += 1) {
    const inDate = await from.evaluate((element) => element === document.activeElement && element instanceof HTMLInputElement && element.type === 'date');
    if (!inDate) break;
    await page.keyboard.press(key);
  }
  await from.dispose();
}

/**
 * A date typed into a date field reached with Tab (its first part has the
 * focus). Day and month are the same number, so the date reads the same
 * whichever order the browser's date field puts them in.
 */
async function typeDate(page, iso) {
  const [year, month, day] = iso.split('-');
  assert.equal(month, day, 'a date typed into a date field has the same day and month');
  await page.keyboard.type(`${month}${day}${year}`);
}

/** The compact account picker that has the focus, opened from the keyboard and set to the one account `search` leaves. */
async function chooseAccountByKeys(page, search) {
  await page.keyboard.press('Enter');
  await page.keyboard.type(search);
  await page.keyboard.press('Enter');
}

const value = (field) => field.inputValue();

export const tests = [
  {
    name: 'a supplier invoice is typed field by field and booked from the keyboard; a payment typed in a dialog over it',
    async run({ page, artifacts }) {
      await withExpensesBackend({ page, artifacts, section: 'dialog-typing-invoice' }, async (bridge) => {
        const opener = page.getByRole('button', { name: 'Neue Lieferantenrechnung', exact: true });
        await opener.click();
        // Titled "Neue Lieferantenrechnung", then "Lieferantenrechnung" once booked.
        const dialog = page.getByRole('dialog', { name: /Lieferantenrechnung/ });
        await dialog.getByRole('heading', { name: 'Neue Lieferantenrechnung' }).waitFor();
        await assertFocused(page, dialog.getByLabel('Lieferant suchen'), 'the dialog opens at its first field');

        // The supplier: searched, then chosen with the arrow key.
        await page.keyboard.type('Liefer');
        await tab(page);
        const supplier = dialog.getByLabel('Lieferant *');
        await assertFocused(page, supplier, 'Tab from the supplier search');
        await page.keyboard.press('ArrowDown');
        assert.equal(await supplier.locator('option:checked').innerText(), 'Lieferant AG');

        // The case the dialog lost: a click into another field, the keys, Tab on.
        const number = dialog.getByLabel('Rechnungsnummer');
        await clickAndType(page, number, 'HM-77');
        await assertFocused(page, number, 'a click into "Rechnungsnummer"');
        await tab(page);
        await assertFocused(page, dialog.getByLabel('Rechnungsdatum'), 'Tab from "Rechnungsnummer"');
        await typeDate(page, '2025-03-03');
        await tab(page);
        await assertFocused(page, dialog.getByLabel('Fällig am'), 'Tab from "Rechnungsdatum"');
        await typeDate(page, '2025-04-04');
        const amount = dialog.getByLabel('Betrag (CHF)');
        await clickAndType(page, amount, '12.50');
        await assertFocused(page, amount, 'a click into "Betrag (CHF)"');
        await tab(page, { back: true });
        await assertFocused(page, dialog.getByLabel('Geplantes Zahldatum'), 'Shift+Tab from "Betrag (CHF)"');
        await tab(page);
        await assertFocused(page, amount, 'Tab back to "Betrag (CHF)"');
        await tab(page);
        const expenseAccount = dialog.getByRole('region', { name: 'Aufwandskonto', exact: true }).getByRole('combobox');
        await assertFocused(page, expenseAccount, 'Tab from "Betrag (CHF)"');
        await chooseAccountByKeys(page, '6000');
        await assertFocused(page, expenseAccount, 'the account chosen from the keyboard');
        assert.equal(await expenseAccount.innerText(), '6000 – Büromaterial');
        assert.deepEqual(
          [await value(dialog.getByLabel('Lieferant suchen')), await value(number), await value(dialog.getByLabel('Rechnungsdatum'))],
          ['Liefer', 'HM-77', '2025-03-03'],
        );
        assert.deepEqual(
          [await value(dialog.getByLabel('Fällig am')), await value(dialog.getByLabel('Geplantes Zahldatum')), await value(amount)],
          ['2025-04-04', '2025-04-04', '12.50'],
        );
        await shot(page, artifacts, 'invoice-01-typed');

        // "Als Entwurf speichern" is locked while the draft is saved: the
        // dialog holds the focus meanwhile, and the button has it again after.
        const saveDraft = dialog.getByRole('button', { name: 'Als Entwurf speichern' });
        await saveDraft.click();
        await dialog.getByText('Entwurf wurde gespeichert.').waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Als Entwurf speichern', disabled: false }).waitFor();
        await assertFocused(page, saveDraft, 'the saved draft');

        // Enter in the amount books: the fields and the buttons lock under the
        // focus, which stays in the dialog, and Tab goes on inside it.
        await amount.click();
        await page.keyboard.press('Enter');
        await dialog.getByText('Lieferantenrechnung wurde definitiv gebucht.').waitFor({ timeout: 20_000 });
        const pay = dialog.getByRole('button', { name: 'Zahlung erfassen' });
        await pay.waitFor({ timeout: 20_000 });
        assert.equal(await amount.isDisabled(), true, 'a booked invoice is locked');
        await assertFocusWithin(page, dialog, 'the locked fields');
        // In the narrow window the dialog's body scrolls, and the browser
        // offers it as a Tab stop of its own: Tab still goes round the
        // dialog's controls, past the locked fields, to "Zahlung erfassen".
        await page.setViewportSize({ width: 880, height: 640 });
        for (let presses = 0; presses < 6 && !(await pay.evaluate((button) => button === document.activeElement)); presses += 1) {
          await page.keyboard.press('Tab');
          await assertFocusWithin(page, dialog, `Tab ${presses + 1} after the fields were locked`);
        }
        await assertFocused(page, pay, 'Tab round the booked invoice');
        await shot(page, artifacts, 'invoice-02-booked-880');
        await page.setViewportSize({ width: 1280, height: 800 });

        // A payment in a dialog over the invoice's, opened from the keyboard.
        await page.keyboard.press('Enter');
        const payment = page.getByRole('dialog', { name: 'Zahlung erfassen' });
        await payment.waitFor();
        await assertFocused(page, payment.getByLabel('Zahlungsdatum'), 'the payment opens at its first field');
        const paid = payment.getByLabel('Zahlungsbetrag (CHF)');
        assert.equal(await value(paid), '12.50');
        await clickAndType(page, paid, '5.00', { replace: true });
        await tab(page);
        const bank = payment.getByRole('region', { name: 'Bezahlt über', exact: true }).getByRole('combobox');
        await assertFocused(page, bank, 'Tab from "Zahlungsbetrag (CHF)"');
        await chooseAccountByKeys(page, '1020');
        const reference = payment.getByLabel('Referenz');
        await clickAndType(page, reference, 'Teilzahlung 1');
        await tab(page, { back: true });
        await assertFocusOnControlOf(page, payment, 'Shift+Tab from "Referenz"');
        // A click on the dialog's own text keeps the focus in the top dialog.
        await payment.getByRole('heading', { name: 'Zahlung erfassen' }).click();
        await assertFocusWithin(page, payment, 'a click on the payment dialog\'s title');
        await page.keyboard.press('Tab');
        await assertFocusOnControlOf(page, payment, 'Tab in the dialog over the invoice');
        assert.deepEqual([await value(paid), await value(reference), await bank.innerText()], ['5.00', 'Teilzahlung 1', '1020 – Bank']);
        await shot(page, artifacts, 'invoice-03-payment-over-invoice');
        await payment.getByRole('button', { name: 'Zahlung buchen' }).click();
        await payment.waitFor({ state: 'detached', timeout: 20_000 });
        await dialog.getByRole('region', { name: 'Zahlungsstand' }).getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        // The payment's dialog gives the focus back to the invoice's.
        await assertFocusWithin(page, dialog, 'the closed payment dialog');
        await page.keyboard.press('Tab');
        await assertFocusOnControlOf(page, dialog, 'Tab in the invoice dialog after the payment');
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        await assertFocused(page, opener, 'Escape closes the invoice dialog');

        const items = await backendAnswer(bridge, 'get_local_supplier_open_items', { request: { statuses: ['open', 'partial', 'settled'] } });
        assert.deepEqual(
          items.items.map((item) => [item.supplierName, item.invoiceNumber, item.totalMinor, item.openMinor]),
          [['Lieferant AG', 'HM-77', 1250, 750]],
        );
      });
    },
  },
  {
    name: 'a manual journal entry is typed field by field in the narrow window; a control that goes away leaves the focus in the dialog',
    async run({ page, artifacts }) {
      await withExpensesBackend({ page, artifacts, section: 'dialog-typing-journal' }, async (bridge) => {
        await page.setViewportSize({ width: 880, height: 640 });
        try {
          await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
          const journal = page.getByRole('region', { name: 'Journal', exact: true });
          await journal.waitFor({ timeout: 20_000 });
          const opener = page.getByRole('button', { name: 'Neue Buchung', exact: true });
          await opener.click();
          const dialog = page.getByRole('dialog', { name: 'Neue Buchung erfassen' });
          await dialog.waitFor();
          const date = dialog.getByLabel('Datum', { exact: true });
          await assertFocused(page, date, 'the entry opens at its date');
          await typeDate(page, '2025-03-03');
          await tab(page);
          const amount = dialog.getByLabel('Betrag CHF');
          await assertFocused(page, amount, 'Tab from "Datum"');
          await page.keyboard.type("1'234.50");
          const text = dialog.getByLabel('Buchungstext');
          await clickAndType(page, text, 'Bareinzahlung Bank');
          await assertFocused(page, text, 'a click into "Buchungstext"');
          await tab(page, { back: true });
          await assertFocused(page, amount, 'Shift+Tab from "Buchungstext"');
          await tab(page);
          await tab(page);
          const debit = dialog.getByLabel('Sollkonto');
          await assertFocused(page, debit, 'Tab to "Sollkonto"');
          // A closed choice takes the typed start of an option.
          await page.keyboard.type('1020');
          await tab(page);
          const credit = dialog.getByLabel('Habenkonto');
          await assertFocused(page, credit, 'Tab from "Sollkonto"');
          await page.keyboard.type('6000');
          const reference = dialog.getByLabel('Referenz (optional)');
          await clickAndType(page, reference, 'B-17');
          await tab(page);
          const note = dialog.getByLabel('Notiz (optional)');
          await assertFocused(page, note, 'Tab from "Referenz (optional)"');
          await page.keyboard.type('Kasse geleert');
          await dialog.getByText('Ausgeglichen', { exact: true }).waitFor();
          assert.deepEqual(
            [await value(date), await value(amount), await value(text), await value(debit), await value(credit), await value(reference), await value(note)],
            ['2025-03-03', "1'234.50", 'Bareinzahlung Bank', 'a1020', 'a6000', 'B-17', 'Kasse geleert'],
          );
          await shot(page, artifacts, 'journal-01-typed-880');
          // Enter books the entry; the dialog closes and gives the focus back.
          await page.keyboard.press('Enter');
          await dialog.waitFor({ state: 'detached', timeout: 20_000 });
          await journal.getByText('Bareinzahlung Bank').first().waitFor({ timeout: 20_000 });
          // "Neue Buchung" is locked while the journal reads again, and gets the focus back after.
          await page.getByRole('button', { name: 'Neue Buchung', exact: true, disabled: false }).waitFor({ timeout: 20_000 });
          await assertFocused(page, opener, 'the booked entry\'s dialog closed');
          const listed = await backendAnswer(bridge, 'get_local_journal', { filter: {} });
          assert.deepEqual(
            listed.map((e) => [e.status, e.bookedOn, e.description, e.totalMinor]),
            [['posted', '2025-03-03', 'Bareinzahlung Bank', 123450]],
          );

          // "Buchung aufteilen" goes away when pressed: the focus stays in the
          // dialog, Tab reaches its controls and Escape closes it.
          await opener.click();
          await dialog.waitFor();
          const split = dialog.getByRole('button', { name: 'Buchung aufteilen' });
          await split.click();
          await split.waitFor({ state: 'detached' });
          await assertFocusWithin(page, dialog, 'the pressed button went away');
          await page.keyboard.press('Tab');
          await assertFocusOnControlOf(page, dialog, 'Tab after the button went away');
          const lineAmount = dialog.getByRole('textbox', { name: 'Betrag CHF' }).first();
          await clickAndType(page, lineAmount, '80');
          await assertFocused(page, lineAmount, 'a click into the first line\'s amount');
          assert.equal(await value(lineAmount), '80');
          await shot(page, artifacts, 'journal-02-split-880');
          await page.keyboard.press('Escape');
          await dialog.waitFor({ state: 'detached' });
          await assertFocused(page, opener, 'Escape closes the entry');
        } finally {
          await page.setViewportSize({ width: 1280, height: 800 });
        }
      });
    },
  },
  {
    name: 'a cash expense and a cash payment are typed field by field; a refused payment leaves the focus in its dialog',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, store: 'cash-book', section: 'dialog-typing-cash' }, async (bridge) => {
        const year = new Date().getUTCFullYear();
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        const panel = page.getByRole('region', { name: 'Kassenbuch', exact: true });
        await panel.getByRole('button', { name: 'Eröffnungsbestand der Kasse erfassen' }).click({ timeout: 20_000 });
        const settings = page.getByRole('region', { name: 'Kassenbuch Eröffnungsbestand' });
        const opening = settings.getByLabel('Eröffnungsbestand (CHF)');
        await clickAndType(page, opening, '500', { replace: true });
        await page.keyboard.press('Enter');
        await page.waitForFunction(
          () => document.querySelector('[aria-label="Kassenbuch Eröffnungsbestand"] input')?.value === '500.00',
          null,
          { timeout: 20_000 },
        );
        // The form is drawn anew with the stored amount: its field keeps the focus.
        await assertFocused(page, opening, 'the saved opening balance');
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        await panel.getByRole('toolbar', { name: 'Kassenbuch-Aktionen' }).waitFor({ timeout: 20_000 });

        // The cash expense, from the keyboard and the mouse.
        const newExpense = panel.getByRole('button', { name: '+ Kassenausgabe' });
        await newExpense.click();
        const dialog = page.getByRole('dialog', { name: 'Kassenausgabe' });
        await dialog.waitFor();
        const search = dialog.getByLabel('Lieferant suchen');
        await assertFocused(page, search, 'the expense opens at its first field');
        await page.keyboard.type('Lief');
        await tab(page);
        await page.keyboard.press('ArrowDown');
        await tab(page);
        await assertFocused(page, dialog.getByLabel('Neuer Lieferant'), 'Tab from the supplier');
        await tab(page);
        const date = dialog.getByLabel('Datum *');
        await assertFocused(page, date, 'Tab past the locked "+ Neuer Lieferant"');
        await typeDate(page, `${year}-01-01`);
        await tab(page);
        const amount = dialog.getByLabel('Betrag (CHF) *');
        await assertFocused(page, amount, 'Tab from "Datum *"');
        await page.keyboard.type('12.50');
        const description = dialog.getByLabel('Beschreibung *');
        await clickAndType(page, description, 'Briefmarken');
        await tab(page);
        const reference = dialog.getByLabel('Referenz');
        await assertFocused(page, reference, 'Tab from "Beschreibung *"');
        await page.keyboard.type('Q-9');
        await tab(page, { back: true });
        await assertFocused(page, description, 'Shift+Tab from "Referenz"');
        await tab(page);
        await tab(page);
        const category = dialog.getByRole('region', { name: 'Kategorie / Konto', exact: true }).getByRole('combobox');
        await assertFocused(page, category, 'Tab from "Referenz"');
        await chooseAccountByKeys(page, '6000');
        assert.equal(await category.innerText(), '6000 – Büromaterial');
        assert.deepEqual(
          [await value(search), await dialog.getByLabel('Lieferant *').locator('option:checked').innerText(), await value(date)],
          ['Lief', 'Lieferant AG', `${year}-01-01`],
        );
        assert.deepEqual([await value(amount), await value(description), await value(reference)], ['12.50', 'Briefmarken', 'Q-9']);
        await dialog.getByText(/Die Ausgabe vermindert den Kassenbestand um CHF\s12\.50\./).waitFor();
        await shot(page, artifacts, 'cash-01-expense-typed');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });
        await panel.locator('tbody tr', { hasText: 'Briefmarken' }).waitFor({ timeout: 20_000 });
        await assertFocused(page, newExpense, 'the booked expense\'s dialog closed');

        // The cash payment: a refused amount first. Enter locks the form under
        // the focus; the refusal takes it inside the dialog, where the user
        // corrects the amount.
        await panel.getByRole('button', { name: '+ Barzahlung' }).click();
        const payment = page.getByRole('dialog', { name: 'Barzahlung erfassen' });
        await payment.waitFor();
        await assertFocused(page, payment.getByLabel('Lieferantenrechnung *'), 'the payment opens at its first field');
        const paid = payment.getByLabel('Barzahlung (CHF) *');
        assert.equal(await value(paid), '250.00');
        await clickAndType(page, paid, '900', { replace: true });
        await page.keyboard.press('Enter');
        const refusal = payment.getByRole('alert');
        await refusal.waitFor({ timeout: 20_000 });
        await assertFocusWithin(page, payment, 'the refused payment');
        await shot(page, artifacts, 'cash-02-payment-refused');
        await clickAndType(page, paid, '50', { replace: true });
        await tab(page);
        const paymentReference = payment.getByLabel('Referenz');
        await assertFocused(page, paymentReference, 'Tab from "Barzahlung (CHF) *"');
        await page.keyboard.type('Q-2');
        await tab(page, { back: true });
        await assertFocused(page, paid, 'Shift+Tab from "Referenz"');
        assert.deepEqual([await value(paid), await value(paymentReference)], ['50', 'Q-2']);
        await payment.getByRole('button', { name: 'Definitiv erfassen' }).click();
        await payment.waitFor({ state: 'detached', timeout: 20_000 });
        await panel.getByText('Barzahlung erfasst.').waitFor({ timeout: 20_000 });

        const items = await backendAnswer(bridge, 'get_local_supplier_open_items', { request: { statuses: ['open', 'partial', 'settled'] } });
        assert.deepEqual(
          items.items.filter((item) => item.invoiceNumber === 'R-100').map((item) => item.openMinor),
          [20_000],
        );
        const book = await backendAnswer(bridge, 'get_local_cash_book_movement_view_model', {});
        assert.ok(JSON.stringify(book).includes('Briefmarken'), 'the cash expense is in the cash book');
      });
    },
  },
  {
    name: 'a WBS income is coded and paid field by field; the booked form goes away under the focus, which stays in the dialog',
    async run({ page, artifacts }) {
      await withWbsBackend({ page, artifacts, section: 'dialog-typing-wbs', store: 'wbs-income' }, async (bridge) => {
        // The connection typed into the settings, outside any dialog.
        const section = await openWbsSettings(page);
        await section.getByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.').waitFor({ timeout: 20_000 });
        for (const [label, text] of Object.entries(WBS_ACCOUNT)) await clickAndType(page, section.getByLabel(label, { exact: true }), text);
        for (const [label, text] of Object.entries(WBS_ACCOUNT)) assert.equal(await value(section.getByLabel(label, { exact: true })), text, label);
        await section.getByRole('button', { name: 'Verbindung prüfen und speichern' }).click();
        await section.getByText('Die WBS-Verbindung wurde geprüft und verschlüsselt auf diesem Gerät gespeichert.').waitFor({ timeout: 30_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Dokumente' }).click();
        await page.getByRole('button', { name: 'Synchronisieren', exact: true }).click();
        await page.locator('.wbs-documents tbody tr', { hasText: 'R-2025-001' }).waitFor({ timeout: 60_000 });

        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        const screen = page.getByRole('region', { name: 'Einnahmen', exact: true });
        const row = screen.locator('tbody tr', { hasText: 'R-2025-001' });
        const opener = row.getByRole('button', { name: 'Erlöskonto zuweisen' });
        await opener.click({ timeout: 20_000 });
        const dialog = page.getByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
        await dialog.getByText('Müller Garten AG').first().waitFor({ timeout: 20_000 });
        await dialog.getByRole('tab', { name: 'Kontierung' }).click();
        const amount = dialog.getByLabel('Betrag (CHF)');
        assert.equal(await value(amount), '1290.00');
        await clickAndType(page, amount, "1'290", { replace: true });
        await assertFocused(page, amount, 'a click into "Betrag (CHF)"');
        await tab(page, { back: true });
        const revenue = dialog.getByRole('region', { name: 'Erlöskonto', exact: true }).getByRole('combobox');
        await assertFocused(page, revenue, 'Shift+Tab from "Betrag (CHF)"');
        await tab(page, { back: true });
        await assertFocused(page, dialog.getByLabel('Datum', { exact: true }), 'Shift+Tab from "Erlöskonto"');
        await tab(page);
        await tab(page);
        await assertFocused(page, amount, 'Tab back to "Betrag (CHF)"');
        assert.equal(await value(amount), "1'290");
        await shot(page, artifacts, 'wbs-01-coding-typed');

        // "Definitiv buchen" and the form go away once the invoice is booked.
        const bookButton = dialog.getByRole('button', { name: 'Definitiv buchen' });
        await bookButton.click();
        await dialog
          .getByText('Die Rechnung ist definitiv lokal gebucht. Korrekturen erfolgen ausschliesslich über Storno-Gegenbuchungen.')
          .waitFor({ timeout: 20_000 });
        await bookButton.waitFor({ state: 'detached' });
        await assertFocusWithin(page, dialog, 'the pressed button went away');
        await page.keyboard.press('Tab');
        await assertFocusOnControlOf(page, dialog, 'Tab after the button went away');

        // The payment, typed.
        await dialog.getByRole('tab', { name: 'Zahlung' }).click();
        await dialog.getByText('Lokal gebucht. Offener Betrag:').waitFor();
        await tab(page);
        const source = dialog.getByRole('region', { name: 'Zahlungsquelle', exact: true }).getByRole('combobox');
        // Tab from the tab row reaches the payment's first control.
        await assertFocusOnControlOf(page, dialog, 'Tab from the tab "Zahlung"');
        await source.click();
        await page.keyboard.type('1020');
        await page.keyboard.press('Enter');
        await assertFocused(page, source, 'the payment source chosen');
        assert.equal(await source.innerText(), '1020 – Bank');
        const paid = dialog.getByLabel('Lokale Zahlung (CHF)');
        await clickAndType(page, paid, '290', { replace: true });
        await tab(page, { back: true });
        await assertFocused(page, dialog.getByLabel('Zahlungsdatum'), 'Shift+Tab from "Lokale Zahlung (CHF)"');
        assert.equal(await value(paid), '290');
        await dialog.getByRole('region', { name: 'Kontenwirkung' }).getByText('Abnahme 1100 – Debitoren').waitFor();
        await dialog.locator('button:not([disabled])', { hasText: 'Zahlung definitiv erfassen' }).waitFor({ timeout: 20_000 });
        await shot(page, artifacts, 'wbs-02-payment-typed');
        await dialog.getByRole('button', { name: 'Zahlung definitiv erfassen' }).click();
        await dialog.getByRole('status').filter({ hasText: /^Die Zahlung über CHF.290\.00 wurde definitiv lokal erfasst\./ }).waitFor({ timeout: 20_000 });
        await assertFocusWithin(page, dialog, 'the recorded payment');
        await page.keyboard.press('Tab');
        await assertFocusOnControlOf(page, dialog, 'Tab after the payment');
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        await assertFocusOnControlOf(page, screen, 'Escape closes the dialog');

        const state = await backendAnswer(bridge, 'get_local_wbs_booking_state', { request: { documentId: '1001' } });
        assert.equal(state.postedInvoice?.remainingAmountCents, 100_000);
      });
    },
  },
];
