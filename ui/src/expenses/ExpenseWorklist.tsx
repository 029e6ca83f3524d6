import { useMemo, useState } from 'react';
import type { ReactNode } from 'react';
import { ActionMenu, DenseTable, StatusBadge, WorklistTableToolbar, formatMoney, formatShortDate } from '../kit';
import {
  NO_FILTER,
  SORT_OPTIONS,
  activeFilterChips,
  filterRows,
  optionsOf,
  rowActions,
  rowMenuActions,
  sortRows,
  statusTone,
} from './worklistRows';
import type { ExpenseFilter, ExpenseRow, ExpenseSort, MenuAction, RowAction } from './worklistRows';

/** The worklist's choice of open items for a batch payment. */
export interface BatchSelection {
  selectedIds: readonly string[];
  /** Why the row cannot join the choice now (another supplier), or null when it can; undefined when it is no open item. */
  blockedReason: (row: ExpenseRow) => string | null | undefined;
  onToggle: (row: ExpenseRow, selected: boolean) => void;
}

export interface ExpenseWorklistProps {
  rows: ExpenseRow[];
  method: string | null;
  /** The draft whose "Definitiv buchen" is under way. */
  finalizingId: string | null;
  onAction: (row: ExpenseRow, action: RowAction) => void;
  /** The further actions offered in each row's menu (only those whose handlers the page has). */
  menuActions?: readonly MenuAction[];
  onMenuAction?: (row: ExpenseRow, action: MenuAction) => void;
  batch?: BatchSelection;
  /** Above the table: the batch's bar and the switch for reversed documents. */
  toolbarExtra?: ReactNode;
}

const ACTION_LABELS: Record<RowAction, string> = {
  open: 'Öffnen',
  finalize: 'Definitiv buchen',
  pay: 'Zahlung erfassen',
  reimburse: 'Rückerstattung erfassen',
  refund: 'Rückerstattung erfassen',
};

export const MENU_LABELS: Record<MenuAction, string> = {
  details: 'Details öffnen',
  'batch-pay': 'Sammelzahlung erfassen',
  credit: 'Gutschrift verrechnen',
  'batch-reimburse': 'Sammelrückerstattung',
};

