// What stands in the way of a close, as a tenant administrator meets it in
// the real frame (Einstellungen › Buchhaltung › Geschäftsjahre, the year
// 2025 of the close's browser store):
// - a journal draft left in the year is listed under "Entwürfe im Journal …"
//   with its reference and date; "Buchung öffnen" leads to it in the journal,
//   where it is posted, and the refreshed check lets the close go on;
// - a fiscal year 2026 created by hand before the close is named in the panel
//   before the start, which stays closed (the back end refuses that start);
//   the profit carried forward (2970) is the closing account chosen first;
// - a started close is named, with the road back to it, where Ausgaben and
//   the chart settings need an open working year; sealing its archive shows
//   the successor as the working year in its card and in the top bar, and
//   the reopening says so and makes 2025 the working year again.
// Screenshots at 1280×800 and 880×640; the back end agrees.
import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';
import { typeDate } from './typing.mjs';

const WORKPAPER = 'Abschreibungen und Wertberichtigungen';
const PANEL = 'Jahresabschluss Geschäftsjahr 2025';
const CLOSING = 'Das Geschäftsjahr 2025 wird gerade abgeschlossen: Speichern Sie zuerst sein Jahresarchiv, danach arbeiten Sie hier im Folgejahr weiter.';

async function openYears(page) {
  await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Buchhaltung' }).click();
  const card = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
  await card.waitFor({ timeout: 20_000 });
  return card;
}

/** The reviewed empty workpaper's second step, where the close panel stands. */
async function openReview(page) {
  const card = await openYears(page);
  const workpaper = card.getByRole('region', { name: WORKPAPER });
  await workpaper.getByRole('heading', { name: WORKPAPER }).waitFor({ timeout: 20_000 });
  // A workpaper left in its review step opens there again.
  const review = workpaper.getByRole('button', { name: '2. Abschlussprüfung' });
  if ((await review.getAttribute('aria-pressed')) !== 'true') {
    const none = workpaper.getByLabel('Keine Abschreibung oder Wertminderung zu erfassen');
    if (!(await none.isChecked())) {
      await none.check();
      await workpaper.getByRole('status').filter({ hasText: 'Zwischenstand gespeichert' }).waitFor({ timeout: 20_000 });
    }
    await review.click();
  }
  const panel = page.getByRole('region', { name: PANEL });
  await panel.getByText('Technische Abschlussprüfung').waitFor({ timeout: 20_000 });
  await panel.getByText('Prüfung wird geladen …').waitFor({ state: 'detached', timeout: 20_000 });
  return panel;
}

async function noAlert(scope, where) {
  assert.deepEqual(await scope.getByRole('alert').allInnerTexts(), [], `${where} shows an error`);
}

