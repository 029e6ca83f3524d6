import { useEffect, useId, useRef, useState } from 'react';
import type { KeyboardEvent } from 'react';
import { isBlank } from './controlled';

export interface AccountPickerEntry {
  number: string;
  name: string;
  label: string;
  onSelect: () => void;
  disabled?: boolean;
  disabledReason?: string;
}

export interface AccountPickerProps {
  accounts: AccountPickerEntry[];
  label?: string;
  query?: string;
  compact?: boolean;
  selectedLabel?: string;
}

const lower = (text: string) => text.trim().toLocaleLowerCase('de-CH');

export function AccountPicker({
  accounts,
  label = 'Kontonummer – Kontobezeichnung',
  query = '',
  compact = false,
  selectedLabel,
}: AccountPickerProps) {
  const [search, setSearch] = useState(query);
  const [open, setOpen] = useState(false);
  const listId = useId();
  const searchId = useId();
  const trigger = useRef<HTMLButtonElement>(null);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (compact && open) input.current?.focus();
  }, [compact, open]);

  const needle = lower(search);
  const listed = accounts.filter((entry) => {
    if (entry.disabled && isBlank(entry.disabledReason)) return false;
    if (needle === '') return true;
    return [entry.number, entry.name, entry.label].some((field) => lower(field ?? '').includes(needle));
  });

  const choose = (entry: AccountPickerEntry) => {
    entry.onSelect();
    setOpen(false);
    if (compact) trigger.current?.focus();
  };

  const content = (
    <>
      <div className="ui-account-picker-search">
        <label className="visually-hidden" htmlFor={searchId}>
          Konten suchen
        </label>
        <input
          id={searchId}
          ref={input}
          type="search"
          placeholder="Nummer oder Kontobezeichnung"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          onKeyDown={(event) => {
            // Enter chooses the only account the search leaves; it never submits the form around.
            if (event.key === 'Enter') {
              event.preventDefault();
              const choosable = listed.filter((entry) => !entry.disabled);
              if (choosable.length === 1) choose(choosable[0]);
              return;
            }
            if (compact && event.key === 'Escape') {
              setOpen(false);
              trigger.current?.focus();
            }
          }}
        />
      </div>
      <ul role="listbox" id={listId} aria-label={label}>
        {listed.length === 0 ? <li>Keine Konten verfügbar.</li> : null}
        {listed.map((entry) => (
          <li key={entry.label}>
            <button
              type="button"
              role="option"
              aria-selected={selectedLabel !== undefined && entry.label === selectedLabel}
              disabled={entry.disabled}
              onClick={() => choose(entry)}
            >
              {entry.label}
            </button>
            {entry.disabled ? <small>{entry.disabledReason}</small> : null}
          </li>
        ))}
      </ul>
    </>
  );

  const onTriggerKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      setOpen(true);
    } else if (event.key === 'Escape') {
      setOpen(false);
    }
  };

  return (
    <section className={compact ? 'ui-account-picker is-compact' : 'ui-account-picker'} aria-label={label}>
      {compact ? (
        <>
          <button
            type="button"
            ref={trigger}
            role="combobox"
            className="ui-account-picker-trigger"
            aria-haspopup="listbox"
            aria-controls={listId}
            aria-expanded={open}
            onClick={() => setOpen(!open)}
            onKeyDown={onTriggerKey}
          >
            {selectedLabel || 'Konto wählen'}
          </button>
          {open ? <div className="ui-account-picker-popover">{content}</div> : null}
        </>
      ) : (
        content
      )}
    </section>
  );
}
