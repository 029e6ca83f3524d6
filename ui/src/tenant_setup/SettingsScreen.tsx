import './tenantSetup.css';
import { useEffect, useState } from 'react';
import type { ComponentType, ReactNode } from 'react';
import { ChartSettings, chartSettingsSection } from '../chart/ChartSettings';
import { FiscalYearSettings, fiscalYearSettingsSection } from '../fiscal_years/FiscalYearSettings';
import type { SettingsScreenProps } from '../frame/moduleSlots';
import type { ModuleId } from '../frame/modules';
import { PortableBackupSettings, portableBackupSection } from '../portable_backup/PortableBackupSettings';
import { NOT_SERVED_TEXT } from '../errorText';
import { TenantProfileSettings, tenantProfileSection } from './TenantProfileSettings';
import { ErrorBoundary } from '../kit/ErrorBoundary';
import { Notice } from '../kit/Notice';
import { CashBookSettings } from '../cash_book/CashBookSettings';
import { WbsConnectionSettings } from '../wbs/WbsConnectionSettings';
import { YearEndSection } from '../year_end/YearEndSection';

// The settings page: categories, each with its sections. The sections of
// other subsystems plug in by id; a section without a body keeps its place
// with title and description.

export type SettingsCategoryId = 'company' | 'accounting' | 'integrations' | 'user';

export interface SettingsSectionBodyProps extends SettingsScreenProps {
  onNavigate: (target: string) => void;
}

export type SettingsSectionBodies = Partial<Record<string, ComponentType<SettingsSectionBodyProps>>>;

interface SectionSpec {
  id: string;
  category: SettingsCategoryId;
  title: string;
  description: string;
}

const CATEGORY_TITLES: Record<SettingsCategoryId, string> = {
  company: 'Unternehmen',
  accounting: 'Buchhaltung',
  integrations: 'Integrationen',
  user: 'Benutzer',
};

function categoryDescription(category: SettingsCategoryId, method: string | null): string {
  switch (category) {
    case 'company':
      return 'Mandant und Datensicherung';
    case 'accounting':
      return method === 'cash_book' ? 'Kontenplan, Geschäftsjahre und Kassenbuch' : 'Kontenplan und Geschäftsjahre';
    case 'integrations':
      return 'WBS Connect';
    case 'user':
      return 'Persönliche Einstellungen';
  }
}

function sectionsFor(method: string | null): SectionSpec[] {
  const sections: SectionSpec[] = [
    { ...tenantProfileSection },
    { ...portableBackupSection },
    { ...chartSettingsSection },
    { ...fiscalYearSettingsSection },
  ];
  if (method === 'cash_book')
    sections.push({ id: 'cash-book', category: 'accounting', title: 'Kassenbuch', description: 'Eröffnungsbestand des lokalen Kassenbuchs' });
  sections.push(
    { id: 'wbs-connect', category: 'integrations', title: 'WBS Connect', description: 'Schreibgeschützte lokale WBS-Synchronisation' },
    { id: 'user-profile', category: 'user', title: 'Benutzereinstellungen', description: 'Persönlicher Name und Profilbild' },
  );
  return sections;
}

/** Where an action key of another screen leads: a settings category, or a module. */
const ACTION_CATEGORY: Record<string, SettingsCategoryId> = {
  open_setup: 'company',
  open_accounts: 'accounting',
  open_vat: 'accounting',
};
const ACTION_MODULE: Record<string, string> = {
  open_journal: 'accounting',
  open_accounting: 'accounting',
  open_payments: 'expenses-receipts',
  open_expenses: 'expenses-receipts',
  open_income: 'sales-wbs',
};

