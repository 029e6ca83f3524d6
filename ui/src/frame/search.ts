import type { ModuleId } from './modules';

export type SearchGroup = 'Einnahmen' | 'Ausgaben' | 'Buchhaltung' | 'Dokumente';
export const searchGroupOrder: readonly SearchGroup[] = ['Einnahmen', 'Ausgaben', 'Buchhaltung', 'Dokumente'];

export type SearchTargetKind = 'wbs-document' | 'wbs-income' | 'expense' | 'journal';

export interface SearchTarget {
  module: ModuleId;
  kind: SearchTargetKind;
  id: string;
}

export interface SearchRecord {
  id: string;
  group: SearchGroup;
  label: string;
  context?: string;
  occurredOn?: string;
  amountMinor?: number;
  status: string;
  target: SearchTarget;
  searchText: string;
}

const UMLAUTS: Record<string, string> = { ä: 'ae', ö: 'oe', ü: 'ue', Ä: 'Ae', Ö: 'Oe', Ü: 'Ue', ß: 'ss' };

/**
 * Folds umlauts, accents and case so "Müller", "Mueller" and "MUELLER" meet.
 * German has no casing rule of its own, so the de-CH lower case is the plain
 * one, which is much quicker over a year's journal; a text of plain letters,
 * digits and blanks (most of them) skips the folding it does not need.
 */
