// A closed year stays readable on the expenses page, walked in the real
// frame on the close's browser store: the tenant books a supplier invoice, a
// direct and a private expense in 2025, closes the year and seals its archive
// (2026 becomes the working year), then chooses "2025 · geschlossen" in the
// top bar. The year is not activated: Ausgaben lists its documents read-only
// (no booking, payment or tool), says why in German and shows no raw code,
// and the way back leads to the working year 2026. Screenshots at 1280×800
// and 880×640. A cash-book tenant's closed year shows its cash book the same
// way: its movements with their balances, nothing to record or reverse.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

const WORKPAPER = 'Abschreibungen und Wertberichtigungen';
const PANEL = 'Jahresarchiv';
const CLOSE_PANEL = 'Jahresabschluss Geschäftsjahr 2025';

async function openReview(page) {
  await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Buchhaltung' }).click();
  const card = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
  await card.waitFor({ timeout: 20_000 });
  const workpaper = card.getByRole('region', { name: WORKPAPER });
  await workpaper.getByRole('heading', { name: WORKPAPER }).waitFor({ timeout: 20_000 });
  const none = workpaper.getByLabel('Keine Abschreibung oder Wertminderung zu erfassen');
  if (!(await none.isChecked())) {
    await none.check();
    await workpaper.getByRole('status').filter({ hasText: 'Zwischenstand gespeichert' }).waitFor({ timeout: 20_000 });
  }
  await workpaper.getByRole('button', { name: '2. Abschlussprüfung' }).click();
  const panel = page.getByRole('region', { name: CLOSE_PANEL });
  await panel.getByText('Technische Abschlussprüfung').waitFor({ timeout: 20_000 });
  await panel.getByText('Prüfung wird geladen …').waitFor({ state: 'detached', timeout: 20_000 });
  return panel;
}

async function answerDialogs(bridge, paths) {
  const answered = await fetch(new URL('/__test/dialog-answers', bridge.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ paths }),
  });
  assert.equal(answered.status, 200);
}

