// Checks the report of the desktop window's typing stage (see
// scripts/test-desktop-smoke): in a signed-in window, Ausgaben › "Neue
// Lieferantenrechnung" opened by clicks, a click into "Rechnungsnummer" and
// typing, Tab to the next field, a click into "Betrag (CHF)" and typing,
// Shift+Tab back; every value where it was typed and the focus where the
// user put it, never on the dialog's frame.
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const failures = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
};
const shown = (value) => JSON.stringify(value);

let written = {};
try {
  written = JSON.parse(readFileSync(join(dir, 'self-test.json'), 'utf8'));
} catch (error) {
  failures.push(`self-test.json unreadable: ${error.message}`);
}
const typing = written.typing ?? {};
const steps = Array.isArray(typing.steps) ? typing.steps : [];
const step = (name) => steps.find((s) => s.step === name) ?? null;
const names = [
  'expenses', 'new invoice', 'opened', 'click invoice number', 'invoice number focused', 'type invoice number',
  'invoice number typed', 'tab', 'tab to invoice date', 'click amount', 'amount focused', 'type amount',
  'amount typed', 'shift tab', 'shift tab to planned payment date',
];
check(shown(steps.map((s) => s.step)) === shown(names), `every step taken in order (got ${shown(steps.map((s) => s.step))})`);
for (const name of names) check(step(name)?.ok === true, `${name} (got ${shown(step(name))})`);
const field = (name) => (focused) => focused?.tag === 'input' && focused?.field === name;
check(step('opened')?.state?.pageFocused === true, `the page has the keyboard (got ${shown(step('opened')?.state)})`);
check(field('Rechnungsnummer')(step('invoice number focused')?.state?.focused),
  `the click put the focus into "Rechnungsnummer" (got ${shown(step('invoice number focused')?.state)})`);
check(step('invoice number typed')?.state?.invoiceNumber === 'HM-77',
  `"HM-77" typed into "Rechnungsnummer" (got ${shown(step('invoice number typed')?.state)})`);
check(field('Rechnungsdatum')(step('tab to invoice date')?.state?.focused),
  `Tab went on to "Rechnungsdatum" (got ${shown(step('tab to invoice date')?.state)})`);
check(field('Betrag (CHF)')(step('amount focused')?.state?.focused),
  `the click put the focus into "Betrag (CHF)" (got ${shown(step('amount focused')?.state)})`);
const last = step('shift tab to planned payment date')?.state ?? {};
check(field('Geplantes Zahldatum')(last.focused), `Shift+Tab went back to "Geplantes Zahldatum" (got ${shown(last)})`);
check(last.invoiceNumber === 'HM-77' && last.amount === '12.50' && last.dialogOpen === true,
  `both typed values kept in the open dialog (got ${shown(last)})`);
let pictureBytes = 0;
try {
  pictureBytes = statSync(join(dir, 'window.png')).size;
} catch {
  pictureBytes = 0;
}
check(pictureBytes > 0, 'window.png written');

if (failures.length > 0) {
  for (const failure of failures) console.error(`desktop typing: FAILED ${failure}`);
  process.exit(1);
}
console.log(`desktop typing: a dialog's fields took the mouse and the keyboard, picture in ${join(dir, 'window.png')}`);
