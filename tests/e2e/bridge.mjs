// Test bridge for browser tests: serves the built web interface (ui/dist) and
// carries its calls to one long-lived `vantorine-headless` child.
//
// HTTP contract (the web interface's HTTP transport speaks it when the page
// is not inside the desktop window):
//   POST /invoke   {"cmd": NAME, "args": {...}}  ->  {"ok": value} | {"err": value}
//   GET  /events   text/event-stream; each `data:` line is {"event": NAME, "payload": value}
// Test controls (never used by the page):
//   POST /__test/dialog-answers {"paths": [path|null, ...]}  answers for the next file dialogs
//   GET  /__test/opened-urls    URLs the back end asked to open, in order
//
// Child protocol (JSON lines on stdin/stdout):
//   -> {"id":1,"cmd":"name","args":{...}}
//   <- {"id":1,"ok":...} | {"id":1,"err":...}
//   <- {"event":"name","payload":...}
//   <- {"openUrl":"..."}
//   <- {"dialog":{"id":...,"kind":"open"|"save",...}}  -> {"dialogAnswer":{"id":...,"path":...|null}}
//
// The server binds 127.0.0.1 only and accepts only its own Host header, so a
// page of another origin cannot reach the back end through it.

import { spawn } from 'node:child_process';
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';

const MAX_BODY_BYTES = 256 * 1024 * 1024; // receipt byte lists reach about 100 MB of JSON
const BACKEND_GONE = 'Die Testbrücke hat die Verbindung zum Back-End verloren.';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.map': 'application/json; charset=utf-8',
};

export function startBackend(binary, { env = process.env, stderr = 'inherit', onEvent, onOpenUrl, onDialog } = {}) {
  const child = spawn(binary, [], { env, stdio: ['pipe', 'pipe', stderr] });
  const pending = new Map();
  let nextId = 1;
  let alive = true;
  let exitInfo = null;

  const fail = (reason) => {
    alive = false;
    for (const settle of pending.values()) settle({ err: reason });
    pending.clear();
  };
  child.on('error', (error) => fail(`${BACKEND_GONE} (${error.message})`));
  child.on('exit', (code, signal) => {
    exitInfo = { code, signal };
    fail(BACKEND_GONE);
  });
  child.stdin.on('error', () => undefined);

  const send = (message) => {
    if (!alive) return false;
    child.stdin.write(`${JSON.stringify(message)}\n`);
    return true;
  };

  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    if (line.trim() === '') return;
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      process.stderr.write(`bridge: unreadable line from back end: ${line.slice(0, 200)}\n`);
      return;
    }
    if (message && typeof message === 'object' && 'id' in message && ('ok' in message || 'err' in message)) {
      const settle = pending.get(message.id);
      if (!settle) return;
      pending.delete(message.id);
      settle('err' in message ? { err: message.err } : { ok: message.ok });
    } else if (message && typeof message.event === 'string') {
      onEvent?.({ event: message.event, payload: message.payload ?? null });
    } else if (message && typeof message.openUrl === 'string') {
      onOpenUrl?.(message.openUrl);
    } else if (message && message.dialog && typeof message.dialog === 'object') {
      const answer = onDialog ? onDialog(message.dialog) : null;
      send({ dialogAnswer: { id: message.dialog.id, path: answer ?? null } });
    }
  });

  return {
    invoke(cmd, args) {
      return new Promise((resolve) => {
        const id = nextId++;
        pending.set(id, resolve);
        if (!send({ id, cmd, args })) {
          pending.delete(id);
          resolve({ err: BACKEND_GONE });
        }
      });
    },
    get alive() {
      return alive;
    },
    get exitInfo() {
      return exitInfo;
    },
    stop() {
      return new Promise((resolve) => {
        if (!alive) return resolve(exitInfo);
        child.once('exit', () => resolve(exitInfo));
        child.stdin.end();
        setTimeout(() => {
          if (alive) child.kill('SIGTERM');
        }, 5000).unref();
      });
    },
  };
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new Error('body too large'));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function sendJson(response, status, value) {
  const body = JSON.stringify(value);
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
  response.end(body);
}

