import { describe, expect, it } from 'vitest';
import { listOf, visibleWorklist, worklistRows } from './worklist';

describe('work list', () => {
  const rows = worklistRows(
    [],
    [{ documentId: 'x1', documentType: 'supplier_invoice', reference: null, supplierDisplayName: 'Papier AG', documentDate: '2025-03-02', totalMinor: 500 }],
    [
      { openItemId: 'o1', documentId: 'd1', invoiceNumber: 'RE-1', supplierName: 'Strom AG', dueDate: '2025-04-01', openMinor: 900, status: 'partial', archivedAt: null },
      { openItemId: 'o2', documentId: 'd2', invoiceNumber: 'RE-2', supplierName: 'Alt AG', dueDate: null, openMinor: 100, status: 'open', archivedAt: '5' },
      { openItemId: 'o3', documentId: null, invoiceNumber: 'RE-3', supplierName: 'Bezahlt AG', dueDate: null, openMinor: 0, status: 'open', archivedAt: null },
    ],
    [{ documentId: 'p1', reference: 'PA-1', documentDate: '2025-03-05', totalMinor: 300, outstandingMinor: 300, archivedAt: null }],
  );

  it('takes open, unarchived items only and names their states', () => {
    expect(rows.map((r) => [r.kind, r.reference, r.counterparty, r.status])).toEqual([
      ['Ausgabe – Entwurf', '—', 'Papier AG', 'Entwurf'],
      ['Lieferantenrechnung', 'RE-1', 'Strom AG', 'Teilbezahlt'],
      ['Private Auslage', 'PA-1', 'Privat bezahlt', 'Offen'],
    ]);
  });

  it('filters by status and search and sorts by date or amount', () => {
    expect(visibleWorklist(rows, '', '', 'date-desc').map((r) => r.reference)).toEqual(['RE-1', 'PA-1', '—']);
    expect(visibleWorklist(rows, '', '', 'amount-asc').map((r) => r.reference)).toEqual(['PA-1', '—', 'RE-1']);
    expect(visibleWorklist(rows, 'strom', '', 'date-desc').map((r) => r.reference)).toEqual(['RE-1']);
    expect(visibleWorklist(rows, '', 'Offen', 'date-desc').map((r) => r.reference)).toEqual(['PA-1']);
  });

  it('puts WBS documents first with their local state', () => {
    const wbs = worklistRows([], [], [], [], [
      { documentId: 'w1', workflowStatus: 'revenue_draft', documentNumber: '2025-17', customerName: null, documentDate: null, amountCents: 12345, currency: null },
      { documentId: 'w2', workflowStatus: 'open', documentNumber: '2025-18', customerName: 'Meier', documentDate: '2025-02-01', amountCents: 500, currency: 'CHF' },
      { documentId: 'w3', workflowStatus: 'wbs_change_review', documentNumber: '2025-19', customerName: 'Huber', documentDate: '2025-02-02', amountCents: 700, currency: 'CHF' },
    ]);
    expect(wbs.map((r) => [r.kind, r.reference, r.counterparty, r.date, r.status])).toEqual([
      ['WBS-Rechnung', '2025-17', '—', '—', 'Entwurf'],
      ['WBS-Rechnung', '2025-18', 'Meier', '2025-02-01', 'Zu bearbeiten'],
      // Booked, then changed by WBS: the booking stands, the change waits for review.
      ['WBS-Rechnung', '2025-19', 'Huber', '2025-02-02', 'Gebucht – WBS-Änderung prüfen'],
    ]);
  });

  it('reads lists bare or inside items', () => {
    expect(listOf([1])).toEqual([1]);
    expect(listOf({ items: [2] })).toEqual([2]);
    expect(listOf(null)).toEqual([]);
  });
});
