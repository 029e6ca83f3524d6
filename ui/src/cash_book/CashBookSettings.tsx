import './cashBook.css';
import { useEffect, useId, useState } from 'react';
import { Notice, formatMoney, formatShortDate } from '../kit';
import { errorText } from '../errorText';
import { ClosingYearNotice } from '../year_end/ClosingYearNotice';
import { useModuleData } from '../frame/useModuleData';
import { OPENING_TEXTS, amountFieldText, parseOpeningBalance } from './cashBook';
import type { CashBookOpeningBalanceSettings } from './cashBook';

/** The accounting repository methods the section calls. */
export interface CashBookSettingsRepository {
  getCashBookOpeningBalanceSettings: () => Promise<CashBookOpeningBalanceSettings>;
  setCashBookOpeningBalance: (amountMinor: number) => Promise<unknown>;
}

export interface CashBookSettingsProps {
  repository: CashBookSettingsRepository;
  generation: number;
  tenantId: string | null | undefined;
}

const LOAD_FAILED = 'Kassenbuch-Einstellungen konnten nicht geladen werden.';
const SAVE_FAILED = 'Eröffnungsbestand konnte nicht gespeichert werden.';

/**
 * The opening date as shown: "YYYY-MM-DD" as day.month.two-digit year; any
 * other text a browser can read as a date in that form for Europe/Zurich;
 * anything else unchanged.
 */
export function openingDateText(value: string): string {
  if (/^\d{4}-\d{2}-\d{2}$/.test(value)) return formatShortDate(value);
  const time = Date.parse(value);
  if (value.trim() === '' || Number.isNaN(time)) return value;
  return new Intl.DateTimeFormat('de-CH', { timeZone: 'Europe/Zurich', day: '2-digit', month: '2-digit', year: '2-digit' }).format(
    new Date(time),
  );
}

/** The form of the opening balance: filled with the stored amount (remounted when it changes). */
function OpeningBalanceForm({ stored, onSave }: { stored: number | null; onSave: (amountMinor: number) => Promise<void> }) {
  const [amount, setAmount] = useState(stored === null ? '' : amountFieldText(stored));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const fieldId = useId();

  const save = async () => {
    if (saving) return;
    setError('');
    const parsed = parseOpeningBalance(amount);
    if (!parsed.ok) {
      setError(parsed.error);
      return;
    }
    setSaving(true);
    try {
      await onSave(parsed.value);
    } catch (failure) {
      setError(errorText(failure, SAVE_FAILED));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className="cash-book-opening-form"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <label className="field" htmlFor={fieldId}>
        <span>Eröffnungsbestand (CHF)</span>
      </label>
      <input
        id={fieldId}
        inputMode="decimal"
        value={amount}
        aria-invalid={error !== '' || undefined}
        aria-describedby={error ? `${fieldId}-error` : undefined}
        onChange={(e) => setAmount(e.target.value)}
      />
      {error ? (
        <Notice kind="error" id={`${fieldId}-error`}>
          {error}
        </Notice>
      ) : null}
      <button type="submit" data-tone="primary" disabled={saving}>
        {saving ? 'Speichert …' : 'Eröffnungsbestand speichern'}
      </button>
    </form>
  );
}

/** The confirmation of a saved opening balance, with the amount the store holds. */
export function savedText(amountMinor: number): string {
  return `Der Eröffnungsbestand von ${formatMoney(amountMinor)} wurde gespeichert.`;
}

/** "Kassenbuch": the opening balance of the year's cash account, set while no movement exists. */
export function CashBookSettings({ repository, generation, tenantId }: CashBookSettingsProps) {
  const settings = useModuleData<CashBookOpeningBalanceSettings>(
    () => repository.getCashBookOpeningBalanceSettings(),
    LOAD_FAILED,
    [repository, generation, tenantId],
  );
  // The amount of the last save, for its confirmation; another tenant or sign-in forgets it.
  const [saved, setSaved] = useState<number | null>(null);
  useEffect(() => setSaved(null), [repository, generation, tenantId]);

  if (settings.error && !settings.data)
    return (
      // While the working year's close waits for its archive, the refusal says so (and leads there).
      <ClosingYearNotice text={settings.error}>
        <Notice kind="error" as="div" reach="none">
          {settings.error}
        </Notice>
      </ClosingYearNotice>
    );
  if (!settings.data) return <p role="status">Kassenbuch-Einstellungen werden geladen …</p>;
  const data = settings.data;
  const stored = data.openingBalanceMinor ?? null;

  // A failure is the form's; the settings are loaded again only after a save,
  // which then confirms the amount the store now holds.
  const save = async (amountMinor: number) => {
    setSaved(null);
    await repository.setCashBookOpeningBalance(amountMinor);
    await settings.reload();
    setSaved(amountMinor);
  };

  return (
    <section className="cash-book-settings" aria-label="Kassenbuch Eröffnungsbestand">
      <p className="section-kicker">Kassenbuch</p>
      <h3>Kassenbuch</h3>
      <p>Der Eröffnungsbestand entspricht dem tatsächlich vorhandenen Bargeldbestand zu Beginn des Kassenbuchs. Er ist keine Einnahme.</p>
      <dl className="cash-book-facts">
        <div>
          <dt>Kasse</dt>
          <dd>{data.cashAccountLabel}</dd>
        </div>
        <div>
          <dt>Geschäftsjahr</dt>
          <dd>{data.fiscalYearLabel}</dd>
        </div>
        <div>
          <dt>Eröffnungsdatum</dt>
          <dd>{openingDateText(data.openingDate)}</dd>
        </div>
      </dl>
      {settings.error ? (
        <Notice kind="error" as="div">
          {settings.error}
        </Notice>
      ) : null}
      {saved !== null && !settings.error ? <Notice kind="status">{savedText(stored ?? saved)}</Notice> : null}
      {data.canEdit ? (
        <>
          <dl className="cash-book-facts">
            <div>
              <dt>Gespeicherter Eröffnungsbestand</dt>
              <dd className="amount-value">{stored === null ? 'Noch nicht erfasst' : formatMoney(stored)}</dd>
            </div>
          </dl>
          <OpeningBalanceForm key={String(stored)} stored={stored} onSave={save} />
        </>
      ) : (
        <dl className="cash-book-facts cash-book-locked">
          <div>
            <dt>Eröffnungsbestand</dt>
            <dd>{stored === null ? '–' : formatMoney(stored)}</dd>
          </div>
          <div>
            <dt>Nicht mehr änderbar</dt>
            <dd>{data.blockReason ?? 'Der Eröffnungsbestand kann derzeit nicht geändert werden.'}</dd>
          </div>
        </dl>
      )}
    </section>
  );
}

export { OPENING_TEXTS };
