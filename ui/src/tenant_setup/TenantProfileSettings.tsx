import type { AccountingRepository } from '../repositories/accountingRepository';
import { useRunAction } from '../frame/runAction';
import { Notice } from '../kit/Notice';
import { useCallback, useState } from 'react';
import type { FormEvent } from 'react';
import { useModuleData } from '../frame/useModuleData';
import { ACCOUNTING_METHODS, ORGANIZATION_FORMS, labelOf } from './setupTexts';
import type { TenantSetupSettings } from '../repositories/commandContract';

// The settings section "Mandant & Buchhaltungsart": the tenant's profile and
// the accounting method of the working year. The legal form is shown but not
// edited, because the stored chart template was chosen for it.

export type TenantSettings = TenantSetupSettings;

/** The accounting repository methods this section calls. */
export type TenantSettingsRepository = Pick<
  AccountingRepository,
  'getTenantSetupSettings' | 'updateTenantProfile' | 'updateTenantAccountingSetup'
>;

export const tenantProfileSection = {
  id: 'tenant-profile',
  category: 'company',
  title: 'Mandant & Buchhaltungsart',
  description: 'Name, Adresse und Buchhaltungsart des Mandanten',
} as const;

const TEXT = {
  loading: 'Mandanteneinstellungen werden geladen …',
  loadFailed: 'Die Mandanteneinstellungen konnten nicht geladen werden.',
  saveFailed: 'Die Mandanteneinstellungen konnten nicht gespeichert werden.',
  saved: 'Gespeichert.',
  name: 'Name des Mandanten',
  address: 'Adresse',
  postalCode: 'PLZ',
  locality: 'Ort',
  country: 'Land',
  form: 'Organisationsform',
  vat: 'MWST',
  notLiable: 'Nicht MWST-pflichtig',
  currency: 'Währung',
  method: 'Buchhaltungsart',
  saveProfile: 'Stammdaten speichern',
  saveMethod: 'Buchhaltungsart ändern',
  readOnly: 'Für Änderungen ist die Berechtigung «Prüfen» erforderlich.',
};

function settingsOf(answer: unknown): TenantSettings | null {
  if (!answer || typeof answer !== 'object') return null;
  const s = answer as TenantSettings;
  return typeof s.tenantId === 'string' ? s : null;
}

const orNull = (text: string) => (text.trim() === '' ? null : text);

const formOf = (settings: TenantSettings) => ({
  displayName: settings.displayName ?? '',
  address: settings.address ?? '',
  postalCode: settings.postalCode ?? '',
  locality: settings.locality ?? '',
  country: settings.country ?? '',
});

export function TenantProfileSettings({
  repository,
  generation,
  tenantId,
}: {
  repository: TenantSettingsRepository;
  generation: number;
  tenantId: string;
}) {
  const load = useCallback(async () => {
    const next = settingsOf(await repository.getTenantSetupSettings());
    if (!next) throw TEXT.loadFailed;
    return next;
  }, [repository]);
  // Another sign-in or tenant loads afresh; the forms stand only beside the answer they were filled from.
  const loaded = useModuleData(load, TEXT.loadFailed, [load, generation, tenantId]);
  if (loaded.error) return <p role="alert">{loaded.error}</p>;
  if (!loaded.data) return <p role="status">{TEXT.loading}</p>;
  return <ProfileForms repository={repository} loaded={loaded.data} />;
}

function ProfileForms({ repository, loaded }: { repository: TenantSettingsRepository; loaded: TenantSettings }) {
  const [settings, setSettings] = useState<TenantSettings>(loaded);
  const [form, setForm] = useState(() => formOf(loaded));
  const [method, setMethod] = useState(loaded.accountingMethod ?? '');
  const saving = useRunAction({ onStart: () => setNotice('') });
  const { working: busy, error } = saving;
  // The notices stand above both forms; a refusal scrolls into view and takes the focus.
  const [notice, setNotice] = useState('');

  function take(next: TenantSettings) {
    setSettings(next);
    setForm(formOf(next));
    setMethod(next.accountingMethod ?? '');
  }

  async function run(work: () => Promise<unknown>) {
    await saving.runAction(TEXT.saveFailed, async () => {
      const next = settingsOf(await work());
      if (next) take(next);
      setNotice(TEXT.saved);
    });
  }

  const locked = !settings.canEdit || busy;

  function saveProfile(event: FormEvent) {
    event.preventDefault();
    void run(() =>
      repository.updateTenantProfile({
        displayName: form.displayName,
        address: orNull(form.address),
        postalCode: orNull(form.postalCode),
        locality: orNull(form.locality),
        country: orNull(form.country),
      }),
    );
  }

  function saveMethod(event: FormEvent) {
    event.preventDefault();
    void run(() => repository.updateTenantAccountingSetup({ accountingMethod: method }));
  }

  const field = (key: keyof typeof form, label: string) => (
    <label>
      {label}
      <input
        value={form[key]}
        disabled={locked}
        onChange={(e) => setForm((current) => ({ ...current, [key]: e.target.value }))}
      />
    </label>
  );

  return (
    <div className="tenant-profile-settings">
      {!settings.canEdit ? <p role="note">{TEXT.readOnly}</p> : null}
      {error ? (
        <Notice kind="error">
          {error}
        </Notice>
      ) : null}
      {notice ? (
        <Notice kind="status">
          {notice}
        </Notice>
      ) : null}
      <form aria-label={TEXT.saveProfile} onSubmit={saveProfile}>
        {field('displayName', TEXT.name)}
        {field('address', TEXT.address)}
        {field('postalCode', TEXT.postalCode)}
        {field('locality', TEXT.locality)}
        {field('country', TEXT.country)}
        <dl>
          <dt>{TEXT.form}</dt>
          <dd>{labelOf(ORGANIZATION_FORMS, settings.organizationForm)}</dd>
          <dt>{TEXT.currency}</dt>
          <dd>{settings.baseCurrency ?? 'CHF'}</dd>
          <dt>{TEXT.vat}</dt>
          <dd>{settings.vatStatus === 'not_liable' ? TEXT.notLiable : (settings.vatStatus ?? '')}</dd>
        </dl>
        <button type="submit" data-tone="primary" disabled={locked}>
          {TEXT.saveProfile}
        </button>
      </form>
      <form aria-label={TEXT.saveMethod} onSubmit={saveMethod}>
        <label>
          {TEXT.method}
          <select value={method} disabled={locked} onChange={(e) => setMethod(e.target.value)}>
            {ACCOUNTING_METHODS.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </label>
        <button type="submit" data-tone="primary" disabled={locked || method === (settings.accountingMethod ?? '')}>
          {TEXT.saveMethod}
        </button>
      </form>
    </div>
  );
}
