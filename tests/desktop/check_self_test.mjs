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
// None of the granted operations answers that it is not available here.
const notices = /nicht verfügbar/;
for (const [name, answer] of Object.entries({ ...served, ...(report.objects ?? {}) })) {
  check(!(typeof answer?.err === 'string' && notices.test(answer.err)), `${name} served, not refused as unavailable (got ${shown(answer)})`);
}
// The shell's objects, each call beside what GTK showed after it.
const objects = report.objects ?? {};
const order = Array.isArray(report.nativeOrder) ? report.nativeOrder : [];
const mirrored = Array.isArray(written.nativeObjects) ? written.nativeObjects : [];
check(order.length > 0 && mirrored.length === order.length,
  `one native record per object call (${order.length} calls, ${mirrored.length} records)`);
const native = (name) => mirrored[order.indexOf(name)]?.native ?? {};
const ok = (name) => objects[name]?.ok;
const err = (name) => objects[name]?.err;
const expectOk = (name, test, what) => check(objects[name] && 'ok' in objects[name] && test(ok(name)), `${what} (got ${shown(objects[name])})`);
const rid = (value) => Number.isInteger(value?.rid);
// Images: from RGBA data, from bytes and from a file, their size and pixels.
expectOk('imageNew', (v) => rid(v) && v.width === 2 && v.height === 2, 'image.new from RGBA data');
expectOk('imageSize', (v) => v.width === 2 && v.height === 2, 'image.size');
expectOk('imageRgba', (v) => shown(v) === shown([0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255]), 'image.rgba gives the pixels back');
check(typeof err('imageWrongSize') === 'string' && err('imageWrongSize').startsWith('Die Bilddaten passen nicht zur Grösse'),
  `image.new refuses data of the wrong size (got ${shown(objects.imageWrongSize)})`);
expectOk('imageFromBytes', (v) => rid(v) && v.width === 3 && v.height === 2, 'image.from_bytes decodes a PNG');
expectOk('imageFromPath', (v) => rid(v) && v.width === 3 && v.height === 2, 'image.from_path reads a PNG file');
check(typeof err('imageNotAnImage') === 'string' && err('imageNotAnImage').startsWith('Die Bilddaten können nicht gelesen werden'),
  `image.from_bytes refuses what is no image (got ${shown(objects.imageNotAnImage)})`);
check(typeof err('closedImage') === 'string' && err('closedImage').includes('kennt die Ressource'),
  `a closed image is gone (got ${shown(objects.closedImage)})`);
// A menu: made, set as the window's menu bar, changed, filled, emptied, shown as a popup, removed.
for (const name of ['itemOpen', 'itemCheck', 'itemIcon', 'submenu', 'menu', 'separator', 'defaultMenu']) {
  expectOk(name, rid, `menu.new / create_default ${name}`);
}
expectOk('windowMenu', (v) => v === null, 'menu.set_as_window_menu (no menu before)');
const bar = native('windowMenu').menuBar;
check(Array.isArray(bar) && bar.length === 1 && bar[0].text === 'Datei' &&
    shown(bar[0].items.map((i) => i.text)) === shown(['Öffnen', 'Auswahl', 'Mit Symbol']) && bar[0].items[2].icon === true,
  `the window shows the menu bar with its items (got ${shown(bar)})`);
check(report.menuEvent?.payload?.id === 'selbsttest-oeffnen' && report.menuEvent?.payload?.rid === ok('itemOpen')?.rid,
  `choosing a menu bar item reaches the page as an event (got ${shown(report.menuEvent)})`);
const changed = native('setChecked').menuBar?.[0]?.items ?? [];
check(changed[0]?.text === 'Öffnen …' && changed[0]?.enabled === false && changed[1]?.checked === true,
  `the menu bar shows the changed items (got ${shown(changed)})`);
