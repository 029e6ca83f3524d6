import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, openSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startBridge } from './bridge.mjs';

// Creating and activating a fiscal year on the fiscal-year settings section
// against the real back end. The test runs its own back end on its own HOME,
// prepared by the store preparation of the fiscal-year tests (one tenant
// whose year 2025 is configured and active, a signed-in reviewer), and serves
// the section on the bridge's origin. Every fiscal-year command goes to the
// back end; only the chart-version options, a command of the chart
// subsystem, are answered here with the prepared chart version.

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const headless = path.resolve(repo, process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless');
const preparer = path.join(path.dirname(headless), 'tests', 'test_fiscal_years');
const CHART_OPTIONS = [{ chartVersionId: 'e2e-chart', label: 'Schweizer KMU-Kontenplan (2024.1)' }];

function prepareStore(root) {
  const env = { ...process.env, VANTORINE_E2E_STORE: '1' };
  for (const [name, dir] of [['HOME', 'home'], ['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache']]) {
    env[name] = path.join(root, dir);
    mkdirSync(env[name], { recursive: true });
  }
  const run = spawnSync(
    preparer,
    ['--gtest_also_run_disabled_tests', '--gtest_filter=BrowserTestStore.DISABLED_Prepare'],
    { env, encoding: 'utf8' },
  );
  assert.equal(run.status, 0, `store preparation failed:\n${run.stdout}\n${run.stderr}`);
  return env;
}

async function pageScript() {
  const bundled = await build({
    entryPoints: [path.join(here, 'fiscal_years.page.tsx')],
    bundle: true,
    write: false,
    format: 'esm',
    jsx: 'automatic',
    target: 'es2022',
    define: { 'process.env.NODE_ENV': '"production"' },
    logLevel: 'silent',
  });
  return bundled.outputFiles[0].text;
}

export const tests = [
  {
    name: 'a reviewer creates a year, configures it from the active year and makes it the working year',
    async run({ page, artifacts }) {
      const root = mkdtempSync(path.join(os.tmpdir(), 'vantorine-e2e-fiscal-years-'));
      let bridge;
      try {
        const env = prepareStore(root);
        bridge = await startBridge({
          binary: headless,
          dist: path.join(repo, 'ui', 'dist'),
          env,
          backendStderr: openSync(path.join(artifacts, 'fiscal-years-headless.stderr.log'), 'w'),
        });
        const script = await pageScript();
        // The built interface's stylesheet, so the screenshot shows the section as the application does.
        const styles = readdirSync(path.join(repo, 'ui', 'dist', 'assets'))
          .filter((name) => name.endsWith('.css'))
          .map((name) => `<link rel="stylesheet" href="/assets/${name}">`)
          .join('');
        const calls = [];
        await page.route(`${bridge.url}/fiscal-years/**`, async (route) => {
          const url = new URL(route.request().url());
          if (url.pathname.endsWith('/page.js')) {
            await route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: script });
          } else {
            await route.fulfill({
              contentType: 'text/html; charset=utf-8',
              body: '<!doctype html><html lang="de-CH"><head><meta charset="utf-8"><title>Geschäftsjahre</title>'
                + `${styles}</head>`
                + '<body><div id="root"></div><script type="module" src="/fiscal-years/page.js"></script></body></html>',
            });
          }
        });
        await page.route(`${bridge.url}/invoke`, async (route) => {
          const { cmd } = JSON.parse(route.request().postData() ?? '{}');
          calls.push(cmd);
          if (cmd === 'get_local_fiscal_year_chart_options') {
            await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: CHART_OPTIONS }) });
          } else {
            await route.continue();
          }
        });

        await page.goto(`${bridge.url}/fiscal-years/?tenant=e2e-tenant`);
        const year2025 = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
        await year2025.getByText('Aktives Arbeitsjahr').waitFor();
        await year2025.getByText('Konfiguration vollständig').waitFor();

        // A new year: it starts as an incomplete draft.
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        const draft = page.getByRole('region', { name: 'Einrichtung Geschäftsjahr 2026' });
        await draft.waitFor();
        assert.equal(await page.getByLabel('Beginn').inputValue(), '');
        for (const reason of ['Buchhaltungsart bestätigen.', 'Kontenplanversion bestätigen.', 'Standardkonten fehlen.']) {
          await draft.getByText(reason, { exact: true }).waitFor();
        }
        // The same period again is answered on the screen without a call.
        const before = calls.length;
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        await page.getByRole('status').filter({ hasText: 'Geschäftsjahr 2026 besteht bereits.' }).waitFor();
        assert.deepEqual(calls.slice(before), []);

        // An overlapping period is refused by the back end.
        await page.getByLabel('Beginn').fill('2026-12-31');
        await page.getByLabel('Ende').fill('2027-06-30');
        await page.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        await page
          .getByRole('alert')
          .filter({ hasText: 'Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.' })
          .waitFor();

        // Configure the draft: method, chart version, then roles and defaults from 2025.
        await draft.getByLabel('Buchhaltungsart').selectOption('accrual');
        await draft.getByRole('button', { name: 'Buchhaltungsart bestätigen' }).click();
        await draft.getByText('Buchhaltungsart bestätigen.', { exact: true }).waitFor({ state: 'detached' });
        const copy = draft.getByRole('button', { name: 'Konfiguration übernehmen' });
        assert.equal(await copy.isDisabled(), true);
        await draft.getByLabel('Kontenplanversion').selectOption('e2e-chart');
        await draft.getByRole('button', { name: 'Kontenplan bestätigen' }).click();
        await page.waitForFunction(() =>
          [...document.querySelectorAll('button')].some((b) => b.textContent === 'Konfiguration übernehmen' && !b.disabled),
        );
        await draft.getByLabel('Rollen und Standardkonten aus 2025 übernehmen').waitFor();
        await copy.click();

        // Complete now: the block gives way to the activation.
        await draft.waitFor({ state: 'detached' });
        const year2026 = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        await year2026.getByText('Konfiguration vollständig').waitFor();
        await year2026.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).click();
        await year2026.getByText('Aktives Arbeitsjahr').waitFor();
        await year2025.getByText('Offen', { exact: true }).waitFor();
        assert.equal(await year2026.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).count(), 0);
        assert.equal(await year2025.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).count(), 1);
        await page.screenshot({ path: path.join(artifacts, 'fiscal-years-activated.png'), fullPage: true });

        // The back end agrees.
        const view = await bridge.backend.invoke('get_local_fiscal_year_management', {});
        assert.deepEqual(
          view.ok.map((item) => [item.startsOn, item.isActiveWorkingYear, item.configurationComplete, item.chartVersionId]),
          [
            ['2026-01-01', true, true, 'e2e-chart'],
            ['2025-01-01', false, true, 'e2e-chart'],
          ],
        );
        for (const cmd of [
          'create_local_fiscal_year_draft',
          'confirm_local_fiscal_year_accounting_method',
          'confirm_local_fiscal_year_chart_context',
          'copy_local_fiscal_year_configuration',
          'activate_configured_local_fiscal_year',
        ]) {
          assert.ok(calls.includes(cmd), `${cmd} was not called`);
        }
        const exit = await bridge.close();
        bridge = null;
        assert.equal(exit?.code, 0, `the back end ended with ${JSON.stringify(exit)} (see fiscal-years-headless.stderr.log)`);
      } finally {
        if (bridge) await bridge.close();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
