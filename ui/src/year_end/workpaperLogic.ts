// The workpaper screen's pure rules: a new position, the status labels, the
// search, which edits void an acceptance, and the amount fields' text forms.
// Amounts stay integers of minor units; the proposal itself is computed by
// the back end.
import { formatMoney, parseMoneyInput } from '../kit/money';
import type {
  WorkItemInputRecord,
  WorkpaperInputRecord,
  WorkpaperItemStateRecord,
  YearEndWorkpaperViewRecord,
} from '../repositories/commandContract';

export type WorkItem = WorkItemInputRecord;
export type WorkpaperInput = WorkpaperInputRecord;
export type WorkpaperView = YearEndWorkpaperViewRecord;
export type WorkpaperItemState = WorkpaperItemStateRecord;
export type CalculationKey = keyof WorkItemInputRecord['calculation'];

export const WORKPAPER_TEXTS = {
  heading: 'Abschreibungen und Wertberichtigungen',
  note: 'Berechnungshilfe und Notizliste – keine automatische Buchung oder steuerliche Beurteilung. Notizen werden unverschlüsselt im Jahresarchiv mitgesichert.',
  loading: 'Arbeitsliste wird geladen …',
  loadFailed: 'Die Arbeitsliste konnte nicht geladen werden.',
  saveFailed: 'Die Arbeitsliste konnte nicht gespeichert werden.',
  actionFailed: 'Die Aktion der Arbeitsliste konnte nicht ausgeführt werden.',
  keepInput: ' Die Eingaben bleiben erhalten. Bitte erneut speichern.',
  saving: 'Wird gespeichert …',
  dirty: 'Ungespeicherte Änderungen',
  saved: 'Zwischenstand gespeichert',
  closingNote:
    'Vor dem Abschluss müssen alle Positionen gebucht oder begründet ohne Buchung erledigt sein. Entwürfe werden im Journal geprüft und gebucht.',
  proposalPending: 'Vorschlag wird nach dem Speichern aktualisiert.',
};

export const STATUS_LABELS: Record<string, string> = {
  open: 'Offen – Angaben prüfen',
  ready: 'Bestätigt – Entwurf erstellen',
  draft: 'Entwurf – im Journal buchen',
  posted: 'Gebucht',
  reversed: 'Storniert – erneut beurteilen',
  no_booking: 'Ohne Buchung erledigt',
};

export function statusLabel(status: string | undefined): string {
  return STATUS_LABELS[status ?? 'open'] ?? STATUS_LABELS.open;
}

export const KIND_OPTIONS = [
  { value: 'scheduled', label: 'Planmässige Abschreibung' },
  { value: 'impairment', label: 'Ausserplanmässige Wertminderung' },
] as const;

/** The methods offered for a kind: the target book value only for an impairment. */
export function methodOptions(kind: string): Array<{ value: string; label: string }> {
  const methods = [
    { value: 'fixed', label: 'Fixbetrag' },
    { value: 'percentage', label: 'Prozentsatz' },
    { value: 'linear', label: 'Linear nach Nutzungsdauer' },
  ];
  if (kind === 'impairment') methods.push({ value: 'target', label: 'Zielbuchwert' });
  return methods;
}

/** The value fields of each method, in the order shown. */
export const METHOD_FIELDS: Record<string, Array<{ key: CalculationKey; label: string; months?: boolean }>> = {
  fixed: [{ key: 'fixedMinor', label: 'Fixbetrag (CHF)' }],
  percentage: [
    { key: 'baseMinor', label: 'Berechnungsbasis (CHF)' },
    { key: 'rateBasisPoints', label: 'Prozentsatz (%)' },
  ],
  linear: [
    { key: 'baseMinor', label: 'Anschaffungswert (CHF)' },
    { key: 'usefulMonths', label: 'Nutzungsdauer (Monate)', months: true },
    { key: 'remainingMonths', label: 'Restnutzungsdauer (Monate)', months: true },
    { key: 'periodMonths', label: 'Abschreibungszeitraum (Monate)', months: true },
  ],
  target: [{ key: 'targetMinor', label: 'Zielbuchwert (CHF)' }],
};

function newId(): string {
  return globalThis.crypto.randomUUID();
}

/** A new position: fixed method, nothing entered, booked on the year's last day. */
export function newWorkItem(endsOn: string, id: string = newId()): WorkItem {
  return {
    id,
    description: '',
    kind: 'scheduled',
    reference: '',
    note: '',
    calculation: {
      method: 'fixed',
      bookValueMinor: null,
      residualMinor: null,
      baseMinor: null,
      fixedMinor: null,
      rateBasisPoints: null,
      usefulMonths: null,
      periodMonths: null,
      remainingMonths: null,
      targetMinor: null,
    },
    confirmedMinor: null,
    acceptedKey: null,
    overrideReason: '',
    decision: 'open',
    debitAccountId: '',
    creditAccountId: '',
    bookedOn: endsOn,
  };
}

