// The rules of the WBS documents view that do not depend on React: type
// labels and badge tones, amounts and dates as shown, the money input of the
// filters, filtering and sorting of the list, and what the detail dialog
// reads from the sanitised WBS detail.
import type { Tone } from '../kit';
import { formatShortDate } from '../kit';
import type { WbsDocumentSummaryRecord } from '../repositories/commandContract';

export type WbsDocument = WbsDocumentSummaryRecord;

export const WBS_DOCUMENT_TEXTS = {
  heading: 'Dokumente',
  readOnly: 'WBS bleibt schreibgeschützt. Änderungen und Zahlungsstatus werden nicht an WBS übertragen.',
  loading: 'WBS-Dokumente werden lokal geladen …',
  syncing: 'WBS-Dokumente werden synchronisiert …',
  empty: 'Keine lokal synchronisierten WBS-Dokumente gefunden.',
  loadFailed: 'Die WBS-Dokumente konnten nicht geladen werden.',
  syncFailed: 'Die WBS-Synchronisation konnte nicht abgeschlossen werden.',
  openFailed: 'Die WBS-Dokumentdetails konnten nicht geöffnet werden.',
  statusFailed: 'Der lokale Dokumentstatus konnte nicht geändert werden.',
  listNotRefreshed: 'Die Aktion wurde ausgeführt, die Liste konnte aber nicht aktualisiert werden.',
  batchFailed: 'Die historischen Rechnungen konnten nicht markiert werden.',
  markedOne: 'Das Dokument ist lokal als historisch markiert.',
  reactivated: 'Das Dokument ist wieder für die lokale Bearbeitung aktiv.',
  sync: 'Synchronisieren',
  restart: 'Synchronisation neu starten',
  batch: 'Alte Rechnungen historisieren',
  batchIntro: 'Alle WBS-Rechnungen vor dem aktiven Geschäftsjahr werden nur lokal als historisch markiert.',
  batchDetail:
    'Sie bleiben unter Dokumente sichtbar, verschwinden aber aus Einnahmen und der Buchhaltungs-Arbeitsliste. WBS-Daten und bereits definitive Journalbuchungen bleiben unverändert.',
  batchConfirm: 'Historisch markieren',
  batchBusy: 'Wird markiert …',
  cancel: 'Abbrechen',
  detailTitle: 'WBS-Dokumentdetails',
  markHistorical: 'Als historisch markieren',
  reactivate: 'Historisch wieder aktivieren',
  editIncome: 'In Einnahmen bearbeiten',
  articles: 'Artikel / Positionen',
  noArticles: 'WBS hat für dieses Dokument keine Artikelpositionen geliefert.',
  dataPanel: 'Vollständige WBS-Daten',
  dataPanelIntro:
    'Anzeige der zuletzt synchronisierten, bereinigten WBS-Angaben. Zugangsdaten und Geheimnisse werden nicht angezeigt.',
  review:
    'WBS hat diese bereits lokal gebuchte Rechnung geändert. Bitte die lokale Buchung prüfen; WBS wird dabei nicht verändert.',
  linked: 'Lokale Verknüpfungen',
  footer:
    'Die Daten werden lokal aus der zuletzt erfolgreichen WBS-Synchronisation angezeigt. WBS wird von Vantorine nicht verändert.',
  open: 'Details öffnen',
  historical: 'Historisch',
  active: 'Aktiv',
};

/** The trimmed, upper-cased type ("?" when empty), its label and whether it is an invoice. */
export function documentTypeOf(type: string | null | undefined): { code: string; label: string; invoice: boolean } {
  const code = String(type ?? '').trim().toUpperCase() || '?';
  if (code === 'D' || code === 'INVOICE') return { code, label: 'Rechnung', invoice: true };
  if (code === 'F') return { code, label: 'Angebot', invoice: false };
  return { code, label: `WBS-Dokumenttyp ${code}`, invoice: false };
}

const STATUS_TONES: Record<string, Tone> = {
  PAID: 'success',
  CLOSED: 'success',
  COMPLETED: 'success',
  PARTIAL_PAID: 'warning',
  PARTIALLY_PAID: 'warning',
  DUE: 'warning',
  OVERDUE: 'danger',
  CANCELLED: 'danger',
  CANCELED: 'danger',
  OPEN: 'info',
  SENT: 'info',
  DRAFT: 'info',
};

export function wbsStatusTone(status: string | null | undefined): Tone {
  return STATUS_TONES[String(status ?? '').trim().toUpperCase()] ?? 'neutral';
}

const STATUS_LABELS: Record<string, string> = {
  PAID: 'Bezahlt',
  CLOSED: 'Abgeschlossen',
  COMPLETED: 'Erledigt',
  PARTIAL_PAID: 'Teilbezahlt',
  PARTIALLY_PAID: 'Teilbezahlt',
  DUE: 'Fällig',
  OVERDUE: 'Überfällig',
  CANCELLED: 'Storniert',
  CANCELED: 'Storniert',
  OPEN: 'Offen',
  SENT: 'Versendet',
  DRAFT: 'Entwurf',
};

