import { useState } from 'react';
import { formatMoney } from '../kit/money';
import type { LocalAccount } from '../repositories/commandContract';
import { WorkpaperAmountField } from './WorkpaperAmountField';
import {
  KIND_OPTIONS,
  METHOD_FIELDS,
  WORKPAPER_TEXTS,
  calculationEdit,
  formulaInFrancs,
  isBlank,
  judgedEdit,
  methodOptions,
  statusLabel,
} from './workpaperLogic';
import type { WorkItem, WorkpaperItemState } from './workpaperLogic';

// One position of the workpaper: what is written off and how, the
// proposal the back end computed, the judgement (take the proposal, confirm
// another amount with a reason, or settle without booking), the accounts of
// the booking draft, and, once a draft exists, its link, discard and notes.

export interface WorkpaperItemCardProps {
  item: WorkItem;
  state: WorkpaperItemState | undefined;
  accounts: LocalAccount[];
  saving: boolean;
  /** A step change or an action under way, whose answer replaces the form: the fields wait for it. */
  acting: boolean;
  readOnly: boolean;
  dirty: boolean;
  canBook: boolean;
  onChange: (item: WorkItem) => void;
  onRemove: () => void;
  onAction: (action: 'draft' | 'note' | 'discard', note?: string) => Promise<boolean>;
  onOpenJournal?: () => void;
}

function proposalText(item: WorkItem, state: WorkpaperItemState | undefined, dirty: boolean): string {
  if (dirty) return WORKPAPER_TEXTS.proposalPending;
  const calculation = state?.calculation;
  if (!calculation) return state?.calculationError ?? '';
  return (
    `Vorschlag: ${formatMoney(calculation.amountMinor)}. ${formulaInFrancs(item, calculation.formula)}. ` +
    `Verfügbarer Buchwert: ${formatMoney(calculation.limitMinor)}.` +
    (calculation.capped ? ' Der Vorschlag wurde auf diesen Buchwert begrenzt.' : '') +
    ' Technisch berechnet, fachlich durch Sie zu prüfen.'
  );
}

function AccountSelect({
  label,
  value,
  accounts,
  disabled,
  onChange,
}: {
  label: string;
  value: string;
  accounts: LocalAccount[];
  disabled: boolean;
  onChange: (value: string) => void;
}) {
  return (
    <label className="field">
      {label}
      <select aria-label={label} value={value} disabled={disabled} onChange={(event) => onChange(event.target.value)}>
        <option value="">Bitte auswählen</option>
        {accounts.map((account) => (
          <option key={account.id} value={account.id}>
            {`${account.number} – ${account.name}`}
          </option>
        ))}
        {value && !accounts.some((account) => account.id === value) ? <option value={value}>{value}</option> : null}
      </select>
    </label>
  );
}

