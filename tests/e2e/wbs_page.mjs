// What the WBS browser tests share: the stand-in WBS service
// (tools/wbs_fake_service) on 127.0.0.1 with the test CA, a private back end
// pointed at it (VANTORINE_WBS_ORIGIN, VANTORINE_WBS_CA_FILE) on a store
// prepared by vantorine-test-store (tools/test_store/wbs_stores.cc), the way into the
// real frame, and the connection section as a user finds it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { withPrivateBackend } from './private_backend.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const headless = path.resolve(repo, process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless');

/** The account the stand-in accepts (tools/wbs_fake_service/README.md). */
export const WBS_ACCOUNT = {
  'WBS-Unternehmens-ID': 'firma-7',
  'App-Key': 'app-key-7',
  'App-Secret': 'app-secret-7',
  'WBS-Benutzername': 'anna.muster',
  'WBS-Passwort': 'Passwort 7',
};

export async function startWbsFake() {
  const binary = path.join(path.dirname(headless), 'tools', 'vantorine-wbs-fake');
  const child = spawn(binary, ['--port', '0'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const lines = readline.createInterface({ input: child.stdout });
  const first = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`vantorine-wbs-fake ended with ${code} before it was ready`)));
  });
  const ready = JSON.parse(first);
  return {
    origin: ready.origin,
    caFile: ready.caFile,
    async close() {
      child.stdin.end();
      const exit = await exited;
      lines.close();
      return exit;
    },
  };
}

/** A private back end on the store `store` (a name of vantorine-test-store), pointed at a fresh stand-in service, with the frame open. */
export async function withWbsBackend({ page, artifacts, section, store = 'wbs' }, body) {
  const fake = await startWbsFake();
  process.env.VANTORINE_WBS_ORIGIN = fake.origin;
  process.env.VANTORINE_WBS_CA_FILE = fake.caFile;
  try {
    await withPrivateBackend({ page, artifacts, store, section }, async (bridge) => {
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.goto(bridge.url);
      await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
      await body(bridge, fake);
    });
  } finally {
    delete process.env.VANTORINE_WBS_ORIGIN;
    delete process.env.VANTORINE_WBS_CA_FILE;
    const exit = await fake.close();
    assert.equal(exit.code, 0, `the WBS stand-in ended with ${JSON.stringify(exit)}`);
  }
}

/** Einstellungen → Integrationen → the section "WBS Connect". */
export async function openWbsSettings(page) {
  await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Integrationen' }).click();
  const section = page.getByRole('region', { name: 'WBS Connect', exact: true });
  await section.waitFor({ timeout: 20_000 });
  return section;
}

export async function fillConnection(section, values) {
  for (const [label, value] of Object.entries(values)) await section.getByLabel(label, { exact: true }).fill(value);
}

/** Saves the stand-in's account through the settings and waits for the success line. */
export async function connectWbs(page) {
  const section = await openWbsSettings(page);
  await section.getByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.').waitFor({ timeout: 20_000 });
  await fillConnection(section, WBS_ACCOUNT);
  await section.getByRole('button', { name: 'Verbindung prüfen und speichern' }).click();
  await section
    .getByText('Die WBS-Verbindung wurde geprüft und verschlüsselt auf diesem Gerät gespeichert.')
    .waitFor({ timeout: 30_000 });
  return section;
}

export const shot = (page, artifacts, name) =>
  page.screenshot({ path: path.join(artifacts, `wbs-${name}.png`), fullPage: true });

/**
 * Both window sizes the screens must hold: 1280×800 and 880×640. The page
 * scrolls inside the frame, so `focus` (a locator) is scrolled into view at
 * each size before its shot.
 */
export async function shotsAtBothSizes(page, artifacts, name, focus = null) {
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    if (focus) await focus.scrollIntoViewIfNeeded();
    await shot(page, artifacts, `${name}-${width}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

export async function backendAnswer(bridge, cmd, args = {}) {
  const answer = await bridge.backend.invoke(cmd, args);
  assert.ok('ok' in answer, `${cmd}: ${JSON.stringify(answer)}`);
  return answer.ok;
}