/** The panel "Ausgaben": every creditor document of the page in one filtered, sorted table. */
export function ExpenseWorklist({
  rows,
  method,
  finalizingId,
  onAction,
  menuActions,
  onMenuAction,
  batch,
  toolbarExtra,
}: ExpenseWorklistProps) {
  const [filter, setFilter] = useState<ExpenseFilter>(NO_FILTER);
  const [sort, setSort] = useState<ExpenseSort>('date-desc');
  const set = (patch: Partial<ExpenseFilter>) => setFilter((f) => ({ ...f, ...patch }));
  const shown = useMemo(() => sortRows(filterRows(rows, filter), sort), [rows, filter, sort]);
  const kinds = optionsOf(rows, 'kind');
  const statuses = optionsOf(rows, 'status');
  const suppliers = optionsOf(rows, 'supplier');

  const select = (value: string, all: string, options: string[], onChange: (value: string) => void, label: string) => (
    <select value={value} onChange={(e) => onChange(e.target.value)} aria-label={label}>
      <option value="">{all}</option>
      {options.map((option) => (
        <option key={option} value={option}>
          {option}
        </option>
      ))}
    </select>
  );

  const allFilters = (
    <>
      <label className="field">
        <span>Lieferant</span>
        {select(filter.supplier, 'Alle Lieferanten', suppliers, (supplier) => set({ supplier }), 'Lieferant')}
      </label>
      <label className="field">
        <span>Von</span>
        <input type="date" value={filter.from} onChange={(e) => set({ from: e.target.value })} />
      </label>
      <label className="field">
        <span>Bis</span>
        <input type="date" value={filter.to} onChange={(e) => set({ to: e.target.value })} />
      </label>
      <label className="field">
        <span>Betrag von</span>
        <input placeholder="CHF 0.00" inputMode="decimal" value={filter.amountFrom} onChange={(e) => set({ amountFrom: e.target.value })} />
      </label>
      <label className="field">
        <span>Betrag bis</span>
        <input placeholder="CHF 0.00" inputMode="decimal" value={filter.amountTo} onChange={(e) => set({ amountTo: e.target.value })} />
      </label>
    </>
  );

  function batchChoice(row: ExpenseRow) {
    if (!batch || method === 'cash_book') return null;
    const blocked = batch.blockedReason(row);
    if (blocked === undefined) return null;
    const id = row.source.type === 'open-item' ? row.source.item.openItemId : '';
    return (
      <label className="expense-row-select" title={blocked ?? 'Für Sammelzahlung auswählen'}>
        <input
          type="checkbox"
          aria-label="Für Sammelzahlung"
          checked={batch.selectedIds.includes(id)}
          disabled={blocked !== null}
          onChange={(e) => batch.onToggle(row, e.target.checked)}
        />
        <span aria-hidden="true">Sammelzahlung</span>
      </label>
    );
  }

  function menuFor(row: ExpenseRow) {
    if (!onMenuAction) return null;
    const offered = rowMenuActions(row, method).filter((action) => menuActions?.includes(action));
    if (offered.length === 0) return null;
    return (
      <ActionMenu
        label={`Weitere Aktionen ${row.reference}`}
        items={offered.map((action) => ({ label: MENU_LABELS[action], onSelect: () => onMenuAction(row, action) }))}
      />
    );
  }

  const tableRows = shown.map((row) => ({
    key: row.key,
    cells: [
      row.kind,
      row.supplier,
      row.reference,
      formatShortDate(row.date),
      <span className="amount-value">{formatMoney(row.amountMinor)}</span>,
      <StatusBadge label={row.status} tone={statusTone(row.status)} />,
      <div className="expense-row-actions">
        {batchChoice(row) || menuFor(row) ? (
          <div className="expense-row-tools">
            {batchChoice(row)}
            {menuFor(row)}
          </div>
        ) : null}
        {rowActions(row, method).map((action) => {
          const busy = action === 'finalize' && finalizingId === row.documentId;
          return (
            <button
              key={action}
              type="button"
              data-tone={action === 'finalize' ? 'primary' : undefined}
              disabled={busy || (action === 'finalize' && finalizingId !== null)}
              onClick={() => onAction(row, action)}
            >
              {busy ? 'Wird gebucht …' : ACTION_LABELS[action]}
            </button>
          );
        })}
      </div>,
    ],
  }));

  return (
    <section className="desktop-panel expense-worklist" aria-labelledby="expense-worklist-heading">
      <div className="panel-heading">
        <h2 id="expense-worklist-heading">Ausgaben</h2>
        <p>Lieferantenrechnungen, direkte und private Ausgaben sowie Gutschriften werden lokal verarbeitet.</p>
      </div>
      <WorklistTableToolbar
        query={filter.search}
        onQueryChange={(search) => set({ search })}
        filters={[
          { label: 'Art', control: select(filter.kind, 'Alle Arten', kinds, (kind) => set({ kind }), 'Art') },
          { label: 'Status', control: select(filter.status, 'Alle Status', statuses, (status) => set({ status }), 'Status') },
        ]}
        activeFilters={activeFilterChips(filter)}
        onResetFilters={() => setFilter((f) => ({ ...NO_FILTER, search: f.search }))}
        sortControl={
          <select value={sort} onChange={(e) => setSort(e.target.value as ExpenseSort)} aria-label="Sortierung">
            {SORT_OPTIONS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        }
        allFiltersPanel={allFilters}
      />
      {toolbarExtra}
      <DenseTable
        columns={['Art', 'Lieferant', 'Referenz', 'Datum', 'Betrag', 'Status', 'Aktion']}
        rows={tableRows}
        emptyMessage="Keine Ausgaben für diese Auswahl vorhanden."
      />
    </section>
  );
}
