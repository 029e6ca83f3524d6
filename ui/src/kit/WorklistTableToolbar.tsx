import { useId } from 'react';
import { MarkIcon } from './MarkIcon';
import type { ReactNode } from 'react';
import { useControllableFlag } from './controlled';

export interface WorklistFilter {
  label: string;
  control: ReactNode;
}

export interface WorklistTableToolbarProps {
  query: string;
  onQueryChange: (query: string) => void;
  filters?: WorklistFilter[];
  activeFilters?: string[];
  onResetFilters?: () => void;
  sortControl?: ReactNode;
  onOpenAllFilters?: () => void;
  onOpenColumns?: () => void;
  onCreate?: () => void;
  allFiltersPanel?: ReactNode;
  allFiltersOpen?: boolean;
  onAllFiltersOpenChange?: (open: boolean) => void;
}

export function WorklistTableToolbar({
  query,
  onQueryChange,
  filters = [],
  activeFilters = [],
  onResetFilters,
  sortControl,
  onOpenAllFilters,
  onOpenColumns,
  onCreate,
  allFiltersPanel,
  allFiltersOpen,
  onAllFiltersOpenChange,
}: WorklistTableToolbarProps) {
  const [panelOpen, setPanelOpen] = useControllableFlag(allFiltersOpen, false, onAllFiltersOpenChange);
  const searchId = useId();
  const hasPanel = allFiltersPanel !== undefined && allFiltersPanel !== null;
  const allFiltersEnabled = hasPanel || typeof onOpenAllFilters === 'function';
  return (
    <div className="ui-worklist-table-toolbar-wrap">
      <div className="ui-worklist-table-toolbar" aria-label="Tabellenwerkzeuge">
        <div className="ui-worklist-search">
          <label className="visually-hidden" htmlFor={searchId}>
            Suchen in Tabelle
          </label>
          <span aria-hidden="true">⌕</span>
          <input
            id={searchId}
            type="search"
            placeholder="Suchen in Tabelle …"
            value={query}
            onChange={(event) => onQueryChange(event.target.value)}
          />
        </div>
        {filters.map((filter) => (
          // The label wraps the control, so the hidden text names it.
          <label key={filter.label} className="ui-worklist-toolbar-filter">
            <span className="visually-hidden">{filter.label}</span>
            {filter.control}
          </label>
        ))}
        {activeFilters.length > 0 ? (
          <div className="ui-worklist-active-filters">
            {activeFilters.map((text) => (
              <span key={text}>{text}</span>
            ))}
            {onResetFilters ? (
              <button type="button" onClick={onResetFilters}>
                Filter zurücksetzen
              </button>
            ) : null}
          </div>
        ) : null}
        <button
          type="button"
          disabled={!allFiltersEnabled}
          aria-expanded={allFiltersEnabled ? panelOpen : undefined}
          onClick={() => {
            setPanelOpen(!panelOpen);
            onOpenAllFilters?.();
          }}
        >
          Alle Filter
        </button>
        {onOpenColumns ? (
          <button type="button" onClick={onOpenColumns}>
            Spalten
          </button>
        ) : null}
        {sortControl !== undefined && sortControl !== null ? (
          <div className="ui-worklist-toolbar-sort">
            <span>Sortierung</span>
            {sortControl}
          </div>
        ) : null}
        {onCreate ? (
          <button type="button" data-tone="primary" onClick={onCreate}>
            <MarkIcon name="plus" /> Neu
          </button>
        ) : null}
      </div>
      {panelOpen && hasPanel ? <section className="ui-worklist-all-filters">{allFiltersPanel}</section> : null}
    </div>
  );
}
