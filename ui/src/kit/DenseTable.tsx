import { useEffect, useLayoutEffect, useRef } from 'react';
import type { ReactNode } from 'react';

export interface DenseTableRecordRow {
  cells: ReactNode[];
  key: string;
  onClick?: () => void;
  selected?: boolean;
  label?: string;
}

export type DenseTableRow = ReactNode[] | DenseTableRecordRow;

export interface DenseTableProps {
  columns: string[];
  rows: DenseTableRow[];
  emptyMessage?: string;
  /** Keeps the last column (the row actions) at the frame's right edge; by default when it is headed "Aktion" or "Aktionen". */
  pinLastColumn?: boolean;
}

const ACTION_HEADING = /^Aktion(en)?$/u;

/**
 * A table that lays out by its content and fits a narrower frame. When it
 * still cannot, its frame scrolls sideways: a table with row actions starts
 * at its right end, where the actions stand beside the amounts and the
 * status and cover nothing, and the actions stay pinned at the right edge
 * while the user scrolls back to the first columns.
 */
export function DenseTable({ columns, rows, emptyMessage = 'Keine Einträge vorhanden.', pinLastColumn }: DenseTableProps) {
  const pinned = pinLastColumn ?? ACTION_HEADING.test(columns[columns.length - 1] ?? '');
  const wrap = useRef<HTMLDivElement>(null);
  const byUser = useRef(false);
  const placed = useRef(-1);
  const toEnd = useRef(() => {
    const element = wrap.current;
    if (!element || byUser.current) return;
    const end = element.scrollWidth - element.clientWidth;
    if (element.clientWidth > 0 && end > 0 && Math.abs(element.scrollLeft - end) > 1) element.scrollLeft = end;
    placed.current = element.clientWidth > 0 && end > 0 ? element.scrollLeft : -1;
  }).current;
  useLayoutEffect(() => {
    if (pinned) toEnd();
  });
  // The frame and the table change their widths after the first layout (a
  // panel opening, fonts, the window): the table keeps to its end until the
  // user scrolls sideways.
  useEffect(() => {
    const element = wrap.current;
    if (!element || !pinned || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => toEnd());
    observer.observe(element);
    const table = element.querySelector('table');
    if (table) observer.observe(table);
    return () => observer.disconnect();
  }, [pinned, toEnd]);
  const cellClass = (index: number) => (pinned && index === columns.length - 1 ? 'ui-table-pinned' : undefined);
  return (
    <div
      className={pinned ? 'ui-dense-table-wrap has-pinned-column' : 'ui-dense-table-wrap'}
      ref={wrap}
      onScroll={(event) => {
        if (placed.current >= 0 && Math.abs(event.currentTarget.scrollLeft - placed.current) > 1) byUser.current = true;
      }}
    >
      <table className="ui-dense-table ui-work-table">
        <thead>
          <tr>
            {columns.map((column, index) => (
              <th key={index} scope="col" className={cellClass(index)}>
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td colSpan={Math.max(columns.length, 1)}>{emptyMessage}</td>
            </tr>
          ) : (
            rows.map((row, index) => {
              if (Array.isArray(row)) {
                return (
                  <tr key={index}>
                    {row.map((cell, cellIndex) => (
                      <td key={cellIndex} className={cellClass(cellIndex)}>
                        {cell}
                      </td>
                    ))}
                  </tr>
                );
              }
              const clickable = typeof row.onClick === 'function';
              return (
                <tr
                  key={row.key}
                  className={clickable ? (row.selected ? 'ui-dense-table-row is-selected' : 'ui-dense-table-row') : undefined}
                  aria-label={clickable ? row.label : undefined}
                  aria-selected={clickable ? Boolean(row.selected) : undefined}
                  onClick={clickable ? row.onClick : undefined}
                >
                  {row.cells.map((cell, cellIndex) => (
                    <td key={cellIndex} className={cellClass(cellIndex)}>
                      {cell}
                    </td>
                  ))}
                </tr>
              );
            })
          )}
        </tbody>
      </table>
    </div>
  );
}
