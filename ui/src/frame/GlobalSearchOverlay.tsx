import { formatMoney } from '../kit/money';
import { formatShortDate } from '../kit/dates';
import { searchGroupOrder } from './search';
import type { SearchRecord } from './search';

export interface GlobalSearchOverlayProps {
  results: readonly SearchRecord[];
  activeIndex: number;
  onActiveIndexChange: (index: number) => void;
  onSelect: (result: SearchRecord) => void;
}

export function GlobalSearchOverlay({ results, activeIndex, onActiveIndexChange, onSelect }: GlobalSearchOverlayProps) {
  return (
    <section className="desktop-global-search-overlay" role="listbox" aria-label="Suchergebnisse">
      {results.length === 0 ? (
        <p className="desktop-global-search-empty">Keine lokalen Treffer.</p>
      ) : (
        searchGroupOrder.map((group) => {
          const members = results
            .map((result, index) => ({ result, index }))
            .filter(({ result }) => result.group === group);
          if (members.length === 0) return null;
          return (
            <div key={group} className="desktop-global-search-group" role="group" aria-label={group}>
              <strong>{group}</strong>
              {members.map(({ result, index }) => (
                <button
                  key={result.id}
                  type="button"
                  role="option"
                  className="desktop-global-search-result"
                  aria-selected={index === activeIndex}
                  onMouseEnter={() => onActiveIndexChange(index)}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => onSelect(result)}
                >
                  <span className="desktop-global-search-result-copy">
                    <b>{result.label}</b>
                    {result.context ? <small>{result.context}</small> : null}
                  </span>
                  <span className="desktop-global-search-result-meta">
                    {result.occurredOn ? <time dateTime={result.occurredOn}>{formatShortDate(result.occurredOn)}</time> : null}
                    {typeof result.amountMinor === 'number' ? <b>{formatMoney(result.amountMinor)}</b> : null}
                    {result.status ? <em>{result.status}</em> : null}
                  </span>
                </button>
              ))}
            </div>
          );
        })
      )}
    </section>
  );
}
