// The journal screen on a year of 50,000 entries, measured in the browser
// through the real frame: the time from the click on "Buchhaltung" to the
// first rows shown (beside the back end's own answer time for that list),
// a search keystroke to the next painted frame, and a scroll over 1,000 rows
// (frame times). It measures and prints; it asserts nothing.
//
//   VANTORINE_CHROMIUM=/usr/bin/chromium node bench/journal_screen_bench.mjs
//
// VANTORINE_HEADLESS picks the back end (default build/release/vantorine-headless
// when it exists, else build/asan/...); its tools/vantorine-test-store beside
// it fills the store. A Release build signs in only with the key it was given, so the
// release directory for this benchmark is configured with the test key and
// the development login origin:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
//     -DVANTORINE_DESKTOP_PUBLIC_KEY="$(cat tests/fixtures/login_keys/test_ed25519_public.txt)" \
//     -DVANTORINE_LOGIN_ORIGIN=http://127.0.0.1:47615
//   cmake --build build/release --target vantorine-headless vantorine-test-store
// VANTORINE_E2E_ENTRIES changes the number of entries (50,000).
// The built interface (ui/dist) must be current: npm run ui:build.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..');
if (!process.env.VANTORINE_HEADLESS) {
  const release = path.join(repo, 'build/release/vantorine-headless');
  process.env.VANTORINE_HEADLESS = existsSync(release) ? release : path.join(repo, 'build/asan/vantorine-headless');
}
const { withPrivateBackend } = await import('../tests/e2e/private_backend.mjs');

const executablePath = process.env.VANTORINE_CHROMIUM;
if (!executablePath) {
  console.error('journal_screen_bench: VANTORINE_CHROMIUM is not set (path of the system Chromium).');
  process.exit(2);
}
const ROUNDS = 5;
const ROWS_SCROLLED = 1000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (value) => `${value.toFixed(1)} ms`;

const artifacts = mkdtempSync(path.join(os.tmpdir(), 'vantorine-journal-bench-'));
const profile = mkdtempSync(path.join(os.tmpdir(), 'vantorine-journal-bench-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath,
  headless: true,
  chromiumSandbox: !(typeof process.getuid === 'function' && process.getuid() === 0),
  viewport: { width: 1280, height: 800 },
  locale: 'de-CH',
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
});

// In the page: the time from the next click on the module to the first journal row in the document.
function watchFirstRows() {
  window.__bench = {};
  document.addEventListener(
    'click',
    () => {
      window.__bench.clicked = performance.now();
    },
    { capture: true, once: true },
  );
  const observer = new MutationObserver(() => {
    if (document.querySelector('table[aria-label="Journalbuchungen"] tr[data-row-index]')) {
      observer.disconnect();
      // The rows are in the document; they are shown with the next painted frame.
      requestAnimationFrame(() => {
        window.__bench.shown = performance.now();
      });
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });
}

// In the page: from the keydown in the search field to the frame painted after
// the count changed (null when the count stays, which the digits typed avoid).
function watchKeystroke() {
  return new Promise((resolve) => {
    const count = document.querySelector('.journal-count');
    const before = count.textContent;
    let pressed = 0;
    const onKey = () => {
      pressed = performance.now();
    };
    document.addEventListener('keydown', onKey, { capture: true, once: true });
    const observer = new MutationObserver(() => {
      if (count.textContent === before) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - pressed), 0));
    });
    observer.observe(count, { childList: true, characterData: true, subtree: true });
    setTimeout(() => {
      observer.disconnect();
      document.removeEventListener('keydown', onKey, { capture: true });
      resolve(null);
    }, 5000);
  });
}

// In the page: scrolls the table's frame over `rows` rows in `duration` ms of frames and times each frame.
function scrollRows([rows, duration]) {
  return new Promise((resolve) => {
    const frame = document.querySelector('table[aria-label="Journalbuchungen"]').closest('.ui-windowed-table');
    const rowHeight = frame.querySelector('tr[data-row-index]').getBoundingClientRect().height;
    const distance = rows * rowHeight;
    const start = frame.scrollTop;
    const frames = [];
    let last = performance.now();
    const began = last;
    const step = (now) => {
      frames.push(now - last);
      last = now;
      const done = Math.min(1, (now - began) / duration);
      frame.scrollTop = start + distance * done;
      if (done < 1) requestAnimationFrame(step);
      else resolve({ frames: frames.slice(1), rowsShown: frame.querySelectorAll('tr[data-row-index]').length });
    };
    requestAnimationFrame(step);
  });
}