/** A WBS status as the user reads it: the German word for the known codes, any other text as WBS gave it ("—" when empty). */
export function wbsStatusLabel(status: string | null | undefined): string {
  const text = String(status ?? '').trim();
  if (text === '') return '—';
  return STATUS_LABELS[text.toUpperCase()] ?? text;
}

/** Cents in the de-CH currency style of the document's currency (CHF when none). */
export function formatWbsAmount(cents: number | bigint | null | undefined, currency: string | null | undefined): string {
  if (typeof cents === 'number' && !Number.isFinite(cents)) return '—';
  if (typeof cents !== 'number' && typeof cents !== 'bigint') return '—';
  const code = String(currency ?? '').trim().toUpperCase() || 'CHF';
  // The formatter reads a decimal text exactly: an amount beyond 2^53 cents keeps every digit.
  const exact = typeof cents === 'bigint' ? cents : Number.isSafeInteger(cents) ? null : BigInt(Math.round(cents));
  const amount: number | Intl.StringNumericLiteral = exact === null ? (cents as number) / 100 : (centsText(exact) as Intl.StringNumericLiteral);
  try {
    return new Intl.NumberFormat('de-CH', { style: 'currency', currency: code }).format(amount);
  } catch {
    // Not an ISO currency code: the number with the code as WBS gave it.
    return `${code} ${new Intl.NumberFormat('de-CH', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(amount)}`;
  }
}

/** Cents as an exact decimal text ("-12.05"). */
function centsText(cents: bigint): string {
  const negative = cents < 0n;
  const magnitude = negative ? -cents : cents;
  return `${negative ? '-' : ''}${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, '0')}`;
}

export const formatWbsDate = (date: string | null | undefined): string => formatShortDate(date ?? '');

/**
 * The money input of the screen: digits, optionally "." or "," and at most
 * two more digits; cents or null. The grouping mark is read as the other
 * amount fields read it ("1'234.50", also with a typographic apostrophe or
 * a space), in groups of three digits.
 */
