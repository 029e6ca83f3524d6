import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

// Creating and activating a fiscal year on the fiscal-year settings section
// against the real back end. The test runs its own back end on its own HOME,
// prepared by `vantorine-test-store fiscal-years` (one tenant
// whose year 2025 is configured and active, a signed-in reviewer), and serves
// the section on the bridge's origin. Every fiscal-year command goes to the
// back end; only the chart-version options, a command of the chart
// subsystem, are answered here with the prepared chart version.

const CHART_OPTIONS = [{ chartVersionId: 'e2e-chart', label: 'Schweizer KMU-Kontenplan (2024.1)' }];

export const tests = [
  {
    name: 'a reviewer creates a year, configures it from the active year and makes it the working year',
    async run({ page, artifacts }) {
      await withPrivateBackend({
        page,
        artifacts,
        store: 'fiscal-years',
        section: 'fiscal-years',
        entry: 'fiscal_years.page.tsx',
        title: 'Geschäftsjahre',
      }, async (bridge) => {
        const calls = [];
        await page.route(`${bridge.url}/invoke`, async (route) => {
          const { cmd } = JSON.parse(route.request().postData() ?? '{}');
          calls.push(cmd);
          if (cmd === 'get_local_fiscal_year_chart_options') {
            await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: CHART_OPTIONS }) });
          } else {
            await route.continue();
          }
        });

        await page.goto(`${bridge.url}/fiscal-years/?tenant=e2e-tenant`);
        const year2025 = page.getByRole('article', { name: 'Geschäftsjahr 2025' });
        await year2025.getByText('Aktives Arbeitsjahr').waitFor();
        await year2025.getByText('Konfiguration vollständig').waitFor();

        // A new year: it starts as an incomplete draft.
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        const draft = page.getByRole('region', { name: 'Einrichtung Geschäftsjahr 2026' });
        await draft.waitFor();
        assert.equal(await page.getByLabel('Beginn').inputValue(), '');
        for (const reason of ['Buchhaltungsart bestätigen.', 'Kontenplanversion bestätigen.', 'Standardkonten fehlen.']) {
          await draft.getByText(reason, { exact: true }).waitFor();
        }
        // The same period again is answered on the screen without a call.
        const before = calls.length;
        await page.getByLabel('Beginn').fill('2026-01-01');
        await page.getByLabel('Ende').fill('2026-12-31');
        await page.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        await page.getByRole('status').filter({ hasText: 'Geschäftsjahr 2026 besteht bereits.' }).waitFor();
        // (The page may still be reading what the new draft lacks; no year is created again.)
        assert.deepEqual(calls.slice(before).filter((cmd) => cmd === 'create_local_fiscal_year_draft'), []);

        // An overlapping period is refused by the back end.
        await page.getByLabel('Beginn').fill('2026-12-31');
        await page.getByLabel('Ende').fill('2027-06-30');
        await page.getByRole('button', { name: 'Geschäftsjahr anlegen' }).click();
        await page
          .getByRole('alert')
          .filter({ hasText: 'Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.' })
          .waitFor();

        // Configure the draft: method, chart version, then roles and defaults from 2025.
        await draft.getByLabel('Buchhaltungsart').selectOption('accrual');
        await draft.getByRole('button', { name: 'Buchhaltungsart bestätigen' }).click();
        await draft.getByText('Buchhaltungsart bestätigen.', { exact: true }).waitFor({ state: 'detached' });
        const copy = draft.getByRole('button', { name: 'Konfiguration übernehmen' });
        assert.equal(await copy.isDisabled(), true);
        await draft.getByLabel('Kontenplanversion').selectOption('e2e-chart');
        await draft.getByRole('button', { name: 'Kontenplan bestätigen' }).click();
        await page.waitForFunction(() =>
          [...document.querySelectorAll('button')].some((b) => b.textContent === 'Konfiguration übernehmen' && !b.disabled),
        );
        await draft.getByLabel('Rollen und Standardkonten aus 2025 übernehmen').waitFor();
        await copy.click();

        // Complete now: the block gives way to the activation.
        await draft.waitFor({ state: 'detached' });
        const year2026 = page.getByRole('article', { name: 'Geschäftsjahr 2026' });
        await year2026.getByText('Konfiguration vollständig').waitFor();
        await year2026.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).click();
        await year2026.getByText('Aktives Arbeitsjahr').waitFor();
        await year2025.getByText('Offen', { exact: true }).waitFor();
        assert.equal(await year2026.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).count(), 0);
        assert.equal(await year2025.getByRole('button', { name: 'Als Arbeitsjahr verwenden' }).count(), 1);
        await page.screenshot({ path: path.join(artifacts, 'fiscal-years-activated.png'), fullPage: true });

        // The back end agrees.
        const view = await bridge.backend.invoke('get_local_fiscal_year_management', {});
        assert.deepEqual(
          view.ok.map((item) => [item.startsOn, item.isActiveWorkingYear, item.configurationComplete, item.chartVersionId]),
          [
            ['2026-01-01', true, true, 'e2e-chart'],
            ['2025-01-01', false, true, 'e2e-chart'],
          ],
        );
        for (const cmd of [
          'create_local_fiscal_year_draft',
          'confirm_local_fiscal_year_accounting_method',
          'confirm_local_fiscal_year_chart_context',
          'copy_local_fiscal_year_configuration',
          'activate_configured_local_fiscal_year',
        ]) {
          assert.ok(calls.includes(cmd), `${cmd} was not called`);
        }
      });
    },
  },
];