export function WorkpaperItemCard(props: WorkpaperItemCardProps) {
  const { item, state, accounts, saving, acting, readOnly, dirty, canBook, onChange, onAction, onOpenJournal } = props;
  const [addition, setAddition] = useState('');
  const linked = Boolean(state?.journalEntryId);
  const status = state?.status ?? 'open';
  const title = `${item.description || 'Neue Position'} · ${statusLabel(status)}`;
  // An autosave locks no field (what is typed meanwhile is kept and saved next); an action does.
  const locked = acting || readOnly || linked;
  const calculation = dirty ? null : state?.calculation ?? null;
  const methodFields = METHOD_FIELDS[item.calculation.method] ?? [];

  return (
    <article className="year-end-item-card" aria-label={title} data-status={status}>
      <h3>{title}</h3>
      <fieldset className="year-end-item-form" disabled={locked}>
        <label className="field year-end-wide">
          Beschreibung
          <input aria-label="Beschreibung" value={item.description} onChange={(event) => onChange(judgedEdit(item, { description: event.target.value }))} />
        </label>
        <label className="field">
          Art
          <select aria-label="Art" value={item.kind} onChange={(event) => onChange(judgedEdit(item, { kind: event.target.value }))}>
            {KIND_OPTIONS.map((kind) => (
              <option key={kind.value} value={kind.value}>
                {kind.label}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          Referenz
          <input aria-label="Referenz" value={item.reference} onChange={(event) => onChange(judgedEdit(item, { reference: event.target.value }))} />
        </label>
        <label className="field year-end-wide">
          Notiz / Begründung
          <textarea aria-label="Notiz / Begründung" rows={2} value={item.note} onChange={(event) => onChange(judgedEdit(item, { note: event.target.value }))} />
        </label>
        <WorkpaperAmountField
          label="Aktueller Buchwert (CHF)"
          value={item.calculation.bookValueMinor}
          onChange={(value) => onChange(calculationEdit(item, 'bookValueMinor', value))}
        />
        <WorkpaperAmountField
          label="Restwert (CHF)"
          value={item.calculation.residualMinor}
          onChange={(value) => onChange(calculationEdit(item, 'residualMinor', value))}
        />
        <label className="field">
          Methode
          <select
            aria-label="Methode"
            value={item.calculation.method}
            onChange={(event) => onChange(calculationEdit(item, 'method', event.target.value))}
          >
            {methodOptions(item.kind).map((method) => (
              <option key={method.value} value={method.value}>
                {method.label}
              </option>
            ))}
          </select>
        </label>
        {methodFields.map((field) => (
          <WorkpaperAmountField
            key={`${item.calculation.method}:${field.key}`}
            label={field.label}
            months={field.months}
            value={item.calculation[field.key] as number | null}
            onChange={(value) => onChange(calculationEdit(item, field.key, value))}
          />
        ))}
        <p className="year-end-proposal year-end-wide" aria-live="polite">
          {proposalText(item, state, dirty)}
        </p>
        <div className="year-end-item-actions year-end-wide">
          <button
            type="button"
            disabled={dirty || !calculation}
            onClick={() =>
              calculation &&
              onChange({ ...item, confirmedMinor: calculation.amountMinor, acceptedKey: calculation.key, decision: 'ready' })
            }
          >
            Vorschlag übernehmen
          </button>
        </div>
        <WorkpaperAmountField
          label="Bestätigter Betrag (CHF)"
          value={item.confirmedMinor}
          onChange={(value) => onChange(judgedEdit(item, { confirmedMinor: value }))}
        />
        <label className="field">
          Begründung der Abweichung
          <input
            aria-label="Begründung der Abweichung"
            value={item.overrideReason}
            onChange={(event) => onChange(judgedEdit(item, { overrideReason: event.target.value }))}
          />
        </label>
        <div className="year-end-item-actions year-end-wide">
          <button
            type="button"
            disabled={dirty || !calculation || item.confirmedMinor === null || item.confirmedMinor === 0}
            onClick={() => calculation && onChange({ ...item, acceptedKey: calculation.key, decision: 'ready' })}
          >
            Betrag bestätigen
          </button>
        </div>
        <AccountSelect
          label="Sollkonto"
          value={item.debitAccountId}
          accounts={accounts}
          disabled={locked}
          onChange={(value) => onChange({ ...item, debitAccountId: value })}
        />
        <AccountSelect
          label="Habenkonto"
          value={item.creditAccountId}
          accounts={accounts}
          disabled={locked}
          onChange={(value) => onChange({ ...item, creditAccountId: value })}
        />
        <label className="field">
          Buchungsdatum
          <input aria-label="Buchungsdatum" type="date" value={item.bookedOn} onChange={(event) => onChange({ ...item, bookedOn: event.target.value })} />
        </label>
        <div className="year-end-item-actions year-end-wide">
          <button
            type="button"
            disabled={isBlank(item.description) || isBlank(item.note)}
            onClick={() => onChange({ ...item, decision: 'no_booking', acceptedKey: null })}
          >
            Ohne Buchung erledigen
          </button>
          <button type="button" onClick={props.onRemove}>
            Position entfernen
          </button>
        </div>
      </fieldset>
      {linked ? (
        <div className="year-end-item-link">
          <p>
            Verknüpfter Journaleintrag: <code>{state?.journalEntryId}</code>
          </p>
          <div className="year-end-item-actions">
            {onOpenJournal ? (
              <button type="button" disabled={saving || readOnly} onClick={onOpenJournal}>
                Journal öffnen
              </button>
            ) : null}
            {status === 'draft' ? (
              <button type="button" disabled={saving || readOnly} onClick={() => void onAction('discard')}>
                Eigenen ungebuchten Entwurf verwerfen
              </button>
            ) : null}
            {status === 'reversed' ? (
              <button
                type="button"
                disabled={saving || readOnly}
                onClick={() => onChange({ ...item, decision: 'no_booking' })}
              >
                Stornierte Position ohne weitere Buchung erledigen
              </button>
            ) : null}
          </div>
          <div className="year-end-note-addition">
            <label className="field">
              Ergänzende Notiz
              <input aria-label="Ergänzende Notiz" value={addition} disabled={acting || readOnly} onChange={(event) => setAddition(event.target.value)} />
            </label>
            <button
              type="button"
              disabled={saving || readOnly || isBlank(addition)}
              onClick={async () => {
                if (await onAction('note', addition)) setAddition('');
              }}
            >
              Notiz ergänzen
            </button>
          </div>
        </div>
      ) : (
        <div className="year-end-item-actions">
          <button
            type="button"
            data-tone="primary"
            disabled={
              saving ||
              readOnly ||
              dirty ||
              !canBook ||
              status !== 'ready' ||
              item.debitAccountId === '' ||
              item.creditAccountId === ''
            }
            onClick={() => void onAction('draft')}
          >
            Buchungsentwurf erstellen
          </button>
        </div>
      )}
      {state && state.notes.length > 0 ? (
        <ul className="year-end-item-notes" aria-label="Notizen">
          {state.notes.map((note, index) => (
            <li key={`${note.createdAt}:${index}`}>{`${note.text} · ${note.author} · ${note.createdAt}`}</li>
          ))}
        </ul>
      ) : null}
    </article>
  );
}
