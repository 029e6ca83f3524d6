// Typing as a person does in the browser tests: a click into the field, the
// keys, then Tab to the next control.
import assert from 'node:assert/strict';

/** Replaces the field's text by `text`, typed. */
export async function typeInto(page, field, text) {
  await field.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
}

/**
 * A date ("YYYY-MM-DD") typed into a date field, digit by digit from its
 * first part, in the order the field shows its parts: Chromium draws them in
 * its own language (month first in an English one, day first in a German one).
 */
export async function typeDate(page, field, iso) {
  const [y, m, d] = iso.split('-');
  for (const digits of [`${m}${d}${y}`, `${d}${m}${y}`]) {
    await field.click({ position: { x: 8, y: 10 } });
    await page.keyboard.type(digits);
    await page.keyboard.press('Tab');
    if ((await field.inputValue()) === iso) return;
  }
  assert.fail(`the date field did not take ${iso}: ${await field.inputValue()}`);
}
