import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { CSSProperties, KeyboardEvent, ReactNode } from 'react';

export interface WindowedColumn {
  label: string;
  /** A CSS width for the column (the table lays out fixed, so columns never jump while rows change). */
  width?: string;
  align?: 'left' | 'right';
  /** Stays at the right edge of the table's frame while the table scrolls sideways. */
  pinned?: boolean;
  /**
   * Left out while the table's frame is narrower than this many pixels, so
   * the other columns keep room (what it shows must be found elsewhere too,
   * in the row's details or another cell).
   */
  hideBelow?: number;
}

export interface WindowedTableProps<T> {
  /** The table's accessible name. */
  label: string;
  columns: ReadonlyArray<WindowedColumn | string>;
  items: readonly T[];
  itemKey: (item: T) => string;
  renderCells: (item: T, index: number) => ReactNode[];
  /** Every row has this height in pixels; cells cut what does not fit. */
  rowHeight: number;
  emptyMessage?: string;
  /** The row's accessible name (a row that can be selected or opened). */
  rowLabel?: (item: T) => string;
  selectedKey?: string | null;
  /** A click, Space, or the arrow keys choose a row. */
  onSelect?: (item: T) => void;
  /** Enter or a double click opens a row. */
  onOpen?: (item: T) => void;
  className?: string;
  /** Rows rendered beyond the visible ones on each side. */
  overscan?: number;
  /** The table's least width (CSS); a narrower frame scrolls sideways, the pinned column staying in view. */
  minWidth?: string;
  /** A new value (another search, another sort) starts the list at its top again. */
  scrollResetKey?: string;
  /**
   * Where a table that must scroll sideways opens: at its right end (the
   * default, the pinned column covering nothing) or at its first column,
   * for a list read by what each row is before what is done with it.
   */
  sidewaysStart?: 'end' | 'start';
}

// Without a laid-out frame (before the first layout, or in a test DOM) the
// table renders as many rows as a tall window shows.
const FALLBACK_VIEWPORT = 900;
/** The least width a column without a fixed width keeps before the table scrolls sideways. */
const FLEXIBLE_LEAST = 88;

const pixels = (width: string | undefined): number | null => {
  const match = width ? /^(\d+(?:\.\d+)?)px$/.exec(width.trim()) : null;
  return match ? Number(match[1]) : null;
};

/**
 * The width the table takes in a frame of `frameWidth` pixels: the caller's
 * least width while the frame is wide enough, else the frame itself, so that
 * the text columns narrow (their cells cut with an ellipsis) and the amounts,
 * the status and the pinned actions beside them stay in view together. Only
 * when the fixed columns and a least width of each text column do not fit
 * does the table scroll sideways, and then by no more than it must; the
 * pinned actions then lie over the text columns, never over a fixed one.
 */
export function fittedTableWidth(columns: readonly { width?: string }[], frameWidth: number, minWidth?: string): number | null {
  if (!(frameWidth > 0)) return null;
  let least = 0;
  for (const column of columns) least += pixels(column.width) ?? FLEXIBLE_LEAST;
  if (frameWidth < least) return least;
  return Math.min(pixels(minWidth) ?? 0, frameWidth);
}

const columnOf = (column: WindowedColumn | string): WindowedColumn =>
  typeof column === 'string' ? { label: column } : column;

function cellClass(column: WindowedColumn): string | undefined {
  const classes = [column.pinned ? 'ui-table-pinned' : '', column.align === 'right' ? 'align-right' : ''].filter(Boolean);
  return classes.length > 0 ? classes.join(' ') : undefined;
}

interface RowEvents {
  click: (index: number) => void;
  doubleClick: (index: number) => void;
  keyDown: (event: KeyboardEvent<HTMLTableRowElement>, index: number) => void;
}

interface WindowedRowProps<T> {
  item: T;
  index: number;
  columns: WindowedColumn[];
  renderCells: (item: T, index: number) => ReactNode[];
  rowHeight: number;
  interactive: boolean;
  openable: boolean;
  selected: boolean;
  tabbable: boolean;
  label: string | undefined;
  events: RowEvents;
}

