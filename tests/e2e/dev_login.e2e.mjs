// The development login service of the browser tests owns the login port:
// a second service on the same port (another test run on this machine) would
// share its connections, so that a code issued by one is exchanged at the
// other and the sign-in fails with "Der Anmeldecode ist unbekannt oder
// abgelaufen". The helper neither starts beside another service nor lets one
// in beside its own.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import { startDevLoginService } from './dev_login.mjs';

const serviceBinary = () =>
  path.join(path.dirname(path.resolve(process.env.VANTORINE_HEADLESS ?? 'build/asan/vantorine-headless')), 'tools', 'vantorine-dev-login');

async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// A plain service on `port`, as another run's helper used to start it: its
// first line, and the child to stop.
function startPlainService(port) {
  const child = spawn(serviceBinary(), ['--port', String(port)], { stdio: ['ignore', 'pipe', 'ignore'] });
  const firstLine = new Promise((resolve) => {
    child.on('exit', (code) => resolve(`ended with ${code}`));
    readline.createInterface({ input: child.stdout }).once('line', resolve);
  });
  return { child, firstLine };
}

export const tests = [
  {
    name: 'the login service of the tests owns its port and never shares it with a second service',
    async run() {
      const port = await freePort();

      // Another service already listens there: the helper does not come up beside it.
      const other = startPlainService(port);
      try {
        assert.equal(await other.firstLine, `listening on http://127.0.0.1:${port}`);
        await assert.rejects(startDevLoginService({ port, waitMs: 1_000 }).ready, /is held by another process/);
      } finally {
        other.child.kill('SIGTERM');
      }
      await new Promise((resolve) => (other.child.exitCode !== null ? resolve() : other.child.once('exit', resolve)));

      // Once the port is free the helper takes it; a second service cannot join it,
      // and every request through the port reaches the helper's one service.
      const service = startDevLoginService({ port, waitMs: 5_000 });
      try {
        assert.equal(await service.ready, `http://127.0.0.1:${port}`);
        const intruder = startPlainService(port);
        assert.equal(await intruder.firstLine, 'ended with 1');
        for (let i = 0; i < 3; i += 1) {
          const answer = await fetch(`http://127.0.0.1:${port}/`);
          assert.equal(await answer.text(), 'Vantorine development login service\n');
        }
      } finally {
        service.stop();
      }
    },
  },
];
