import './tenantSetup.css';
import { useMemo, useState } from 'react';
import type { FormEvent } from 'react';
import { errorText } from '../errorText';
import { useModuleData } from '../frame/useModuleData';
import { Notice } from '../kit/Notice';
import { WindowedTable } from '../kit/WindowedTable';
import { formatCount } from '../kit/counts';
import type { TenantSetupForm, TenantSetupWizardProps } from '../frame/moduleSlots';
import {
  ACCOUNTING_METHODS,
  CORPORATION_METHOD_TEXT,
  OPENING_ROUTES,
  ORGANIZATION_FORMS,
  PREVIEW_TEXT,
  STARTER_CHART_ID,
  methodAllowedFor,
  templateForm,
} from './setupTexts';
import { useChartPreview } from './useChartPreview';
import type { ChartPreview, ChartSelection } from './useChartPreview';

// The first set-up of a tenant: profile, first fiscal year, accounting method
// and chart (the built-in starter chart or a catalogue template, previewed
// before it is chosen). The whole form goes to the page frame at once; the
// back end writes everything in one step or nothing.

export interface ChartTemplateSummary {
  id: string;
  version: string;
  label: string;
  organizationForm: string;
}

/** The chart catalogue commands the wizard reads. */
export interface ChartCatalog {
  getChartTemplates: () => Promise<unknown>;
  previewChartTemplate: (selection: ChartSelection) => Promise<unknown>;
}

export interface WizardProps extends TenantSetupWizardProps {
  catalog?: ChartCatalog | null;
}

const TEXT = {
  title: 'Mandant einrichten',
  intro: 'Stammdaten, erstes Geschäftsjahr und Kontenplan festlegen.',
  profile: 'Stammdaten',
  name: 'Name des Mandanten',
  form: 'Organisationsform',
  formPlaceholder: 'Bitte auswählen',
  address: 'Adresse',
  postalCode: 'PLZ',
  locality: 'Ort',
  country: 'Land',
  year: 'Erstes Geschäftsjahr',
  startsOn: 'Beginn',
  endsOn: 'Ende',
  opening: 'Eröffnung',
  accounting: 'Buchhaltung',
  method: 'Buchhaltungsart',
  chart: 'Kontenplan',
  starter: 'Standard-Kontenplan (65 Konten)',
  submit: 'Mandant einrichten',
  submitting: 'Mandant wird eingerichtet …',
  failed: 'Der Mandant konnte nicht eingerichtet werden.',
  blocked: 'Diese Vorlage kann noch nicht übernommen werden.',
  partners: 'Gesellschafter',
  partnerName: 'Name',
  addPartner: 'Gesellschafter hinzufügen',
  removePartner: 'Gesellschafter entfernen',
};

// The equity accounts each partner of a partnership brings along.
const PARTNER_ROLES: ReadonlyArray<{ role: string; label: string }> = [
  { role: 'capital', label: 'Kapitalkonto' },
  { role: 'private', label: 'Privatkonto' },
  { role: 'result', label: 'Ergebniskonto' },
];

interface PartnerForm {
  key: number;
  name: string;
  accounts: Record<string, string>;
}

let nextPartnerKey = 1;
function emptyPartner(): PartnerForm {
  return { key: nextPartnerKey++, name: '', accounts: { capital: '', private: '', result: '' } };
}

/** Partners with a name, one entry per role whose account number is given. */
function partnerAccounts(partners: PartnerForm[]) {
  return partners
    .filter((p) => p.name.trim() !== '')
    .flatMap((p) =>
      PARTNER_ROLES.filter((r) => (p.accounts[r.role] ?? '').trim() !== '').map((r) => ({
        partnerName: p.name,
        role: r.role,
        accountNumber: p.accounts[r.role],
      })),
    );
}

function savedText(setup: WizardProps['existingSetup'], key: string, fallback: string): string {
  const value = setup?.[key];
  return typeof value === 'string' && value !== '' ? value : fallback;
}

function currentYear(): number {
  return new Date().getFullYear();
}

