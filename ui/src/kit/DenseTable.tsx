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
}

export function DenseTable({ columns, rows, emptyMessage = 'Keine Einträge vorhanden.' }: DenseTableProps) {
  return (
    <div className="ui-dense-table-wrap">
      <table className="ui-dense-table ui-work-table">
        <thead>
          <tr>
            {columns.map((column, index) => (
              <th key={index} scope="col">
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
                      <td key={cellIndex}>{cell}</td>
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
                    <td key={cellIndex}>{cell}</td>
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
