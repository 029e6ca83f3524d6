// What the browser tests of the expenses page share: their prepared store
// (an accrual tenant with expense, bank, payables and clearing accounts and a
// signed-in admin), the way to the page through the real frame's navigation,
// and the page's controls as a user finds them.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

export const PDF = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');

export function withExpensesBackend({ page, artifacts, section }, body) {
  return withPrivateBackend(
    { page, artifacts, store: 'expenses', section },
    async (bridge) => {
      await page.goto(bridge.url);
      await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
      await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
      await page.getByRole('region', { name: 'Ausgaben', exact: true }).waitFor({ timeout: 20_000 });
      await body(bridge);
    },
  );
}

export const shot = (page, artifacts, name) => page.screenshot({ path: path.join(artifacts, `expenses-${name}.png`), fullPage: true });

export async function noAlert(page, where) {
  assert.deepEqual(await page.getByRole('alert').allInnerTexts(), [], `${where} shows an error`);
}

/** The compact account picker labelled `label` inside `scope`, set to the account shown as `account`. */
export async function chooseAccount(scope, label, account) {
  const picker = scope.getByRole('region', { name: label, exact: true });
  await picker.getByRole('combobox').click();
  await picker.getByRole('option', { name: account, exact: true }).click();
}

/** The worklist's row that shows `text`. */
export function worklistRow(page, text) {
  return page.locator('.expense-worklist tbody tr', { hasText: text });
}

/** The texts of a worklist row's cells, the action column left out. */
export async function rowCells(row) {
  const cells = await row.locator('td').allInnerTexts();
  return cells.slice(0, 6).map((cell) => cell.trim());
}

export async function backendAnswer(bridge, cmd, args = {}) {
  const answer = await bridge.backend.invoke(cmd, args);
  assert.ok('ok' in answer, `${cmd}: ${JSON.stringify(answer)}`);
  return answer.ok;
}
