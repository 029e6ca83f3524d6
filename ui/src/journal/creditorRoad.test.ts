import { describe, expect, it } from 'vitest';
import { creditorDocumentOf } from './creditorRoad';

const item = (documentId: string, invoiceNumber: string, supplierName: string) => ({
  openItemId: `oi-${documentId}`,
  documentId,
  invoiceNumber,
  supplierName,
  dueDate: null,
  openMinor: 100,
  status: 'open',
  archivedAt: null,
});
const openItems = [item('d1', 'R-1', 'Alpha AG'), item('d2', 'R-1', 'Beta GmbH'), item('d3', 'R-3', 'Alpha AG')];
const privateExpenses = [
  { documentId: 'p1', reference: 'Taxi', documentDate: '2025-04-02', totalMinor: 4_500, outstandingMinor: 4_500, archivedAt: null },
  { documentId: 'p2', reference: 'Zug', documentDate: '2025-04-03', totalMinor: 4_500, outstandingMinor: 0, archivedAt: null },
];
const entry = (overrides: Record<string, unknown>) => ({
  description: 'Lieferantenrechnung – Alpha AG',
  displayReference: null,
  reference: 'AC-02',
  bookedOn: '2025-03-01',
  totalMinor: 100,
  ...overrides,
});

describe('the journal road to a creditor document', () => {
  it.each([
    ['an invoice by its number', entry({ displayReference: 'R-3' }), 'd3'],
    ['a number two suppliers share, by the supplier the entry names', entry({ displayReference: 'R-1' }), 'd1'],
    ['a number shared without the supplier named', entry({ displayReference: 'R-1', description: 'Sammelzahlung' }), null],
    ['a private expense by date and amount', entry({ reference: 'AC-07', bookedOn: '2025-04-03', totalMinor: 4_500 }), 'p2'],
    ['a reimbursement, which names no document', entry({ reference: 'AC-08', bookedOn: '2025-04-03', totalMinor: 4_500 }), null],
  ])('finds %s', (_name, booked, documentId) => {
    expect(creditorDocumentOf(booked, openItems, privateExpenses)).toBe(documentId);
  });
});