try {
  const page = await context.newPage();
  await withPrivateBackend(
    { page, artifacts, store: 'long-journal', section: 'journal-bench' },
    async (bridge) => {
      const backend = [];
      let entries = 0;
      for (let i = 0; i < ROUNDS; i += 1) {
        const began = performance.now();
        const answer = await bridge.backend.invoke('get_local_journal', { filter: {} });
        backend.push(performance.now() - began);
        if (!answer.ok) throw new Error(`get_local_journal: ${JSON.stringify(answer).slice(0, 300)}`);
        entries = answer.ok.length;
      }

      const firstRows = [];
      const answeredAt = [];
      let listingBytes = 0;
      for (let i = 0; i < ROUNDS; i += 1) {
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 60_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Übersicht' }).click();
        await page.evaluate(watchFirstRows);
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        await page.waitForFunction(() => window.__bench.shown !== undefined, null, { timeout: 120_000 });
        const timing = await page.evaluate(() => {
          // The journal listing is the largest answer of the module's start.
          const answers = performance
            .getEntriesByType('resource')
            .filter((entry) => entry.name.endsWith('/invoke') && entry.startTime >= window.__bench.clicked);
          const listing = answers.sort((a, b) => b.encodedBodySize - a.encodedBodySize)[0];
          return {
            total: window.__bench.shown - window.__bench.clicked,
            answered: listing ? listing.responseEnd - window.__bench.clicked : 0,
            bytes: listing ? listing.encodedBodySize : 0,
          };
        });
        firstRows.push(timing.total);
        answeredAt.push(timing.answered);
        listingBytes = timing.bytes;
      }

      const search = page.getByRole('region', { name: 'Journal', exact: true }).getByLabel('Suche', { exact: true });
      const keystrokes = [];
      // Each further digit narrows the list (texts, references and dates hold digits).
      for (const word of ['4217', '1358', '96']) {
        await search.fill('');
        await page.locator('.journal-count').filter({ hasText: /^\d+['’]\d{3} Einträge$/ }).waitFor();
        await search.focus();
        for (const letter of word) {
          const measured = page.evaluate(watchKeystroke);
          await page.keyboard.press(letter);
          const taken = await measured;
          if (taken !== null) keystrokes.push(taken);
        }
      }
      await search.fill('');
      await page.locator('.journal-count').filter({ hasText: /^\d+['’]\d{3} Einträge$/ }).waitFor();

      const scrolls = [];
      for (const duration of [2000, 1000]) {
        await page.evaluate(() => {
          document.querySelector('table[aria-label="Journalbuchungen"]').closest('.ui-windowed-table').scrollTop = 0;
        });
        await page.waitForTimeout(300);
        scrolls.push({ duration, ...(await page.evaluate(scrollRows, [ROWS_SCROLLED, duration])) });
      }

      const backendMedian = median(backend);
      const firstMedian = median(firstRows);
      console.log(`journal screen, ${entries} entries listed`);
      console.log(`  back end answer (get_local_journal, median of ${ROUNDS}): ${ms(backendMedian)}`);
      console.log(`  click to first rows shown (median of ${ROUNDS}):       ${ms(firstMedian)} = ${(firstMedian / backendMedian).toFixed(2)} × the back end (target ≤ 1.5 ×)`);
      console.log(`    of which the listing's arrival over the test bridge (${(listingBytes / 1e6).toFixed(1)} MB): ${ms(median(answeredAt))}, the page's own work after it: ${ms(firstMedian - median(answeredAt))}`);
      console.log(`  search keystroke to painted frame (median, max of ${keystrokes.length}): ${ms(median(keystrokes))}, ${ms(Math.max(...keystrokes))} (target ≤ 100 ms)`);
      console.log(`    each: ${keystrokes.map((t) => t.toFixed(0)).join(', ')} ms`);
      for (const scroll of scrolls) {
        const long = scroll.frames.filter((t) => t > (1000 / 60) * 2).length;
        console.log(`  scroll of ${ROWS_SCROLLED} rows in ${scroll.duration / 1000} s: ${scroll.frames.length} frames, median ${ms(median(scroll.frames))}, longest ${ms(Math.max(...scroll.frames))}, ${long} frames over 33 ms, ${scroll.rowsShown} rows in the page`);
      }
    },
  );
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(artifacts, { recursive: true, force: true });
}