expectOk('text', (v) => v === 'Öffnen …', 'menu.text');
expectOk('isEnabled', (v) => v === false, 'menu.is_enabled');
expectOk('isChecked', (v) => v === true, 'menu.is_checked');
expectOk('items', (v) => Array.isArray(v) && shown(v.map((i) => i.kind)) === shown(['item', 'separator', 'check', 'icon']), 'menu.items after insert');
expectOk('get', (v) => v?.id === 'selbsttest-auswahl' && v?.kind === 'check', 'menu.get finds an item in a submenu');
expectOk('removeAt', (v) => v?.kind === 'separator', 'menu.remove_at');
const emptied = native('removeAt').menuBar?.[0]?.items ?? [];
check(shown(emptied.map((i) => i.text)) === shown(['Öffnen …', 'Auswahl']), `the menu bar after removing items (got ${shown(emptied)})`);
check(typeof err('notAMenu') === 'string' && err('notAMenu').endsWith('ist kein Menü.'), `an item is not filled like a menu (got ${shown(objects.notAMenu)})`);
expectOk('popup', (v) => v === null, 'menu.popup');
check(shown((native('popup').popup ?? []).map((i) => i.text)) === shown(['Öffnen …', 'Auswahl']),
  `the popup menu shows the submenu's items (got ${shown(native('popup').popup)})`);
expectOk('appMenu', (v) => v?.id === 'selbsttest-leiste', 'menu.set_as_app_menu gives back the menu it replaces');
check(shown((native('appMenu').menuBar ?? []).map((i) => i.text)) === shown(['Datei', 'Bearbeiten', 'Fenster']),
  `the default menu in the window (got ${shown(native('appMenu').menuBar)})`);
check(native('closeDefault').menuBar === null, `closing the window's menu removes the menu bar (got ${shown(native('closeDefault').menuBar)})`);
// A tray icon: made, found, changed, hidden, removed. Xvfb has no tray
// host, so the icon is made and changed but nobody shows it.
expectOk('trayNew', (v) => rid(v) && v.id === 'selbsttest-tray', 'tray.new');
expectOk('trayGet', (v) => v?.rid === ok('trayNew')?.rid, 'tray.get_by_id');
const trayAt = (name) => (native(name).trays ?? [])[0] ?? {};
check(trayAt('trayNew').tooltip === 'Vantorine' && trayAt('trayNew').iconSize?.width === 2, `the tray icon is made with its icon and tooltip (got ${shown(trayAt('trayNew'))})`);
check(trayAt('traySetTooltip').tooltip === 'Vantorine – Selbsttest', `tray.set_tooltip (got ${shown(trayAt('traySetTooltip'))})`);
check(trayAt('traySetTitle').title === 'Vantorine', `tray.set_title (got ${shown(trayAt('traySetTitle'))})`);
check(trayAt('traySetIconFromPath').iconSize?.width === 3, `tray.set_icon_from_path (got ${shown(trayAt('traySetIconFromPath'))})`);
for (const name of ['traySetIcon', 'traySetMenu', 'trayLeftClick', 'trayTemplate', 'trayTempDir', 'trayHide']) {
  expectOk(name, (v) => v === null, name);
}
check(trayAt('trayHide').visible === false, `tray.set_visible false hides the icon (got ${shown(trayAt('trayHide'))})`);
expectOk('trayRemove', (v) => v === true, 'tray.remove_by_id');
check(shown(native('trayRemove').trays) === '[]', `the removed tray icon is gone (got ${shown(native('trayRemove').trays)})`);
expectOk('trayGone', (v) => v === null, 'tray.get_by_id after removing');
const trayShown = trayAt('trayNew').embedded === true;
// A hostile page's calls: each refused with its sentence, nothing changed,
// and the window answering on (a read error or an exception would have
// ended it).
const hostile = report.hostile ?? {};
const files = Array.isArray(hostile.files) ? hostile.files : [];
check(files.length === 8, `every unusable file tried (got ${files.length})`);
for (const { path, image, tray } of files) {
  const sentence = `Die Bilddatei ${path} kann nicht gelesen werden.`;
  check(image?.err === sentence, `image.from_path ${path}: the one sentence for an unusable file (got ${shown(image)})`);
  check(tray?.err === sentence, `tray.set_icon_from_path ${path}: the one sentence for an unusable file (got ${shown(tray)})`);
}
const trayAfterFiles = order.flatMap((name, i) => (name === 'trayAfterFile' ? [mirrored[i]?.native?.trays ?? []] : []));
check(trayAfterFiles.length === files.length &&
    trayAfterFiles.every((trays) => trays.some((t) => t.iconSize?.width === 3 && t.iconSize?.height === 2)),
  `the tray icon keeps its icon through every refused file (got ${shown(trayAfterFiles)})`);
