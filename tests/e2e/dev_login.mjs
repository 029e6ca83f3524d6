// A new user's sign-in for the browser tests: the development login service
// beside the back end, its authorize page filled in as a user does, and a
// direct command call on the bridge for checking what the back end stored.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';

// The back end is built with a fixed login origin (http://127.0.0.1:47615 in
// development builds), so the service has to answer on that port. The
// service's HTTP library binds with SO_REUSEPORT: a second service on the
// same port (another test run on this machine, or one that has not ended
// yet) is let in beside the first, and the kernel hands each connection to
// either of them, so a code issued by one is "unknown" to the other. The
// service therefore runs on a free port of its own, and this helper holds the
// login port itself (without SO_REUSEPORT, so nobody can join it) and passes
// each connection through. While another process holds the port, the helper
// waits for it to be released, and fails with a clear message after `waitMs`.
export const DEFAULT_LOGIN_PORT = 47615;

function loginPortOfBuild(headless) {
  try {
    const cache = readFileSync(path.join(path.dirname(path.resolve(headless)), 'CMakeCache.txt'), 'utf8');
    const match = /^VANTORINE_LOGIN_ORIGIN:[A-Z]+=http:\/\/127\.0\.0\.1:(\d+)$/m.exec(cache);
    if (match) return Number(match[1]);
  } catch {
    // No cache beside the binary: the default origin.
  }
  return DEFAULT_LOGIN_PORT;
}

function listenExclusively(server, port, waitMs, stopped) {
  const deadline = Date.now() + waitMs;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const onError = (error) => {
        server.off('listening', onListening);
        if (stopped()) reject(new Error('vantorine-dev-login: stopped before it was ready'));
        else if (error.code === 'EADDRINUSE' && Date.now() < deadline) setTimeout(attempt, 250);
        else if (error.code === 'EADDRINUSE') {
          reject(new Error(`vantorine-dev-login: 127.0.0.1:${port} is held by another process (another test run?)`));
        } else reject(error);
      };
      const onListening = () => {
        server.off('error', onError);
        resolve();
      };
      server.once('error', onError);
      server.once('listening', onListening);
      server.listen({ port, host: '127.0.0.1', exclusive: true });
    };
    attempt();
  });
}

export function startDevLoginService({ port, waitMs = 180_000 } = {}) {
  const headless = process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless';
  const binary = path.join(path.dirname(path.resolve(headless)), 'tools', 'vantorine-dev-login');
  const loginPort = port ?? loginPortOfBuild(headless);
  const sockets = new Set();
  let servicePort = 0;
  const relay = net.createServer((client) => {
    const upstream = net.connect(servicePort, '127.0.0.1');
    for (const socket of [client, upstream]) {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
      socket.on('error', () => {
        client.destroy();
        upstream.destroy();
      });
    }
    client.pipe(upstream).pipe(client);
  });
  let stopped = false;
  const child = spawn(binary, ['--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const serviceReady = new Promise((resolve, reject) => {
    child.on('error', (error) => reject(new Error(`vantorine-dev-login: ${error.message}`)));
    child.on('exit', (code) => reject(new Error(`vantorine-dev-login ended with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      const match = /^listening on http:\/\/127\.0\.0\.1:(\d+)$/.exec(line);
      if (match) resolve(Number(match[1]));
      else reject(new Error(`vantorine-dev-login: ${line}`));
    });
  });
  child.stderr.resume();
  const stop = () => {
    stopped = true;
    child.kill('SIGTERM');
    if (relay.listening) relay.close();
    for (const socket of sockets) socket.destroy();
  };
  const ready = (async () => {
    try {
      servicePort = await serviceReady;
      await listenExclusively(relay, loginPort, waitMs, () => stopped);
      if (stopped) relay.close();
      return `http://127.0.0.1:${loginPort}`;
    } catch (error) {
      stop();
      throw error;
    }
  })();
  return { ready, stop };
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

