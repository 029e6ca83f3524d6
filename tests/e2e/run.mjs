// Runs the browser tests (*.e2e.mjs beside this file) with playwright-core
// driving the system's Chromium against the real back end behind the test
// bridge. Each test module exports `tests`: [{ name, run({ page, url, bridge, artifacts }) }].

import { mkdirSync, mkdtempSync, openSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { startBridge } from './bridge.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const binary = path.resolve(repo, process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless');
const dist = path.resolve(repo, process.env.VANTORINE_UI_DIST ?? 'ui/dist');
const artifacts = path.resolve(repo, process.env.VANTORINE_E2E_ARTIFACTS ?? 'test-artifacts');
const executablePath = process.env.VANTORINE_CHROMIUM;
const filter = process.argv[2] ?? '';

if (!executablePath) {
  console.error('e2e: VANTORINE_CHROMIUM is not set (path of the system Chromium).');
  process.exit(2);
}
mkdirSync(artifacts, { recursive: true });

const backendLog = openSync(path.join(artifacts, 'vantorine-headless.stderr.log'), 'w');
const bridge = await startBridge({ binary, dist, env: process.env, backendStderr: backendLog });

const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
const profile = mkdtempSync(path.join(os.tmpdir(), 'vantorine-e2e-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath,
  headless: true,
  chromiumSandbox: !isRoot,
  viewport: { width: 1280, height: 800 },
  locale: 'de-CH',
  args: [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});

// A test that hangs fails instead of holding up the whole run.
const TEST_TIMEOUT_MS = 8 * 60 * 1000;
function withTimeout(running, ms, title) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${title}: no end after ${ms / 60000} minutes`)), ms);
  });
  return Promise.race([running, timeout]).finally(() => clearTimeout(timer));
}

const files = readdirSync(here)
  .filter((name) => name.endsWith('.e2e.mjs'))
  .sort();
let failed = 0;
let passed = 0;
try {
  for (const file of files) {
    const module = await import(pathToFileURL(path.join(here, file)).href);
    for (const test of module.tests ?? []) {
      const title = `${file} › ${test.name}`;
      if (filter && !title.includes(filter)) continue;
      const page = await context.newPage();
      const consoleLines = [];
      page.on('console', (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
      page.on('pageerror', (error) => consoleLines.push(`pageerror: ${error.message}`));
      try {
        await withTimeout(test.run({ page, url: bridge.url, bridge, artifacts }), TEST_TIMEOUT_MS, title);
        passed += 1;
        console.log(`ok   ${title}`);
      } catch (error) {
        failed += 1;
        console.log(`FAIL ${title}\n     ${String(error?.stack ?? error).split('\n').join('\n     ')}`);
        if (consoleLines.length > 0) console.log(`     page console:\n       ${consoleLines.join('\n       ')}`);
        const shot = path.join(artifacts, `failure-${test.name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
        await page.screenshot({ path: shot, fullPage: true }).catch(() => undefined);
      } finally {
        await page.close().catch(() => undefined);
      }
    }
  }
} finally {
  await context.close().catch(() => undefined);
  rmSync(profile, { recursive: true, force: true });
  const exit = await bridge.close();
  if (exit && exit.code !== 0 && exit.code !== null) {
    console.log(`FAIL vantorine-headless exited with ${exit.code} (see ${path.join(artifacts, 'vantorine-headless.stderr.log')})`);
    failed += 1;
  }
}

console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
