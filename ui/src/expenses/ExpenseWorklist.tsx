import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { ActionMenu, StatusBadge, WindowedTable, WorklistTableToolbar, formatCount, formatMoney, formatShortDate, useFocusFallback } from '../kit';
import type { WindowedColumn } from '../kit';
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
  /** A closed year's list: each row only opens, nothing is booked from it. */
  readOnly?: boolean;
}

export const ACTION_LABELS: Record<RowAction, string> = {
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

// The action column is pinned at the right edge of the table's frame and as
// wide as the widest actions among the listed rows need (the batch choice,
// the menu and the buttons of one line); the other columns share what is
// left down to their least widths, below which the table scrolls sideways in
// its frame. At 1280 × 800 a list with every kind of row fits its frame.
const INFO_COLUMNS: WindowedColumn[] = [
  { label: 'Art', width: '104px' },
  { label: 'Lieferant' },
  { label: 'Referenz' },
  { label: 'Datum', width: '76px' },
  { label: 'Betrag', width: '116px', align: 'right' },
  { label: 'Status', width: '100px' },
];
// In a narrow panel a row is one text column (who, above what and which
// reference), the date, the amount and the status, and its actions are
// "Öffnen" and the menu, which takes the others: it fits the panel without
// scrolling sideways.
const COMPACT_COLUMNS: WindowedColumn[] = [
  { label: 'Beleg' },
  { label: 'Datum', width: '76px' },
  { label: 'Betrag', width: '108px', align: 'right' },
  { label: 'Status', width: '96px' },
];
/** Below this panel width the worklist is laid out compact. */
const COMPACT_BELOW = 860;
/** The least width of the columns beside the actions. */
const INFO_MIN_WIDTH = 590;
// Button widths at the compact font: its label, its padding and border.
const buttonWidth = (label: string) => Math.ceil(label.length * 6.5) + 18;
const MENU_WIDTH = 40;
const CHOICE_WIDTH = 16;
const GAP = 6;
const CELL_PADDING = 21;
const LEAST_ACTION_WIDTH = 96;
// One line of buttons of the compact height, or an amount above its invoice amount.
const ROW_HEIGHT = 48;
/** At most this much of a long reference names a row for assistive technology. */
const LABEL_CHARACTERS = 120;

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
  readOnly = false,
}: ExpenseWorklistProps) {
  const [filter, setFilter] = useState<ExpenseFilter>(NO_FILTER);
  // A booked row's "Definitiv buchen" goes away: the list keeps the focus.
  const panel = useRef<HTMLElement>(null);
  useFocusFallback(panel);
  const [compact, setCompact] = useState(false);
  useLayoutEffect(() => {
    const element = panel.current;
    if (!element) return undefined;
    const measure = () => setCompact(element.clientWidth > 0 && element.clientWidth < COMPACT_BELOW);
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  // The actions shown as buttons; in the compact layout the others go into the menu.
  const offeredOf = (row: ExpenseRow) => rowActions(row, method).filter((action) => !readOnly || action === 'open');
  const buttonsOf = (row: ExpenseRow) => offeredOf(row).filter((action) => !compact || action === 'open');
  const movedOf = (row: ExpenseRow) => (compact ? offeredOf(row).filter((action) => action !== 'open') : []);
  const [sort, setSort] = useState<ExpenseSort>('date-desc');
  const set = (patch: Partial<ExpenseFilter>) => setFilter((f) => ({ ...f, ...patch }));
  const shown = useMemo(() => sortRows(filterRows(rows, filter), sort), [rows, filter, sort]);
  const kinds = optionsOf(rows, 'kind');
  const statuses = optionsOf(rows, 'status');
  const suppliers = optionsOf(rows, 'supplier');
  const batchShown = Boolean(batch) && method !== 'cash_book';
  const actionWidth = useMemo(() => {
    let widest = LEAST_ACTION_WIDTH;
    for (const row of shown) {
      const parts = buttonsOf(row).map((action) => buttonWidth(ACTION_LABELS[action]));
      if (movedOf(row).length > 0 || (onMenuAction && rowMenuActions(row, method).some((action) => menuActions?.includes(action))))
        parts.push(MENU_WIDTH);
      if (batchShown && batch?.blockedReason(row) !== undefined) parts.push(CHOICE_WIDTH);
      const width = CELL_PADDING + parts.reduce((sum, part) => sum + part, 0) + GAP * Math.max(0, parts.length - 1);
      if (width > widest) widest = width;
    }
    return widest;
    // The batch's reason depends on the choice, not on whether a row may join it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shown, method, onMenuAction, menuActions, batchShown, compact, readOnly]);
  const columns = useMemo<WindowedColumn[]>(
    () => [...(compact ? COMPACT_COLUMNS : INFO_COLUMNS), { label: 'Aktion', width: `${actionWidth}px`, pinned: true }],
    [actionWidth, compact],
  );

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
      </label>
    );
  }

  function menuFor(row: ExpenseRow) {
    const offered = onMenuAction ? rowMenuActions(row, method).filter((action) => menuActions?.includes(action)) : [];
    const moved = movedOf(row);
    if (offered.length === 0 && moved.length === 0) return null;
    return (
      <ActionMenu
        label={`Weitere Aktionen ${row.reference}`}
        items={[
          ...moved.map((action) => ({
            label: ACTION_LABELS[action],
            disabled: action === 'finalize' && finalizingId !== null,
            onSelect: () => onAction(row, action),
          })),
          ...offered.map((action) => ({ label: MENU_LABELS[action], onSelect: () => onMenuAction?.(row, action) })),
        ]}
      />
    );
  }

  const renderCells = (row: ExpenseRow) => {
    const tools = [batchChoice(row), menuFor(row)].filter(Boolean);
    // A long text is cut in its row; its whole text is the cell's title and in the details.
    const who = row.supplier === '—' ? row.kind : row.supplier;
    const reference = row.detail ? `${row.reference} – ${row.detail}` : row.reference;
    const what = row.supplier === '—' ? reference : `${reference} · ${row.kind}`;
    const texts = compact
      ? [
          <>
            <span className="ui-table-line" title={who}>
              {who}
            </span>
            <small className="ui-table-line" title={what}>
              {what}
            </small>
          </>,
        ]
      : [
          row.kind,
          <span className="ui-table-line" title={row.supplier}>
            {row.supplier}
          </span>,
          <span className="ui-table-line" title={reference}>
            {row.reference}
          </span>,
        ];
    return [
      ...texts,
      formatShortDate(row.date),
      <span className="expense-amount">
        <span className="amount-value">{formatMoney(row.amountMinor)}</span>
        {row.invoiceMinor !== null ? (
          <small className="ui-table-line" title="Rechnungsbetrag">
            von {formatMoney(row.invoiceMinor)}
          </small>
        ) : null}
      </span>,
      <span className="expense-status">
        <StatusBadge label={row.status} tone={statusTone(row.status)} />
        {row.archived ? (
          <small className="expense-archived" title="Archivierter Beleg">
            Archiviert
          </small>
        ) : null}
      </span>,
      <div className="expense-row-actions">
        {tools.length > 0 ? <span className="expense-row-tools">{tools}</span> : null}
        {buttonsOf(row).map((action) => {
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
    ];
  };

  return (
    <section ref={panel} className="desktop-panel expense-worklist" aria-labelledby="expense-worklist-heading">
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
      <div className="expense-worklist-bar">
        <span className="expense-worklist-count">{formatCount(shown.length, 'Ausgabe', 'Ausgaben')}</span>
        {toolbarExtra}
      </div>
      <WindowedTable
        label="Ausgaben"
        className="expense-worklist-table"
        columns={columns}
        items={shown}
        itemKey={(row) => row.key}
        rowHeight={ROW_HEIGHT}
        minWidth={compact ? undefined : `${INFO_MIN_WIDTH + actionWidth}px`}
        scrollResetKey={`${filter.search}\u0000${sort}`}
        emptyMessage="Keine Ausgaben für diese Auswahl vorhanden."
        rowLabel={(row) => `${row.kind} ${row.reference.slice(0, LABEL_CHARACTERS)} ${row.status}`}
        onOpen={(row) => {
          if (row.documentId) onAction(row, 'open');
        }}
        renderCells={renderCells}
      />
    </section>
  );
}
