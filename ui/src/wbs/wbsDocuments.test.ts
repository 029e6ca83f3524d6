import { describe, expect, it } from 'vitest';
import {
  NO_FILTER,
  activeFilterChips,
  articleRows,
  detailKeyLabel,
  documentTypeOf,
  filterDocuments,
  filterOptions,
  formatWbsAmount,
  formatWbsDate,
  isHiddenDetailKey,
  markedCountText,
  parseWbsMoney,
  sortDocuments,
  journalReferenceLines,
  syncDoneText,
  wbsStatusLabel,
  wbsStatusTone,
} from './wbsDocuments';
import type { WbsDocument } from './wbsDocuments';

const doc = (over: Partial<WbsDocument>): WbsDocument => ({
  documentId: 'x',
  documentNumber: 'R-1',
  documentType: 'D',
  customerName: 'Muster AG',
  documentDate: '2025-03-01',
  dueDate: null,
  amountCents: 1000,
  currency: 'CHF',
  wbsStatus: 'OPEN',
  localStatus: 'active',
  linkedRecordsCount: 0,
  ...over,
});

describe('the rules of the WBS documents view', () => {
  it('labels the document types', () => {
    expect(documentTypeOf('d')).toEqual({ code: 'D', label: 'Rechnung', invoice: true });
    expect(documentTypeOf(' invoice ')).toEqual({ code: 'INVOICE', label: 'Rechnung', invoice: true });
    expect(documentTypeOf('F').label).toBe('Angebot');
    expect(documentTypeOf('').label).toBe('WBS-Dokumenttyp ?');
    expect(documentTypeOf('X1').label).toBe('WBS-Dokumenttyp X1');
  });

  it('gives the status badges their tones', () => {
    const cases: Array<[string, string]> = [
      [' paid ', 'success'], ['COMPLETED', 'success'], ['partially_paid', 'warning'], ['DUE', 'warning'],
      ['Canceled', 'danger'], ['OVERDUE', 'danger'], ['sent', 'info'], ['DRAFT', 'info'], ['ARCHIVED', 'neutral'],
    ];
    for (const [status, tone] of cases) expect(wbsStatusTone(status)).toBe(tone);
  });

  it('reads the money input', () => {
    const cases: Array<[string, number | null]> = [
      ['100', 10000], ['10,5', 1050], ['12.', 1200], ['12,50', 1250], [' 7 ', 700],
      ['100.001', null], ['-5', null], ['CHF 10', null], ['', null],
      // The grouping mark as the screen shows amounts and the other amount fields read them.
      ["1'000.00", 100000], ["1'234.50", 123450], ['1\u2019234.50', 123450], ["12'345'678", 1234567800],
      ['1 000', 100000], ["12'34", null], ["1'2345", null], ["'100", null], ["1''000", null],
    ];
    for (const [text, cents] of cases) expect(parseWbsMoney(text)).toBe(cents);
  });

  it('shows amounts in the document currency and dates day first', () => {
    expect(formatWbsAmount(123450, 'CHF')).toMatch(/^CHF\s1.234\.50$/);
    expect(formatWbsAmount(500, null)).toMatch(/^CHF\s5\.00$/);
    expect(formatWbsAmount(500, 'EUR')).toMatch(/^EUR\s5\.00$/);
    expect(formatWbsAmount(null, 'CHF')).toBe('—');
    expect(formatWbsAmount(500, 'XX1')).toMatch(/^XX1 5\.00$/);
    expect(formatWbsDate('2025-12-31')).toBe('31.12.25');
    expect(formatWbsDate('')).toBe('—');
    expect(formatWbsDate(null)).toBe('—');
    expect(formatWbsDate('31.12.2025')).toBe('31.12.2025');
  });

  it('filters by type, status, dates and search text', () => {
    const docs = [
      doc({ documentId: 'a', documentType: 'd', wbsStatus: ' paid', customerName: 'Müller' }),
      doc({ documentId: 'b', documentType: 'F', documentDate: '2025-05-01' }),
      doc({ documentId: 'c', documentDate: null, documentNumber: 'X-9' }),
    ];
    const ids = (f: Partial<typeof NO_FILTER>) => filterDocuments(docs, { ...NO_FILTER, ...f }).map((d) => d.documentId);
    expect(ids({ type: 'D' })).toEqual(['a', 'c']);
    expect(ids({ status: 'PAID' })).toEqual(['a']);
    expect(ids({ from: '2025-04-01' })).toEqual(['b']);
    expect(ids({ to: '2025-03-01' })).toEqual(['a']);
    expect(ids({ search: '  MÜL ' })).toEqual(['a']);
    expect(ids({ search: 'angebot' })).toEqual(['b']);
    expect(ids({ search: 'x-9' })).toEqual(['c']);
    expect(filterOptions(docs)).toEqual({
      types: [
        { code: 'F', label: 'Angebot' },
        { code: 'D', label: 'Rechnung' },
      ],
      statuses: ['OPEN', 'paid'],
    });
    expect(activeFilterChips({ ...NO_FILTER, type: 'F', status: 'OPEN', from: '2025-01-01', to: '2025-02-01' })).toEqual([
      'Dokumentart: Angebot',
      'WBS-Status: Offen',
      'Ab: 2025-01-01',
      'Bis: 2025-02-01',
    ]);
  });

  it('sorts with numbers in digit runs and the number as tie-break', () => {
    const docs = [
      doc({ documentId: '1', documentNumber: 'R-10', documentDate: '2025-01-02' }),
      doc({ documentId: '2', documentNumber: 'R-9', documentDate: '2025-01-02' }),
      doc({ documentId: '3', documentNumber: 'R-100', documentDate: null, customerName: 'ärzte' }),
    ];
    const order = (sort: Parameters<typeof sortDocuments>[1]) => sortDocuments(docs, sort).map((d) => d.documentId);
    expect(order('date-desc')).toEqual(['2', '1', '3']);
    expect(order('date-asc')).toEqual(['3', '2', '1']);
    expect(order('number-asc')).toEqual(['2', '1', '3']);
    expect(order('number-desc')).toEqual(['3', '1', '2']);
    expect(order('customer-asc')).toEqual(['3', '2', '1']);
  });

  it('counts the marked invoices in the singular and the plural', () => {
    expect(markedCountText(1)).toBe('1 Rechnung wurde lokal als historisch markiert.');
    expect(markedCountText(0)).toBe('0 Rechnungen wurden lokal als historisch markiert.');
    expect(markedCountText(3)).toBe('3 Rechnungen wurden lokal als historisch markiert.');
  });

  it('reads the article table from the detail', () => {
    expect(articleRows({ bill: { nr: '1' } })).toBeNull();
    expect(
      articleRows({ data: { bill: { items: [{ description: ' Pflege ', price: '12,5', qty: 3 }, 'x', { name: 'B', prices: { total_net: 4 } }] } } }),
    ).toEqual([
      { name: 'Pflege', description: 'Pflege', quantity: 3, unitCents: 1250, totalCents: 3750 },
      { name: 'B', description: null, quantity: null, unitCents: null, totalCents: 400 },
    ]);
    expect(articleRows({ Items: [{ long_description: 'lang', quantity: '2', unit_price: 1.25 }] })).toEqual([
      { name: 'Artikel', description: 'lang', quantity: 2, unitCents: 125, totalCents: 250 },
    ]);
  });

  it('keeps every digit of an amount beyond the safe integers, in the table and in its display', () => {
    const [row] = articleRows({ items: [{ name: 'Gross', total_amount: '92233720368547758.07', price: '0,5' }] }) ?? [];
    expect(row.totalCents).toBe(9_223_372_036_854_775_807n);
    expect(row.unitCents).toBe(50);
    expect(formatWbsAmount(row.totalCents, 'CHF').replace(/[’']/g, "'")).toMatch(/^CHF\s92'233'720'368'547'758\.07$/);
    expect(formatWbsAmount(-1_000_000_000_000_000_001n, 'CHF').replace(/[’']/g, "'")).toMatch(/^CHF\s?-10'000'000'000'000'000\.01$/);
    expect(formatWbsAmount(1250, 'CHF')).toMatch(/^CHF\s12\.50$/);
  });

  it('hides keys that could name a secret and spaces the others', () => {
    expect(isHiddenDetailKey('accessToken')).toBe(true);
    expect(isHiddenDetailKey('client_secret')).toBe(true);
    expect(isHiddenDetailKey('Passwort')).toBe(false);
    expect(detailKeyLabel('customerName')).toBe('customer Name');
    expect(detailKeyLabel('due_date')).toBe('due date');
    expect(detailKeyLabel('vat2Rate--x')).toBe('vat2 Rate x');
  });
});

describe('WBS texts as the user reads them', () => {
  it.each([
    ['OPEN', 'Offen'],
    ['partial_paid', 'Teilbezahlt'],
    [' PAID ', 'Bezahlt'],
    ['SENT', 'Versendet'],
    ['OVERDUE', 'Überfällig'],
    ['CANCELED', 'Storniert'],
    ['IN_REVIEW', 'IN_REVIEW'],
    ['', '—'],
  ])('status %j reads %j', (code, label) => {
    expect(wbsStatusLabel(code)).toBe(label);
  });

  it('finds a document by the German word of its status', () => {
    const docs = [{ documentId: 'a', documentNumber: 'R-1', customerName: 'X', documentType: 'D', wbsStatus: 'PARTIAL_PAID' }] as never[];
    expect(filterDocuments(docs, { ...NO_FILTER, search: 'teilbez' })).toHaveLength(1);
  });

  it('confirms a sync with its counts', () => {
    expect(syncDoneText({ imported: 2, updated: 1, unchanged: 7, failed: 0 })).toBe(
      'WBS-Synchronisation abgeschlossen: 2 neu, 1 aktualisiert, 7 unverändert.',
    );
    expect(syncDoneText(null)).toBe('WBS-Synchronisation abgeschlossen: 0 neu, 0 aktualisiert, 0 unverändert.');
  });

  it('names the customer of a WBS entry in its reversal as the customer', () => {
    expect(journalReferenceLines({ description: 'WBS Rechnung Nr. R-7', displayReference: 'Beispiel GmbH', reference: null })).toEqual([
      { label: 'Kunde', value: 'Beispiel GmbH' },
    ]);
    expect(journalReferenceLines({ description: 'WBS Zahlung Nr. R-7', displayReference: 'Beispiel GmbH', reference: 'ZA-3' })).toEqual([
      { label: 'Kunde', value: 'Beispiel GmbH' },
      { label: 'Referenz', value: 'ZA-3' },
    ]);
    expect(journalReferenceLines({ description: 'Miete Januar', displayReference: null, reference: 'M-1' })).toEqual([
      { label: 'Referenz', value: 'M-1' },
    ]);
  });
});
