import { describe, expect, it } from 'vitest';
import { buildSearchRecords, filterSearchRecords, normalizeSearchText, parseSearchAmount } from './search';

describe('normalizeSearchText', () => {
  it.each([
    ['Müller', 'mueller'],
    ['MÜLLER', 'mueller'],
    ['Straße', 'strasse'],
    ['Café Crème', 'cafe creme'],
    ['  R-2025/001  ', 'r 2025 001'],
    ["1'234.50", '1 234 50'],
    ['Øre', 're'],
    ['?!…', ''],
    ['Ärger Öl Über', 'aerger oel ueber'],
  ])('%j → %j', (input, output) => {
    expect(normalizeSearchText(input)).toBe(output);
  });
});

describe('parseSearchAmount', () => {
  it.each([
    ["CHF 1'234.50", 123450],
    ['chf1234,5', 123450],
    ['  12 ', 1200],
    ['0', 0],
    ['0.05', 5],
    ["1 000'000", 100000000],
    ['90071992547409.91', Number.MAX_SAFE_INTEGER],
  ])('%j is %d minor units', (input, minor) => {
    expect(parseSearchAmount(input)).toBe(minor);
  });

  it.each(['', 'Müller', '-5', '1.234', '1.', '.5', 'CHF', 'EUR 5', '90071992547409.92', '1e3'])('%j is no amount', (input) => {
    expect(parseSearchAmount(input)).toBeNull();
  });
});

describe('search records', () => {
  const sources = {
    wbsDocuments: [
      { documentId: 'w1', documentType: ' d ', documentNumber: 'R-1', customerName: 'Müller AG', documentDate: '2025-02-01', amountCents: 123450, wbsStatus: 'open' },
      { documentId: 'w2', documentType: 'F', documentNumber: 'A-7', customerName: 'Beta', documentDate: '2025-02-02', amountCents: 500, wbsStatus: 'sent' },
      { documentId: 'w3', documentType: '', documentNumber: 'X', customerName: '', amountCents: null },
    ],
    creditorDrafts: [
      { documentId: 'c1', documentType: 'supplier_invoice', reference: 'LR-9', supplierDisplayName: '', description: 'Büromaterial', totalMinor: 2000 },
      { documentId: 'c2', documentType: 'supplier_credit', reference: 'G-1', supplierDisplayName: 'Gamma' },
    ],
    openItems: [
      { documentId: 'o1', invoiceNumber: 'INV-3', supplierName: 'Delta', dueDate: '2025-03-01', openMinor: 999, status: 'partial', internalNumber: 'K-77' },
      { documentId: null, invoiceNumber: 'skip' },
    ],
    directExpenses: [{ documentId: 'd1', description: 'Taxi', documentDate: '2025-01-05', totalMinor: 4500, status: 'reversed' }],
    privateExpenses: [
      { documentId: 'p1', reference: 'Spesen', totalMinor: 1000, outstandingMinor: 400 },
      { documentId: 'p2', reference: 'Zug', totalMinor: 1000, outstandingMinor: 1000 },
      { documentId: 'p3', reference: 'Bus', totalMinor: 1000, outstandingMinor: 0 },
    ],
    journalEntries: [{ id: 'j1', description: 'Miete Januar', reference: '', note: 'Café', bookedOn: '2025-01-31', totalMinor: 123450, status: 'posted' }],
  };
  const records = buildSearchRecords(sources);

  it('builds the records in their fixed order with labels, groups and statuses', () => {
    expect(records.map((r) => [r.id, r.group, r.label, r.context, r.status])).toEqual([
      ['document:w1', 'Dokumente', 'Rechnung R-1', 'Müller AG', 'open'],
      ['income:w1', 'Einnahmen', 'Rechnung R-1', 'Müller AG', 'open'],
      ['document:w2', 'Dokumente', 'Angebot A-7', 'Beta', 'sent'],
      ['document:w3', 'Dokumente', 'WBS-Dokumenttyp ? X', undefined, ''],
      ['expense-draft:c1', 'Ausgaben', 'Lieferantenrechnung LR-9', 'Büromaterial', 'Entwurf'],
      ['expense-draft:c2', 'Ausgaben', 'Lieferantengutschrift G-1', 'Gamma', 'Entwurf'],
      ['expense-open:o1', 'Ausgaben', 'Lieferantenrechnung INV-3', 'Delta', 'Teilbezahlt'],
      ['expense-direct:d1', 'Ausgaben', 'Direkte Ausgabe', 'Taxi', 'Storniert'],
      ['expense-private:p1', 'Ausgaben', 'Private Ausgabe', 'Spesen', 'Teilbezahlt'],
      ['expense-private:p2', 'Ausgaben', 'Private Ausgabe', 'Zug', 'Offen'],
      ['expense-private:p3', 'Ausgaben', 'Private Ausgabe', 'Bus', 'Bezahlt'],
      ['journal:j1', 'Buchhaltung', 'Miete Januar', 'Café', 'Gebucht'],
    ]);
    expect(records[1].target).toEqual({ module: 'sales-wbs', kind: 'wbs-income', id: 'w1' });
    expect(records[0].target).toEqual({ module: 'documents', kind: 'wbs-document', id: 'w1' });
    expect(records[6].target).toEqual({ module: 'expenses-receipts', kind: 'expense', id: 'o1' });
    expect(records[11].target).toEqual({ module: 'accounting', kind: 'journal', id: 'j1' });
  });

  it('finds an amount also where the texts lack its digits', () => {
    expect(filterSearchRecords("CHF 1'234.50", records).map((r) => r.id)).toEqual(['document:w1', 'income:w1', 'journal:j1']);
  });

  it('matches folded umlauts and accents, and the extra fields', () => {
    expect(filterSearchRecords('Mueller', records).map((r) => r.id)).toEqual(['document:w1', 'income:w1']);
    expect(filterSearchRecords('cafe', records).map((r) => r.id)).toEqual(['journal:j1']);
    expect(filterSearchRecords('k-77', records).map((r) => r.id)).toEqual(['expense-open:o1']);
  });

  it('gives no results for a query of punctuation only', () => {
    expect(filterSearchRecords(' .,-!? ', records)).toEqual([]);
  });

  it('stops at the first 20 matches in building order', () => {
    const many = buildSearchRecords({
      journalEntries: Array.from({ length: 25 }, (_, i) => ({ id: `j${i}`, description: `Miete ${i}`, status: 'posted' })),
    });
    const found = filterSearchRecords('miete', many);
    expect(found).toHaveLength(20);
    expect(found[0].id).toBe('journal:j0');
    expect(found[19].id).toBe('journal:j19');
  });
});