export function createSettingsScreen(bodies: SettingsSectionBodies = {}) {
  return function SettingsScreen(props: SettingsScreenProps) {
    const [category, setCategory] = useState<SettingsCategoryId>('company');
    const [sectionRequest, setSectionRequest] = useState<{ id: string } | null>(null);
    // The chart's panels read what they may change for the active year: a year-end step or an
    // activation changes that year, so they load again.
    const [activeYearChanges, setActiveYearChanges] = useState(0);
    const yearEndCompleted = async (confirmation?: string) => {
      await props.onYearEndCompleted(confirmation);
      setActiveYearChanges((n) => n + 1);
    };
    const fiscalYearsChanged = async () => {
      await props.onFiscalYearsChanged?.();
      setActiveYearChanges((n) => n + 1);
    };
    const sections = sectionsFor(props.accountingMethod);

    // A link to a section: its category is shown, then the section scrolls into view.
    useEffect(() => {
      if (!sectionRequest) return;
      document.querySelector(`[data-section="${sectionRequest.id}"]`)?.scrollIntoView?.({ block: 'start' });
    }, [sectionRequest]);

    // A section another screen asked for (its link to the chart's roles, for one).
    const requested = props.sectionRequest;
    useEffect(() => {
      if (!requested) return;
      navigate(requested.id);
      props.onSectionRequestConsumed?.();
      // Once per request.
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, [requested?.requestId]);

    const navigate = (target: string) => {
      const section = sections.find((s) => s.id === target);
      if (section) {
        setCategory(section.category);
        setSectionRequest({ id: section.id });
        return;
      }
      const toCategory = ACTION_CATEGORY[target];
      if (toCategory) {
        setCategory(toCategory);
        return;
      }
      props.onNavigateToModule((ACTION_MODULE[target] ?? target) as ModuleId);
    };

    function body(id: string): ReactNode {
      const Body = bodies[id];
      if (Body) return <Body {...props} onNavigate={navigate} />;
      switch (id) {
        case 'tenant-profile':
          return (
            <TenantProfileSettings
              repository={props.accountingRepository}
              generation={props.sessionGeneration}
              tenantId={props.tenantId}
            />
          );
        case 'account-plan':
          return (
            <ChartSettings
              key={activeYearChanges}
              repository={props.accountingRepository}
              accountingPermissions={props.accountingPermissions}
              generation={props.sessionGeneration}
              tenantId={props.tenantId}
              onAccountsChanged={props.onAccountsChanged}
            />
          );
        case 'fiscal-years':
          return (
            <FiscalYearSettings
              repository={props.accountingRepository}
              accountingPermissions={props.accountingPermissions}
              generation={props.sessionGeneration}
              tenantId={props.tenantId}
              yearEndRepository={props.yearEndRepository}
              YearEndPanel={YearEndSection}
              onYearEndCompleted={yearEndCompleted}
              onFiscalYearActivated={fiscalYearsChanged}
              onNavigateToModule={navigate}
            />
          );
        case 'data-backup':
          return (
            <PortableBackupSettings
              repository={props.portableBackupRepository}
              canManage={props.accountingPermissions.includes('review')}
              sessionGeneration={props.sessionGeneration}
              tenantId={props.tenantId}
            />
          );
        case 'cash-book':
          return (
            <CashBookSettings repository={props.accountingRepository} generation={props.sessionGeneration} tenantId={props.tenantId} />
          );
        case 'wbs-connect':
          return (
            <WbsConnectionSettings
              repository={props.wbsRepository}
              accountingPermissions={props.accountingPermissions}
              sessionGeneration={props.sessionGeneration}
              tenantId={props.tenantId}
            />
          );
        case 'user-profile':
          return props.userProfilePanel;
        default:
          return (
            <Notice kind="status" live="off" className="module-placeholder" data-settings-section={id}>
              {NOT_SERVED_TEXT}
            </Notice>
          );
      }
    }

    const categories = Object.keys(CATEGORY_TITLES) as SettingsCategoryId[];
    return (
      <div className="settings-screen">
        {/* The page frame above names the page; the categories are its tabs. */}
        <div role="tablist" aria-label="Einstellungen" className="settings-tabs">
          {categories.map((c) => (
            <button
              key={c}
              type="button"
              role="tab"
              aria-selected={c === category}
              data-category={c}
              onClick={() => setCategory(c)}
            >
              {CATEGORY_TITLES[c]}
            </button>
          ))}
        </div>
        <p className="settings-category-description">{categoryDescription(category, props.accountingMethod)}</p>
        {sections
          .filter((s) => s.category === category)
          .map((s) => (
            <section key={s.id} data-section={s.id} aria-label={s.title}>
              <h2>{s.title}</h2>
              <p>{s.description}</p>
              <ErrorBoundary
                failText={`Der Bereich «${s.title}» konnte nicht angezeigt werden.`}
                resetKey={`${props.tenantId}:${props.sessionGeneration}`}
              >
                {body(s.id)}
              </ErrorBoundary>
            </section>
          ))}
      </div>
    );
  };
}

export const SettingsScreen = createSettingsScreen();

/** Every section id with its category, for tests and navigation. */
export function settingsSectionIds(method: string | null): Array<{ id: string; category: SettingsCategoryId }> {
  return sectionsFor(method).map(({ id, category }) => ({ id, category }));
}
