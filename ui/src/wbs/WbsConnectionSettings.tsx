import { useCallback, useState } from 'react';
import type { FormEvent } from 'react';
import { errorText } from '../errorText';
import { useModuleData } from '../frame/useModuleData';
import { Notice } from '../kit';
import type { WbsConnectionRequest, WbsConnectionStatusRecord } from '../repositories/commandContract';
import './wbs.css';

// The body of the settings section "WBS Connect": the state of the tenant's
// WBS connection and, for a user with the review permission, the form that
// proves the five credentials by a live login and keeps them sealed on this
// device. Nothing entered is ever shown again; the status carries a fixed mask.

export const WBS_CONNECTION_TEXTS = {
  loading: 'WBS-Verbindung wird geladen …',
  loadFailed: 'Der WBS-Verbindungsstatus konnte nicht geladen werden.',
  kicker: 'WBS Connect',
  heading: 'WBS-Verbindung',
  intro: 'WBS bleibt führend. Vantorine verwendet die Zugangsdaten nur für die lokale, schreibgeschützte Synchronisation.',
  configured: 'WBS-Verbindung eingerichtet',
  lastSynced: ' · zuletzt synchronisiert: ',
  lastError: 'Letzte Synchronisation: ',
  notConfigured: 'Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.',
  noReview: 'Für das Einrichten oder Ändern der WBS-Verbindung ist die Berechtigung «Prüfen» erforderlich.',
  submit: 'Verbindung prüfen und speichern',
  submitting: 'Verbindung wird geprüft …',
  saved: 'Die WBS-Verbindung wurde geprüft und verschlüsselt auf diesem Gerät gespeichert.',
  saveFailed: 'Die WBS-Verbindung konnte nicht gespeichert werden.',
};

export type WbsConnectionStatus = WbsConnectionStatusRecord;

export type WbsConnectionInput = WbsConnectionRequest;

export interface WbsConnectionRepository {
  getConnectionStatus: () => Promise<unknown>;
  saveConnection: (input: WbsConnectionInput) => Promise<unknown>;
}

const EMPTY_FORM: WbsConnectionInput = { companyId: '', appKey: '', appSecret: '', username: '', password: '' };

const FIELDS: Array<{ key: keyof WbsConnectionInput; label: string; type: 'text' | 'password'; autoComplete: string }> = [
  { key: 'companyId', label: 'WBS-Unternehmens-ID', type: 'text', autoComplete: 'off' },
  { key: 'appKey', label: 'App-Key', type: 'password', autoComplete: 'off' },
  { key: 'appSecret', label: 'App-Secret', type: 'password', autoComplete: 'off' },
  { key: 'username', label: 'WBS-Benutzername', type: 'text', autoComplete: 'username' },
  { key: 'password', label: 'WBS-Passwort', type: 'password', autoComplete: 'current-password' },
];

function statusOf(answer: unknown): WbsConnectionStatus | null {
  if (!answer || typeof answer !== 'object') return null;
  const s = answer as WbsConnectionStatus;
  return typeof s.configured === 'boolean' ? s : null;
}

/** Seconds since 1970 as the store keeps them, shown as day, month and two-digit year in Zurich time. */
export function formatSyncDate(seconds: string): string {
  const value = Number(seconds);
  if (!/^\d+$/.test(seconds) || !Number.isFinite(value)) return seconds;
  return new Intl.DateTimeFormat('de-CH', {
    timeZone: 'Europe/Zurich',
    day: '2-digit',
    month: '2-digit',
    year: '2-digit',
  }).format(new Date(value * 1000));
}

/** "WBS-Verbindung eingerichtet", the last sync date when there is one, then the full stop. */
export function connectionStatusLine(status: WbsConnectionStatus): string {
  if (!status.configured) return WBS_CONNECTION_TEXTS.notConfigured;
  const synced = status.lastSyncedAt ? `${WBS_CONNECTION_TEXTS.lastSynced}${formatSyncDate(status.lastSyncedAt)}` : '';
  return `${WBS_CONNECTION_TEXTS.configured}${synced}.`;
}

