// A reviewer connects the tenant to WBS, synchronises, opens "Einnahmen"
// through the frame's navigation, books an invoice (after a refused changed
// amount) and pays it in full in the dialog "WBS-Einnahme bearbeiten" until
// it reads "Bezahlt", then reverses the invoice together with its payment
// from the journal; the list offers the draft again and the back end agrees.
// A payment saved as a draft by mistake is shown as it would be booked, is
// given up in the same dialog and entered anew.
import assert from 'node:assert/strict';
import { typeDate, typeInto } from './typing.mjs';
import { backendAnswer, connectWbs, shotsAtBothSizes, withWbsBackend } from './wbs_page.mjs';

const rowOf = (screen, number) => screen.locator('tbody tr', { hasText: number });

export const tests = [
  {
    name: 'an invoice is booked and paid in Einnahmen and reversed with its payment from the journal',
    async run({ page, artifacts }) {
      await withWbsBackend({ page, artifacts, section: 'wbs-income', store: 'wbs-income' }, async (bridge) => {
        await connectWbs(page);
        await page.locator('.desktop-nav-item', { hasText: 'Dokumente' }).click();
        await page.getByRole('button', { name: 'Synchronisieren', exact: true }).click();
        await page.locator('.wbs-documents tbody tr', { hasText: 'R-2025-001' }).waitFor({ timeout: 60_000 });
        // The sync confirms what it brought; the statuses read as words.
        await page.getByRole('status').filter({ hasText: /^WBS-Synchronisation abgeschlossen: \d+ neu, 0 aktualisiert, 0 unverändert\.$/ }).waitFor({ timeout: 20_000 });
        await page.locator('.wbs-documents tbody tr', { hasText: 'R-2025-002' }).getByText('Teilbezahlt', { exact: true }).waitFor();
        assert.equal(await page.getByText(/PARTIAL_PAID|\bOPEN\b/).count(), 0, 'no raw WBS status code');

        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        const screen = page.getByRole('region', { name: 'Einnahmen', exact: true });
        await rowOf(screen, 'R-2025-001').getByText('Zu bearbeiten', { exact: true }).waitFor({ timeout: 20_000 });
        const numbers = await screen.locator('tbody tr td:first-child').allInnerTexts();
        assert.deepEqual(numbers, ['R-2025-002', 'R-2025-001', 'R-2024-117'], 'offers are not income');
        await shotsAtBothSizes(page, artifacts, 'income-01-list', rowOf(screen, 'R-2025-001'));

        await rowOf(screen, 'R-2025-001').getByRole('button', { name: 'Erlöskonto zuweisen' }).click();
        const dialog = page.getByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
        await dialog.getByText('Müller Garten AG').first().waitFor({ timeout: 20_000 });
        await dialog.getByRole('tab', { name: 'Kontierung' }).click();
        const amount = dialog.getByLabel('Betrag (CHF)');
        assert.equal(await amount.inputValue(), '1290.00');
        assert.equal(await dialog.getByLabel('Datum', { exact: true }).inputValue(), '2025-03-14');
        const impact = dialog.getByRole('region', { name: 'Kontenwirkung' });
        await impact.getByText('Zunahme 1100 – Debitoren').waitFor({ timeout: 20_000 });
        await impact.getByText('Zunahme 3000 – Dienstleistungserlöse').waitFor();
        await amount.fill('1000');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog
          .getByRole('alert')
          .filter({ hasText: 'Der Rechnungsbetrag und das Buchungsdatum müssen unverändert und gültig sein.' })
          .waitFor();
        await shotsAtBothSizes(page, artifacts, 'income-02-refused-amount');
        await amount.fill('1290');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog
          .getByText('Die Rechnung ist definitiv lokal gebucht. Korrekturen erfolgen ausschliesslich über Storno-Gegenbuchungen.')
          .waitFor({ timeout: 20_000 });
        await dialog.getByText('Offen', { exact: true }).waitFor();
        assert.equal(await dialog.getByRole('alert').count(), 0);

        await dialog.getByRole('tab', { name: 'Zahlung' }).click();
        await dialog.getByText('Lokal gebucht. Offener Betrag:').waitFor();
        await dialog.getByRole('region', { name: 'Zahlungsquelle' }).getByRole('combobox').click();
        await dialog.getByRole('option', { name: '1020 – Bank' }).click();
        assert.equal(await dialog.getByLabel('Lokale Zahlung (CHF)').inputValue(), '1290.00');
        // The amount typed the way the screen shows amounts, with the grouping mark.
        await dialog.getByLabel('Lokale Zahlung (CHF)').fill("1'290.00");
        await dialog.getByRole('region', { name: 'Kontenwirkung' }).getByText('Abnahme 1100 – Debitoren').waitFor();
        // The booking's reload of the list ends before the next action may start.
        await dialog.locator('button:not([disabled])', { hasText: 'Zahlung definitiv erfassen' }).waitFor({ timeout: 20_000 });
        await shotsAtBothSizes(page, artifacts, 'income-03-payment');
        await dialog.getByRole('button', { name: 'Zahlung definitiv erfassen' }).click();
        await dialog.getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        // The payment is confirmed where the user is.
        await dialog
          .getByRole('status')
          .filter({ hasText: /^Die Zahlung über CHF.1.290\.00 wurde definitiv lokal erfasst\. Die Rechnung ist vollständig bezahlt\.$/ })
          .waitFor();
        assert.equal(await dialog.getByRole('button', { name: /erfassen|buchen|speichern/ }).count(), 0, 'a paid invoice offers no booking');
        await dialog.getByRole('tab', { name: 'Verlauf' }).click();
        await dialog.getByText('Journalreferenz:').waitFor();
        await shotsAtBothSizes(page, artifacts, 'income-04-paid');
        await dialog.getByRole('button', { name: 'Schliessen' }).click();
        await rowOf(screen, 'R-2025-001').getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await rowOf(screen, 'R-2025-001').getByRole('button', { name: 'Details öffnen' }).waitFor();

        // The journal takes the invoice back together with its payment.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        const invoice = journal.locator('tbody tr', { hasText: 'WBS Rechnung Nr. R-2025-001' });
        await invoice.waitFor({ timeout: 20_000 });
        await invoice.getByRole('button', { name: /^Aktionen für/ }).click();
        await page.getByRole('menuitem', { name: 'Storno buchen' }).click();
        const storno = page.getByRole('dialog', { name: 'Storno buchen' });
        await storno.getByText('Zahlung ebenfalls stornieren?').waitFor({ timeout: 20_000 });
        // The customer is named as the customer, not as a reference.
        const terms = await storno.getByRole('term').allInnerTexts();
        const values = await storno.getByRole('definition').allInnerTexts();
        assert.equal(values[terms.indexOf('Kunde')], 'Müller Garten AG', terms.join(' | '));
        assert.ok(!terms.includes('Referenz') || values[terms.indexOf('Referenz')] !== 'Müller Garten AG', terms.join(' | '));
        await storno.getByText(/wurde bereits eine lokale Zahlung gebucht/).waitFor();
        const both = storno.getByRole('button', { name: 'Zahlung(en) & Rechnung stornieren' });
        assert.equal(await both.isDisabled(), true, 'no reason, no reversal');
        await storno.getByLabel('Stornogrund').fill('Rechnung an falschen Kunden');
        await shotsAtBothSizes(page, artifacts, 'income-05-reversal');
        await both.click();
        await page
          .getByText('Lokale Zahlung(en) und WBS-Rechnung wurden als nachvollziehbare Gegenbuchungen storniert.')
          .waitFor({ timeout: 20_000 });
        await journal.locator('tbody tr', { hasText: 'Storno: WBS Rechnung Nr. R-2025-001' }).waitFor({ timeout: 20_000 });
        await journal.locator('tbody tr', { hasText: 'Storno: WBS Zahlung Nr. R-2025-001' }).waitFor();
        // The accounting worklist offers the reopened draft for posting.
        const worklist = page.getByRole('table', { name: 'Arbeitsliste' }).locator('tbody tr', { hasText: 'R-2025-001' });
        await worklist.getByText('Entwurf', { exact: true }).waitFor({ timeout: 20_000 });
        await worklist.getByRole('button', { name: 'Definitiv buchen' }).waitFor();
        await shotsAtBothSizes(page, artifacts, 'income-06-reversed', journal.locator('tbody tr').first());

        const state = await backendAnswer(bridge, 'get_local_wbs_booking_state', { request: { documentId: '1001' } });
        assert.equal(state.postedInvoice, null);
        assert.equal(state.revenueDraft?.draftStatus, 'draft');

        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        const again = page.getByRole('region', { name: 'Einnahmen', exact: true });
        await rowOf(again, 'R-2025-001').getByText('Entwurf', { exact: true }).waitFor({ timeout: 20_000 });
        await rowOf(again, 'R-2025-001').getByRole('button', { name: 'Definitiv buchen' }).waitFor();
        assert.equal(await page.getByRole('alert').count(), 0);
        // The reopened draft is not booked again in one click: the row asks,
        // and offers to change the coding instead.
        await rowOf(again, 'R-2025-001').getByRole('button', { name: 'Definitiv buchen' }).click();
        const confirm = page.getByRole('dialog', { name: 'Entwurf definitiv buchen?' });
        await confirm.getByText(/R-2025-001 über CHF.1.290\.00 wird mit seiner gespeicherten Kontierung definitiv gebucht/).waitFor();
        await shotsAtBothSizes(page, artifacts, 'income-06b-confirm-draft');
        await confirm.getByRole('button', { name: 'Kontierung ändern' }).click();
        const recoding = page.getByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
        await recoding.getByText('Die hier gewählte Kontierung ersetzt die des Entwurfs, sobald Sie definitiv buchen.').waitFor({ timeout: 20_000 });
        assert.equal(await recoding.getByRole('tab', { name: 'Kontierung' }).getAttribute('aria-selected'), 'true');
        await shotsAtBothSizes(page, artifacts, 'income-06c-change-coding');
        await recoding.getByRole('button', { name: 'Schliessen' }).click();
        await recoding.waitFor({ state: 'detached' });
        const draftState = await backendAnswer(bridge, 'get_local_wbs_booking_state', { request: { documentId: '1001' } });
        assert.equal(draftState.postedInvoice, null, 'nothing was booked by asking');

        // An invoice of the year before, booked with its own date: the refusal says why and which date.
        await rowOf(again, 'R-2024-117').getByRole('button', { name: 'Erlöskonto zuweisen' }).click();
        const old = page.getByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
        await old.getByText('Altkunde AG').first().waitFor({ timeout: 20_000 });
        await old.locator('button:not([disabled])', { hasText: 'Definitiv buchen' }).waitFor({ timeout: 20_000 });
        await old.getByRole('button', { name: 'Definitiv buchen' }).click();
        const refusal = old.getByRole('alert');
        await refusal.waitFor({ timeout: 20_000 });
        assert.match(await refusal.innerText(), /^Die WBS-Rechnung konnte nicht definitiv lokal gebucht werden\. \S/);
        assert.match(
          await refusal.innerText(),
          /Das Buchungsdatum 28\.11\.2024 liegt ausserhalb des aktiven Geschäftsjahres \(01\.01\.2025 – \d\d\.\d\d\.\d{4}\)\.$/,
        );
        await shotsAtBothSizes(page, artifacts, 'income-07-outside-year');
      });
    },
  },
  {
    name: 'a payment draft saved by mistake is given up in Einnahmen and the payment entered anew',
    async run({ page, artifacts }) {
      await withWbsBackend({ page, artifacts, section: 'wbs-income', store: 'wbs-income' }, async (bridge) => {
        await connectWbs(page);
        await page.locator('.desktop-nav-item', { hasText: 'Dokumente' }).click();
        await page.getByRole('button', { name: 'Synchronisieren', exact: true }).click();
        await page.locator('.wbs-documents tbody tr', { hasText: 'R-2025-001' }).waitFor({ timeout: 60_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        const screen = page.getByRole('region', { name: 'Einnahmen', exact: true });
        await rowOf(screen, 'R-2025-001').getByRole('button', { name: 'Erlöskonto zuweisen' }).click({ timeout: 20_000 });
        const dialog = page.getByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
        await dialog.getByText('Müller Garten AG').first().waitFor({ timeout: 20_000 });
        await dialog.getByRole('tab', { name: 'Kontierung' }).click();
        await dialog.locator('button:not([disabled])', { hasText: 'Definitiv buchen' }).waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.getByText('Offen', { exact: true }).waitFor({ timeout: 20_000 });

        // A draft of a wrong amount.
        await dialog.getByRole('tab', { name: 'Zahlung' }).click();
        await dialog.getByRole('region', { name: 'Zahlungsquelle' }).getByRole('combobox').click();
        await dialog.getByRole('option', { name: '1020 – Bank' }).click();
        await typeDate(page, dialog.getByLabel('Zahlungsdatum'), '2025-06-25');
        await typeInto(page, dialog.getByLabel('Lokale Zahlung (CHF)'), '129');
        await dialog.locator('button:not([disabled])', { hasText: 'Als Entwurf speichern' }).click({ timeout: 20_000 });
        await dialog.getByRole('status').filter({ hasText: 'Der lokale Zahlungsentwurf wurde gespeichert.' }).waitFor({ timeout: 20_000 });
        // Shown as it would be booked, with the road to give it up.
        const facts = dialog.getByLabel('Zahlungsentwurf', { exact: true });
        const shown = (await facts.locator('dd').allInnerTexts()).map((text) => text.replace(/\s/g, ' ').replace(/’/g, "'"));
        assert.deepEqual(shown, ['1020 – Bank', '25.06.25', 'CHF 129.00']);
        assert.equal(await dialog.getByLabel('Lokale Zahlung (CHF)').count(), 0, 'a stored draft is not edited');
        await dialog.getByText(/^Lokaler Zahlungsentwurf vorhanden\./).waitFor();
        await shotsAtBothSizes(page, artifacts, 'income-08-payment-draft');

        await dialog.getByRole('button', { name: 'Zahlungsentwurf verwerfen' }).click();
        await dialog
          .getByRole('status')
          .filter({ hasText: 'Der lokale Zahlungsentwurf wurde verworfen. Die Zahlung kann neu erfasst werden.' })
          .waitFor({ timeout: 20_000 });
        assert.equal(await dialog.getByLabel('Lokale Zahlung (CHF)').inputValue(), '129');
        assert.equal(await dialog.getByLabel('Zahlungsdatum').inputValue(), '2025-06-25');
        assert.equal(await dialog.getByRole('alert').count(), 0);
        await shotsAtBothSizes(page, artifacts, 'income-09-draft-given-up');
        const state = await backendAnswer(bridge, 'get_local_wbs_booking_state', { request: { documentId: '1001' } });
        assert.equal(state.paymentDraft, null);

        // The right amount, booked at once.
        await typeInto(page, dialog.getByLabel('Lokale Zahlung (CHF)'), "1'290.00");
        await dialog.locator('button:not([disabled])', { hasText: 'Zahlung definitiv erfassen' }).click({ timeout: 20_000 });
        await dialog.getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Schliessen' }).click();
        await rowOf(screen, 'R-2025-001').getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('alert').count(), 0);
      });
    },
  },
];
