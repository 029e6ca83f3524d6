import { useId, useRef, useState } from 'react';
import { errorText } from '../errorText';
import { focusUntouchedSince } from '../kit';

export interface SupplierOption {
  contactId: string;
  displayName: string;
}

export interface SupplierChooserProps {
  suppliers: unknown;
  value: string;
  onChange: (contactId: string) => void;
  /** Present when the dialog offers to create a supplier. */
  onCreate?: (displayName: string) => Promise<unknown>;
  disabled?: boolean;
  onNotice?: (text: string) => void;
  onError?: (text: string) => void;
}

export function supplierOptions(suppliers: unknown): SupplierOption[] {
  if (!Array.isArray(suppliers)) return [];
  return (suppliers as SupplierOption[]).filter((s) => s && typeof s.contactId === 'string');
}

const lower = (text: string) => text.toLocaleLowerCase('de-CH');

/**
 * "Lieferant suchen", "Lieferant *" and, when offered, "Neuer Lieferant" with
 * "+ Neuer Lieferant": the search narrows the list to display names
 * containing the text; a created supplier is selected at once.
 */
export function SupplierChooser({ suppliers, value, onChange, onCreate, disabled, onNotice, onError }: SupplierChooserProps) {
  const [search, setSearch] = useState('');
  const [newName, setNewName] = useState('');
  const [creating, setCreating] = useState(false);
  const [created, setCreated] = useState<SupplierOption[]>([]);
  const id = useId();
  const select = useRef<HTMLSelectElement>(null);
  const listed = [...supplierOptions(suppliers), ...created.filter((c) => !supplierOptions(suppliers).some((s) => s.contactId === c.contactId))];
  const needle = lower(search.trim());
  const shown = listed.filter((s) => s.contactId === value || needle === '' || lower(s.displayName).includes(needle));

  const create = async () => {
    if (!onCreate) return;
    const name = newName.trim();
    const origin = document.activeElement;
    setCreating(true);
    try {
      const answer = (await onCreate(name)) as SupplierOption;
      setCreated((list) => [...list, answer]);
      onChange(answer.contactId);
      // A name typed anew while this one was created stays.
      setNewName((typed) => (typed.trim() === name ? '' : typed));
      // The button is locked again with the name cleared: the focus goes to
      // the supplier chosen, unless the user went on to another control.
      if (focusUntouchedSince(origin)) select.current?.focus();
      onNotice?.(`${answer.displayName} wurde angelegt und ausgewählt.`);
    } catch (failure) {
      onError?.(errorText(failure, 'Lieferant konnte nicht angelegt werden.'));
    } finally {
      setCreating(false);
    }
  };

  return (
    <fieldset className="supplier-chooser" disabled={disabled}>
      <label className="field" htmlFor={`${id}-search`}>
        <span>Lieferant suchen</span>
        <input id={`${id}-search`} placeholder="Name eingeben" value={search} onChange={(e) => setSearch(e.target.value)} />
      </label>
      <label className="field" htmlFor={`${id}-select`}>
        <span>Lieferant *</span>
        <select ref={select} id={`${id}-select`} value={value} onChange={(e) => onChange(e.target.value)}>
          <option value="">Lieferant wählen</option>
          {shown.map((s) => (
            <option key={s.contactId} value={s.contactId}>
              {s.displayName}
            </option>
          ))}
        </select>
      </label>
      {onCreate ? (
        <div className="field supplier-chooser-new">
          <label htmlFor={`${id}-new`}>
            <span>Neuer Lieferant</span>
          </label>
          <input id={`${id}-new`} placeholder="Firmenname" value={newName} onChange={(e) => setNewName(e.target.value)} />
          <button type="button" onClick={() => void create()} disabled={creating || newName.trim() === ''}>
            + Neuer Lieferant
          </button>
        </div>
      ) : null}
    </fieldset>
  );
}
