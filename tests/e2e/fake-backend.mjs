// A stand-in for vantorine-headless that speaks the same JSON-lines protocol,
// for the bridge's own tests: echoes requests, emits an event, asks for a file
// dialog, opens a URL and can exit on request.
import readline from 'node:readline';

const out = (message) => process.stdout.write(`${JSON.stringify(message)}\n`);
const waiting = new Map();
let dialogs = 0;

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const message = JSON.parse(line);
  if (message.dialogAnswer) {
    const id = waiting.get(message.dialogAnswer.id);
    waiting.delete(message.dialogAnswer.id);
    out({ id, ok: { path: message.dialogAnswer.path } });
    return;
  }
  const { id, cmd, args } = message;
  switch (cmd) {
    case 'echo':
      out({ id, ok: args });
      break;
    case 'fail':
      out({ id, err: 'Lokale Datenbank ist gesperrt.' });
      break;
    case 'emit':
      out({ event: 'portable-backup-progress', payload: { step: 1 } });
      out({ id, ok: null });
      break;
    case 'choose': {
      const dialogId = `d${++dialogs}`;
      waiting.set(dialogId, id);
      out({ dialog: { id: dialogId, kind: 'save', defaultName: 'x.pdf' } });
      break;
    }
    case 'open':
      out({ openUrl: 'https://example.com/login' });
      out({ id, ok: null });
      break;
    case 'exit':
      process.exit(3);
      break;
    default:
      out({ id, err: `Command ${cmd} not found` });
  }
});
