import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, openSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startBridge } from './bridge.mjs';

// A browser test that needs a store in a particular state runs its own back
// end instead of the shared one: a fresh HOME filled by vantorine-test-store
// (tools/test_store, run with VANTORINE_E2E_STORE=1), a test bridge
// on it, and one screen bundled from a *.page.tsx beside this file, served on
// the bridge's origin under /<section>/ so its calls reach the real /invoke.

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const headless = path.resolve(repo, process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless');
const dist = path.join(repo, 'ui', 'dist');

function prepareStore(root, store) {
  const env = { ...process.env, VANTORINE_E2E_STORE: '1' };
  for (const [name, dir] of [['HOME', 'home'], ['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache']]) {
    env[name] = path.join(root, dir);
    mkdirSync(env[name], { recursive: true });
  }
  // The store tool is built beside the back end (build/<dir>/tools/).
  const run = spawnSync(path.join(path.dirname(headless), 'tools', 'vantorine-test-store'), [store], {
    env,
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, `store preparation (${store}) failed:\n${run.error ?? ''}${run.stdout}\n${run.stderr}`);
  return env;
}

async function pageScript(entry) {
  const bundled = await build({
    entryPoints: [path.join(here, entry)],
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

async function serveScreen(page, bridge, { section, entry, title }) {
  const script = await pageScript(entry);
  // The built interface's stylesheet, so screenshots show the screen as the application does.
  const styles = readdirSync(path.join(dist, 'assets'))
    .filter((name) => name.endsWith('.css'))
    .map((name) => `<link rel="stylesheet" href="/assets/${name}">`)
    .join('');
  await page.route(`${bridge.url}/${section}/**`, async (route) => {
    const url = new URL(route.request().url());
    if (url.pathname.endsWith('/page.js')) {
      await route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: script });
    } else {
      await route.fulfill({
        contentType: 'text/html; charset=utf-8',
        body: `<!doctype html><html lang="de-CH"><head><meta charset="utf-8"><title>${title}</title>`
          + `${styles}</head>`
          + `<body><div id="root"></div><script type="module" src="/${section}/page.js"></script></body></html>`,
      });
    }
  });
}

// Runs `body(bridge, env, restart)` (env: the prepared HOME and XDG folders;
// restart(): ends the back end and starts a new one, answering its bridge) against a
// private back end on the store `vantorine-test-store <store>` has written, with the screen of
// `entry` at `${bridge.url}/${section}/` (without `entry`, the real frame at
// `${bridge.url}/`). The back end's standard error goes
// to `${section}-headless.stderr.log` among the artifacts; after the body it
// must end cleanly (exit code 0), which is what catches leaks under ASan.
export async function withPrivateBackend({ page, artifacts, store, section, entry, title }, body) {
  const root = mkdtempSync(path.join(os.tmpdir(), `vantorine-e2e-${section}-`));
  const log = `${section}-headless.stderr.log`;
  let bridge;
  try {
    const env = prepareStore(root, store);
    bridge = await startBridge({
      binary: headless,
      dist,
      env,
      backendStderr: openSync(path.join(artifacts, log), 'w'),
    });
    // Without an entry the page is the real frame the bridge serves.
    if (entry) await serveScreen(page, bridge, { section, entry, title });
    // A restart of the application: the back end ends cleanly and a new one
    // starts on the same folders (its standard error in a log of its own).
    let starts = 1;
    const restart = async () => {
      const ended = await bridge.close();
      bridge = null;
      assert.equal(ended?.code, 0, `the back end ended with ${JSON.stringify(ended)} (see ${log})`);
      starts += 1;
      bridge = await startBridge({
        binary: headless,
        dist,
        env,
        backendStderr: openSync(path.join(artifacts, `${section}-headless-${starts}.stderr.log`), 'w'),
      });
      return bridge;
    };
    await body(bridge, env, restart);
    const exit = await bridge.close();
    bridge = null;
    assert.equal(exit?.code, 0, `the back end ended with ${JSON.stringify(exit)} (see ${log})`);
  } finally {
    if (bridge) await bridge.close();
    rmSync(root, { recursive: true, force: true });
  }
}
