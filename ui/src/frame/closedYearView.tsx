// A closed year chosen in the year switch: it is never made the working year
// (the back end refuses to activate a year that is not open); the frame shows
// it for reading instead. The expenses page lists its documents through a read
// of their own (`getFiscalYearExpenseDocuments`), with no booking action.
import type { ComponentType } from 'react';
import { loadErrorText } from '../errorText';
import { refusalText } from '../fiscal_years/fiscalYearTexts';
import { ActionToolbar } from '../kit/ActionToolbar';
import { Notice } from '../kit/Notice';
import type { CreditorsRepository } from '../repositories/creditorsRepository';
import type { ExpenseActions, ExpensesScreenProps } from './moduleSlots';
import type { FiscalYearItem } from './types';
import { useModuleData } from './useModuleData';

export const CLOSED_YEAR_TEXTS = {
  viewing: (label: string, working: string | null) =>
    `Sie sehen das geschlossene Geschäftsjahr ${label}. Unter «Ausgaben» stehen seine Belege nur zur Ansicht; ` +
    (working ? `gebucht wird im Arbeitsjahr ${working}.` : 'gebucht wird im aktiven Arbeitsjahr.'),
  back: (working: string | null) => (working ? `Zum Arbeitsjahr ${working}` : 'Zum Arbeitsjahr'),
  loading: 'Belege des geschlossenen Geschäftsjahres werden geladen',
  loadFailed: 'Die Belege des geschlossenen Geschäftsjahres konnten nicht geladen werden.',
  unavailableTitle: 'Belege nicht verfügbar',
} as const;

/** A year's label: its start year. */
export function yearLabelOf(year: Pick<FiscalYearItem, 'startsOn'> | null | undefined): string | null {
  const start = String(year?.startsOn ?? '').slice(0, 4);
  return start === '' ? null : start;
}

/** A year that is shown for reading, not activated: closed (or being closed) and not the working year. */
export function isReadOnlyYear(year: FiscalYearItem | null | undefined): boolean {
  return Boolean(year) && !year?.isActiveWorkingYear && (year?.status === 'closed' || year?.status === 'closing');
}

/**
 * The activation's refusal as the user reads it: its list of reason codes
 * ("… nicht vollständig konfiguriert: fiscal_year_not_open.") becomes the
 * German reasons of the fiscal-year screen; every other text stays as it came.
 */
export function activationRefusalText(text: string): string {
  return refusalText(text.trim());
}

/** The frame's line while a closed year is shown, with the way back to the working year. */
export function ClosedYearBanner({ label, working, onLeave }: { label: string; working: string | null; onLeave: () => void }) {
  return (
    <Notice kind="status" as="section" reach="none" className="desktop-closed-year-banner">
      {CLOSED_YEAR_TEXTS.viewing(label, working)}{' '}
      <button type="button" onClick={onLeave}>
        {CLOSED_YEAR_TEXTS.back(working)}
      </button>
    </Notice>
  );
}

/** The pages that show figures of the working year only. */
export type WorkingYearPage = 'overview' | 'accounting' | 'reports';

export function isWorkingYearPage(module: string): module is WorkingYearPage {
  return module === 'overview' || module === 'accounting' || module === 'reports';
}

/**
 * Brings a closed year's archive versions on the fiscal-year page into view
 * once the page has drawn the year's card (the page loads its years first),
 * and gives its first control the focus; gives up after a few seconds.
 */
export function revealYearArchive(fiscalYearId: string, tries = 20): void {
  const card =
    [...document.querySelectorAll<HTMLElement>('[data-fiscal-year-id]')].find(
      (element) => element.dataset.fiscalYearId === fiscalYearId,
    ) ?? null;
  // The versions come after the card; without any, the year's close panel.
  const versions = card?.querySelector<HTMLElement>('.year-end-archive-versions') ?? null;
  const target = versions ?? (tries > 0 ? null : (card?.querySelector<HTMLElement>('.year-end-close-panel') ?? card ?? null));
  if (!target) {
    if (tries > 0) window.setTimeout(() => revealYearArchive(fiscalYearId, tries - 1), 100);
    return;
  }
  target.scrollIntoView?.({ block: 'start' });
  target.querySelector<HTMLElement>('input, button, select')?.focus({ preventScroll: true });
}

/** The working year in a sentence: "das Arbeitsjahr 2027" and "des Arbeitsjahres 2027". */
interface WorkingYearWords {
  nominative: string;
  genitive: string;
}

function workingYearWords(working: string | null): WorkingYearWords {
  return working
    ? { nominative: `das Arbeitsjahr ${working}`, genitive: `des Arbeitsjahres ${working}` }
    : { nominative: 'das aktive Arbeitsjahr', genitive: 'des aktiven Arbeitsjahres' };
}

const PAGE_TEXTS: Record<WorkingYearPage, { title: string; shows: (label: string, working: WorkingYearWords) => string }> = {
  overview: {
    title: 'Übersicht',
    shows: (label, working) =>
      `Die Übersicht zeigt die Kennzahlen ${working.genitive}, nicht des geschlossenen Geschäftsjahres ${label}.`,
  },
  accounting: {
    title: 'Buchhaltung',
    shows: (label, working) =>
      `Die Buchhaltung führt ${working.nominative}: Gebucht und storniert wird nur dort, nicht im geschlossenen Geschäftsjahr ${label}.`,
  },
  reports: {
    title: 'Auswertungen',
    shows: (label, working) =>
      `Die Auswertungen hier rechnen ${working.nominative}; das geschlossene Geschäftsjahr ${label} rechnen sie nicht mehr.`,
  },
};

