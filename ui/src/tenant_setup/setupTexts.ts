// Choices and sentences of the tenant set-up, shared by the wizard, the
// opening booking and the tenant section of the settings.

export const ORGANIZATION_FORMS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'sole_proprietorship', label: 'Einzelunternehmen' },
  { value: 'individual', label: 'Selbständige Einzelperson' },
  { value: 'partnership', label: 'Kollektivgesellschaft' },
  { value: 'gmbh', label: 'GmbH' },
  { value: 'ag', label: 'AG' },
  { value: 'association', label: 'Verein' },
  { value: 'household', label: 'Privathaushalt' },
];

export const ACCOUNTING_METHODS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'accrual', label: 'Doppelte Buchhaltung (Soll-Methode)' },
  { value: 'cash', label: 'Doppelte Buchhaltung (Ist-Methode)' },
  { value: 'income_expense', label: 'Einnahmen-Ausgaben-Rechnung' },
  { value: 'cash_book', label: 'Kassenbuch' },
];

export const OPENING_ROUTES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'opening_balances_pending', label: 'Eröffnungssalden anschliessend erfassen' },
  { value: 'no_opening_balances', label: 'Ohne Eröffnungssalden starten' },
];

/** The refusal of a simplified method for a company, as the back end words it. */
export const CORPORATION_METHOD_TEXT =
  'GmbH und AG benötigen eine ordentliche Buchführung. Die Einnahmen-Ausgaben-Rechnung und das Kassenbuch sind für diese Rechtsform nicht zulässig; wählen Sie die doppelte Buchhaltung.';

/** A GmbH or an AG keeps double-entry books, whatever its chart. */
export function methodAllowedFor(organizationForm: string, accountingMethod: string): boolean {
  const company = organizationForm === 'gmbh' || organizationForm === 'ag';
  return !(company && (accountingMethod === 'income_expense' || accountingMethod === 'cash_book'));
}

/** The template id the starter chart is recorded under. */
export const STARTER_CHART_ID = 'swiss_kmu_standard_v1';

export const PREVIEW_TEXT = {
  loading: 'Kontenplan wird geladen …',
  choose: 'Bitte eine Organisationsform und Kontenplanvorlage auswählen.',
  version: 'Version ',
  accounts: ' Konten',
  columnNumber: 'Konto',
  columnName: 'Bezeichnung',
  columnGroup: 'Gruppe',
  previewOnly: ' (nur Vorschau)',
  failed: 'Der Kontenplan konnte nicht geladen werden.',
};

export function labelOf(choices: ReadonlyArray<{ value: string; label: string }>, value: string | null | undefined) {
  return choices.find((c) => c.value === value)?.label ?? value ?? '';
}

/** "individual" uses the templates of a sole proprietorship. */
export function templateForm(form: string): string {
  return form === 'individual' ? 'sole_proprietorship' : form;
}
