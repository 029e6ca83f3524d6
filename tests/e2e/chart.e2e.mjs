import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, openSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startBridge } from './bridge.mjs';

// Adopting the GmbH template on the chart settings section against the real
// back end. The test runs its own back end on its own HOME, prepared by the
// store preparation of the account tests (a GmbH tenant whose open active
// year uses a chart with a renamed template account and an own account, a
// signed-in reviewer), and serves the section on the bridge's origin.

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const headless = path.resolve(repo, process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless');
const preparer = path.join(path.dirname(headless), 'tests', 'test_accounts');

function prepareStore(root) {
  const env = { ...process.env, VANTORINE_E2E_STORE: '1' };
  for (const [name, dir] of [['HOME', 'home'], ['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache']]) {
    env[name] = path.join(root, dir);
    mkdirSync(env[name], { recursive: true });
  }
  const run = spawnSync(
    preparer,
    ['--gtest_also_run_disabled_tests', '--gtest_filter=ChartBrowserTestStore.DISABLED_Prepare'],
    { env, encoding: 'utf8' },
  );
  assert.equal(run.status, 0, `store preparation failed:\n${run.stdout}\n${run.stderr}`);
  return env;
}

async function pageScript() {
  const bundled = await build({
    entryPoints: [path.join(here, 'chart.page.tsx')],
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
    name: 'a reviewer compares the GmbH template with the chart and adopts its missing accounts',
    async run({ page, artifacts }) {
      const root = mkdtempSync(path.join(os.tmpdir(), 'vantorine-e2e-chart-'));
      let bridge;
      try {
        const env = prepareStore(root);
        bridge = await startBridge({
          binary: headless,
          dist: path.join(repo, 'ui', 'dist'),
          env,
          backendStderr: openSync(path.join(artifacts, 'chart-headless.stderr.log'), 'w'),
        });
        const script = await pageScript();
        const styles = readdirSync(path.join(repo, 'ui', 'dist', 'assets'))
          .filter((name) => name.endsWith('.css'))
          .map((name) => `<link rel="stylesheet" href="/assets/${name}">`)
          .join('');
        const calls = [];
        await page.route(`${bridge.url}/chart/**`, async (route) => {
          const url = new URL(route.request().url());
          if (url.pathname.endsWith('/page.js')) {
            await route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: script });
          } else {
            await route.fulfill({
              contentType: 'text/html; charset=utf-8',
              body: '<!doctype html><html lang="de-CH"><head><meta charset="utf-8"><title>Kontenplan</title>'
                + `${styles}</head>`
                + '<body><div id="root"></div><script type="module" src="/chart/page.js"></script></body></html>',
            });
          }
        });
        await page.route(`${bridge.url}/invoke`, async (route) => {
          const { cmd } = JSON.parse(route.request().postData() ?? '{}');
          calls.push(cmd);
          await route.continue();
        });

        await page.goto(`${bridge.url}/chart/?tenant=e2e-tenant`);
        await page.getByText('Bestehender Kontenplan – keine Katalogversion hinterlegt.').waitFor();
        await page.getByText('2 von 2 Konten').waitFor();

        await page.getByLabel('Mit einer Vorlage vergleichen').selectOption('ch_gmbh_v1');
        const comparison = page.getByRole('region', { name: 'Vorlagenvergleich' });
        await comparison.getByText('Abweichende Konten bleiben erhalten').waitFor();
        await comparison.getByText('1000: Hauptkasse', { exact: true }).waitFor();
        await comparison.getByText('9990 – Eigenes Projektkonto').waitFor();
        await comparison.getByRole('button', { name: 'Fehlende Konten übernehmen' }).click();

        await page
          .getByText('Die fehlenden Konten der Vorlage wurden ergänzt. Bestehende Konten und Buchungen blieben unverändert.')
          .waitFor();
        const provenance = page.getByRole('region', { name: 'Kontenplanherkunft' });
        await provenance.getByText('Eigene Ergänzungen und Anpassungen').waitFor();
        await provenance.getByText('1000 – Hauptkasse').waitFor();
        await provenance.getByText('9990 – Eigenes Projektkonto').waitFor();
        await page.getByRole('region', { name: 'Vorlagenvergleich' }).getByText('Abweichende Konten bleiben erhalten').waitFor();
        assert.equal(await page.getByRole('button', { name: 'Fehlende Konten übernehmen' }).count(), 0);
        await page.screenshot({ path: path.join(artifacts, 'chart-adopted.png'), fullPage: true });

        // The back end agrees: the renamed account kept its name, the template's accounts were added.
        const accounts = await bridge.backend.invoke('get_local_chart_accounts', {});
        const byNumber = new Map(accounts.ok.map((a) => [a.number, a]));
        assert.equal(byNumber.get('1000').name, 'Hauptkasse');
        assert.ok(byNumber.has('9990'));
        assert.ok(accounts.ok.length > 2);
        const stored = await bridge.backend.invoke('get_local_chart_provenance', {});
        assert.equal(stored.ok.selection.templateId, 'ch_gmbh_v1');
        for (const cmd of ['get_local_chart_provenance', 'get_local_chart_templates', 'preview_local_chart_template',
          'compare_local_chart_template', 'adopt_local_chart_template', 'get_local_account_configuration']) {
          assert.ok(calls.includes(cmd), `${cmd} was not called`);
        }
        const exit = await bridge.close();
        bridge = null;
        assert.equal(exit?.code, 0, `the back end ended with ${JSON.stringify(exit)} (see chart-headless.stderr.log)`);
      } finally {
        if (bridge) await bridge.close();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
