// A bookkeeper books a private expense with its PDF receipt on the expenses
// page, reached through the frame's navigation, reimburses part of it and
// sees the worklist follow ("Offen", then "Teilbezahlt"); the back end agrees.
// More than is still open is refused beside the amount before anything is
// sent.
import assert from 'node:assert/strict';
import path from 'node:path';
import { PDF, backendAnswer, chooseAccount, noAlert, rowCells, shot, withExpensesBackend, worklistRow } from './expenses_page.mjs';
import { typeInto } from './typing.mjs';

// The formatter's spaces and grouping mark differ between ICU versions.
const chf = (text) => text.replace(/\s/g, ' ').replace(/’/g, "'");

export const tests = [
  {
    name: 'a private expense with a PDF receipt is booked and partly reimbursed on the expenses page',
    async run({ page, artifacts }) {
      await withExpensesBackend({ page, artifacts, section: 'expenses-private' }, async (bridge) => {
        await page.getByText('Keine Ausgaben für diese Auswahl vorhanden.').waitFor({ timeout: 20_000 });
        await noAlert(page, 'the empty expenses page');
        await shot(page, artifacts, 'private-01-empty-page');

        await page.getByRole('button', { name: 'Privat bezahlt', exact: true }).click();
        const dialog = page.getByRole('dialog', { name: 'Private Auslage erfassen' });
        await dialog.waitFor();
        await dialog.getByLabel('Datum', { exact: true }).fill('2025-04-02');
        await dialog.getByLabel('Betrag (CHF)').fill("1'245.80");
        await dialog.getByLabel('Beschreibung').fill('Zugbillett Kundentermin');
        await chooseAccount(dialog, 'Aufwandskonto', '6000 – Büromaterial');
        // The account with a clearing role is offered first and marked.
        await chooseAccount(dialog, 'Bezahlt durch / Verrechnung über', '2100 – Verrechnung Mitarbeitende · Verrechnungsrolle');
        const impact = dialog.getByRole('region', { name: 'Kontenwirkung' });
        await impact.getByText('Zunahme 6000 – Büromaterial').waitFor();
        await impact.getByText('Zunahme 2100 – Verrechnung Mitarbeitende').waitFor();
        assert.equal(await impact.getByText(/^CHF\s1.245\.80$/).count(), 2);
        await shot(page, artifacts, 'private-02-dialog-general');

        await dialog.getByRole('tab', { name: 'Belege' }).click();
        await dialog.getByLabel('Beleg / Anhänge').setInputFiles({ name: 'Quittung Zug.pdf', mimeType: 'application/pdf', buffer: PDF });
        await dialog.getByText(`Quittung Zug.pdf · ${PDF.length} B`).waitFor();
        await shot(page, artifacts, 'private-03-dialog-receipt');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });

        const row = worklistRow(page, 'Zugbillett Kundentermin');
        await row.waitFor({ timeout: 20_000 });
        const cells = await rowCells(row);
        assert.deepEqual(cells.slice(0, 4), ['Privat bezahlt', '—', 'Zugbillett Kundentermin', '02.04.25']);
        assert.match(cells[4], /^CHF\s1.245\.80$/);
        assert.equal(cells[5], 'Offen');
        await noAlert(page, 'the booked private expense');
        await shot(page, artifacts, 'private-04-booked');

        await row.getByRole('button', { name: 'Rückerstattung erfassen' }).click();
        const refund = page.getByRole('dialog', { name: 'Private Auslage zurückzahlen' });
        await refund.waitFor();
        // The amount starts as what is still owed, as the summary shows it; the date is the user's.
        assert.equal(await refund.getByLabel('Rückerstattungsbetrag (CHF)').inputValue(), '1245.80');
        assert.equal(await refund.getByLabel('Rückerstattungsdatum').inputValue(), '');
        await refund.getByText('Zugbillett Kundentermin').waitFor();
        await refund.getByLabel('Rückerstattungsdatum').fill('2025-04-20');
        await refund.getByLabel('Rückerstattungsbetrag (CHF)').fill('500');
        await chooseAccount(refund, 'Bezahlt über', '1020 – Bank');
        await refund.getByText('Abnahme 2100 – Verrechnung Mitarbeitende').waitFor();
        await refund.getByText('Abnahme 1020 – Bank').waitFor();
        await shot(page, artifacts, 'private-05-reimbursement');
        await refund.getByRole('button', { name: 'Rückerstattung buchen' }).click();
        await refund.waitFor({ state: 'detached', timeout: 20_000 });

        await row.getByText('Teilbezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await row.getByRole('button', { name: 'Rückerstattung erfassen' }).waitFor();
        await noAlert(page, 'the partly reimbursed private expense');
        await shot(page, artifacts, 'private-06-partly-reimbursed');

        // More than is still open: refused beside the amount, nothing sent.
        await row.getByRole('button', { name: 'Rückerstattung erfassen' }).click();
        const again = page.getByRole('dialog', { name: 'Private Auslage zurückzahlen' });
        await again.waitFor();
        const amount = again.getByLabel('Rückerstattungsbetrag (CHF)');
        assert.equal(await amount.inputValue(), '745.80');
        await chooseAccount(again, 'Bezahlt über', '1020 – Bank');
        await typeInto(page, amount, '800');
        await again.getByRole('button', { name: 'Rückerstattung buchen' }).click();
        const refusal = again.getByRole('alert');
        await refusal.waitFor();
        assert.equal(
          chf(await refusal.innerText()),
          'Die Rückzahlung von CHF 800.00 übersteigt den noch offenen Betrag von CHF 745.80 dieser privaten Ausgabe.',
        );
        // The user is at the amount, which the refusal describes.
        assert.equal(await amount.evaluate((field) => field === document.activeElement), true);
        assert.equal(await amount.getAttribute('aria-describedby'), await refusal.getAttribute('id'));
        await shot(page, artifacts, 'private-07-reimbursement-above-open');
        await page.setViewportSize({ width: 880, height: 640 });
        await page.screenshot({ path: path.join(artifacts, 'expenses-private-07b-reimbursement-above-open-880.png') });
        await page.setViewportSize({ width: 1280, height: 800 });
        await again.getByRole('button', { name: 'Abbrechen' }).click();
        await again.waitFor({ state: 'detached' });

        // The back end agrees: booked with its receipt, 500.00 reimbursed.
        const [expense] = await backendAnswer(bridge, 'get_local_private_expense_worklist');
        assert.deepEqual([expense.reference, expense.documentDate, expense.totalMinor, expense.outstandingMinor], [
          'Zugbillett Kundentermin',
          '2025-04-02',
          124_580,
          74_580,
        ]);
        const receipts = await backendAnswer(bridge, 'list_local_creditor_attachments', { request: { documentId: expense.documentId } });
        assert.deepEqual(receipts.map((r) => [r.originalFileName, r.mediaType]), [['Quittung Zug.pdf', 'application/pdf']]);
      });
    },
  },
];