export function parseWbsMoney(text: string): number | null {
  const compact = String(text ?? '').trim().replace(/[\s\u00a0\u202f]+/gu, '').replace(/\u2019/gu, "'");
  const match = /^(\d{1,3}(?:'\d{3})+|\d+)(?:[.,](\d{0,2}))?$/.exec(compact);
  if (!match) return null;
  const value = BigInt(match[1].replace(/'/g, '')) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
  if (value > BigInt(Number.MAX_SAFE_INTEGER)) return null;
  return Number(value);
}

/** Cents as the prefilled amount ("2.50"). */
export function centsToInput(cents: number): string {
  const negative = cents < 0;
  const magnitude = Math.abs(cents);
  return `${negative ? '-' : ''}${Math.floor(magnitude / 100)}.${String(magnitude % 100).padStart(2, '0')}`;
}

const collator = new Intl.Collator('de-CH', { numeric: true, sensitivity: 'base' });
export const compareText = (a: string | null | undefined, b: string | null | undefined) =>
  collator.compare(a ?? '', b ?? '');

export type WbsSort =
  | 'date-desc'
  | 'date-asc'
  | 'number-asc'
  | 'number-desc'
  | 'customer-asc'
  | 'customer-desc'
  | 'amount-desc'
  | 'amount-asc'
  | 'type-asc'
  | 'type-desc';

export const SORT_OPTIONS: ReadonlyArray<readonly [WbsSort, string]> = [
  ['date-desc', 'Datum absteigend'],
  ['date-asc', 'Datum aufsteigend'],
  ['number-asc', 'Nummer A–Z'],
  ['number-desc', 'Nummer Z–A'],
  ['customer-asc', 'Kunde A–Z'],
  ['customer-desc', 'Kunde Z–A'],
  ['amount-desc', 'Betrag absteigend'],
  ['amount-asc', 'Betrag aufsteigend'],
  ['type-asc', 'Dokumentart A–Z'],
  ['type-desc', 'Dokumentart Z–A'],
];

export function sortDocuments(documents: readonly WbsDocument[], sort: WbsSort): WbsDocument[] {
  const byNumber = (a: WbsDocument, b: WbsDocument) => compareText(a.documentNumber, b.documentNumber);
  const amount = (d: WbsDocument) => d.amountCents ?? 0;
  const compare: Record<WbsSort, (a: WbsDocument, b: WbsDocument) => number> = {
    'date-desc': (a, b) => compareText(b.documentDate, a.documentDate) || byNumber(a, b),
    'date-asc': (a, b) => compareText(a.documentDate, b.documentDate) || byNumber(a, b),
    'number-asc': byNumber,
    'number-desc': (a, b) => byNumber(b, a),
    'customer-asc': (a, b) => compareText(a.customerName, b.customerName) || byNumber(a, b),
    'customer-desc': (a, b) => compareText(b.customerName, a.customerName) || byNumber(a, b),
    'amount-desc': (a, b) => amount(b) - amount(a) || byNumber(a, b),
    'amount-asc': (a, b) => amount(a) - amount(b) || byNumber(a, b),
    'type-asc': (a, b) =>
      compareText(documentTypeOf(a.documentType).label, documentTypeOf(b.documentType).label) || byNumber(a, b),
    'type-desc': (a, b) =>
      compareText(documentTypeOf(b.documentType).label, documentTypeOf(a.documentType).label) || byNumber(a, b),
  };
  return [...documents].sort(compare[sort]);
}

export interface WbsDocumentFilter {
  search: string;
  type: string;
  status: string;
  from: string;
  to: string;
}

export const NO_FILTER: WbsDocumentFilter = { search: '', type: '', status: '', from: '', to: '' };

export function filterDocuments(documents: readonly WbsDocument[], filter: WbsDocumentFilter): WbsDocument[] {
  const needle = filter.search.trim().toLocaleLowerCase('de-CH');
  return documents.filter((d) => {
    const type = documentTypeOf(d.documentType);
    if (filter.type && type.code !== filter.type) return false;
    if (filter.status && String(d.wbsStatus ?? '').trim().toUpperCase() !== filter.status.toUpperCase()) return false;
    if (filter.from && (!d.documentDate || d.documentDate < filter.from)) return false;
    if (filter.to && (!d.documentDate || d.documentDate > filter.to)) return false;
    if (needle) {
      const haystack = [d.documentNumber, d.customerName, type.label, d.wbsStatus, wbsStatusLabel(d.wbsStatus)].map((t) =>
        String(t ?? '').toLocaleLowerCase('de-CH'),
      );
      if (!haystack.some((t) => t.includes(needle))) return false;
    }
    return true;
  });
}

/** The type codes present (sorted by label) and the distinct trimmed statuses present (sorted). */
export function filterOptions(documents: readonly WbsDocument[]) {
  const types = new Map<string, string>();
  const statuses = new Set<string>();
  for (const d of documents) {
    const type = documentTypeOf(d.documentType);
    types.set(type.code, type.label);
    const status = String(d.wbsStatus ?? '').trim();
    if (status) statuses.add(status);
  }
  return {
    types: [...types.entries()].sort((a, b) => compareText(a[1], b[1])).map(([code, label]) => ({ code, label })),
    statuses: [...statuses].sort(compareText),
  };
}

export function activeFilterChips(filter: WbsDocumentFilter): string[] {
  const chips: string[] = [];
  if (filter.type) chips.push(`Dokumentart: ${documentTypeOf(filter.type).label}`);
  if (filter.status) chips.push(`WBS-Status: ${wbsStatusLabel(filter.status)}`);
  if (filter.from) chips.push(`Ab: ${filter.from}`);
  if (filter.to) chips.push(`Bis: ${filter.to}`);
  return chips;
}

/** "{n} Rechnung(en) wurde(n) lokal als historisch markiert."; 0 takes the plural. */
export function markedCountText(count: number): string {
  const one = count === 1;
  return `${count} Rechnung${one ? '' : 'en'} wurde${one ? '' : 'n'} lokal als historisch markiert.`;
}

// ---------------------------------------------------------------------------
// The sanitised detail.

type Json = unknown;
const isObject = (v: Json): v is Record<string, Json> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A JSON number, or a non-blank text read as a number after its first "," became "."; finite only. */
export function readableNumber(value: Json): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const n = Number(value.trim().replace(',', '.'));
  return Number.isFinite(n) ? n : null;
}

const trimmedText = (value: Json): string | null => (typeof value === 'string' && value.trim() !== '' ? value.trim() : null);

function firstNumber(object: Record<string, Json>, names: string[]): number | null {
  for (const name of names) {
    const n = readableNumber(object[name]);
    if (n !== null) return n;
  }
  return null;
}

/**
 * An amount of the detail in cents: a text of francs with up to two decimals
 * ("92233720368547758.07", also with a decimal comma) exactly, as a BigInt
 * when it leaves the safe integers; a JSON number as far as it holds.
 */
export function readableCents(value: Json): number | bigint | null {
  if (typeof value === 'string') {
    const match = /^(-?)(\d+)(?:[.,](\d{1,2}))?$/.exec(value.trim());
    if (match) {
      const cents = BigInt(match[2]) * 100n + BigInt((match[3] ?? '').padEnd(2, '0'));
      const signed = match[1] === '-' ? -cents : cents;
      return signed >= BigInt(Number.MIN_SAFE_INTEGER) && signed <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(signed) : signed;
    }
  }
  const n = readableNumber(value);
  return n === null ? null : Math.round(n * 100);
}

function firstCents(object: Record<string, Json>, names: string[]): number | bigint | null {
  for (const name of names) {
    const cents = readableCents(object[name]);
    if (cents !== null) return cents;
  }
  return null;
}

export interface ArticleRow {
  name: string;
  description: string | null;
  quantity: number | null;
  unitCents: number | bigint | null;
  totalCents: number | bigint | null;
}

/** The item list of the detail (articles, items or Items of the detail, its data or its bill). */
export function articleRows(detail: Json): ArticleRow[] | null {
  const candidates: Record<string, Json>[] = [];
  if (isObject(detail)) {
    candidates.push(detail);
    const data = isObject(detail.data) ? detail.data : null;
    if (data) candidates.push(data);
    const bill = isObject(detail.bill) ? detail.bill : data && isObject(data.bill) ? data.bill : null;
    if (bill) candidates.push(bill);
  }
  let items: Json[] | null = null;
  for (const candidate of candidates) {
    for (const name of ['articles', 'items', 'Items']) {
      if (Array.isArray(candidate[name])) {
        items = candidate[name] as Json[];
        break;
      }
    }
    if (items) break;
  }
  if (!items) return null;
  const rows: ArticleRow[] = [];
  for (const item of items) {
    if (!isObject(item)) continue;
    const name = trimmedText(item.name) ?? trimmedText(item.article_name) ?? trimmedText(item.description) ?? 'Artikel';
    const description = trimmedText(item.description) ?? trimmedText(item.long_description);
    const quantity = readableNumber(item.qty) ?? readableNumber(item.quantity);
    const prices = isObject(item.prices) ? item.prices : isObject(item.price) ? item.price : null;
    const unitCents =
      firstCents(item, ['price', 'unit_price', 'gross_price', 'net_price']) ??
      (prices ? firstCents(prices, ['unit_price', 'price', 'gross_price', 'net_price', 'price_gross', 'price_net']) : null);
    const total =
      firstCents(item, ['total_amount', 'amount', 'gross_total', 'net_total']) ??
      (prices ? firstCents(prices, ['total_amount', 'amount', 'gross_total', 'net_total', 'total_gross', 'total_net']) : null);
    const totalCents =
      total !== null
        ? total
        : unitCents !== null && quantity !== null
          ? Math.round(Number(unitCents) * quantity)
          : null;
    rows.push({ name, description, quantity, unitCents, totalCents });
  }
  return rows;
}

const HIDDEN_KEY = /authorization|cookie|credential|password|secret|token/i;

/** Whether the data panel leaves the key out. */
export const isHiddenDetailKey = (key: string) => HIDDEN_KEY.test(key);

/** "customerName" → "customer Name", "due_date" → "due date". */
export function detailKeyLabel(key: string): string {
  return key
    .replace(/([\p{Ll}\d])(\p{Lu})/gu, '$1 $2')
    .replace(/[_-]+/g, ' ');
}

export const sortedDetailKeys = (object: Record<string, Json>) =>
  Object.keys(object)
    .filter((key) => !isHiddenDetailKey(key))
    .sort(compareText);

/** The journal's texts of a WBS invoice's or payment's entry (also as its reversal, "Storno: …"). */
const WBS_ENTRY = /^(Storno: )?WBS (Rechnung|Zahlung)(\b|$)/;

/**
 * The reference lines of a journal entry's reversal dialog. A WBS entry shows
 * its customer (the name the journal shows in its reference column) as
 * "Kunde", and its own reference, when it has one, as "Referenz"; any other
 * entry its shown reference as "Referenz".
 */
export function journalReferenceLines(entry: {
  description: string;
  displayReference?: string | null;
  reference?: string | null;
}): Array<{ label: string; value: string }> {
  const own = String(entry.reference ?? '').trim();
  const shown = String(entry.displayReference ?? '').trim();
  if (WBS_ENTRY.test(entry.description) && shown !== '') {
    return [{ label: 'Kunde', value: shown }, ...(own !== '' && own !== shown ? [{ label: 'Referenz', value: own }] : [])];
  }
  return [{ label: 'Referenz', value: shown || own || '—' }];
}

/** The confirmation of a finished sync: what it brought, from its counts. */
export function syncDoneText(answer: unknown): string {
  const counts = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const count = (key: string) => (typeof counts[key] === 'number' && Number.isSafeInteger(counts[key]) ? (counts[key] as number) : 0);
  const imported = count('imported');
  const updated = count('updated');
  const unchanged = count('unchanged');
  return `WBS-Synchronisation abgeschlossen: ${imported} neu, ${updated} aktualisiert, ${unchanged} unverändert.`;
}