export interface WbsConnectionSettingsProps {
  repository: WbsConnectionRepository;
  accountingPermissions: string[];
  sessionGeneration: number;
  tenantId: string;
}

export function WbsConnectionSettings(props: WbsConnectionSettingsProps) {
  // Another sign-in or tenant starts afresh: nothing typed, no notice, and an
  // answer still on its way lands on a part that is gone.
  return <ConnectionPart key={`${props.sessionGeneration}:${props.tenantId}`} {...props} />;
}

function ConnectionPart({ repository, accountingPermissions }: WbsConnectionSettingsProps) {
  const loadStatus = useCallback(async () => {
    const next = statusOf(await repository.getConnectionStatus());
    if (!next) throw WBS_CONNECTION_TEXTS.loadFailed;
    return next;
  }, [repository]);
  const loaded = useModuleData(loadStatus, WBS_CONNECTION_TEXTS.loadFailed, [loadStatus]);
  // The status a save answered with, in place of the loaded one.
  const [savedStatus, setSavedStatus] = useState<WbsConnectionStatus | null>(null);
  const status = savedStatus ?? loaded.data;
  const loadError = loaded.error;
  const [form, setForm] = useState<WbsConnectionInput>(EMPTY_FORM);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');

  if (loadError) {
    return (
      <Notice kind="error" reach="none">
        {loadError}
      </Notice>
    );
  }
  if (!status) return <p role="status">{WBS_CONNECTION_TEXTS.loading}</p>;

  const canConfigure = accountingPermissions.includes('review');

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setError('');
    setSuccess('');
    try {
      // Sent as entered: the service sees exactly what was typed.
      const next = statusOf(await repository.saveConnection({ ...form }));
      if (next) setSavedStatus(next);
      setForm(EMPTY_FORM);
      setSuccess(WBS_CONNECTION_TEXTS.saved);
    } catch (failure: unknown) {
      setError(errorText(failure, WBS_CONNECTION_TEXTS.saveFailed));
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="wbs-connection-settings">
      <div className="wbs-connection-heading">
        <span className="wbs-kicker">{WBS_CONNECTION_TEXTS.kicker}</span>
        <h3>{WBS_CONNECTION_TEXTS.heading}</h3>
        <p>{WBS_CONNECTION_TEXTS.intro}</p>
      </div>
      <p className="wbs-connection-status" role="status" data-configured={status.configured ? 'true' : 'false'}>
        {connectionStatusLine(status)}
      </p>
      {status.configured && status.lastErrorMessage ? (
        <Notice kind="warning">
          {WBS_CONNECTION_TEXTS.lastError}
          {status.lastErrorMessage}
        </Notice>
      ) : null}
      {error ? (
        <Notice kind="error">
          {error}
        </Notice>
      ) : null}
      {success ? (
        <Notice kind="status">
          {success}
        </Notice>
      ) : null}
      {canConfigure ? (
        <form className="wbs-connection-form" aria-label={WBS_CONNECTION_TEXTS.heading} onSubmit={(e) => void submit(e)}>
          {FIELDS.map((field) => (
            <label className="field" key={field.key}>
              <span>{field.label}</span>
              <input
                name={field.key}
                type={field.type}
                required
                autoComplete={field.autoComplete}
                spellCheck={false}
                value={form[field.key]}
                disabled={saving}
                onChange={(e) => {
                  const value = e.target.value;
                  setForm((f) => ({ ...f, [field.key]: value }));
                }}
              />
            </label>
          ))}
          <div className="wbs-connection-actions">
            <button type="submit" data-tone="primary" disabled={saving}>
              {saving ? WBS_CONNECTION_TEXTS.submitting : WBS_CONNECTION_TEXTS.submit}
            </button>
          </div>
        </form>
      ) : (
        <Notice kind="status" live="off">
          {WBS_CONNECTION_TEXTS.noReview}
        </Notice>
      )}
    </div>
  );
}
