import type { FiscalYearItem } from './types';

export interface FiscalYearSwitcherProps {
  fiscalYears: readonly FiscalYearItem[];
  disabled?: boolean;
  /** A closed year shown for reading: the switch shows it as the chosen one. */
  viewedFiscalYearId?: string | null;
  onActivateFiscalYear: (fiscalYearId: string) => void;
}

export function FiscalYearSwitcher({
  fiscalYears,
  disabled = false,
  viewedFiscalYearId = null,
  onActivateFiscalYear,
}: FiscalYearSwitcherProps) {
  const activeIndex = fiscalYears.findIndex((year) => year.isActiveWorkingYear);
  const viewedIndex = viewedFiscalYearId === null ? -1 : fiscalYears.findIndex((year) => year.fiscalYearId === viewedFiscalYearId);
  const shownIndex = viewedIndex >= 0 ? viewedIndex : activeIndex;
  return (
    <label className="desktop-topbar-fiscal-year">
      <span className="desktop-topbar-fiscal-year-label">Geschäftsjahr</span>
      <select
        aria-label="Geschäftsjahr wählen"
        value={shownIndex >= 0 ? String(shownIndex) : ''}
        disabled={activeIndex < 0 || disabled}
        onChange={(event) => {
          const year = fiscalYears[Number(event.target.value)];
          if (event.target.value !== '' && year) onActivateFiscalYear(year.fiscalYearId);
        }}
      >
        {activeIndex < 0 ? <option value="" hidden /> : null}
        {fiscalYears.map((year, index) => (
          <option key={year.fiscalYearId} value={String(index)}>
            {String(year.startsOn ?? '').slice(0, 4)}
            {year.status === 'closed' ? ' · geschlossen' : ''}
          </option>
        ))}
      </select>
    </label>
  );
}