async function shots(page, artifacts, name, ...parts) {
  for (const [width, height] of [[1280, 800], [880, 640]]) {
    await page.setViewportSize({ width, height });
    for (const [index, part] of parts.entries()) {
      await part.scrollIntoViewIfNeeded();
      const suffix = parts.length > 1 ? `-${index + 1}` : '';
      await page.screenshot({ path: path.join(artifacts, `year-end-roads-${name}-${width}${suffix}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

async function answerDialogs(bridge, paths) {
  const answered = await fetch(new URL('/__test/dialog-answers', bridge.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ paths }),
  });
  assert.equal(answered.status, 200);
}

async function confirmAndPreview(panel) {
  await panel.getByRole('button', { name: 'Abschlussvorschau laden' }).click();
  await panel.getByText('Unveränderbare Abschlussvorschau').waitFor({ timeout: 20_000 });
  await panel.getByLabel('Ich bestätige die endgültige Abschlussbuchung für dieses Geschäftsjahr.').check();
  await panel.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
}

const topBarYear = (page) => page.getByLabel('Geschäftsjahr wählen').evaluate((select) => select.options[select.selectedIndex]?.text ?? '');

const store = (section) => ({ store: 'year-end-close', section });

export const tests = [
  {
    // Needs the back end's case list (get_local_year_end_preflight_cases).
    name: 'a journal draft is listed with its road, and once posted the close goes on',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, ...store('year-end-roads-cases') }, async (bridge) => {
        const drafted = await bridge.backend.invoke('create_local_journal_draft', {
          request: {
            input: {
              bookedOn: '2025-06-30',
              description: 'Offener Entwurf Juni',
              reference: 'E-7',
              note: '',
              lines: [
                { accountId: 'a1020', debitMinor: 5000, creditMinor: 0 },
                { accountId: 'a3000', debitMinor: 0, creditMinor: 5000 },
              ],
            },
          },
        });
        assert.ok('ok' in drafted, JSON.stringify(drafted));
        const cases = await bridge.backend.invoke('get_local_year_end_preflight_cases', { request: { fiscalYearId: 'fy1' } });
        assert.ok('ok' in cases, `the case list is not served: ${JSON.stringify(cases)}`);
        assert.deepEqual(cases.ok.map((c) => [c.code, c.sourceKind, c.sourceId]), [['journal_drafts', 'journal_entry', drafted.ok.id]]);

        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        let panel = await openReview(page);
        const drafts = panel.getByRole('list', { name: 'Fälle: Entwürfe im Journal müssen vor dem Jahresabschluss gebucht oder verworfen werden.' });
        const row = drafts.getByRole('listitem');
        await row.waitFor({ timeout: 20_000 });
        assert.equal(await row.count(), 1);
        const text = (await row.innerText()).replace(/\s+/g, ' ');
        assert.ok(text.includes('E-7') && text.includes('30.06.2025'), text);
        assert.equal(await panel.getByText('Blockiert · 1 Fall').count(), 1);
        await noAlert(page, 'the listed case');
        await shots(page, artifacts, '01-case', drafts);

        // The road: the entry itself in the journal, where it is posted.
        await row.getByRole('button', { name: 'Buchung öffnen' }).click();
        const details = page.getByRole('dialog', { name: 'Buchung öffnen' });
        await details.getByText('Offener Entwurf Juni').waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '02-journal', details);
        await details.getByRole('button', { name: 'Schliessen' }).click();
        await page.getByRole('row', { name: /Offener Entwurf Juni/ }).getByRole('button', { name: 'Endgültig buchen' }).click();
        await page.getByText('Buchung wurde definitiv gebucht.', { exact: false }).first().waitFor({ timeout: 20_000 });

        panel = await openReview(page);
        await panel.getByRole('button', { name: 'Prüfung aktualisieren' }).click();
        await panel.getByText('Erledigt', { exact: true }).nth(8).waitFor({ timeout: 20_000 });
        assert.equal(await panel.getByRole('listitem').count(), 0);
        await confirmAndPreview(panel);
        await panel.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
        await panel.getByText('Archivversion 1', { exact: true }).waitFor({ timeout: 30_000 });
        await noAlert(page, 'the started close');
      });
    },
  },
  {
    name: 'a year drafted for the following period, activated and put back, is taken as the successor',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, ...store('year-end-roads-successor') }, async (bridge) => {
        // The profit carried forward, as a company's chart has it, is the account chosen first.
        const created = await bridge.backend.invoke('create_local_account', { request: { number: '2970', name: 'Gewinn- oder Verlustvortrag', kind: 'equity' } });
        assert.ok('ok' in created, JSON.stringify(created));
        const bookable = await bridge.backend.invoke('set_account_directly_bookable', { request: { accountId: created.ok, isDirectlyBookable: true } });
        assert.ok('ok' in bookable, JSON.stringify(bookable));
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        await openYears(page);
        const form = page.getByRole('form', { name: 'Neues Geschäftsjahr' });
        await typeDate(page, form.getByLabel('Beginn'), '2026-01-01');
        await typeDate(page, form.getByLabel('Ende'), '2026-12-31');
        await form.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        const drafted = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        await drafted.waitFor({ timeout: 20_000 });

        // Configured from 2025, made the working year and put back.
        await drafted.getByLabel('Buchhaltungsart').selectOption('accrual');
        await drafted.getByRole('button', { name: 'Buchhaltungsart bestätigen' }).click();
        await drafted.getByLabel('Kontenplanversion').selectOption({ index: 1 });
        await drafted.getByRole('button', { name: 'Kontenplan bestätigen' }).click();
        await drafted.getByRole('checkbox', { name: /Rollen und Standardkonten aus 2025 übernehmen/ }).check();
        await drafted.getByRole('button', { name: 'Konfiguration übernehmen' }).click();
        await drafted.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).click();
        await drafted.getByText('Aktives Arbeitsjahr', { exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await topBarYear(page), '2026');
        const back = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
        await back.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).click();
        await back.getByText('Aktives Arbeitsjahr', { exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await topBarYear(page), '2025');

        const panel = await openReview(page);
        assert.equal(await panel.getByText(/wurde bereits angelegt|folgt auf dieses Jahr/).count(), 0);
        const account = panel.getByLabel('Ergebnis auf Konto übertragen');
        assert.equal(await account.evaluate((select) => select.options[select.selectedIndex]?.text), '2970 – Gewinn- oder Verlustvortrag');
        await confirmAndPreview(panel);
        await noAlert(page.getByRole('region', { name: 'Geschäftsjahre' }), 'the drafted successor');
        await shots(page, artifacts, '03-successor', panel.getByText('Unveränderbare Abschlussvorschau'));
        await panel.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
        await panel.getByText('Archivversion 1', { exact: true }).waitFor({ timeout: 30_000 });

        // The close took the drafted year: no second 2026.
        const years = await bridge.backend.invoke('get_local_fiscal_year_management', {});
        assert.deepEqual(years.ok.map((y) => [y.startsOn, y.status]), [['2026-01-01', 'open'], ['2025-01-01', 'closing']]);
      });
    },
  },
  {
    name: 'a cash expense the cash book refused is listed by the check, opened as the draft it is and deleted there',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, store: 'year-end-cash-book', section: 'year-end-roads-cash' }, async (bridge) => {
        const year = new Date().getFullYear();
        const drafted = await bridge.backend.invoke('create_local_cash_book_expense_draft', {
          request: { supplierId: 's1', receiptReference: 'Q-9', occurredOn: `${year}-02-03`, description: 'Drucker', amountMinor: 11240, categoryAccountId: 'a6000' },
        });
        assert.ok('ok' in drafted, JSON.stringify(drafted));
        const refused = await bridge.backend.invoke('finalize_local_cash_book_expense', { request: { documentId: drafted.ok.documentId } });
        assert.ok('err' in refused, JSON.stringify(refused));
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        await page.locator('.desktop-nav-item', { hasText: 'Einstellungen' }).click();
        await page.getByRole('tab', { name: 'Buchhaltung' }).click();
        const card = page.getByRole('article', { name: `Geschäftsjahr ${year}` });
        await card.waitFor({ timeout: 20_000 });
        const workpaper = card.getByRole('region', { name: WORKPAPER });
        await workpaper.getByLabel('Keine Abschreibung oder Wertminderung zu erfassen').check();
        await workpaper.getByRole('status').filter({ hasText: 'Zwischenstand gespeichert' }).waitFor({ timeout: 20_000 });
        await workpaper.getByRole('button', { name: '2. Abschlussprüfung' }).click();
        const panel = page.getByRole('region', { name: `Jahresabschluss Geschäftsjahr ${year}` });
        const drafts = panel.getByRole('list', { name: 'Fälle: Zahlungs- oder WBS-Entwürfe müssen vor dem Jahresabschluss verarbeitet werden.' });
        const row = drafts.getByRole('listitem');
        await row.waitFor({ timeout: 20_000 });
        const text = (await row.innerText()).replace(/\s+/g, ' ');
        assert.ok(text.includes('Nicht gebuchte Kassenausgabe') && text.includes('Q-9') && text.includes(`03.02.${year}`) && /112\.40/.test(text), text);
        await noAlert(panel, 'the listed cash expense');
        await shots(page, artifacts, '08-cash-expense', drafts);

        await row.getByRole('button', { name: 'Entwurf öffnen' }).click();
        const dialog = page.getByRole('dialog', { name: 'Kassenausgabe' });
        await dialog.waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '09-cash-expense-dialog', dialog);
        await dialog.getByRole('button', { name: 'Entwurf löschen' }).click();
        await page.getByText('Entwurf und seine zugehörigen Anhänge wurden kontrolliert gelöscht.').first().waitFor({ timeout: 20_000 });

        const preflight = await bridge.backend.invoke('get_local_year_end_preflight', { request: { fiscalYearId: 'e2e-year' } });
        assert.equal(preflight.ok.checks.find((c) => c.code === 'payment_drafts').count, 0);
      });
    },
  },
  {
    name: 'a waiting close is named where the working year is needed, and the seal and the reopening refresh the page',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, ...store('year-end-roads-refresh') }, async (bridge, env) => {
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        let panel = await openReview(page);
        await confirmAndPreview(panel);
        await panel.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
        await panel.getByText('Archivversion 1', { exact: true }).waitFor({ timeout: 30_000 });

        // Without a reload: Ausgaben and the chart name the waiting close and lead back to it.
        await page.locator('.desktop-nav-item', { hasText: 'Ausgaben' }).first().click();
        const expenses = page.getByRole('status').filter({ hasText: CLOSING });
        await expenses.waitFor({ timeout: 20_000 });
        assert.equal(await page.getByText('Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.').count(), 0);
        await shots(page, artifacts, '04-expenses', expenses);
        await expenses.getByRole('button', { name: 'Zum Jahresabschluss' }).click();
        panel = page.getByRole('region', { name: PANEL });
        await panel.getByText('Jahresabschluss fortsetzen').waitFor({ timeout: 20_000 });
        const chart = page.getByRole('status').filter({ hasText: CLOSING });
        await chart.waitFor({ timeout: 20_000 });
        assert.equal(await page.getByText('Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.').count(), 0);
        await shots(page, artifacts, '05-chart', chart, panel);
        assert.equal(await topBarYear(page), '2025');

        // Sealed: the successor's card is the working year, so is the top bar.
        await answerDialogs(bridge, [path.join(env.HOME, 'Jahresarchiv 2025.vtarchive')]);
        await panel.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
        await panel.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).click();
        const closed = page.getByRole('region', { name: PANEL });
        await closed.getByText('Geschlossenes Geschäftsjahr').waitFor({ timeout: 60_000 });
        await page.getByText('Der Jahresabschluss wurde gespeichert. Das Folgejahr ist jetzt das aktive Arbeitsjahr.').first().waitFor({ timeout: 20_000 });
        const successor = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        await successor.getByText('Aktives Arbeitsjahr', { exact: true }).waitFor({ timeout: 20_000 });
        assert.equal(await topBarYear(page), '2026');
        await shots(page, artifacts, '06-sealed', page.getByText('Der Jahresabschluss wurde gespeichert.', { exact: false }).first(), successor);

        // Reopened: the page says so and 2025 is the working year again.
        await closed.getByLabel('Begründung').fill('Nachbuchung einer Rechnung');
        await closed.getByLabel('Ich bestätige die Wiedereröffnung und die automatisch erzeugten Gegenbuchungen.').check();
        await closed.getByLabel('Ich bestätige, dass das bestehende Archiv unverändert als überholte Version erhalten bleibt.').check();
        await closed.getByRole('button', { name: 'Geschäftsjahr wiedereröffnen' }).click();
        const reopened = page.getByRole('status').filter({
          hasText: 'Das Geschäftsjahr 2025 wurde mit nachvollziehbaren Gegenbuchungen wiedereröffnet und ist wieder das aktive Arbeitsjahr. Der nächste Abschluss erstellt Archivversion 2.',
        });
        await reopened.waitFor({ timeout: 60_000 });
        assert.equal(await page.getByText('Der Jahresabschluss wurde gespeichert.', { exact: false }).count(), 0);
        const year = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
        await year.getByText('Aktives Arbeitsjahr', { exact: true }).waitFor({ timeout: 20_000 });
        await year.getByText('Technische Abschlussprüfung').or(year.getByRole('region', { name: WORKPAPER })).first().waitFor({ timeout: 20_000 });
        assert.equal(await topBarYear(page), '2025');
        await noAlert(page, 'the reopened year');
        await shots(page, artifacts, '07-reopened', reopened, year);

        const years = await bridge.backend.invoke('get_local_fiscal_year_management', {});
        assert.deepEqual(
          years.ok.map((y) => [y.startsOn, y.status, y.isActiveWorkingYear]),
          [['2026-01-01', 'open', false], ['2025-01-01', 'open', true]],
        );
      });
    },
  },
  {
    name: 'after the close: the closed year chosen in the top bar shows no other year and leads to its archive; a booking in the successor is listed under the blocked reopening',
    async run({ page, artifacts }) {
      await withPrivateBackend({ page, artifacts, ...store('year-end-roads-after') }, async (bridge, env) => {
        await page.goto(bridge.url);
        await page.locator('.desktop-application').waitFor({ timeout: 20_000 });
        let panel = await openReview(page);
        await confirmAndPreview(panel);
        await panel.getByRole('button', { name: 'Abschlussbuchung vorbereiten' }).click();
        await panel.getByText('Archivversion 1', { exact: true }).waitFor({ timeout: 30_000 });
        await answerDialogs(bridge, [path.join(env.HOME, 'Jahresarchiv 2025.vtarchive')]);
        await panel.getByLabel('Ich bestätige, dass das Jahresarchiv unverschlüsselt gespeichert wird.').check();
        await panel.getByRole('button', { name: 'Jahresarchiv fortsetzen' }).click();
        await page.getByRole('region', { name: PANEL }).getByText('Geschlossenes Geschäftsjahr').waitFor({ timeout: 60_000 });
        assert.equal(await topBarYear(page), '2026');

        // 2025 chosen in the top bar: the reports say which year they keep and where 2025's are.
        await page.getByLabel('Geschäftsjahr wählen').selectOption({ label: '2025 · geschlossen' });
        await page.locator('.desktop-nav-item', { hasText: 'Auswertungen' }).click();
        const reports = page.getByRole('region', { name: 'Auswertungen · Geschäftsjahr 2025' });
        await reports.waitFor({ timeout: 20_000 });
        const said = (await reports.innerText()).replace(/\s+/g, ' ');
        assert.ok(said.includes('Die Auswertungen hier rechnen das Arbeitsjahr 2026; das geschlossene Geschäftsjahr 2025 rechnen sie nicht mehr.'), said);
        assert.equal(await page.getByText('Geschäftsjahr 2026', { exact: true }).count(), 0);
        assert.equal(await page.getByText('Auswertungen konnten nicht geladen werden.').count(), 0);
        await noAlert(page, 'the closed year on the reports');
        await shots(page, artifacts, '10-closed-year-reports', reports);
        await reports.getByRole('button', { name: 'Jahresarchiv 2025 öffnen' }).click();
        const card = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
        await card.getByText('Version 1 – versiegelt').waitFor({ timeout: 20_000 });
        await page.waitForFunction(() => document.activeElement?.closest('.year-end-archive-versions') !== null, null, { timeout: 20_000 });
        await shots(page, artifacts, '11-closed-year-archive', card.getByText('Archivversionen'));
        await page.locator('.desktop-nav-item', { hasText: 'Übersicht' }).click();
        const overview = page.getByRole('region', { name: 'Übersicht · Geschäftsjahr 2025' });
        await overview.waitFor({ timeout: 20_000 });
        await shots(page, artifacts, '12-closed-year-overview', overview);
        await overview.getByRole('button', { name: 'Zum Arbeitsjahr 2026' }).click();
        await overview.waitFor({ state: 'detached', timeout: 20_000 });
        assert.equal(await topBarYear(page), '2026');

        // A booking in 2026 holds the reopening of 2025 back: it is listed with its road.
        const booked = await bridge.backend.invoke('post_new_local_journal_entry', {
          request: {
            input: {
              bookedOn: '2026-02-02',
              description: 'Miete Februar',
              reference: 'M-2',
              note: '',
              lines: [
                { accountId: 'a6000', debitMinor: 180000, creditMinor: 0 },
                { accountId: 'a1020', debitMinor: 0, creditMinor: 180000 },
              ],
            },
          },
        });
        assert.ok('ok' in booked, JSON.stringify(booked));
        await openYears(page);
        panel = page.getByRole('region', { name: PANEL });
        const bookings = panel.getByRole('list', { name: 'Eigene Buchungen im Folgejahr' });
        const row = bookings.getByRole('listitem');
        await row.waitFor({ timeout: 20_000 });
        const text = (await row.innerText()).replace(/\s+/g, ' ');
        assert.ok(text.includes('02.02.2026') && text.includes('Miete Februar') && text.includes('M-2') && /1.800\.00/.test(text), text);
        await panel.getByText(/^Gebuchtes bleibt im Journal: Auch ein Storno ist eine weitere eigene Buchung des Folgejahres/).waitFor();
        assert.equal(await panel.getByRole('button', { name: 'Geschäftsjahr wiedereröffnen' }).isDisabled(), true);
        await shots(page, artifacts, '13-reopen-blocked', bookings);
        await row.getByRole('button', { name: 'Öffnen' }).click();
        const details = page.getByRole('dialog', { name: 'Buchung öffnen' });
        await details.getByText('Miete Februar').first().waitFor({ timeout: 20_000 });
        await noAlert(details, 'the successor booking in the journal');
      });
    },
  },
];
