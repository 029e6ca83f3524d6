import assert from 'node:assert/strict';
import path from 'node:path';

export const tests = [
  {
    name: 'a signed-out user sees the sign-in state of the real back end',
    async run({ page, url, artifacts }) {
      const statusAnswer = page.waitForResponse(
        (response) =>
          response.url().endsWith('/invoke') &&
          (response.request().postData() ?? '').includes('"get_desktop_authorization_status"'),
      );
      await page.goto(url);
      const answer = await (await statusAnswer).json();
      assert.ok('ok' in answer || 'err' in answer, `unexpected bridge answer ${JSON.stringify(answer)}`);

      await page.getByRole('heading', { name: 'Vantorine', exact: true }).waitFor();
      await page.getByText('Sie sind abgemeldet', { exact: true }).waitFor();

      // No part of the signed-in shell is shown.
      assert.equal(await page.locator('.desktop-sidebar, .desktop-top-bar, .desktop-application').count(), 0);
      assert.equal(await page.title(), 'Vantorine');

      // The embedded stylesheet is applied: tokens on the root, page never scrolls.
      const look = await page.evaluate(() => {
        const root = getComputedStyle(document.documentElement);
        return {
          primary: root.getPropertyValue('--vt-color-primary').trim(),
          font: root.fontFamily,
          bodyOverflow: getComputedStyle(document.body).overflow,
          bodyMargin: getComputedStyle(document.body).margin,
        };
      });
      assert.equal(look.primary, '#3978f6');
      assert.match(look.font, /Inter/);
      assert.equal(look.bodyOverflow, 'hidden');
      assert.equal(look.bodyMargin, '0px');

      await page.getByRole('button', { name: 'Anmelden', exact: true }).waitFor();
      await page.getByRole('button', { name: 'Anderes Konto verwenden' }).waitFor();
      await page.screenshot({ path: path.join(artifacts, 'signed-out.png'), fullPage: true });
    },
  },
  {
    name: 'starting a browser sign-in opens the login page and can be cancelled',
    async run({ page, url, bridge, artifacts }) {
      const before = bridge.openedUrls.length;
      await page.goto(url);
      await page.getByRole('button', { name: 'Anmelden', exact: true }).click();
      await page.getByText('Browser-Anmeldung läuft …', { exact: true }).waitFor();
      assert.equal(await page.getByRole('alert').count(), 0);
      // The back end asked the system browser to open its login page.
      const deadline = Date.now() + 10_000;
      while (bridge.openedUrls.length === before && Date.now() < deadline) await page.waitForTimeout(100);
      assert.equal(bridge.openedUrls.length, before + 1);
      assert.match(bridge.openedUrls.at(-1), /^https?:\/\/[^/]+\/.*[?&]code_challenge=/);
      await page.screenshot({ path: path.join(artifacts, 'sign-in-running.png'), fullPage: true });

      await page.getByRole('button', { name: 'Abbrechen' }).click();
      await page.getByRole('alert').filter({ hasText: 'Die Anmeldung wurde abgebrochen.' }).waitFor();
      await page.getByText('Sie sind abgemeldet', { exact: true }).waitFor();
    },
  },
];
