import type { FiscalYearItem } from './types';

export interface FiscalYearSwitcherProps {
  fiscalYears: readonly FiscalYearItem[];
  disabled?: boolean;
  onActivateFiscalYear: (fiscalYearId: string) => void;
}

export function FiscalYearSwitcher({ fiscalYears, disabled = false, onActivateFiscalYear }: FiscalYearSwitcherProps) {
  const activeIndex = fiscalYears.findIndex((year) => year.isActiveWorkingYear);
  return (
    <label className="desktop-topbar-fiscal-year">
      <span className="desktop-topbar-fiscal-year-label">Geschäftsjahr</span>
      <select
        aria-label="Geschäftsjahr wählen"
        value={activeIndex >= 0 ? String(activeIndex) : ''}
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
