import assert from 'node:assert/strict';
import path from 'node:path';

// Layout of the signed-in shell in a real browser. The signed-in state needs a
// stored desktop authorization, so these checks answer the page's reads from a
// fixed workspace in the page's own network layer; every other call still goes
// to the real back end behind the bridge.
const WORKSPACE = {
  tenantId: 'e2e-tenant',
  displayName: 'Muster Treuhand AG',
  role: 'admin',
  accountingPermissions: ['read', 'book'],
  profileDisplayName: 'Anna Muster',
  profileEmail: 'anna@example.ch',
};

const ANSWERS = {
  get_desktop_authorization_status: { valid: true, role: 'admin' },
  get_local_workspace_status: WORKSPACE,
  list_local_workspace_choices: [],
  get_local_tenant_setup_status: { setupStatus: 'ready' },
  get_local_creditors_profile: { method: 'accrual' },
  get_local_fiscal_year_management: {
    items: [
      { fiscalYearId: 'y24', startsOn: '2024-01-01', endsOn: '2024-12-31', status: 'closed', isActiveWorkingYear: false },
      { fiscalYearId: 'y25', startsOn: '2025-01-01', endsOn: '2025-12-31', status: 'open', isActiveWorkingYear: true },
      { fiscalYearId: 'y26', startsOn: '2026-01-01', endsOn: '2026-12-31', status: 'open', isActiveWorkingYear: false },
    ],
  },
  get_local_supplier_open_items: { items: [{ documentId: 'o1', status: 'open', dueIndicator: 'overdue', invoiceNumber: 'R-1', openMinor: 123450 }] },
  get_local_creditor_drafts: [],
  // The reports page of the active year, without accounts or entries.
  get_effective_desktop_access: { tenantId: 'e2e-tenant', role: 'admin', accountingPermissions: ['read', 'book'] },
  get_local_reporting_snapshot: {
    fiscalYearId: 'y25', fiscalYearStartsOn: '2025-01-01', fiscalYearEndsOn: '2025-12-31', from: '2025-01-01', to: '2025-12-31',
    accounts: [], journalEntries: [], ledgers: [], monthlyBudgets: [],
  },
};

async function signedInPage(page, url, errors = {}) {
  await page.route('**/invoke', async (route) => {
    const { cmd } = JSON.parse(route.request().postData() ?? '{}');
    if (cmd in errors) {
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: errors[cmd] }) });
    } else if (cmd in ANSWERS) {
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: ANSWERS[cmd] }) });
    } else {
      await route.continue();
    }
  });
  await page.goto(url);
  await page.locator('.desktop-application').waitFor();
}

const sidebarWidth = (page) => page.locator('.desktop-sidebar').evaluate((el) => Math.round(el.getBoundingClientRect().width));

export const tests = [
  {
    name: 'the sidebar column follows the window width and the collapsed state',
    async run({ page, url, artifacts }) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await signedInPage(page, url);
      await page.getByRole('button', { name: 'Auswertungen' }).click();
      await page.locator('.desktop-page-frame-header h1', { hasText: 'Auswertungen' }).waitFor();
      // Let the 0.18 s column animation finish before measuring.
      await page.waitForTimeout(300);
      assert.equal(await sidebarWidth(page), 228);
      await page.screenshot({ path: path.join(artifacts, 'shell-expanded.png') });

      await page.getByRole('button', { name: 'Navigation minimieren' }).click();
      await page.waitForTimeout(300);
      assert.equal(await sidebarWidth(page), 72);
      assert.equal(await page.locator('.desktop-sidebar-label').isVisible(), false);
      assert.equal(await page.locator('.desktop-nav-item-label').first().isVisible(), false);
      await page.screenshot({ path: path.join(artifacts, 'shell-collapsed.png') });

      // The collapsed state survives a reload.
      await page.reload();
      await page.locator('.desktop-application.is-sidebar-collapsed').waitFor();
      await page.getByRole('button', { name: 'Navigation einblenden' }).click();
      await page.setViewportSize({ width: 840, height: 800 });
      await page.waitForTimeout(300);
      assert.equal(await sidebarWidth(page), 208);
    },
  },
  {
    name: 'only the content area scrolls and a low window keeps the sidebar footer in view',
    async run({ page, url }) {
      await page.setViewportSize({ width: 1280, height: 640 });
      await signedInPage(page, url);
      const metrics = await page.evaluate(() => {
        const footer = document.querySelector('.desktop-sidebar-footer').getBoundingClientRect();
        return {
          footerBottom: footer.bottom,
          windowHeight: window.innerHeight,
          docScrolls: document.documentElement.scrollHeight > window.innerHeight,
          sidebarPaddingTop: getComputedStyle(document.querySelector('.desktop-sidebar')).paddingTop,
        };
      });
      assert.ok(metrics.footerBottom <= metrics.windowHeight, `footer ends at ${metrics.footerBottom}`);
      assert.equal(metrics.docScrolls, false);
      assert.equal(metrics.sidebarPaddingTop, '10px');
    },
  },
  {
    name: 'top-bar panels open inside the window',
    async run({ page, url, artifacts }) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await signedInPage(page, url);
      await page.getByRole('searchbox', { name: 'Global suchen' }).fill('zzz');
      await page.getByText('Keine lokalen Treffer.').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('.desktop-profile-menu summary').click();
      const panel = page.locator('.desktop-profile-panel');
      await panel.waitFor();
      const box = await panel.boundingBox();
      assert.ok(box && box.x >= 0 && box.x + box.width <= 1280 && box.y + box.height <= 800, JSON.stringify(box));
      await page.screenshot({ path: path.join(artifacts, 'shell-profile-menu.png') });
      // A press outside the profile menu closes it.
      await page.mouse.click(700, 500);
      assert.equal(await panel.isVisible(), false);
    },
  },
  {
    name: 'a notice wraps a long word, and printing hides the frame',
    async run({ page, url, artifacts }) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await signedInPage(page, url, { activate_configured_local_fiscal_year: 'X'.repeat(600) });
      await page.getByRole('button', { name: 'Auswertungen' }).click();
      // An open year's refused activation (a closed year is shown for reading, not activated).
      await page.getByRole('combobox', { name: 'Geschäftsjahr wählen' }).selectOption('2');
      const notice = page.locator('.desktop-notice.is-error');
      await notice.waitFor();
      const fits = await notice.evaluate((el) => el.scrollWidth <= el.clientWidth);
      assert.equal(fits, true);
      await page.screenshot({ path: path.join(artifacts, 'shell-error-notice.png') });

      await page.emulateMedia({ media: 'print' });
      for (const selector of ['.desktop-sidebar', '.desktop-top-bar', '.desktop-page-frame-header']) {
        assert.equal(await page.locator(selector).isVisible(), false, selector);
      }
      assert.equal(await notice.isVisible(), true);
      await page.emulateMedia({ media: 'screen' });
    },
  },
];
