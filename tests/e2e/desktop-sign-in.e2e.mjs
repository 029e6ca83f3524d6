// A new user signs in through the development login service: the program
// opens the authorize page, the user picks a test account there, the browser
// returns to the program's loopback listener, and the web interface exchanges
// the code, stores the authorization and shows the signed-in frame.
import assert from 'node:assert/strict';
import path from 'node:path';
import { invoke, startDevLoginService } from './dev_login.mjs';

export const tests = [
  {
    name: 'a new user signs in through the development login service',
    async run({ page, url, bridge, artifacts }) {
      const service = startDevLoginService();
      try {
        const serviceOrigin = await service.ready;
        const before = bridge.openedUrls.length;
        await page.goto(url);
        await page.getByRole('button', { name: 'Anmelden', exact: true }).click();
        await page.getByText('Browser-Anmeldung läuft …', { exact: true }).waitFor();

        const deadline = Date.now() + 10_000;
        while (bridge.openedUrls.length === before && Date.now() < deadline) await page.waitForTimeout(100);
        const authorizeUrl = bridge.openedUrls.at(-1);
        assert.ok(authorizeUrl?.startsWith(`${serviceOrigin}/api/desktop/authorize?`), `opened ${authorizeUrl}`);

        // The system browser: the service's page, then back to the program.
        const browser = await page.context().newPage();
        try {
          await browser.goto(authorizeUrl);
          await browser.getByLabel('Anna Muster', { exact: false }).check();
          await browser.getByLabel('Mandanten-ID', { exact: true }).fill('mandant-e2e');
          await browser.getByLabel('Anzeigename', { exact: true }).fill('E2E Muster AG');
          await browser.locator('select[name=role]').selectOption('admin');
          await browser.getByLabel('review', { exact: true }).check();
          await browser.screenshot({ path: path.join(artifacts, 'dev-login-authorize.png'), fullPage: true });
          const statusAnswer = page.waitForResponse(
            async (response) =>
              response.url().endsWith('/invoke') &&
              (response.request().postData() ?? '').includes('"get_desktop_authorization_status"'),
            { timeout: 20_000 },
          );
          await browser.getByRole('button', { name: 'Anmelden' }).click();
          await browser.getByText('Anmeldung abgeschlossen.', { exact: false }).waitFor();

          // The web interface's polling round took the callback, exchanged
          // the code and stored an authorization that verifies.
          const status = (await (await statusAnswer).json()).ok;
          assert.equal(status?.valid, true, `status ${JSON.stringify(status)}`);
          assert.equal(status.userId, 'anna.muster');
          assert.equal(status.tenantId, 'mandant-e2e');
          assert.equal(status.role, 'admin');
        } finally {
          await browser.close().catch(() => undefined);
        }

        const access = await invoke(url, 'get_effective_desktop_access');
        assert.deepEqual(access.ok?.accountingPermissions, ['read', 'book', 'review']);

        // The signed-in frame needs the workspace commands of the tenant setup.
        const workspace = await invoke(url, 'get_local_workspace_status');
        if (typeof workspace.err === 'string' && workspace.err.startsWith('Command ')) {
          console.log('     note: signed-in frame not checked (workspace commands are not served yet)');
        } else {
          await page.locator('.desktop-top-bar').waitFor({ timeout: 20_000 });
          assert.equal(await page.getByText('Sie sind abgemeldet', { exact: true }).count(), 0);
        }
        await page.screenshot({ path: path.join(artifacts, 'signed-in.png'), fullPage: true });
      } finally {
        service.stop();
        // Later tests start signed out.
        await invoke(url, 'end_local_desktop_session').catch(() => undefined);
      }
    },
  },
];
