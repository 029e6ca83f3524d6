// A bookkeeper captures a supplier invoice on the expenses page, reached
// through the frame's navigation: creates the supplier from the invoice
// dialog, saves the draft with its PDF receipt, books it from the worklist,
// pays it in two steps ("Teilbezahlt", then "Bezahlt"), previews the receipt
// in the details and archives the invoice there; the back end agrees.
import assert from 'node:assert/strict';
import { PDF, backendAnswer, chooseAccount, noAlert, rowCells, shot, withExpensesBackend, worklistRow } from './expenses_page.mjs';

async function pay(page, artifacts, row, amount, name) {
  await row.getByRole('button', { name: 'Zahlung erfassen' }).click();
  const dialog = page.getByRole('dialog', { name: 'Zahlung erfassen' });
  await dialog.waitFor();
  // Prefilled with the planned payment date and the open amount.
  assert.equal(await dialog.getByLabel('Zahlungsdatum').inputValue(), '2025-04-09');
  const prefill = await dialog.getByLabel('Zahlungsbetrag (CHF)').inputValue();
  await dialog.getByLabel('Zahlungsbetrag (CHF)').fill(amount);
  await chooseAccount(dialog, 'Bezahlt über', '1020 – Bank');
  await dialog.getByText('Abnahme 1020 – Bank').waitFor();
  await shot(page, artifacts, name);
  await dialog.getByRole('button', { name: 'Zahlung buchen' }).click();
  await dialog.waitFor({ state: 'detached', timeout: 20_000 });
  return prefill;
}

export const tests = [
  {
    name: 'a supplier invoice is captured with its receipt, booked, paid in two steps and archived on the expenses page',
    async run({ page, artifacts }) {
      await withExpensesBackend({ page, artifacts, section: 'expenses-invoice' }, async (bridge) => {
        await page.getByRole('button', { name: 'Neue Lieferantenrechnung', exact: true }).click();
        // Titled "Neue Lieferantenrechnung", then "Lieferantenrechnung bearbeiten" once saved.
        const dialog = page.getByRole('dialog', { name: /Lieferantenrechnung/ });
        await dialog.waitFor();

        // The supplier is created from the dialog and chosen at once.
        await dialog.getByLabel('Neuer Lieferant').fill('Papeterie Bern AG');
        await dialog.getByRole('button', { name: '+ Neuer Lieferant' }).click();
        await dialog.getByRole('status').filter({ hasText: 'Papeterie Bern AG wurde angelegt und ausgewählt.' }).waitFor();
        assert.equal(await dialog.getByLabel('Lieferant *').locator('option:checked').innerText(), 'Papeterie Bern AG');

        await dialog.getByLabel('Rechnungsnummer').fill('PB-2025-17');
        await dialog.getByLabel('Rechnungsdatum').fill('2025-03-10');
        await dialog.getByLabel('Fällig am').fill('2025-04-09');
        await dialog.getByLabel('Betrag (CHF)').fill('480.00');
        await chooseAccount(dialog, 'Aufwandskonto', '6000 – Büromaterial');
        await dialog.getByLabel('Beleg / Anhänge').setInputFiles({ name: 'Rechnung PB-2025-17.pdf', mimeType: 'application/pdf', buffer: PDF });
        await shot(page, artifacts, 'invoice-01-dialog');
        await dialog.getByRole('button', { name: 'Als Entwurf speichern' }).click();
        await dialog.getByRole('status').filter({ hasText: 'Entwurf wurde gespeichert.' }).waitFor({ timeout: 20_000 });
        await noAlert(page, 'the saved invoice draft');
        await dialog.getByRole('button', { name: 'Abbrechen' }).click();
        await dialog.waitFor({ state: 'detached' });

        // The draft in the worklist, booked from there.
        const draft = worklistRow(page, 'PB-2025-17');
        await draft.getByText('Entwurf', { exact: true }).waitFor({ timeout: 20_000 });
        assert.deepEqual((await rowCells(draft)).slice(0, 4), ['Lieferantenrechnung', 'Papeterie Bern AG', 'PB-2025-17', '10.03.25']);
        await shot(page, artifacts, 'invoice-02-draft-in-worklist');
        await draft.getByRole('button', { name: 'Definitiv buchen' }).click();

        const item = worklistRow(page, 'PB-2025-17');
        await item.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });
        const open = await rowCells(item);
        assert.equal(open[3], '09.04.25', 'an open item shows its due date');
        assert.match(open[4], /^CHF\s480\.00$/);
        await noAlert(page, 'the booked invoice');

        // Paid in two steps.
        assert.equal(await pay(page, artifacts, item, '200.00', 'invoice-03-first-payment'), '480.00');
        await item.getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        // The open amount beside the invoice amount.
        assert.match((await rowCells(item))[4], /^CHF\s280\.00\s+von CHF\s480\.00$/);
        await shot(page, artifacts, 'invoice-04-partly-paid');
        assert.equal(await pay(page, artifacts, item, '280.00', 'invoice-05-second-payment'), '280.00');
        await item.getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await item.getByRole('button', { name: 'Zahlung erfassen' }).count(), 0);
        await noAlert(page, 'the paid invoice');
        await shot(page, artifacts, 'invoice-06-paid');

        // The details: the receipt previewed, the invoice archived.
        await item.getByRole('button', { name: 'Öffnen' }).click();
        const details = page.getByRole('dialog', { name: 'Ausgabe – Details' });
        await details.waitFor();
        const receipts = details.getByRole('region', { name: 'Belege' });
        await receipts.getByText('Rechnung PB-2025-17.pdf').waitFor({ timeout: 20_000 });
        await details.getByText('10.03.2025').waitFor();
        await shot(page, artifacts, 'invoice-07-details');
        await receipts.getByRole('button', { name: 'Ansehen' }).click();
        const preview = page.getByRole('dialog', { name: 'Rechnung PB-2025-17.pdf' });
        await preview.locator('iframe[title="Vorschau Rechnung PB-2025-17.pdf"]').waitFor();
        await shot(page, artifacts, 'invoice-08-receipt-preview');
        await preview.getByRole('button', { name: 'Schliessen' }).click();
        await preview.waitFor({ state: 'detached' });
        await details.getByRole('button', { name: 'Archivieren' }).click();
        await details.getByRole('status').filter({ hasText: 'Beleg wurde archiviert.' }).waitFor({ timeout: 20_000 });
        await noAlert(page, 'the archived invoice');
        await shot(page, artifacts, 'invoice-09-archived');

        // The back end agrees.
        const worklist = await backendAnswer(bridge, 'get_local_supplier_open_items', { request: { statuses: ['open', 'partial', 'settled'] } });
        assert.equal(worklist.items.length, 1);
        const [invoice] = worklist.items;
        assert.deepEqual([invoice.supplierName, invoice.invoiceNumber, invoice.status, invoice.totalMinor, invoice.openMinor], [
          'Papeterie Bern AG',
          'PB-2025-17',
          'settled',
          48_000,
          0,
        ]);
        const detail = await backendAnswer(bridge, 'get_local_creditor_document_detail', { request: { documentId: invoice.documentId } });
        assert.equal(detail.documentStatus, 'posted');
        assert.notEqual(detail.archivedAt, null);
        const stored = await backendAnswer(bridge, 'list_local_creditor_attachments', { request: { documentId: invoice.documentId } });
        assert.deepEqual(stored.map((r) => r.originalFileName), ['Rechnung PB-2025-17.pdf']);
      });
    },
  },
];
