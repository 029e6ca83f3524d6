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

      await page.screenshot({ path: path.join(artifacts, 'signed-out.png'), fullPage: true });
    },
  },
];
