// A new user's sign-in for the browser tests: the development login service
// beside the back end, its authorize page filled in as a user does, and a
// direct command call on the bridge for checking what the back end stored.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';

export function startDevLoginService() {
  const headless = process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless';
  const binary = path.join(path.dirname(path.resolve(headless)), 'tools', 'vantorine-dev-login');
  const child = spawn(binary, [], { stdio: ['ignore', 'pipe', 'pipe'] });
  const ready = new Promise((resolve, reject) => {
    child.on('error', (error) => reject(new Error(`vantorine-dev-login: ${error.message}`)));
    child.on('exit', (code) => reject(new Error(`vantorine-dev-login ended with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      const match = /^listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(line);
      if (match) resolve(match[1]);
      else reject(new Error(`vantorine-dev-login: ${line}`));
    });
  });
  child.stderr.resume();
  return { ready, stop: () => child.kill('SIGTERM') };
}

export async function invoke(url, cmd, args = {}) {
  const response = await fetch(new URL('/invoke', url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ cmd, args }),
  });
  return response.json();
}

export async function signIn({ page, url, bridge }, { tenant, displayName, permissions = [] }) {
  const before = bridge.openedUrls.length;
  await page.goto(url);
  await page.getByRole('button', { name: 'Anmelden', exact: true }).click();
  const deadline = Date.now() + 10_000;
  while (bridge.openedUrls.length === before && Date.now() < deadline) await page.waitForTimeout(100);
  const authorizeUrl = bridge.openedUrls.at(-1);
  assert.ok(authorizeUrl, 'no authorize page was opened');
  const browser = await page.context().newPage();
  try {
    await browser.goto(authorizeUrl);
    await browser.getByLabel('Anna Muster', { exact: false }).check();
    await browser.getByLabel('Mandanten-ID', { exact: true }).fill(tenant);
    await browser.getByLabel('Anzeigename', { exact: true }).fill(displayName);
    await browser.locator('select[name=role]').selectOption('admin');
    for (const permission of ['review', ...permissions]) await browser.getByLabel(permission, { exact: true }).check();
    await browser.getByRole('button', { name: 'Anmelden' }).click();
    await browser.getByText('Anmeldung abgeschlossen.', { exact: false }).waitFor();
  } finally {
    await browser.close().catch(() => undefined);
  }
}

