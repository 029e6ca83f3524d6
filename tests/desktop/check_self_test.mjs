// Checks the report the desktop window writes in its self-test (see
// scripts/test-desktop-smoke): the start page on our own scheme, the window
// title, the rendered and styled interface, one answered bridge call, and the
// picture.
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
