// A new user sets up a GmbH with the GmbH template and books a private
// expense: the chosen clearing account carries no clearing role, the back
// end refuses, the screen says why and leads to the chart settings, where the
// user assigns the shareholder clearing role; back on the expenses page the
// dialog has kept its values and the expense is booked.
import assert from 'node:assert/strict';
import path from 'node:path';
import { invoke, signIn, startDevLoginService } from './dev_login.mjs';

const TENANT = 'mandant-gmbh-rollen-e2e';
const YEAR = new Date().getFullYear();
const REFUSAL = 'Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.';

async function shots(page, artifacts, name) {
  for (const [width, height] of [
    [880, 640],
    [1280, 800],
  ]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: path.join(artifacts, `gmbh-roles-${name}-${width}x${height}.png`) });
  }
}

async function chooseAccount(scope, label, account) {
  const picker = scope.getByRole('region', { name: label, exact: true });
  await picker.getByRole('combobox').click();
  await picker.getByRole('option', { name: account, exact: true }).click();
}

export const tests = [
  {
    name: 'a GmbH books a private expense once the screen has led it to assign the clearing role',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await page.setViewportSize({ width: 1280, height: 800 });
        await signIn({ page, url, bridge }, { tenant: TENANT, displayName: 'Rollen Muster GmbH' });
        await page.getByRole('form', { name: 'Mandant einrichten' }).waitFor({ timeout: 20_000 });
        await page.getByLabel('Organisationsform').selectOption('gmbh');
        await page.getByLabel('Beginn').fill(`${YEAR}-01-01`);
        await page.getByLabel('Ende').fill(`${YEAR}-12-31`);
        await page.getByLabel('Ort').fill('Bern');
        await page.getByLabel('Ohne Eröffnungssalden starten').check();
        // The GmbH template, not the starter chart.
        await page.locator('select', { has: page.locator('option', { hasText: 'Standard-Kontenplan' }) }).selectOption({ label: 'GmbH' });
        await page.getByRole('button', { name: 'Mandant einrichten' }).click();
        await page.getByRole('form', { name: 'Mandant einrichten' }).waitFor({ state: 'detached', timeout: 30_000 });

        // The set-up gives 2210 the shareholders' clearing role; here it has
        // been taken away again (as in a chart that never had it), so that the
        // screen's road to the role is walked.
        const configuration = await invoke(url, 'get_local_account_configuration');
        const current = configuration.ok?.find((a) => a.number === '2210');
        assert.ok(current?.assignedRoleKeys.includes('shareholder_clearing'), JSON.stringify(current));
        const removed = await invoke(url, 'remove_account_role', { request: { accountId: current.id, roleKey: 'shareholder_clearing' } });
        assert.ok('ok' in removed, JSON.stringify(removed));

        // The private expense on an account without a clearing role.
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        await page.getByRole('region', { name: 'Ausgaben', exact: true }).waitFor({ timeout: 20_000 });
        await page.getByRole('button', { name: 'Privat bezahlt', exact: true }).click();
        let dialog = page.getByRole('dialog', { name: 'Private Auslage erfassen' });
        await dialog.getByLabel('Datum', { exact: true }).fill(`${YEAR}-03-10`);
        await dialog.getByLabel('Betrag (CHF)').fill('86.40');
        await dialog.getByLabel('Beschreibung').fill('Bahnbillett Geschäftsführerin');
        await chooseAccount(dialog, 'Aufwandskonto', '6500 – Verwaltungsaufwand');
        await chooseAccount(dialog, 'Bezahlt durch / Verrechnung über', '2210 – Übrige kurzfristige Verbindlichkeiten');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.getByRole('alert').filter({ hasText: REFUSAL }).waitFor({ timeout: 20_000 });
        const hint = dialog.getByRole('note', { name: 'Kontorollen' });
        assert.match(
          await hint.innerText(),
          /Das Verrechnungskonto 2210 – Übrige kurzfristige Verbindlichkeiten trägt keine Verrechnungsrolle/,
        );
        await shots(page, artifacts, '01-refused');
        await hint.getByRole('button', { name: 'Kontenplan & Kontorollen öffnen' }).click();

        // The chart settings: the shareholder clearing role for 2210.
        const chart = page.locator('[data-section="account-plan"]');
        await chart.waitFor({ timeout: 20_000 });
        await chart.getByPlaceholder('Nummer oder Kontobezeichnung').fill('2210');
        await chart.getByRole('button', { name: 'Erweiterte Kontorollen bearbeiten' }).click();
        const account = chart.locator('tbody tr', { hasText: 'Übrige kurzfristige Verbindlichkeiten' });
        await account.getByRole('button', { name: 'Kontorollen bearbeiten' }).click();
        const roles = page.getByRole('dialog', { name: 'Kontorollen bearbeiten' });
        await roles.getByLabel('Gesellschafter-Verrechnung').check();
        await shots(page, artifacts, '02-assign-role');
        await roles.getByRole('button', { name: 'Änderungen speichern' }).click();
        await roles.waitFor({ state: 'detached', timeout: 20_000 });

        // Back on the expenses page the dialog comes back with its values; the
        // account is now offered first, marked, and the expense is booked.
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).click();
        dialog = page.getByRole('dialog', { name: 'Private Auslage erfassen' });
        await dialog.waitFor({ timeout: 20_000 });
        assert.equal(await dialog.getByLabel('Beschreibung').inputValue(), 'Bahnbillett Geschäftsführerin');
        const clearing = dialog.getByRole('region', { name: 'Bezahlt durch / Verrechnung über', exact: true });
        await clearing.getByRole('combobox').click();
        await clearing
          .getByRole('option')
          .first()
          .filter({ hasText: '2210 – Übrige kurzfristige Verbindlichkeiten · Verrechnungsrolle' })
          .waitFor({ timeout: 20_000 });
        await clearing.getByRole('option', { name: '2210 – Übrige kurzfristige Verbindlichkeiten · Verrechnungsrolle' }).click();
        await shots(page, artifacts, '03-marked');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });
        await page.locator('.expense-page-status').filter({ hasText: 'Private Auslage wurde definitiv erfasst.' }).waitFor({ timeout: 20_000 });
        const row = page.locator('.expense-worklist tbody tr', { hasText: 'Bahnbillett Geschäftsführerin' });
        await row.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('alert').count(), 0);
        await shots(page, artifacts, '04-booked');
        const worklist = await invoke(url, 'get_local_private_expense_worklist');
        assert.deepEqual(
          worklist.ok?.map((e) => [e.reference, e.totalMinor, e.outstandingMinor]),
          [['Bahnbillett Geschäftsführerin', 8_640, 8_640]],
          JSON.stringify(worklist),
        );
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