export function TenantSetupWizard({ displayName, existingSetup, onComplete, catalog }: WizardProps) {
  const year = currentYear();
  const [name, setName] = useState(displayName ?? '');
  const [organizationForm, setOrganizationForm] = useState('');
  const [address, setAddress] = useState('');
  const [postalCode, setPostalCode] = useState('');
  const [locality, setLocality] = useState('');
  const [country, setCountry] = useState('CH');
  const [startsOn, setStartsOn] = useState(savedText(existingSetup, 'startsOn', `${year}-01-01`));
  const [endsOn, setEndsOn] = useState(savedText(existingSetup, 'endsOn', `${year}-12-31`));
  const [openingRoute, setOpeningRoute] = useState(savedText(existingSetup, 'openingRoute', 'opening_balances_pending'));
  const [accountingMethod, setAccountingMethod] = useState(savedText(existingSetup, 'accountingMethod', 'accrual'));
  const [chartChoice, setChartChoice] = useState(savedText(existingSetup, 'chartTemplateId', STARTER_CHART_ID));
  // A failed look-up offers the starter chart only.
  const catalogue = useModuleData(catalog ? () => catalog.getChartTemplates() : null, '', [catalog]);
  const templates = Array.isArray(catalogue.data) ? (catalogue.data as ChartTemplateSummary[]) : [];
  const [partners, setPartners] = useState<PartnerForm[]>(() => [emptyPartner()]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // The refusal stands beside the button that was pressed and takes the focus
  // (however long the form above it); changing any field takes it away.


  const fitting = templates.filter((t) => organizationForm !== '' && t.organizationForm === templateForm(organizationForm));
  const chosenTemplate = fitting.find((t) => t.id === chartChoice) ?? null;
  const isPartnership = templateForm(organizationForm) === 'partnership';
  const partnerEntries = useMemo(() => (isPartnership ? partnerAccounts(partners) : []), [isPartnership, partners]);
  const selection = useMemo<ChartSelection | null>(
    () =>
      chosenTemplate
        ? {
            templateId: chosenTemplate.id,
            templateVersion: chosenTemplate.version,
            organizationForm,
            accountingMethod,
            vatMethod: 'none',
            vatTiming: null,
            partnerAccounts: partnerEntries,
          }
        : null,
    [chosenTemplate, organizationForm, accountingMethod, partnerEntries],
  );
  const preview = useChartPreview(catalog ? catalog.previewChartTemplate : null, selection);
  const blockers = preview.state === 'ready' ? (preview.chart.activationBlockers ?? []) : [];
  const templateNotReady = selection !== null && (preview.state !== 'ready' || blockers.length > 0);
  // A template says so among its blockers; the starter chart here, beside the method.
  const methodRefused = selection === null && !methodAllowedFor(organizationForm, accountingMethod);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError('');
    const form: TenantSetupForm = {
      displayName: name,
      organizationForm,
      address: address.trim() === '' ? null : address,
      postalCode: postalCode.trim() === '' ? null : postalCode,
      locality: locality.trim() === '' ? null : locality,
      country: country.trim() === '' ? null : country,
      startsOn,
      endsOn,
      openingRoute,
      chartTemplateId: selection ? selection.templateId : null,
      accountingMethod,
      chartSelection: selection,
      chartAccounts: selection && preview.state === 'ready' ? preview.chart.accounts : [],
    };
    try {
      await onComplete(form);
    } catch (failure) {
      setError(errorText(failure, TEXT.failed));
    } finally {
      setBusy(false);
    }
  }

  return (
    <form
      className="tenant-setup-wizard desktop-panel"
      aria-label={TEXT.title}
      onSubmit={submit}
      onChange={() => {
        if (error !== '') setError('');
      }}
    >
      <h1>{TEXT.title}</h1>
      <p>{TEXT.intro}</p>
      <fieldset>
        <legend>{TEXT.profile}</legend>
        <label>
          {TEXT.name}
          <input value={name} onChange={(e) => setName(e.target.value)} required />
        </label>
        <label>
          {TEXT.form}
          <select value={organizationForm} onChange={(e) => setOrganizationForm(e.target.value)} required>
            <option value="">{TEXT.formPlaceholder}</option>
            {ORGANIZATION_FORMS.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
        <label>
          {TEXT.address}
          <input value={address} onChange={(e) => setAddress(e.target.value)} />
        </label>
        <label>
          {TEXT.postalCode}
          <input value={postalCode} onChange={(e) => setPostalCode(e.target.value)} />
        </label>
        <label>
          {TEXT.locality}
          <input value={locality} onChange={(e) => setLocality(e.target.value)} />
        </label>
        <label>
          {TEXT.country}
          <input value={country} onChange={(e) => setCountry(e.target.value)} />
        </label>
      </fieldset>
      <fieldset>
        <legend>{TEXT.year}</legend>
        <label>
          {TEXT.startsOn}
          <input type="date" value={startsOn} onChange={(e) => setStartsOn(e.target.value)} required />
        </label>
        <label>
          {TEXT.endsOn}
          <input type="date" value={endsOn} onChange={(e) => setEndsOn(e.target.value)} required />
        </label>
        <div role="radiogroup" aria-label={TEXT.opening}>
          {OPENING_ROUTES.map((r) => (
            <label key={r.value}>
              <input
                type="radio"
                name="opening-route"
                value={r.value}
                checked={openingRoute === r.value}
                onChange={() => setOpeningRoute(r.value)}
              />
              {r.label}
            </label>
          ))}
        </div>
      </fieldset>
      <fieldset>
        <legend>{TEXT.accounting}</legend>
        <label>
          {TEXT.method}
          <select
            value={accountingMethod}
            aria-invalid={methodRefused || undefined}
            aria-describedby={methodRefused ? 'tenant-setup-method-refusal' : undefined}
            onChange={(e) => setAccountingMethod(e.target.value)}
          >
            {ACCOUNTING_METHODS.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </label>
        {methodRefused ? (
          <p id="tenant-setup-method-refusal" className="field-error tenant-setup-method-refusal" role="alert">
            {CORPORATION_METHOD_TEXT}
          </p>
        ) : null}
        <label>
          {TEXT.chart}
          <select value={chosenTemplate ? chosenTemplate.id : STARTER_CHART_ID} onChange={(e) => setChartChoice(e.target.value)}>
            <option value={STARTER_CHART_ID}>{TEXT.starter}</option>
            {fitting.map((t) => (
              <option key={t.id} value={t.id}>
                {t.label}
              </option>
            ))}
          </select>
        </label>
        {chosenTemplate && isPartnership ? (
          <PartnerEditor partners={partners} onChange={setPartners} />
        ) : null}
        {chosenTemplate || organizationForm === '' ? (
          <ChartPreviewView preview={preview} selected={chosenTemplate} />
        ) : null}
      </fieldset>
      <div className="tenant-setup-actions">
        <button type="submit" data-tone="primary" disabled={busy || organizationForm === '' || templateNotReady || methodRefused}>
          {busy ? TEXT.submitting : TEXT.submit}
        </button>
        {error ? (
          <Notice kind="error">
            {error}
          </Notice>
        ) : null}
      </div>
    </form>
  );
}

function PartnerEditor({ partners, onChange }: { partners: PartnerForm[]; onChange: (next: PartnerForm[]) => void }) {
  const update = (key: number, patch: (p: PartnerForm) => PartnerForm) =>
    onChange(partners.map((p) => (p.key === key ? patch(p) : p)));
  return (
    <div className="partner-editor" role="group" aria-label={TEXT.partners}>
      {partners.map((partner, index) => (
        <div key={partner.key} className="partner-row">
          <label>
            {`${TEXT.partnerName} ${index + 1}`}
            <input value={partner.name} onChange={(e) => update(partner.key, (p) => ({ ...p, name: e.target.value }))} />
          </label>
          {PARTNER_ROLES.map((r) => (
            <label key={r.role}>
              {`${r.label} ${index + 1}`}
              <input
                inputMode="numeric"
                maxLength={4}
                value={partner.accounts[r.role] ?? ''}
                onChange={(e) =>
                  update(partner.key, (p) => ({ ...p, accounts: { ...p.accounts, [r.role]: e.target.value } }))
                }
              />
            </label>
          ))}
          <button
            type="button"
            disabled={partners.length <= 1}
            onClick={() => onChange(partners.filter((p) => p.key !== partner.key))}
          >
            {`${TEXT.removePartner} ${index + 1}`}
          </button>
        </div>
      ))}
      <button type="button" onClick={() => onChange([...partners, emptyPartner()])}>
        {TEXT.addPartner}
      </button>
    </div>
  );
}

function ChartPreviewView({ preview, selected }: { preview: ChartPreview; selected: ChartTemplateSummary | null }) {
  if (!selected || preview.state === 'idle') return <p className="chart-preview-hint">{PREVIEW_TEXT.choose}</p>;
  if (preview.state === 'loading') return <p role="status">{PREVIEW_TEXT.loading}</p>;
  if (preview.state === 'failed')
    return <p role="alert">{preview.message.trim() !== '' ? preview.message : PREVIEW_TEXT.failed}</p>;
  const { chart } = preview;
  const blockers = chart.activationBlockers ?? [];
  return (
    <section className="chart-preview" aria-label={chart.label ?? selected.label}>
      <h3>
        {chart.label ?? selected.label}
        {blockers.length > 0 ? PREVIEW_TEXT.previewOnly : ''}
      </h3>
      <p>
        {PREVIEW_TEXT.version}
        {selected.version} · {formatCount(chart.accounts.length, 'Konto', PREVIEW_TEXT.accounts.trim())}
      </p>
      {blockers.map((b) => (
        <p key={b} role="alert">
          {b}
        </p>
      ))}
      <WindowedTable
        label={chart.label ?? selected.label}
        className="chart-preview-table"
        columns={[
          { label: PREVIEW_TEXT.columnNumber, width: '88px' },
          { label: PREVIEW_TEXT.columnName },
          { label: PREVIEW_TEXT.columnGroup, width: '34%' },
        ]}
        items={chart.accounts}
        itemKey={(a) => a.number}
        rowHeight={40}
        renderCells={(a) => [a.number, a.name, a.group]}
      />
    </section>
  );
}
