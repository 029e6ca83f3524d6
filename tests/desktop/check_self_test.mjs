// Checks the report the desktop window writes in its self-test (see
// scripts/test-desktop-smoke): the start page on our own scheme, the window
// title, the rendered and styled interface, the bridge's calls as the grant
// decides them, the process service's restart and exit, and the picture.
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const failures = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
};

let written = {};
try {
  written = JSON.parse(readFileSync(join(dir, 'self-test.json'), 'utf8'));
} catch (error) {
  failures.push(`self-test.json unreadable: ${error.message}`);
}
const report = written.page ?? {};
const shown = (value) => JSON.stringify(value);
check(report.location === 'vantorine://app/index.html', `start page loaded (got ${report.location})`);
check(report.stayed === 'vantorine://app/index.html', `navigation stayed on our pages (got ${report.stayed})`);
check(report.title === 'Vantorine', `document title "Vantorine" (got ${report.title})`);
check(report.rendered === true, 'the interface rendered into #root');
check(
  Array.isArray(report.linkedSheets) && report.linkedSheets.length > 0 &&
    report.linkedSheets.every((href) => report.loadedSheets.includes(href)),
  `stylesheets loaded (linked ${shown(report.linkedSheets)}, loaded ${shown(report.loadedSheets)})`,
);
// WebKit lists a refused sheet (say, one served without "text/css" under
// "nosniff") with no rules, so the sheets must carry rules and the rules must
// reach the page: values the stylesheet sets on the signed-out screen.
const styles = report.styles ?? {};
const sheets = Array.isArray(styles.sheets) ? styles.sheets.filter((sheet) => sheet.href) : [];
check(
  sheets.length > 0 && sheets.every((sheet) => Number.isInteger(sheet.rules) && sheet.rules > 0),
  `stylesheets carry rules (got ${shown(styles.sheets)})`,
);
check(
  sheets.every((sheet) => typeof sheet.type === 'string' && /^text\/css(;|$)/.test(sheet.type)),
  `stylesheets served as text/css (got ${shown(sheets.map((sheet) => sheet.type))})`,
);
const applied = [
  ['body', 'margin-top', '0px'],
  ['body', 'font-family', (value) => /^Inter\b/.test(value)],
  ['signIn', 'display', 'grid'],
  ['signIn', 'background-color', 'rgb(247, 248, 250)'],
  // --vt-color-primary
  ['login', 'background-color', 'rgb(57, 120, 246)'],
  ['login', 'color', 'rgb(255, 255, 255)'],
  ['login', 'min-height', '40px'],
];
for (const [element, property, expected] of applied) {
  const value = styles[element]?.[property];
  const ok = typeof expected === 'function' ? typeof value === 'string' && expected(value) : value === expected;
  check(ok, `stylesheet applied: ${element} ${property} (got ${shown(value)})`);
}
check(
  report.policy && report.policy.inlineRan === false && report.policy.evalRan === false,
  `inline script and eval refused by the policy (got ${shown(report.policy)})`,
);
check(report.marked === true, 'the relay marked the page as inside the window');
const answer = report.reply;
// The probe names no command, so the dispatcher's own refusal proves the
// whole path: page, relay, native handler, command worker and back.
check(
  answer && answer.err === 'Command vantorine_bridge_self_test not found',
  `bridge round trip answered by the dispatcher (got ${shown(answer)})`,
);
check(report.setTitle && report.setTitle.ok === null, `window title set (got ${shown(report.setTitle)})`);
// The interface sets its own title as well; the probe's must be among those the window took.
check(
  Array.isArray(written.nativeTitles) && written.nativeTitles.includes('Vantorine – Selbsttest'),
  `native window title (got ${shown(written.nativeTitles)})`,
);
check(
  report.refused && report.refused.err === 'Die Shell-Operation window.close ist nicht erlaubt.',
  `ungranted shell operation refused (got ${shown(report.refused)})`,
);
// Moving, resizing, hiding, closing the window and changing its decorations
// are refused with the shell's permission error.
const changes = report.changes ?? {};
for (const op of ['window.set_position', 'window.set_size', 'window.hide', 'window.close', 'window.set_decorations']) {
  check(
    changes[op] && changes[op].err === `Die Shell-Operation ${op} ist nicht erlaubt.`,
    `${op} refused (got ${shown(changes[op])})`,
  );
}
// The two progress events: each listened to and delivered, one emitted from
// the page, both unlistened, and nothing delivered after that.
const progress = report.progress ?? {};
const received = Array.isArray(progress.received) ? progress.received : [];
for (const name of ['portable-backup-progress', 'year-end-archive-progress']) {
  check(Number.isInteger(progress.listened?.[name]?.ok), `listening to ${name} (got ${shown(progress.listened?.[name])})`);
  check(
    received.some((e) => e.event === name && e.payload?.selfTest === true),
    `${name} delivered to its listener (got ${shown(received)})`,
  );
  check(progress.unlistened?.[name]?.ok === null, `unlistening from ${name} (got ${shown(progress.unlistened?.[name])})`);
}
check(
  progress.emitted?.ok === null &&
    received.some((e) => e.event === 'year-end-archive-progress' && e.payload?.emitted === true),
  `an event emitted by the page reaches its listener (got ${shown(progress.emitted)})`,
);
check(
  !received.some((e) => e.payload?.afterUnlisten === true),
  `no event delivered after unlistening (got ${shown(received)})`,
);
// What the platform layer serves, and the German answer for what it cannot.
const served = report.served ?? {};
const okOf = (op) => served[op]?.ok;
check(okOf('app.name') === 'Vantorine', `app.name (got ${shown(served['app.name'])})`);
check(okOf('app.version') === '1.2.1', `app.version (got ${shown(served['app.version'])})`);
check(typeof okOf('app.identifier') === 'string' && okOf('app.identifier') !== '', `app.identifier (got ${shown(served['app.identifier'])})`);
check(shown(okOf('window.get_all')) === shown(['main']), `window.get_all (got ${shown(served['window.get_all'])})`);
check(okOf('window.title') === 'Vantorine – Selbsttest', `window.title reads the title set (got ${shown(served['window.title'])})`);
check(
  Number.isInteger(okOf('window.inner_size')?.width) && okOf('window.inner_size').width >= 880 &&
    okOf('window.inner_size').height >= 640,
  `window.inner_size (got ${shown(served['window.inner_size'])})`,
);
check(okOf('window.is_decorated') === true && okOf('window.is_resizable') === true, 'decorated and resizable states read');
check(Number.isInteger(okOf('window.scale_factor')), `window.scale_factor (got ${shown(served['window.scale_factor'])})`);
check(typeof okOf('window.is_maximized') === 'boolean', `window.is_maximized (got ${shown(served['window.is_maximized'])})`);
check(served['window.toggle_maximize']?.ok === null, `window.toggle_maximize (got ${shown(served['window.toggle_maximize'])})`);
check(
  shown(okOf('webview.get_all')) === shown([{ label: 'main', windowLabel: 'main' }]),
  `webview.get_all (got ${shown(served['webview.get_all'])})`,
);
check(okOf('path.join') === '/a/c', `path.join (got ${shown(served['path.join'])})`);
check(okOf('path.basename') === 'beleg', `path.basename (got ${shown(served['path.basename'])})`);
check(okOf('path.is_absolute') === false, `path.is_absolute (got ${shown(served['path.is_absolute'])})`);
check(served['resources.close']?.ok === null, `resources.close (got ${shown(served['resources.close'])})`);
check(served['event.emit_to']?.ok === null, `event.emit_to another window (got ${shown(served['event.emit_to'])})`);
for (const [op, text] of [
  ['menu.new', 'Native Menüs sind auf dieser Plattform nicht verfügbar.'],
  ['tray.new', 'Symbole im Infobereich sind auf dieser Plattform nicht verfügbar.'],
  ['image.from_bytes', 'Bildobjekte der Shell sind auf dieser Plattform nicht verfügbar.'],
  ['webview.toggle_devtools', 'Die Entwicklerwerkzeuge sind auf dieser Plattform nicht verfügbar.'],
]) {
  check(served[op]?.err === text, `${op} answered as unavailable here (got ${shown(served[op])})`);
}
// A window labelled other than "main", on our own start page, gets nothing.
const probe = written.probe ?? {};
check(probe.location === 'vantorine://app/index.html', `the second window shows our start page (got ${shown(probe.location)})`);
for (const op of ['window.set_title', 'event.listen', 'app.name', 'path.join', 'process.exit']) {
  check(
    probe.answers?.[op]?.err === `Die Shell-Operation ${op} ist nicht erlaubt.`,
    `${op} refused to the second window (got ${shown(probe.answers?.[op])})`,
  );
}
check(
  probe.answers?.invoke?.err === 'Aufrufe sind nur aus dem Hauptfenster erlaubt.',
  `commands refused to the second window (got ${shown(probe.answers?.invoke)})`,
);
// The process service from the main window: a restart, and the restarted
// program's exit (its status is checked by the smoke script).
let processLog = '';
try {
  processLog = readFileSync(join(dir, 'process.log'), 'utf8');
} catch {
  processLog = '';
}
check(processLog === 'restart\nexit 7\n', `restart, then exit from the restarted program (got ${shown(processLog)})`);
check(report.listen && Number.isInteger(report.listen.ok), `event subscription (got ${shown(report.listen)})`);
check(
  shown(report.event) === shown({ event: 'portable-backup-progress', payload: { selfTest: true } }),
  `event delivered to the page (got ${shown(report.event)})`,
);
// The shipped configuration has the updater; without a reachable update
// server its check must end with an error the profile menu can show.
check(
  report.update && typeof report.update.err === 'string' && report.update.err.trim() !== '',
  `updater check answered (got ${shown(report.update)})`,
);
let pictureBytes = 0;
try {
  pictureBytes = statSync(join(dir, 'window.png')).size;
} catch {
  pictureBytes = 0;
}
check(pictureBytes > 0, 'window.png written');

if (failures.length > 0) {
  for (const failure of failures) console.error(`desktop smoke: FAILED ${failure}`);
  process.exit(1);
}
console.log(`desktop smoke: window loaded, bridge answered, picture in ${join(dir, 'window.png')}`);
