// A new user signs in, sets up the tenant from nothing in the set-up wizard,
// books the opening balances, opens the accounting module and finds the
// posted opening entry on the journal screen.
import assert from 'node:assert/strict';
import path from 'node:path';
import { invoke, signIn, startDevLoginService } from './dev_login.mjs';

const TENANT = 'mandant-setup-e2e';

export const tests = [
  {
    name: 'a new user sets up the tenant, books the opening balances and reaches the journal',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        await service.ready;
        await signIn({ page, url, bridge }, { tenant: TENANT, displayName: 'Setup Muster GmbH' });

        // The wizard, with the tenant's name from the authorization.
        const wizard = page.getByRole('form', { name: 'Mandant einrichten' });
        await wizard.waitFor({ timeout: 20_000 });
        assert.equal(await page.getByLabel('Name des Mandanten').inputValue(), 'Setup Muster GmbH');
        await page.getByLabel('Organisationsform').selectOption('gmbh');
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByLabel('Ort').fill('Bern');
        // A GmbH keeps double-entry books on the starter chart too: the cash
        // book is refused beside the method, and the wizard waits.
        await page.getByLabel('Buchhaltungsart').selectOption('cash_book');
        const refusal = page.getByRole('alert').filter({ hasText: 'GmbH und AG benötigen eine ordentliche Buchführung.' });
        await refusal.waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('button', { name: 'Mandant einrichten' }).isDisabled(), true);
        for (const [width, height] of [[1280, 800], [880, 640]]) {
          await page.setViewportSize({ width, height });
          await refusal.scrollIntoViewIfNeeded();
          await page.screenshot({ path: path.join(artifacts, `tenant-setup-method-refused-${width}.png`) });
        }
        await page.setViewportSize({ width: 1280, height: 800 });
        await page.getByLabel('Buchhaltungsart').selectOption('accrual');
        await refusal.waitFor({ state: 'detached' });
        await page.screenshot({ path: path.join(artifacts, 'tenant-setup-wizard.png'), fullPage: true });
        await page.getByRole('button', { name: 'Mandant einrichten' }).click();

        // The opening booking with the starter chart's accounts.
        const opening = page.getByRole('form', { name: 'Eröffnungsbuchung' });
        await opening.waitFor({ timeout: 20_000 });
        await page.getByRole('option', { name: '1000 Kasse' }).first().waitFor({ state: 'attached' });
        const submit = page.getByRole('button', { name: 'Eröffnungsbuchung erfassen' });
        await page.getByLabel('Konto 1', { exact: true }).selectOption({ label: '1000 Kasse' });
        await page.getByLabel('Soll 1', { exact: true }).fill("5'000.00");
        await page.getByLabel('Konto 2', { exact: true }).selectOption({ label: '2800 Eigenkapital' });
        await page.getByLabel('Haben 2', { exact: true }).fill('4999.95');
        assert.equal(await submit.isDisabled(), true, 'an unbalanced booking must not be submittable');
        await page.getByLabel('Haben 2', { exact: true }).fill('5000');
        assert.equal(await submit.isDisabled(), false);
        await page.screenshot({ path: path.join(artifacts, 'opening-booking.png'), fullPage: true });
        await submit.click();
        await opening.waitFor({ state: 'detached', timeout: 20_000 });

        // Set-up is complete in the back end.
        await page.locator('.desktop-top-bar').waitFor({ timeout: 20_000 });
        // The frame confirms the booking where the user lands.
        await page
          .getByRole('status')
          .filter({ hasText: 'Die Eröffnungsbuchung wurde gebucht. Die Eröffnungssalden stehen jetzt im Journal.' })
          .waitFor({ timeout: 20_000 });
        await page.screenshot({ path: path.join(artifacts, 'after-opening-booking.png'), fullPage: true });
        const status = await invoke(url, 'get_local_tenant_setup_status');
        assert.equal(status.ok?.setupStatus, 'ready', JSON.stringify(status));
        const journal = await invoke(url, 'get_local_journal', { filter: {} });
        assert.ok(Array.isArray(journal.ok), JSON.stringify(journal));
        const entry = journal.ok.find((e) => e.reference === 'ERÖFFNUNG-2026');
        assert.ok(entry, `journal ${JSON.stringify(journal.ok)}`);
        assert.equal(entry.status, 'posted');
        assert.equal(entry.bookedOn, '2026-01-01');
        assert.equal(entry.totalMinor, 500000);

        // The frame lands in the accounting module; the user goes to the
        // overview and back, so the journal screen loads afresh, and finds the
        // opening entry as its only entry, with its reference, accounts and amount.
        const nav = (label) => page.locator('.desktop-nav-item', { hasText: label });
        await page.locator('.desktop-nav-item.is-active', { hasText: 'Buchhaltung' }).waitFor({ timeout: 20_000 });
        await nav('Übersicht').click();
        await page.locator('.desktop-nav-item.is-active', { hasText: 'Übersicht' }).waitFor();
        await nav('Buchhaltung').click();
        const journalScreen = page.getByRole('region', { name: 'Journal', exact: true });
        await journalScreen.waitFor({ timeout: 20_000 });
        const row = journalScreen.locator('tbody tr', { hasText: 'Eröffnungsbuchung 2026' });
        await row.waitFor({ timeout: 20_000 });
        assert.equal(await journalScreen.locator('tbody tr').count(), 1);
        const rowText = await row.innerText();
        assert.match(rowText, /ERÖFFNUNG-2026/);
        assert.match(rowText, /5.000\.00/);
        assert.match(rowText, /Soll: 1000 – Kasse/);
        assert.match(rowText, /Haben: 2800 – Eigenkapital/);
        assert.match(rowText, /Gebucht/);
        assert.match(await journalScreen.locator('header').innerText(), /1 Eintrag$/);
        assert.equal(await page.getByRole('alert').count(), 0, 'the journal screen shows an error');
        await page.screenshot({ path: path.join(artifacts, 'journal-after-opening-booking.png'), fullPage: true });

        // The GmbH on the starter chart pays from the first day: the set-up
        // gave cash, bank and payables their roles and defaults and the
        // shareholders' clearing account its role, and WBS payments find them.
        const configuration = await invoke(url, 'get_local_account_configuration');
        assert.ok(Array.isArray(configuration.ok), JSON.stringify(configuration));
        const byNumber = (number) => configuration.ok.find((a) => a.number === number);
        assert.deepEqual(byNumber('1000').defaultKeys, ['cash']);
        assert.deepEqual(byNumber('1020').defaultKeys, ['bank']);
        assert.deepEqual(byNumber('2000').defaultKeys, ['accounts_payable']);
        assert.ok(byNumber('2210').assignedRoleKeys.includes('shareholder_clearing'), JSON.stringify(byNumber('2210')));
        assert.ok(!configuration.ok.some((a) => a.assignedRoleKeys.includes('owner_clearing')), 'a GmbH has no owner clearing');
        const sources = await invoke(url, 'get_local_wbs_payment_sources');
        assert.deepEqual(
          sources.ok?.map((o) => o.label.slice(0, 4)),
          ['1000', '1020', '2210'],
          JSON.stringify(sources),
        );
      } finally {
        service.stop();
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
