// Checks the report the desktop window writes in its self-test (see
// scripts/test-desktop-smoke): the start page on our own scheme, the window
// title, the rendered interface, one answered bridge call, and the picture.
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const failures = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
};

let report = {};
try {
  report = JSON.parse(readFileSync(join(dir, 'self-test.json'), 'utf8'));
} catch (error) {
  failures.push(`self-test.json unreadable: ${error.message}`);
}
check(report.location === 'vantorine://app/index.html', `start page loaded (got ${report.location})`);
check(report.title === 'Vantorine', `document title "Vantorine" (got ${report.title})`);
check(report.rendered === true, 'the interface rendered into #root');
let answer;
try {
  answer = JSON.parse(report.reply);
} catch {
  answer = undefined;
}
// The probe names no command, so the dispatcher's own refusal proves the
// whole path: page, relay, native handler, command worker and back.
check(
  answer && answer.err === 'Command vantorine_bridge_self_test not found',
  `bridge round trip answered by the dispatcher (got ${report.reply})`,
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