async function shots(page, artifacts, name, ...parts) {
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    for (const [index, part] of parts.entries()) {
      await part.scrollIntoViewIfNeeded();
      const suffix = parts.length > 1 ? `-${index + 1}` : '';
      await page.screenshot({ path: path.join(artifacts, `expenses-closed-year-${name}-${width}${suffix}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

const topBarYear = (page) => page.getByLabel('Geschäftsjahr wählen').evaluate((select) => select.options[select.selectedIndex]?.text ?? '');
const lines = (amountMinor) => [{ accountId: 'a6000', amountMinor }];

async function book(bridge) {
  const calls = [
    ['book_local_supplier_invoice_direct', {
      request: {
        input: { supplier: { kind: 'existing', contact_id: 's1' }, invoiceNumber: 'R-77', invoiceDate: '2025-03-01', dueDate: '2025-03-31', totalMinor: 138_000, lines: lines(138_000) },
        plannedPaymentDate: null,
        attachments: [],
      },
    }],
    ['book_local_direct_expense_direct', {
      request: {
        input: { supplier: { kind: 'existing', contact_id: 's1' }, documentDate: '2025-05-06', description: 'Druckerpapier', reference: 'Q-9', note: null, totalMinor: 3_890, paymentAccountId: 'a1020', lines: lines(3_890) },
        attachments: [],
      },
    }],
    ['book_local_private_expense_direct', {
      request: {
        input: { reference: 'Taxi Zürich', documentDate: '2025-04-02', totalMinor: 8_950, clearingAccountId: 'a2850', lines: lines(8_950) },
        attachments: [],
      },
    }],
  ];
  for (const [cmd, args] of calls) {
    const answer = await bridge.backend.invoke(cmd, args);
    assert.ok('ok' in answer, `${cmd}: ${JSON.stringify(answer)}`);
  }
  // An open invoice holds the close: it is paid in the year.
  const items = await bridge.backend.invoke('get_local_supplier_open_items', { request: {} });
  const invoice = items.ok.items.find((item) => item.invoiceNumber === 'R-77');
  const paid = await bridge.backend.invoke('record_local_supplier_payment', {
    request: { openItemId: invoice.openItemId, paymentDate: '2025-03-20', amountMinor: 138_000, paymentAccountId: 'a1020', reference: 'Zahlung R-77' },
  });
  assert.ok('ok' in paid, JSON.stringify(paid));
}

export const tests = [
  {
    name: 'a closed year chosen in the top bar lists its expense documents read-only, with no raw code',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, store: 'year-end-close', section: 'expenses-closed-year' }, async (bridge, env) => {
        await book(bridge);
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });

        // The close, sealed: 2026 is the working year.
        const panel = await openReview(page);
        await panel.getByRole('button', { name: 'Abschlussvorschau laden' }).click();
        await panel.getByText('Unveränderbare Abschlussvorschau').waitFor({ timeout: 20_000 });
        await panel.getByLabel('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.').check();
        await panel.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
        await answerDialogs(bridge, [path.join(env.HOME, 'Jahresarchiv 2025.vtarchive')]);
        await panel.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
        const pending = page.getByRole('button', { name: 'Jahresarchiv fortsetzen' });
        const closedText = page.getByRole('region', { name: CLOSE_PANEL }).getByText('Geschlossenes Geschäftsjahr');
        await pending.or(closedText).first().waitFor({ timeout: 60_000 });
        if (await pending.count()) {
          await answerDialogs(bridge, [path.join(env.HOME, 'Jahresarchiv 2025.vtarchive')]);
          const archiveConfirm = page.getByRole('region', { name: CLOSE_PANEL }).getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.');
          if (!(await archiveConfirm.isChecked())) await archiveConfirm.check();
          await pending.click();
        }
        await closedText.waitFor({ timeout: 60_000 });
        await page.getByText('Der Jahresabschluss wurde gespeichert. Das Folgejahr ist jetzt das aktive Arbeitsjahr.').first().waitFor({ timeout: 20_000 });
        assert.equal(await topBarYear(page), '2026');

        // 2025 chosen in the top bar, never activated: the start page shows no other year's figures …
        await page.locator('.desktop-nav-item', { hasText: 'Übersicht' }).first().click();
        await page.getByLabel('Geschäftsjahr wählen').selectOption({ label: '2025 · geschlossen' });
        const overview = page.getByRole('region', { name: 'Übersicht · Geschäftsjahr 2025' });
        await overview.waitFor({ timeout: 20_000 });
        await overview.getByText('Die Übersicht zeigt die Kennzahlen des Arbeitsjahres 2026, nicht des geschlossenen Geschäftsjahres 2025.').waitFor();
        await shots(page, artifacts, '00-overview', overview);
        // … and Ausgaben lists its documents.
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).first().click();
        await overview.waitFor({ state: 'detached', timeout: 20_000 });
        const closedPanel = page.getByRole('status', { name: 'Geschäftsjahr 2025 – geschlossen' });
        await closedPanel.waitFor({ timeout: 20_000 });
        assert.equal(await topBarYear(page), '2025 · geschlossen');
        const table = page.locator('.expenses-workspace');
        for (const text of ['R-77', 'Q-9', 'Taxi Zürich']) await table.getByText(text, { exact: false }).first().waitFor({ timeout: 20_000 });
        for (const label of ['Zahlung erfassen', 'Rückerstattung erfassen', 'Definitiv buchen', 'Sammelzahlung erfassen'])
          assert.equal(await page.getByRole('button', { name: label }).count(), 0, `${label} is offered in a closed year`);
        assert.equal(await page.getByRole('complementary', { name: 'Werkzeuge' }).count(), 0);
        const body = await page.locator('body').innerText();
        assert.doesNotMatch(body, /fiscal_year_not_open|nicht vollständig konfiguriert|_not_|kein gültiges Geschäftsjahr/);
        assert.equal(await page.getByRole('alert').count(), 0);
        await shots(page, artifacts, '01-list', closedPanel, table.getByText('R-77').first());

        // A row opens its details, read only.
        await table.getByRole('row').filter({ hasText: 'R-77' }).getByRole('button', { name: 'Öffnen' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.waitFor({ timeout: 20_000 });
        await dialog.getByText('R-77').first().waitFor({ timeout: 20_000 });
        assert.equal(await dialog.getByRole('button', { name: /Stornieren|Archivieren|Zahlung erfassen/ }).count(), 0);
        await shots(page, artifacts, '02-details', dialog);
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached', timeout: 20_000 });

        // Back to the working year: its own (empty) lists and its tools.
        await closedPanel.getByRole('button', { name: 'Zum Arbeitsjahr 2026' }).click();
        await closedPanel.waitFor({ state: 'detached', timeout: 20_000 });
        assert.equal(await topBarYear(page), '2026');
        await page.getByRole('complementary', { name: 'Werkzeuge' }).waitFor({ timeout: 20_000 });
        assert.equal(await page.locator('.expenses-workspace').getByText('R-77').count(), 0);

        const years = await bridge.backend.invoke('get_local_fiscal_year_management', {});
        assert.deepEqual(
          years.ok.map((y) => [y.startsOn, y.status, y.isActiveWorkingYear]),
          [['2026-01-01', 'open', true], ['2025-01-01', 'closed', false]],
        );
      });
    },
  },
  {
    name: 'a closed cash-book year shows its cash book read-only: movements and balances, nothing that writes',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, store: 'closed-cash-book-year', section: 'expenses-closed-cash-book' }, async (bridge) => {
        const year = String(new Date().getUTCFullYear());
        const before = await bridge.backend.invoke('get_local_fiscal_year_expense_documents', { request: { fiscalYearId: 'e2e-year' } });
        assert.ok('ok' in before, JSON.stringify(before));
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        await page.getByLabel('Geschäftsjahr wählen').selectOption({ label: `${year} · geschlossen` });
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).first().click();
        const closedPanel = page.getByRole('status', { name: `Geschäftsjahr ${year} – geschlossen` });
        await closedPanel.waitFor({ timeout: 20_000 });
        const cash = page.getByRole('region', { name: 'Kassenbuch', exact: true });
        await cash.waitFor({ timeout: 20_000 });
        await cash.getByText('1000 – Kasse').waitFor();
        await cash.getByText('Das Geschäftsjahr ist abgeschlossen. Das Kassenbuch wird nur angezeigt.').waitFor();
        for (const text of ['Papier', 'Bar-Rückerstattung zu Papier', 'Toner', 'Storno zu Toner'])
          await cash.getByText(text, { exact: true }).first().waitFor({ timeout: 20_000 });
        const facts = (await cash.locator('.cash-book-facts').innerText()).replace(/\s/g, ' ').replace(/’/g, "'");
        assert.match(facts, /1'467\.20/);
        assert.equal(await cash.getByRole('toolbar').count(), 0);
        assert.equal(await cash.getByRole('button', { name: /Kassenausgabe|Barzahlung|Rückerstattung|zurückerstatten|Eröffnungsbestand/ }).count(), 0);
        // A movement's menu offers its receipts, never a reversal.
        await cash.getByRole('row').filter({ hasText: 'Papier' }).first().getByRole('button', { name: 'Weitere Aktionen' }).click();
        await page.getByRole('menuitem', { name: 'Belege' }).waitFor({ timeout: 20_000 });
        assert.equal(await page.getByRole('menuitem', { name: /Stornieren/ }).count(), 0);
        await page.keyboard.press('Escape');
        const body = await page.locator('body').innerText();
        assert.doesNotMatch(body, /CB-0\d|cash_book|_not_|kein gültiges Geschäftsjahr/);
        assert.equal(await page.getByRole('alert').count(), 0);
        await shots(page, artifacts, '03-cash-book', closedPanel, cash);
        // The read wrote nothing.
        const after = await bridge.backend.invoke('get_local_fiscal_year_expense_documents', { request: { fiscalYearId: 'e2e-year' } });
        assert.deepEqual(after, before);
      });
    },
  },
];