const cap = 'Das Bild ist leer oder grösser als 1024 × 1024 Pixel.';
check(hostile.pngDeclared?.err === cap, `a PNG declaring 16384 × 16384 is refused (got ${shown(hostile.pngDeclared)})`);
check(shown(hostile.jpegStart) === shown([255, 216, 255]) && hostile.jpegWide?.err === cap,
  `a JPEG 1100 pixels wide is refused by its decoder (got ${shown(hostile.jpegStart)}, ${shown(hostile.jpegWide)})`);
const budget = Array.isArray(hostile.budget) ? hostile.budget : [];
const atCap = budget.filter((made) => made.ok);
check(atCap.length >= 7 && atCap.length <= 8 && atCap.every((made) => made.ok.width === 1024 && made.ok.height === 1024) &&
    budget[budget.length - 1]?.err ===
      'Die Bilder einer Seite halten zusammen höchstens 8 × 1024 × 1024 Pixel; resources.close gibt nicht mehr gebrauchte frei.',
  `images at the cap until the page's pixels are spent (got ${shown(budget.map((made) => made.ok ?? made))})`);
check(hostile.objects?.refused?.err ===
    'Eine Seite kann höchstens 4096 Bilder, Menüs, Menüeinträge und Symbole im Infobereich zugleich halten; resources.close gibt nicht mehr gebrauchte frei.' &&
    hostile.objects.made > 4000 && hostile.objects.made < 4096,
  `objects until the page holds 4096 (got ${shown(hostile.objects)})`);
check(Number.isInteger(hostile.objectsAfterClosing?.ok?.rid), `closed objects make room again (got ${shown(hostile.objectsAfterClosing)})`);
check(hostile.depth?.levels === 16 && hostile.depth.refused?.err === 'Menüs können höchstens 16 Ebenen tief geschachtelt werden.' &&
    hostile.depth.found?.ok?.id === 'selbsttest-unten',
  `submenus nest 16 levels deep, not 17, and are searched (got ${shown(hostile.depth)})`);
check(hostile.shown?.levels === 11 && hostile.shown.refused?.err === 'Ein Menü kann mit seinen Untermenüs höchstens 4096 Einträge zeigen.' &&
    hostile.shown.search?.ok === null,
  `shared submenus show at most 4096 entries and are searched once each (got ${shown(hostile.shown)})`);
for (const name of ['quitWithKey', 'quitSetKey', 'closeSetKey']) {
  check(hostile[name]?.err === 'Ein vorgegebener Menüeintrag behält seine eigene Tastenkombination.',
    `${name}: a predefined item keeps its own key (got ${shown(hostile[name])})`);
}
check(hostile.longText?.err === 'Die Shell-Operation menu.new erwartet `text` als Text von höchstens 4096 Bytes.',
  `a text above 4096 bytes is refused (got ${shown(hostile.longText)})`);
check(hostile.alive?.ok === 'Vantorine', `the window answers after the hostile calls (got ${shown(hostile.alive)})`);
check(native('closeMenu').menuBar === null, 'no menu bar after closing the menus');
// The developer tools: opened, then closed again.
expectOk('devtoolsOpen', (v) => v === null, 'webview.toggle_devtools opens');
expectOk('devtoolsClose', (v) => v === null, 'webview.toggle_devtools closes');
const devtools = Array.isArray(written.devtools) ? written.devtools : [];
const toggles = devtools.filter((d) => d && d.toggle);
check(toggles.length === 2 && toggles[0].toggle === 'open' && toggles[1].toggle === 'close' && toggles[1].inspectorView === true,
  `the inspector opened and was closed again (got ${shown(devtools)})`);
check(devtools.includes('closed'), `the inspector reported that it closed (got ${shown(devtools)})`);
const unseen = trayShown ? [] : ['no tray host on this display: the tray icon was made, changed and removed, but not seen shown'];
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
for (const note of unseen) console.log(`desktop smoke: NOT SEEN ${note}`);
console.log(`desktop smoke: window loaded, bridge answered, menus, tray icon, images and developer tools exercised, picture in ${join(dir, 'window.png')}`);