async function serveStatic(root, pathname, response) {
  let relative;
  try {
    relative = decodeURIComponent(pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (relative === '/' || relative === '') relative = '/index.html';
  const file = path.resolve(root, `.${relative}`);
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(404).end();
    return;
  }
  let stat;
  try {
    stat = await fs.stat(file);
  } catch {
    response.writeHead(404).end();
    return;
  }
  if (!stat.isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {
    'Content-Type': CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
    'Content-Length': stat.size,
    'Cache-Control': 'no-store',
  });
  createReadStream(file).pipe(response);
}

export async function startBridge({ binary, dist, port = 0, env = process.env, backendStderr = 'inherit' }) {
  const root = path.resolve(dist);
  const listeners = new Set();
  const openedUrls = [];
  const dialogAnswers = [];

  const backend = startBackend(binary, {
    env,
    stderr: backendStderr,
    onEvent(message) {
      const frame = `data: ${JSON.stringify(message)}\n\n`;
      for (const response of listeners) response.write(frame);
    },
    onOpenUrl(url) {
      openedUrls.push(url);
    },
    onDialog() {
      return dialogAnswers.length > 0 ? dialogAnswers.shift() : null;
    },
  });

  let allowedHosts = new Set();
  let closing = false;
  const server = http.createServer(async (request, response) => {
    try {
      if (!allowedHosts.has(String(request.headers.host ?? '').toLowerCase())) {
        response.writeHead(421).end();
        return;
      }
      const url = new URL(request.url ?? '/', 'http://127.0.0.1');
      if (url.pathname === '/invoke') {
        if (request.method !== 'POST') return sendJson(response, 405, { err: 'POST erwartet.' });
        let message;
        try {
          message = JSON.parse(await readBody(request));
        } catch {
          return sendJson(response, 400, { err: 'Ungültige Anfrage an die Testbrücke.' });
        }
        const cmd = message?.cmd;
        const args = message?.args ?? {};
        if (typeof cmd !== 'string' || cmd === '' || typeof args !== 'object' || args === null || Array.isArray(args)) {
          return sendJson(response, 400, { err: 'Ungültige Anfrage an die Testbrücke.' });
        }
        return sendJson(response, 200, await backend.invoke(cmd, args));
      }
      if (url.pathname === '/events') {
        // While the bridge closes, a reconnecting event stream is told to
        // stay away (204 ends an EventSource's reconnects) instead of
        // keeping the server open.
        if (closing) {
          response.writeHead(204).end();
          return undefined;
        }
        response.writeHead(200, {
          'Content-Type': 'text/event-stream; charset=utf-8',
          'Cache-Control': 'no-store',
          Connection: 'keep-alive',
        });
        response.write(': connected\n\n');
        listeners.add(response);
        request.on('close', () => listeners.delete(response));
        return undefined;
      }
      if (url.pathname === '/__test/opened-urls' && request.method === 'GET') {
        return sendJson(response, 200, openedUrls);
      }
      if (url.pathname === '/__test/dialog-answers' && request.method === 'POST') {
        const body = JSON.parse(await readBody(request));
        if (!Array.isArray(body?.paths)) return sendJson(response, 400, { err: 'paths fehlt.' });
        dialogAnswers.push(...body.paths.map((p) => (typeof p === 'string' ? p : null)));
        return sendJson(response, 200, { ok: null });
      }
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.writeHead(405).end();
        return undefined;
      }
      return await serveStatic(root, url.pathname, response);
    } catch (error) {
      if (!response.headersSent) sendJson(response, 500, { err: String(error?.message ?? error) });
      else response.end();
      return undefined;
    }
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actualPort = server.address().port;
  allowedHosts = new Set([`127.0.0.1:${actualPort}`, `localhost:${actualPort}`]);

  return {
    url: `http://127.0.0.1:${actualPort}`,
    backend,
    openedUrls,
    async close() {
      closing = true;
      for (const response of listeners) response.end();
      listeners.clear();
      // The page's kept-alive connections would hold the server open.
      const closed = new Promise((resolve) => server.close(resolve));
      server.closeAllConnections();
      await closed;
      return backend.stop();
    },
  };
}

// Run as a program: node tests/e2e/bridge.mjs  (prints the URL on its first line)
if (import.meta.url === `file://${process.argv[1]}`) {
  const bridge = await startBridge({
    binary: process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless',
    dist: process.env.VANTORINE_UI_DIST ?? 'ui/dist',
    port: Number(process.env.VANTORINE_BRIDGE_PORT ?? 0),
  });
  process.stdout.write(`${bridge.url}\n`);
  const stop = async () => {
    await bridge.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