// A row renders again only when its own inputs change: while the frame
// scrolls, the rows that stay in it are left alone and only the new ones are
// built.
function WindowedRowView<T>(props: WindowedRowProps<T>) {
  const { item, index, columns, interactive, selected } = props;
  const cells = props.renderCells(item, index);
  return (
    <tr
      data-row-index={index}
      aria-rowindex={index + 2}
      className={interactive ? (selected ? 'ui-dense-table-row is-selected' : 'ui-dense-table-row') : undefined}
      aria-label={interactive ? props.label : undefined}
      aria-selected={interactive ? selected : undefined}
      tabIndex={interactive ? (props.tabbable ? 0 : -1) : undefined}
      style={{ height: props.rowHeight }}
      onClick={interactive ? () => props.events.click(index) : undefined}
      onDoubleClick={props.openable ? () => props.events.doubleClick(index) : undefined}
      onKeyDown={interactive ? (event) => props.events.keyDown(event, index) : undefined}
    >
      {columns.map((column, cellIndex) => (
        <td key={cellIndex} className={cellClass(column)}>
          {column.pinned ? cells[cellIndex] : <div className="ui-table-cell">{cells[cellIndex]}</div>}
        </td>
      ))}
    </tr>
  );
}

const WindowedRow = memo(WindowedRowView) as typeof WindowedRowView;

/**
 * A table of any length that renders only the rows in its frame (plus a few
 * on each side): the frame is bounded by the window and scrolls on its own,
 * with the header sticky at its top and a pinned column (the row actions) at
 * its right edge, so both scroll bars and every row's actions stay in reach.
 * Rows keep the DenseTable look; with `onSelect` or `onOpen` they can be
 * reached by Tab and moved through with the arrow keys, Home and End.
 */
