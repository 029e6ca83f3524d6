// The journal of definitive entries: the filters sent to the back end, the
// local search and sort, and the table, which renders only the rows in its
// frame so that a whole year stays quick to open, filter and scroll.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import { MarkIcon } from '../kit/MarkIcon';
import { StatusBadge, WindowedTable, formatCount, formatFullDate, formatShortDate } from '../kit';
import type { WindowedColumn } from '../kit';
import {
  accountLabel,
  moneyText,
  postingText,
  prepareSearch,
  searchJournal,
  shownReference,
  sortByDate,
  statusBadge,
  type ChartAccount,
  type JournalEntry,
  type JournalFilter,
} from './journalLogic';

const JOURNAL_HEADING =
  'Journal: Betrag, Datum und Kontierung bleiben unveränderbar. Titel, Referenz und Notiz können im offenen Geschäftsjahr nachvollziehbar korrigiert werden. Storniert wird ausschliesslich über eine Gegenbuchung.';

// The amount column holds a six-figure amount and widens for a larger one;
// in a narrow window the text columns give way first, so date, amount and
// status stay in view beside the pinned menu, and below a frame of 720
// pixels the posting (also in the entry's details) gives its room to the
// entry's text, which would otherwise be cut to a few characters.
const COLUMNS: WindowedColumn[] = [
  { label: 'Datum', width: '84px' },
  { label: 'Buchung' },
  { label: 'Kontierung', width: '24%', hideBelow: 720 },
  { label: 'Betrag', width: '124px', align: 'right' },
  { label: 'Status', width: '96px' },
  { label: 'Aktion', width: '64px', pinned: true },
];

// Two text lines (the description above its reference, debit above credit)
// and the 40-pixel menu button fit this height.
const ROW_HEIGHT = 58;

/** At most this much of a long description names a row for assistive technology. */
const LABEL_CHARACTERS = 120;

export interface JournalTableProps {
  /** The listing's entries that are not drafts. */
  journal: JournalEntry[];
  accounts: ChartAccount[];
  filter: JournalFilter;
  onFilterChange: (change: (filter: JournalFilter) => JournalFilter) => void;
  loading: boolean;
  selectedId: string | null;
  onSelect: (entry: JournalEntry) => void;
  onOpen: (entry: JournalEntry) => void;
  rowActions: (entry: JournalEntry) => ReactNode;
}

const without = <K extends keyof JournalFilter>(filter: JournalFilter, key: K): JournalFilter => {
  const rest = { ...filter };
  delete rest[key];
  return rest;
};

function JournalTableView(props: JournalTableProps) {
  const { journal, accounts, filter, onFilterChange, loading } = props;
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<'desc' | 'asc'>('desc');
  // Filtered at once with each keystroke: the texts are lowered ahead and a
  // longer search only narrows the last result, so this stays quick on a
  // whole year (a deferred render was seen to wait for seconds in an idle page).
  const searched = search;
  const sorted = useMemo(() => sortByDate(journal, sort), [journal, sort]);
  // Typing on narrows the last result: a longer search finds a subset of it.
  const lastSearch = useRef<{ source: JournalEntry[]; needle: string; found: JournalEntry[] } | null>(null);
  const shown = useMemo(() => {
    const needle = searched.trim().toLowerCase();
    const last = lastSearch.current;
    const from = last && last.source === sorted && last.needle !== '' && needle.startsWith(last.needle) ? last.found : sorted;
    const found = searchJournal(from, searched);
    lastSearch.current = { source: sorted, needle, found };
    return found;
  }, [sorted, searched]);
  useEffect(() => prepareSearch(journal), [journal]);

  const setKey = <K extends keyof JournalFilter>(key: K, value: string) =>
    onFilterChange((current) => (value ? { ...without(current, key), [key]: value } : without(current, key)));

  return (
    <section className="journal-panel" aria-label="Journal">
      <header>
        <p>{JOURNAL_HEADING}</p>
        <span className="journal-count">{formatCount(shown.length, 'Eintrag', 'Einträge')}</span>
      </header>
      <div className="journal-filters">
        <label className="field">
          <span>Suche</span>
          <input value={search} onChange={(e) => setSearch(e.target.value)} />
        </label>
        <label className="field">
          <span>Konto</span>
          <select value={filter.accountId ?? ''} onChange={(e) => setKey('accountId', e.target.value)}>
            <option value="">Alle Konten</option>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {accountLabel(a)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>Status</span>
          <select value={filter.status ?? ''} onChange={(e) => setKey('status', e.target.value)}>
            <option value="">Alle Status</option>
            <option value="posted">Gebucht</option>
            <option value="reversed">Storniert</option>
          </select>
        </label>
        <label className="field">
          <span>Von</span>
          <input type="date" value={filter.from ?? ''} onChange={(e) => setKey('from', e.target.value)} />
        </label>
        <label className="field">
          <span>Bis</span>
          <input type="date" value={filter.to ?? ''} onChange={(e) => setKey('to', e.target.value)} />
        </label>
        {filter.from && <span className="chip">Ab: {formatFullDate(filter.from)}</span>}
        {filter.to && <span className="chip">Bis: {formatFullDate(filter.to)}</span>}
        <button type="button" onClick={() => onFilterChange(() => ({}))}>
          Zurücksetzen
        </button>
        <label className="field">
          <span>Sortierung</span>
          <select value={sort} onChange={(e) => setSort(e.target.value as 'asc' | 'desc')}>
            <option value="desc">Datum absteigend</option>
            <option value="asc">Datum aufsteigend</option>
          </select>
        </label>
      </div>
      <WindowedTable
        label="Journalbuchungen"
        className="journal-table"
        columns={COLUMNS}
        items={shown}
        itemKey={(entry) => entry.id}
        rowHeight={ROW_HEIGHT}
        scrollResetKey={`${searched}\u0000${sort}`}
        emptyMessage={loading ? 'Journal wird geladen …' : 'Keine Buchungen für diese Auswahl.'}
        rowLabel={(entry) => `${formatShortDate(entry.bookedOn)} ${entry.description.slice(0, LABEL_CHARACTERS)}`}
        selectedKey={props.selectedId}
        onSelect={props.onSelect}
        onOpen={props.onOpen}
        renderCells={(entry) => {
          const posting = postingText(entry);
          const badge = statusBadge(entry.status);
          const reference = shownReference(entry);
          return [
            formatShortDate(entry.bookedOn),
            <>
              <span className="ui-table-line" title={entry.description}>
                {entry.attachmentCount > 0 && (
                  <span
                    aria-label={`${entry.attachmentCount} ${entry.attachmentCount === 1 ? 'Beleg vorhanden' : 'Belege vorhanden'}`}
                  >
                    <MarkIcon name="paperclip" size={13} />{' '}
                  </span>
                )}
                {entry.description}
              </span>
              {reference && (
                <small className="ui-table-line" title={reference}>
                  {reference}
                </small>
              )}
            </>,
            <>
              <small className="ui-table-line">{posting.debit}</small>
              <small className="ui-table-line">{posting.credit}</small>
            </>,
            <span className="amount-value">{moneyText(entry.totalMinor)}</span>,
            <StatusBadge label={badge.label} tone={badge.tone} />,
            props.rowActions(entry),
          ];
        }}
      />
    </section>
  );
}

/** Renders again only when its own inputs change, not on every keystroke elsewhere on the screen. */
export const JournalTable = memo(JournalTableView);
