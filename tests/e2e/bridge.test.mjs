// The test bridge's own contract, against a fake back end (node --test).
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startBridge } from './bridge.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
let dir;
let bridge;

before(async () => {
  dir = mkdtempSync(path.join(os.tmpdir(), 'vantorine-bridge-test-'));
  writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>t</title>');
  const binary = path.join(dir, 'backend.sh');
  writeFileSync(binary, `#!/bin/sh\nexec "${process.execPath}" "${path.join(here, 'fake-backend.mjs')}"\n`, { mode: 0o755 });
  bridge = await startBridge({ binary, dist: dir, backendStderr: 'inherit' });
});

after(async () => {
  await bridge?.close();
  rmSync(dir, { recursive: true, force: true });
});

const invoke = async (cmd, args) =>
  (await fetch(`${bridge.url}/invoke`, { method: 'POST', body: JSON.stringify({ cmd, args }) })).json();

test('forwards invoke and hands back ok and err', async () => {
  assert.deepEqual(await invoke('echo', { request: { a: 1 } }), { ok: { request: { a: 1 } } });
  assert.deepEqual(await invoke('fail', {}), { err: 'Lokale Datenbank ist gesperrt.' });
  assert.deepEqual(await invoke('nope', {}), { err: 'Command nope not found' });
  const together = await Promise.all([invoke('echo', { n: 1 }), invoke('echo', { n: 2 })]);
  assert.deepEqual(together, [{ ok: { n: 1 } }, { ok: { n: 2 } }]);
});

test('refuses malformed requests', async () => {
  for (const body of ['{', '{"cmd":5}', '{"cmd":"echo","args":[1]}']) {
    const response = await fetch(`${bridge.url}/invoke`, { method: 'POST', body });
    assert.equal(response.status, 400);
    assert.ok('err' in (await response.json()));
  }
});

test('streams back-end events to the page', async () => {
  const controller = new AbortController();
  const response = await fetch(`${bridge.url}/events`, { signal: controller.signal });
  const reader = response.body.getReader();
  await reader.read(); // the connect comment
  await invoke('emit', {});
  let text = '';
  while (!text.includes('\n\n') || !text.includes('data:')) text += new TextDecoder().decode((await reader.read()).value);
  controller.abort();
  const data = text.split('\n').find((line) => line.startsWith('data: '));
  assert.deepEqual(JSON.parse(data.slice(6)), { event: 'portable-backup-progress', payload: { step: 1 } });
});

test('answers file dialogs from the queued answers, else with null, and records opened URLs', async () => {
  await fetch(`${bridge.url}/__test/dialog-answers`, { method: 'POST', body: JSON.stringify({ paths: ['/tmp/a.pdf'] }) });
  assert.deepEqual(await invoke('choose', {}), { ok: { path: '/tmp/a.pdf' } });
  assert.deepEqual(await invoke('choose', {}), { ok: { path: null } });
  await invoke('open', {});
  assert.deepEqual(await (await fetch(`${bridge.url}/__test/opened-urls`)).json(), ['https://example.com/login']);
});

test('serves the built page and nothing outside it', async () => {
  const page = await fetch(`${bridge.url}/`);
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-type'), /text\/html/);
  for (const probe of ['/..%2f..%2fetc%2fpasswd', '/%2e%2e/%2e%2e/etc/passwd', '/missing.js']) {
    assert.equal((await fetch(`${bridge.url}${probe}`)).status, 404, probe);
  }
});

test('refuses a foreign Host header', async () => {
  const port = new URL(bridge.url).port;
  const status = await new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, path: '/', headers: { Host: 'evil.example:80' } }, (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    request.on('error', reject);
    request.end();
  });
  assert.equal(status, 421);
});

test('fails outstanding and later calls once the back end is gone', async () => {
  const gone = await invoke('exit', {});
  assert.ok('err' in gone);
  assert.ok('err' in (await invoke('echo', {})));
});