export function normalizeSearchText(text: string): string {
  const plain = String(text ?? '');
  const folded = /[^\x00-\x7f]/.test(plain)
    ? plain
        .replace(/[äöüÄÖÜß]/g, (c) => UMLAUTS[c])
        .normalize('NFD')
        .replace(/[\u0300-\u036f]/g, '')
    : plain;
  return folded
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

/** A typed amount ("CHF 1'234.50", "12,5") as minor units, or null when it is none. */
export function parseSearchAmount(text: string): number | null {
  const compact = String(text ?? '')
    .trim()
    .replace(/^chf\s*/i, '')
    .replace(/[\s']/g, '');
  const match = /^(\d+)(?:[.,](\d{1,2}))?$/.exec(compact);
  if (!match) return null;
  const value = BigInt(match[1]) * 100n + BigInt((match[2] ?? '').padEnd(2, '0'));
  if (value > BigInt(Number.MAX_SAFE_INTEGER)) return null;
  return Number(value);
}

export function filterSearchRecords(query: string, records: readonly SearchRecord[]): SearchRecord[] {
  const needle = normalizeSearchText(query);
  if (needle === '') return [];
  const amount = parseSearchAmount(query);
  const found: SearchRecord[] = [];
  for (const record of records) {
    if (record.searchText.includes(needle) || (amount !== null && record.amountMinor === amount)) {
      found.push(record);
      if (found.length === 20) break;
    }
  }
  return found;
}

type Text = string | null | undefined;

export interface WbsDocumentSource {
  documentId: string;
  documentType?: Text;
  documentNumber?: Text;
  customerName?: Text;
  documentDate?: Text;
  amountCents?: number | null;
  wbsStatus?: Text;
}

export interface CreditorDraftSource {
  documentId: string;
  documentType?: Text;
  reference?: Text;
  supplierDisplayName?: Text;
  description?: Text;
  note?: Text;
  documentDate?: Text;
  totalMinor?: number | null;
}

export interface OpenItemSource {
  documentId?: Text;
  invoiceNumber?: Text;
  supplierName?: Text;
  dueDate?: Text;
  openMinor?: number | null;
  status?: Text;
  internalNumber?: Text;
}

export interface DirectExpenseSource {
  documentId: string;
  description?: Text;
  documentDate?: Text;
  totalMinor?: number | null;
  status?: Text;
}

export interface PrivateExpenseSource {
  documentId: string;
  reference?: Text;
  documentDate?: Text;
  totalMinor?: number | null;
  outstandingMinor?: number | null;
}

export interface JournalEntrySource {
  id: string;
  description?: Text;
  reference?: Text;
  note?: Text;
  bookedOn?: Text;
  totalMinor?: number | null;
  status?: Text;
}

export interface SearchSources {
  wbsDocuments?: readonly WbsDocumentSource[] | null;
  creditorDrafts?: readonly CreditorDraftSource[] | null;
  openItems?: readonly OpenItemSource[] | null;
  directExpenses?: readonly DirectExpenseSource[] | null;
  privateExpenses?: readonly PrivateExpenseSource[] | null;
  journalEntries?: readonly JournalEntrySource[] | null;
}

const present = (text: Text): text is string => typeof text === 'string' && text.trim() !== '';
const orUndefined = (text: Text): string | undefined => (typeof text === 'string' && text !== '' ? text : undefined);
const amountOf = (value: number | null | undefined): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;
const firstPresent = (...texts: Text[]): string | undefined => texts.find(present) ?? undefined;

function record(
  fields: Omit<SearchRecord, 'searchText'>,
  extras: Text[],
): SearchRecord {
  const parts = [fields.label, fields.context, fields.status, ...extras].filter(present);
  const built: SearchRecord = { ...fields, searchText: normalizeSearchText(parts.join(' ')) };
  if (built.context === undefined) delete built.context;
  if (built.occurredOn === undefined) delete built.occurredOn;
  if (built.amountMinor === undefined) delete built.amountMinor;
  return built;
}

function wbsTypeLabel(type: string): { label: string; invoice: boolean } {
  if (type === 'D' || type === 'INVOICE') return { label: 'Rechnung', invoice: true };
  if (type === 'F') return { label: 'Angebot', invoice: false };
  return { label: `WBS-Dokumenttyp ${type}`, invoice: false };
}

const DRAFT_TYPE_LABELS: Record<string, string> = {
  supplier_invoice: 'Lieferantenrechnung',
  direct_expense: 'Direkte Ausgabe',
  private_expense: 'Private Ausgabe',
};

const OPEN_ITEM_STATUS: Record<string, string> = { partial: 'Teilbezahlt', settled: 'Bezahlt', reversed: 'Storniert' };

export function buildSearchRecords(sources: SearchSources): SearchRecord[] {
  const records: SearchRecord[] = [];

  for (const doc of sources.wbsDocuments ?? []) {
    const type = String(doc.documentType ?? '').trim().toUpperCase() || '?';
    const { label: typeLabel, invoice } = wbsTypeLabel(type);
    const shared = {
      label: `${typeLabel} ${doc.documentNumber ?? ''}`,
      context: orUndefined(doc.customerName),
      occurredOn: orUndefined(doc.documentDate),
      amountMinor: amountOf(doc.amountCents),
      status: String(doc.wbsStatus ?? ''),
    };
    const extras = [doc.documentNumber, doc.documentType, doc.customerName, doc.wbsStatus];
    records.push(
      record(
        { id: `document:${doc.documentId}`, group: 'Dokumente', ...shared, target: { module: 'documents', kind: 'wbs-document', id: doc.documentId } },
        extras,
      ),
    );
    if (invoice) {
      records.push(
        record(
          { id: `income:${doc.documentId}`, group: 'Einnahmen', ...shared, target: { module: 'sales-wbs', kind: 'wbs-income', id: doc.documentId } },
          extras,
        ),
      );
    }
  }

  const expenseTarget = (id: string): SearchTarget => ({ module: 'expenses-receipts', kind: 'expense', id });

  for (const draft of sources.creditorDrafts ?? []) {
    const typeLabel = DRAFT_TYPE_LABELS[String(draft.documentType)] ?? 'Lieferantengutschrift';
    records.push(
      record(
        {
          id: `expense-draft:${draft.documentId}`,
          group: 'Ausgaben',
          label: `${typeLabel} ${draft.reference ?? ''}`,
          context: firstPresent(draft.supplierDisplayName, draft.description),
          occurredOn: orUndefined(draft.documentDate),
          amountMinor: amountOf(draft.totalMinor),
          status: 'Entwurf',
          target: expenseTarget(draft.documentId),
        },
        [draft.reference, draft.supplierDisplayName, draft.description, draft.note],
      ),
    );
  }

  for (const item of sources.openItems ?? []) {
    if (!present(item.documentId)) continue;
    records.push(
      record(
        {
          id: `expense-open:${item.documentId}`,
          group: 'Ausgaben',
          label: `Lieferantenrechnung ${item.invoiceNumber ?? ''}`,
          context: orUndefined(item.supplierName),
          occurredOn: orUndefined(item.dueDate),
          amountMinor: amountOf(item.openMinor),
          status: OPEN_ITEM_STATUS[String(item.status)] ?? 'Offen',
          target: expenseTarget(item.documentId),
        },
        [item.invoiceNumber, item.supplierName, item.internalNumber],
      ),
    );
  }

  for (const expense of sources.directExpenses ?? []) {
    records.push(
      record(
        {
          id: `expense-direct:${expense.documentId}`,
          group: 'Ausgaben',
          label: 'Direkte Ausgabe',
          context: orUndefined(expense.description),
          occurredOn: orUndefined(expense.documentDate),
          amountMinor: amountOf(expense.totalMinor),
          status: expense.status === 'reversed' ? 'Storniert' : 'Bezahlt',
          target: expenseTarget(expense.documentId),
        },
        [expense.description],
      ),
    );
  }

  for (const expense of sources.privateExpenses ?? []) {
    const total = amountOf(expense.totalMinor) ?? 0;
    const outstanding = amountOf(expense.outstandingMinor) ?? 0;
    records.push(
      record(
        {
          id: `expense-private:${expense.documentId}`,
          group: 'Ausgaben',
          label: 'Private Ausgabe',
          context: orUndefined(expense.reference),
          occurredOn: orUndefined(expense.documentDate),
          amountMinor: amountOf(expense.totalMinor),
          status: outstanding <= 0 ? 'Bezahlt' : outstanding < total ? 'Teilbezahlt' : 'Offen',
          target: expenseTarget(expense.documentId),
        },
        [expense.reference],
      ),
    );
  }

  for (const entry of sources.journalEntries ?? []) {
    records.push(
      record(
        {
          id: `journal:${entry.id}`,
          group: 'Buchhaltung',
          label: String(entry.description ?? ''),
          context: firstPresent(entry.reference, entry.note),
          occurredOn: orUndefined(entry.bookedOn),
          amountMinor: amountOf(entry.totalMinor),
          status: entry.status === 'draft' ? 'Entwurf' : entry.status === 'reversed' ? 'Storniert' : 'Gebucht',
          target: { module: 'accounting', kind: 'journal', id: entry.id },
        },
        [entry.reference, entry.note],
      ),
    );
  }

  return records;
}