export const WORKING_YEAR_PAGE_TEXTS = {
  kicker: (label: string) => `Geschäftsjahr ${label} · geschlossen`,
  archive: (label: string) =>
    `Journal, Kontoblätter, Summen- und Saldenliste, Bilanz und Erfolgsrechnung des Jahres ${label} stehen in seinem ` +
    `versiegelten Jahresarchiv: Einstellungen › Buchhaltung › Geschäftsjahre, Karte «Geschäftsjahr ${label}», ` +
    '«Archivversionen».',
  openArchive: (label: string) => `Jahresarchiv ${label} öffnen`,
} as const;

/**
 * A page of the working year while a closed year is chosen: it shows no
 * figures of another year than the chosen one, says which year it keeps and
 * where the closed year's reports stand, with the roads to both.
 */
export function ClosedYearPage({
  page,
  label,
  working,
  onOpenArchive,
  onLeave,
}: {
  page: WorkingYearPage;
  label: string;
  working: string | null;
  onOpenArchive: () => void;
  onLeave: () => void;
}) {
  const texts = PAGE_TEXTS[page];
  return (
    <section className="desktop-panel desktop-closed-year-page" aria-label={`${texts.title} · Geschäftsjahr ${label}`}>
      <div className="panel-heading">
        <p className="section-kicker">{WORKING_YEAR_PAGE_TEXTS.kicker(label)}</p>
        <h2>{texts.title}</h2>
      </div>
      <p>{texts.shows(label, workingYearWords(working))}</p>
      <p>{WORKING_YEAR_PAGE_TEXTS.archive(label)}</p>
      <ActionToolbar label={`Wege aus dem Geschäftsjahr ${label}`}>
        <button type="button" data-tone="primary" onClick={onOpenArchive}>
          {WORKING_YEAR_PAGE_TEXTS.openArchive(label)}
        </button>
        <button type="button" onClick={onLeave}>
          {CLOSED_YEAR_TEXTS.back(working)}
        </button>
      </ActionToolbar>
    </section>
  );
}

/** Only what reads: a document's details and its receipts. */
export function readOnlyExpenseActions(actions: Required<ExpenseActions>): ExpenseActions {
  return {
    getDocumentDetail: actions.getDocumentDetail,
    getDocumentSettlements: actions.getDocumentSettlements,
    listDocumentAttachments: actions.listDocumentAttachments,
    readDocumentAttachment: actions.readDocumentAttachment,
    exportDocumentAttachment: actions.exportDocumentAttachment,
  };
}

type Fixed = Pick<
  ExpensesScreenProps,
  | 'moduleId'
  | 'profile'
  | 'suppliers'
  | 'supplierManagement'
  | 'accounts'
  | 'supplierInvoiceAccounts'
  | 'focusExpenseDocumentId'
  | 'globalCreateRequest'
  | 'onFocusConsumed'
  | 'onCreateRequestConsumed'
>;

export interface ClosedYearExpensesProps extends Fixed {
  Screen: ComponentType<ExpensesScreenProps>;
  creditors: Pick<CreditorsRepository, 'getFiscalYearExpenseDocuments'>;
  year: FiscalYearItem;
  workingYearLabel: string | null;
  actions: Required<ExpenseActions>;
  onLeave: () => void;
}

const NOTHING = async () => undefined;

/** The expenses page of a closed year: its documents read for that year, listed read-only. */
export function ClosedYearExpenses({ Screen, creditors, year, workingYearLabel, actions, onLeave, ...fixed }: ClosedYearExpensesProps) {
  const documents = useModuleData(() => creditors.getFiscalYearExpenseDocuments(year.fiscalYearId), '', [
    creditors,
    year.fiscalYearId,
  ]);
  if (!documents.data) {
    if (documents.loading || documents.error === '') {
      return (
        <section className="desktop-empty-state" role="status">
          <h2>{CLOSED_YEAR_TEXTS.loading}</h2>
        </section>
      );
    }
    return (
      <section className="desktop-empty-state" role="alert">
        <h2>{CLOSED_YEAR_TEXTS.unavailableTitle}</h2>
        <Notice kind="error" live="off">
          {activationRefusalText(loadErrorText(documents.error, CLOSED_YEAR_TEXTS.loadFailed))}
        </Notice>
      </section>
    );
  }
  const d = documents.data;
  const readOnly = readOnlyExpenseActions(actions);
  const suppliers = d.directExpenseSuppliers;
  return (
    <Screen
      {...fixed}
      activeYear={{ startsOn: d.startsOn, endsOn: d.endsOn }}
      readOnlyYear={{ label: yearLabelOf(year) ?? '', workingYearLabel, onLeave }}
      worklist={d.worklist}
      supplierCredits={d.supplierCredits}
      privateExpenses={d.privateExpenses}
      directExpenses={d.directExpenses}
      finalizedAttachmentOwners={[]}
      reversalTargets={[]}
      incomeExpense={null}
      cashBook={d.cashBook}
      incomeExpenseLoadError=""
      cashBookLoadError=""
      supplierInvoiceDrafts={[]}
      creditorDrafts={[]}
      actions={{ ...readOnly, getDirectExpenseSuppliers: async () => suppliers }}
      onSupplierManagementChanged={NOTHING}
      onSupplierInvoiceCompleted={NOTHING}
      onDocumentChanged={NOTHING}
      onOpenItemFilterChange={() => undefined}
      onReloadIncomeExpense={NOTHING}
      onReloadCashBook={NOTHING}
      onSubmitIncomeExpense={NOTHING}
    />
  );
}
