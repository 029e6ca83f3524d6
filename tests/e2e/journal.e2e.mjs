import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, openSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startBridge } from './bridge.mjs';

// Posting a manual booking on the journal screen against the real back end
// and seeing it listed. The test runs its own back end on its own HOME,
// prepared by the store preparation of the journal tests (one tenant with the
// open year 2025, two accounts, a signed-in bookkeeper).

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const headless = path.resolve(repo, process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless');
const preparer = path.join(path.dirname(headless), 'tests', 'test_journal');

function prepareStore(root) {
  const env = { ...process.env, VANTORINE_E2E_STORE: '1' };
  for (const [name, dir] of [['HOME', 'home'], ['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache']]) {
    env[name] = path.join(root, dir);
    mkdirSync(env[name], { recursive: true });
  }
  const run = spawnSync(
    preparer,
    ['--gtest_also_run_disabled_tests', '--gtest_filter=JournalBrowserTestStore.DISABLED_Prepare'],
    { env, encoding: 'utf8' },
  );
  assert.equal(run.status, 0, `store preparation failed:\n${run.stdout}\n${run.stderr}`);
  return env;
}

async function pageScript() {
  const bundled = await build({
    entryPoints: [path.join(here, 'journal.page.tsx')],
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
    name: 'a bookkeeper posts a manual booking and finds it in the journal',
    async run({ page, artifacts }) {
      const root = mkdtempSync(path.join(os.tmpdir(), 'vantorine-e2e-journal-'));
      let bridge;
      try {
        const env = prepareStore(root);
        bridge = await startBridge({
          binary: headless,
          dist: path.join(repo, 'ui', 'dist'),
          env,
          backendStderr: openSync(path.join(artifacts, 'journal-headless.stderr.log'), 'w'),
        });
        const script = await pageScript();
        const styles = readdirSync(path.join(repo, 'ui', 'dist', 'assets'))
          .filter((name) => name.endsWith('.css'))
          .map((name) => `<link rel="stylesheet" href="/assets/${name}">`)
          .join('');
        await page.route(`${bridge.url}/journal/**`, async (route) => {
          const url = new URL(route.request().url());
          if (url.pathname.endsWith('/page.js')) {
            await route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: script });
          } else {
            await route.fulfill({
              contentType: 'text/html; charset=utf-8',
              body: '<!doctype html><html lang="de-CH"><head><meta charset="utf-8"><title>Journal</title>'
                + `${styles}</head>`
                + '<body><div id="root"></div><script type="module" src="/journal/page.js"></script></body></html>',
            });
          }
        });

        await page.goto(`${bridge.url}/journal/?tenant=e2e-tenant`);
        const journal = page.getByRole('region', { name: 'Journal' });
        await journal.getByText('Keine Buchungen für diese Auswahl.').waitFor();

        await page.getByRole('button', { name: 'Neue Buchung' }).click();
        await page.getByLabel('Datum', { exact: true }).fill('2025-03-07');
        await page.getByPlaceholder('0.00').fill("1'234.50");
        await page.getByPlaceholder('z. B. Büromaterial').fill('Bareinzahlung Bank');
        await page.getByLabel('Sollkonto').selectOption('e2e-bank');
        await page.getByLabel('Habenkonto').selectOption('e2e-cash');
        await page.getByText('Ausgeglichen', { exact: true }).waitFor();
        await page.getByRole('button', { name: 'Definitiv buchen' }).click();

        await page
          .getByRole('status')
          .filter({ hasText: 'Buchung wurde definitiv gebucht. Betrag, Datum und Kontierung bleiben unveränderbar.' })
          .waitFor();
        await journal.getByText('Bareinzahlung Bank').waitFor();
        await journal.getByText('Soll: 1020 – Bank').waitFor();
        await journal.getByText('Haben: 1000 – Kasse').waitFor();
        await journal.getByText('1 Einträge').waitFor();
        await page.screenshot({ path: path.join(artifacts, 'journal-posted.png'), fullPage: true });

        // The back end agrees.
        const listed = await bridge.backend.invoke('get_local_journal', { filter: {} });
        assert.deepEqual(
          listed.ok.map((e) => [e.status, e.bookedOn, e.description, e.totalMinor, e.documentNumber]),
          [['posted', '2025-03-07', 'Bareinzahlung Bank', 123450, null]],
        );
        const exit = await bridge.close();
        bridge = null;
        assert.equal(exit?.code, 0, `the back end ended with ${JSON.stringify(exit)} (see journal-headless.stderr.log)`);
      } finally {
        if (bridge) await bridge.close();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
