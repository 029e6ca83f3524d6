// An invoice booked and paid in "Einnahmen", reversed with its payment from
// the journal, then opened again in "WBS-Einnahme bearbeiten": the user
// changes its revenue account and books it; the journal and the income view
// show the booking once, on the new account, and nothing is offered again.
import assert from 'node:assert/strict';
import { backendAnswer, connectWbs, shotsAtBothSizes, withWbsBackend } from './wbs_page.mjs';

const rowOf = (screen, number) => screen.locator('tbody tr', { hasText: number });

export const tests = [
  {
    name: 'a reversed invoice is booked again on a corrected account',
    async run({ page, artifacts }) {
      await withWbsBackend({ page, artifacts, section: 'wbs-rebook', store: 'wbs-income' }, async (bridge) => {
        await connectWbs(page);
        await page.locator('.desktop-nav-item', { hasText: 'Dokumente' }).click();
        await page.getByRole('button', { name: 'Synchronisieren', exact: true }).click();
        await page.locator('.wbs-documents tbody tr', { hasText: 'R-2025-001' }).waitFor({ timeout: 60_000 });

        // Booked on 3000 and paid in full.
        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        const income = page.getByRole('region', { name: 'Einnahmen', exact: true });
        await rowOf(income, 'R-2025-001').getByRole('button', { name: 'Erlöskonto zuweisen' }).click({ timeout: 20_000 });
        const dialog = page.getByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
        await dialog.getByRole('tab', { name: 'Kontierung' }).click();
        await dialog.getByRole('region', { name: 'Kontenwirkung' }).getByText('Zunahme 3000 – Dienstleistungserlöse').waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.getByText(/Die Rechnung ist definitiv lokal gebucht/).waitFor({ timeout: 20_000 });
        await dialog.getByRole('tab', { name: 'Zahlung' }).click();
        await dialog.getByRole('region', { name: 'Zahlungsquelle' }).getByRole('combobox').click();
        await dialog.getByRole('option', { name: '1020 – Bank' }).click();
        await dialog.locator('button:not([disabled])', { hasText: 'Zahlung definitiv erfassen' }).waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Zahlung definitiv erfassen' }).click();
        await dialog.getByText('Bezahlt', { exact: true }).waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Schliessen' }).click();

        // Reversed together with its payment from the journal.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const journal = page.getByRole('region', { name: 'Journal', exact: true });
        const invoice = journal.locator('tbody tr', { hasText: 'WBS Rechnung Nr. R-2025-001' });
        await invoice.first().waitFor({ timeout: 20_000 });
        await invoice.first().getByRole('button', { name: /^Aktionen für/ }).click();
        await page.getByRole('menuitem', { name: 'Storno buchen' }).click();
        const storno = page.getByRole('dialog', { name: 'Storno buchen' });
        await storno.getByLabel('Stornogrund').fill('Falsches Erlöskonto', { timeout: 20_000 });
        await storno.getByRole('button', { name: 'Zahlung(en) & Rechnung stornieren' }).click();
        await page
          .getByText('Lokale Zahlung(en) und WBS-Rechnung wurden als nachvollziehbare Gegenbuchungen storniert.')
          .waitFor({ timeout: 20_000 });

        // The reopened draft, its account changed in the dialog, booked again.
        await page.locator('.desktop-nav-item', { hasText: 'Einnahmen' }).click();
        const reopened = page.getByRole('region', { name: 'Einnahmen', exact: true });
        await rowOf(reopened, 'R-2025-001').getByText('Entwurf', { exact: true }).waitFor({ timeout: 20_000 });
        await rowOf(reopened, 'R-2025-001').getByText('R-2025-001', { exact: true }).click();
        await dialog.getByRole('tab', { name: 'Kontierung' }).click();
        await dialog.getByText(/Lokaler Rechnungsentwurf vorhanden/).waitFor({ timeout: 20_000 });
        await dialog.getByRole('button', { name: 'Kontierung ändern' }).click();
        await dialog.getByRole('region', { name: 'Erlöskonto' }).getByRole('combobox').click();
        await dialog.getByRole('option', { name: '3400 – Beratungserlöse' }).click();
        await dialog.getByRole('region', { name: 'Kontenwirkung' }).getByText('Zunahme 3400 – Beratungserlöse').waitFor();
        await dialog.getByText('Die hier gewählte Kontierung ersetzt die des Entwurfs, sobald Sie definitiv buchen.').waitFor();
        await shotsAtBothSizes(page, artifacts, 'rebook-01-corrected');
        await dialog.getByRole('button', { name: 'Definitiv buchen' }).click();
        await dialog.getByText(/Die Rechnung ist definitiv lokal gebucht/).waitFor({ timeout: 20_000 });
        assert.equal(await dialog.getByRole('alert').count(), 0);
        await dialog.getByText('Offen', { exact: true }).first().waitFor();
        await shotsAtBothSizes(page, artifacts, 'rebook-02-booked');
        await dialog.getByRole('button', { name: 'Schliessen' }).click();
        assert.equal(await rowOf(reopened, 'R-2025-001').count(), 1);
        await rowOf(reopened, 'R-2025-001').getByText('Offen', { exact: true }).first().waitFor({ timeout: 20_000 });
        await rowOf(reopened, 'R-2025-001').getByRole('button', { name: 'Zahlung vorbereiten' }).waitFor();

        // The journal: one standing invoice entry beside the reversed one and
        // its counter-entry; the work list offers nothing for the invoice.
        await page.locator('.desktop-nav-item', { hasText: 'Buchhaltung' }).click();
        const booked = page.getByRole('region', { name: 'Journal', exact: true });
        const rows = booked.locator('tbody tr', { hasText: 'WBS Rechnung Nr. R-2025-001' });
        await rows.nth(2).waitFor({ timeout: 20_000 });
        const standing = rows.filter({ hasNotText: 'Storno:' }).filter({ hasText: 'Gebucht' });
        assert.equal(await standing.count(), 1, 'the invoice stands once in the journal');
        assert.equal(await rows.filter({ hasNotText: 'Storno:' }).filter({ hasText: 'Storniert' }).count(), 1);
        const worklist = page.getByRole('table', { name: 'Arbeitsliste' });
        await worklist.waitFor();
        assert.equal(await worklist.locator('tbody tr', { hasText: 'R-2025-001' }).count(), 0);
        await shotsAtBothSizes(page, artifacts, 'rebook-03-journal', standing);

        const entries = await backendAnswer(bridge, 'get_local_journal', { filter: {} });
        const invoices = entries.filter((e) => e.reference === 'WBS-AC-01' && !e.reversalOfId);
        assert.deepEqual(invoices.map((e) => e.status).sort(), ['posted', 'reversed']);
        const current = invoices.find((e) => e.status === 'posted');
        assert.deepEqual(
          current.lines.filter((l) => l.creditMinor > 0).map((l) => [l.accountId, l.creditMinor]),
          [['a3400', 129000]],
        );
        const state = await backendAnswer(bridge, 'get_local_wbs_booking_state', { request: { documentId: '1001' } });
        assert.equal(state.revenueDraft, null);
        assert.equal(state.postedInvoice?.remainingAmountCents, 129000);
      });
    },
  },
];