/** Listed when description, reference and note, joined by spaces, contain the search text (case aside). */
export function matchesSearch(item: WorkItem, search: string): boolean {
  const needle = search.toLowerCase();
  if (needle === '') return true;
  return [item.description, item.reference, item.note].join(' ').toLowerCase().includes(needle);
}

/** An edit of what the proposal and its judgement rest on: the acceptance lapses. */
export function judgedEdit(item: WorkItem, patch: Partial<WorkItem>): WorkItem {
  return { ...item, ...patch, acceptedKey: null, decision: 'open' };
}

export function calculationEdit(item: WorkItem, key: CalculationKey, value: string | number | null): WorkItem {
  return judgedEdit(item, { calculation: { ...item.calculation, [key]: value } });
}

export function isBlank(text: string | null | undefined): boolean {
  return (text ?? '').trim() === '';
}

// ---------------------------------------------------------------------------
// Amount fields.

export type FieldParse = { ok: true; value: number | null } | { ok: false; error: string };

export const MONTHS_TEXT = 'Ganze Monate eingeben.';
export const NUMBER_TOO_LARGE_TEXT = 'Zahl zu gross.';
const ZERO_FORMS = new Set(['0', '0.0', '0.00', '0,0', '0,00']);

/** Minor units as the field shows them (123456 as "1234.56"), months as the plain number. */
export function formatFieldValue(value: number | null | undefined, months = false): string {
  if (value === null || value === undefined) return '';
  if (months) return String(value);
  const negative = value < 0;
  const magnitude = BigInt(Math.abs(Math.trunc(value)));
  const whole = magnitude / 100n;
  const rest = (magnitude % 100n).toString().padStart(2, '0');
  return `${negative ? '-' : ''}${whole}.${rest}`;
}

/** The typed text as a value: empty is none, zero in its written forms is 0, else francs or whole months. */
export function parseFieldText(text: string, months = false): FieldParse {
  const trimmed = text.trim();
  if (trimmed === '') return { ok: true, value: null };
  if (months) {
    if (!/^\d+$/.test(trimmed)) return { ok: false, error: MONTHS_TEXT };
    const value = Number(trimmed);
    if (!Number.isSafeInteger(value)) return { ok: false, error: NUMBER_TOO_LARGE_TEXT };
    return { ok: true, value };
  }
  if (ZERO_FORMS.has(trimmed)) return { ok: true, value: 0 };
  const parsed = parseMoneyInput(trimmed);
  return parsed.ok ? { ok: true, value: parsed.value } : { ok: false, error: parsed.error };
}

/** The state the view holds for a position, if any. */
export function stateOf(view: WorkpaperView | null, itemId: string): WorkpaperItemState | undefined {
  return view?.items.find((state) => state.itemId === itemId);
}

export function withStep(input: WorkpaperInput, step: string): WorkpaperInput {
  return { ...input, step };
}

/**
 * How the proposal came about, in francs for the reader. The back end states
 * its formula in Rappen; the position's own values (what that formula was
 * computed from while nothing is unsaved) give the same formula in CHF. A
 * method without amounts in its formula keeps the back end's text.
 */
export function formulaInFrancs(item: WorkItem, formula: string): string {
  const c = item.calculation;
  const known = (...values: (number | null)[]) => values.every((value) => value !== null);
  switch (c.method) {
    case 'linear':
      return known(c.baseMinor, c.residualMinor, c.periodMonths, c.usefulMonths)
        ? `(${formatMoney(c.baseMinor!)} \u2212 ${formatMoney(c.residualMinor!)}) \u00d7 ${c.periodMonths}/${c.usefulMonths} Monate; auf 1 Rappen kaufmännisch gerundet`
        : formula;
    case 'target':
      return known(c.bookValueMinor, c.targetMinor)
        ? `${formatMoney(c.bookValueMinor!)} Buchwert \u2212 ${formatMoney(c.targetMinor!)} Zielbuchwert`
        : formula;
    case 'percentage': {
      if (!known(c.baseMinor, c.rateBasisPoints)) return formula;
      const rate = c.rateBasisPoints!;
      return `${formatMoney(c.baseMinor!)} \u00d7 ${Math.floor(rate / 100)}.${String(rate % 100).padStart(2, '0')} %; auf 1 Rappen kaufmännisch gerundet`;
    }
    default:
      return formula;
  }
}
