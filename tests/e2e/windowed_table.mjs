// What the long-list browser tests share: where a control is for a user, and
// a windowed table scrolled to one of its ends once its rows have settled.
import assert from 'node:assert/strict';

/** The count as the screen writes it (de-CH groups thousands). */
export const countText = (n, singular, plural) =>
  new RegExp(`^${new Intl.NumberFormat('de-CH').format(n).replace(/['’]/g, "['’]")} ${n === 1 ? singular : plural}$`);

/**
 * Where `locator` is for a user: inside the window and not covered (its left
 * edge, middle and right edge each the topmost element there), with the
 * content area neither scrolled sideways nor wider than the window.
 */
export async function reachable(locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const y = box.top + box.height / 2;
    const inWindow = box.left >= 0 && box.right <= window.innerWidth && box.top >= 0 && box.bottom <= window.innerHeight;
    const uncovered = [box.left + 2, box.left + box.width / 2, box.right - 2].every((x) => {
      const hit = document.elementFromPoint(x, y);
      return hit !== null && (hit === element || element.contains(hit));
    });
    const content = document.querySelector('.desktop-content');
    return {
      inWindow,
      uncovered,
      pageSideways: content.scrollLeft !== 0 || content.scrollWidth > content.clientWidth || document.documentElement.scrollWidth > window.innerWidth,
    };
  });
}

export async function assertReachable(locator, what) {
  assert.deepEqual(await reachable(locator), { inWindow: true, uncovered: true, pageSideways: false }, what);
}

/**
 * Scrolls the table's own frame to `where` ('end' or 'top') and the page so
 * that the frame is in view, and waits until the windowed rows have settled
 * there: the row at that end is rendered and stays the same element over two
 * frames (a row read while the window is still moving may be replaced).
 */
export async function scrollTable(table, where) {
  await table.evaluate(
    (element, to) =>
      new Promise((resolve, reject) => {
        const frame = element.closest('.ui-windowed-table');
        frame.scrollIntoView({ block: 'nearest' });
        const started = performance.now();
        let previous = null;
        const step = () => {
          frame.scrollTop = to === 'end' ? frame.scrollHeight : 0;
          const rows = element.querySelectorAll('tbody tr[data-row-index]');
          const row = (to === 'end' ? rows[rows.length - 1] : rows[0]) ?? null;
          const wanted = to === 'end' ? element.getAttribute('aria-rowcount') : '2';
          const there = row !== null && row.getAttribute('aria-rowindex') === wanted;
          if (there && row === previous && row.isConnected) {
            resolve();
            return;
          }
          previous = there ? row : null;
          if (performance.now() - started > 20_000) {
            reject(new Error(`the table did not settle at its ${to}`));
            return;
          }
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
    where,
  );
}