export function WindowedTable<T>(props: WindowedTableProps<T>) {
  const { label, items, itemKey, rowHeight, rowLabel, selectedKey, onSelect, onOpen } = props;
  const overscan = props.overscan ?? 4;
  const frame = useRef<HTMLDivElement>(null);
  const header = useRef<HTMLTableSectionElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(0);
  const [frameWidth, setFrameWidth] = useState(0);
  // The columns shown in a frame of this width, and the cells that go with them.
  const shownIndices = useMemo(
    () =>
      props.columns
        .map((column, index) => ({ column: columnOf(column), index }))
        .filter(({ column }) => !(column.hideBelow && frameWidth > 0 && frameWidth < column.hideBelow))
        .map(({ index }) => index),
    [props.columns, frameWidth],
  );
  const shownKey = shownIndices.join(',');
  const columns = useMemo(
    () => shownIndices.map((index) => columnOf(props.columns[index])),
    // The shown set, not its array, decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.columns, shownKey],
  );
  const allShown = shownIndices.length === props.columns.length;
  const givenCells = props.renderCells;
  const renderCells = useMemo(
    () =>
      allShown
        ? givenCells
        : (item: T, index: number) => {
            const cells = givenCells(item, index);
            return shownIndices.map((k) => cells[k]);
          },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [givenCells, allShown, shownKey],
  );
  // Amount columns widen to their widest shown amount: a figure is never cut.
  const [grown, setGrown] = useState<Record<number, number>>({});
  // Other columns shown: the widths found are of other positions.
  useLayoutEffect(() => setGrown({}), [shownKey]);
  const [active, setActive] = useState(0);
  const focusWanted = useRef<number | null>(null);
  const interactive = Boolean(onSelect || onOpen);

  useLayoutEffect(() => {
    const element = frame.current;
    if (!element) return undefined;
    const measure = () => {
      setViewport(element.clientHeight);
      setFrameWidth(element.clientWidth);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const count = items.length;
  const headerHeight = header.current?.offsetHeight ?? 0;
  const shownHeight = viewport > 0 ? viewport : FALLBACK_VIEWPORT;
  const rowsInView = Math.ceil(shownHeight / rowHeight);
  const offset = Math.max(0, scrollTop - headerHeight);
  // A list that just became shorter (a search) may end above the last scroll
  // position: the window then ends with the list's last rows.
  const first = Math.max(0, Math.min(Math.floor(offset / rowHeight) - overscan, count - rowsInView - overscan));
  const last = Math.min(count, Math.max(Math.ceil((offset + shownHeight) / rowHeight) + overscan, first + rowsInView + overscan));
  const activeIndex = Math.min(active, Math.max(0, count - 1));

  const resetKey = props.scrollResetKey;
  const shownReset = useRef(resetKey);
  useLayoutEffect(() => {
    if (shownReset.current === resetKey) return;
    shownReset.current = resetKey;
    if (frame.current) frame.current.scrollTop = 0;
    setScrollTop(0);
  }, [resetKey]);

  // The frame clamps its scroll position to the new length; the window follows it.
  useLayoutEffect(() => {
    const element = frame.current;
    if (element && element.scrollTop !== scrollTop) setScrollTop(element.scrollTop);
    // Only when the length changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [count]);

  // Found once per list and selection, not on every scrolled frame.
  const selectedIndex = useMemo(
    () => (selectedKey == null ? -1 : items.findIndex((item) => itemKey(item) === selectedKey)),
    // The key function may be a new arrow on every render; it reads the same key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [items, selectedKey],
  );
  useEffect(() => {
    if (selectedIndex >= 0) setActive(selectedIndex);
  }, [selectedIndex]);

  /** Scrolls the frame just enough that row `index` is fully visible below the sticky header. */
  const reveal = useCallback(
    (index: number) => {
      const element = frame.current;
      if (!element) return;
      const top = headerHeight + index * rowHeight;
      const visibleTop = element.scrollTop + headerHeight;
      const visibleBottom = element.scrollTop + element.clientHeight;
      if (top < visibleTop) element.scrollTop = top - headerHeight;
      else if (top + rowHeight > visibleBottom) element.scrollTop = top + rowHeight - element.clientHeight;
      setScrollTop(element.scrollTop);
    },
    [headerHeight, rowHeight],
  );

  // A selection made elsewhere (a booking just saved, a search result) is scrolled into the frame.
  useEffect(() => {
    if (selectedIndex >= 0) reveal(selectedIndex);
    // Only when the selection itself changes, not on every scroll.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedKey]);

  useEffect(() => {
    const wanted = focusWanted.current;
    if (wanted === null || !frame.current) return;
    // The move began with a key on a row; a focus the user has put outside
    // the table since (a search field being typed into) stays there.
    const active = document.activeElement;
    if (active !== null && active !== document.body && !frame.current.contains(active)) {
      focusWanted.current = null;
      return;
    }
    const row = frame.current.querySelector<HTMLElement>(`tr[data-row-index="${wanted}"]`);
    if (row) {
      focusWanted.current = null;
      row.focus({ preventScroll: true });
    }
  });

  const moveTo = (index: number) => {
    if (count === 0) return;
    const next = Math.max(0, Math.min(count - 1, index));
    setActive(next);
    focusWanted.current = next;
    reveal(next);
    onSelect?.(items[next]);
  };

  const onRowKeyDown = (event: KeyboardEvent<HTMLTableRowElement>, index: number) => {
    // Keys inside a row's own controls (its buttons, its menu) stay theirs.
    if (event.target !== event.currentTarget) return;
    const page = Math.max(1, Math.floor(((frame.current?.clientHeight ?? shownHeight) - headerHeight) / rowHeight) - 1);
    const moves: Record<string, number> = {
      ArrowDown: index + 1,
      ArrowUp: index - 1,
      PageDown: index + page,
      PageUp: index - page,
      Home: 0,
      End: count - 1,
    };
    if (event.key in moves) {
      event.preventDefault();
      moveTo(moves[event.key]);
    } else if (event.key === 'Enter' && onOpen) {
      event.preventDefault();
      onOpen(items[index]);
    } else if (event.key === ' ' && onSelect) {
      event.preventDefault();
      onSelect(items[index]);
    }
  };

  // The rows' handlers stay the same functions and read the latest state, so
  // that a scroll does not hand every row new props.
  const latest = useRef({ items, onSelect, onOpen, onRowKeyDown });
  latest.current = { items, onSelect, onOpen, onRowKeyDown };
  const events = useMemo<RowEvents>(
    () => ({
      click: (index) => {
        setActive(index);
        latest.current.onSelect?.(latest.current.items[index]);
      },
      doubleClick: (index) => latest.current.onOpen?.(latest.current.items[index]),
      keyDown: (event, index) => latest.current.onRowKeyDown(event, index),
    }),
    [],
  );

  // After each layout: a right-aligned cell (an amount) wider than its
  // column widens the column; widths only grow, so columns never shrink back
  // while the rows in the frame change.
  useLayoutEffect(() => {
    const element = frame.current;
    if (!element) return;
    let changed: Record<number, number> | null = null;
    columns.forEach((column, index) => {
      if (column.align !== 'right' || column.pinned) return;
      const cells = element.querySelectorAll<HTMLElement>(`tbody tr[data-row-index] > td:nth-child(${index + 1}) > .ui-table-cell`);
      let needed = 0;
      cells.forEach((cell) => {
        const td = cell.parentElement as HTMLElement;
        if (cell.scrollWidth <= cell.clientWidth) return;
        const style = window.getComputedStyle(td);
        const padding = (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
        needed = Math.max(needed, Math.ceil(cell.scrollWidth + padding + 2));
      });
      if (needed > (grown[index] ?? 0) && needed > (pixels(column.width) ?? 0)) {
        changed = { ...(changed ?? grown), [index]: needed };
      }
    });
    if (changed) setGrown(changed);
  });

  const laidColumns = useMemo(
    () => columns.map((column, index) => (grown[index] ? { ...column, width: `${grown[index]}px` } : column)),
    [columns, grown],
  );
  const tableWidth = fittedTableWidth(laidColumns, frameWidth, props.minWidth);
  // A list of amounts that must scroll sideways starts at its right end,
  // where the pinned actions stand in their own place beside the amount and
  // the status, covering nothing; the first columns are reached by scrolling
  // left. A table without amounts (the chart) starts at its first column.
  // An empty table starts at its first column, where its message stands.
  const overflowing =
    props.sidewaysStart !== 'start' &&
    items.length > 0 &&
    tableWidth !== null &&
    tableWidth > frameWidth &&
    columns.some((column) => column.pinned) &&
    columns.some((column) => column.align === 'right');
  // It stays at that end while columns widen or the frame changes, until the user scrolls sideways.
  const sideways = useRef({ placed: -1, byUser: false });
  useLayoutEffect(() => {
    const element = frame.current;
    if (!element) return;
    if (!overflowing) {
      sideways.current = { placed: -1, byUser: false };
      return;
    }
    if (sideways.current.byUser) return;
    const end = element.scrollWidth - element.clientWidth;
    if (end > 0 && Math.abs(element.scrollLeft - end) > 1) element.scrollLeft = end;
    sideways.current.placed = element.scrollLeft;
  });

  const rows: ReactNode[] = [];
  for (let index = first; index < last; index += 1) {
    const item = items[index];
    const key = itemKey(item);
    rows.push(
      <WindowedRow
        key={key}
        item={item}
        index={index}
        columns={columns}
        renderCells={renderCells}
        rowHeight={rowHeight}
        interactive={interactive}
        openable={Boolean(onOpen)}
        selected={selectedKey != null && key === selectedKey}
        tabbable={index === activeIndex}
        label={interactive && rowLabel ? rowLabel(item) : undefined}
        events={events}
      />,
    );
  }

  const classes = ['ui-dense-table-wrap', 'ui-windowed-table', props.className].filter(Boolean).join(' ');
  return (
    <div
      className={classes}
      ref={frame}
      style={{ '--ui-row-height': `${rowHeight}px` } as CSSProperties}
      onScroll={(event) => {
        const placed = sideways.current.placed;
        if (placed >= 0 && Math.abs(event.currentTarget.scrollLeft - placed) > 1) sideways.current.byUser = true;
        setScrollTop(event.currentTarget.scrollTop);
        setViewport(event.currentTarget.clientHeight);
        setFrameWidth(event.currentTarget.clientWidth);
      }}
    >
      <table
        className="ui-dense-table ui-work-table"
        aria-label={label}
        aria-rowcount={count + 1}
        style={tableWidth !== null ? { minWidth: `${tableWidth}px` } : props.minWidth ? { minWidth: props.minWidth } : undefined}
      >
        <colgroup>
          {laidColumns.map((column, index) => (
            <col key={index} style={column.width ? { width: column.width } : undefined} />
          ))}
        </colgroup>
        <thead ref={header}>
          <tr aria-rowindex={1}>
            {columns.map((column, index) => (
              <th key={index} scope="col" className={cellClass(column)}>
                {column.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {count === 0 ? (
            <tr>
              <td colSpan={Math.max(columns.length, 1)} className="ui-table-empty">
                {props.emptyMessage ?? 'Keine Einträge vorhanden.'}
              </td>
            </tr>
          ) : (
            <>
              {first > 0 ? (
                <tr className="ui-table-spacer" aria-hidden="true" style={{ height: first * rowHeight }}>
                  <td colSpan={columns.length} />
                </tr>
              ) : null}
              {rows}
              {last < count ? (
                <tr className="ui-table-spacer" aria-hidden="true" style={{ height: (count - last) * rowHeight }}>
                  <td colSpan={columns.length} />
                </tr>
              ) : null}
            </>
          )}
        </tbody>
      </table>
    </div>
  );
}
