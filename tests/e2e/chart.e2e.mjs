import assert from 'node:assert/strict';
import path from 'node:path';
import { withPrivateBackend } from './private_backend.mjs';

// Adopting the GmbH template on the chart settings section against the real
// back end. The test runs its own back end on its own HOME, prepared by
// `vantorine-test-store chart` (a GmbH tenant whose open active
// year uses a chart with a renamed template account and an own account, a
// signed-in reviewer), and serves the section on the bridge's origin.

export const tests = [
  {
    name: 'a reviewer compares the GmbH template with the chart and adopts its missing accounts',
    async run({ page, artifacts }) {
      await withPrivateBackend({
        page,
        artifacts,
        store: 'chart',
        section: 'chart',
        entry: 'chart.page.tsx',
        title: 'Kontenplan',
      }, async (bridge) => {
        const calls = [];
        await page.route(`${bridge.url}/invoke`, async (route) => {
          const { cmd } = JSON.parse(route.request().postData() ?? '{}');
          calls.push(cmd);
          await route.continue();
        });

        await page.goto(`${bridge.url}/chart/?tenant=e2e-tenant`);
        await page.getByText('Bestehender Kontenplan – keine Katalogversion hinterlegt.').waitFor();
        await page.getByText('2 von 2 Konten').waitFor();

        await page.getByLabel('Mit einer Vorlage vergleichen').selectOption('ch_gmbh_v1');
        const comparison = page.getByRole('region', { name: 'Vorlagenvergleich' });
        await comparison.getByText('Abweichende Konten bleiben erhalten').waitFor();
        await comparison.getByText('1000: Hauptkasse', { exact: true }).waitFor();
        await comparison.getByText('9990 – Eigenes Projektkonto').waitFor();
        await comparison.getByRole('button', { name: 'Fehlende Konten übernehmen' }).click();

        await page
          .getByText('Die fehlenden Konten der Vorlage wurden ergänzt. Bestehende Konten und Buchungen blieben unverändert.')
          .waitFor();
        const provenance = page.getByRole('region', { name: 'Kontenplanherkunft' });
        await provenance.getByText('Eigene Ergänzungen und Anpassungen').waitFor();
        await provenance.getByText('1000 – Hauptkasse').waitFor();
        await provenance.getByText('9990 – Eigenes Projektkonto').waitFor();
        await page.getByRole('region', { name: 'Vorlagenvergleich' }).getByText('Abweichende Konten bleiben erhalten').waitFor();
        assert.equal(await page.getByRole('button', { name: 'Fehlende Konten übernehmen' }).count(), 0);
        await page.screenshot({ path: path.join(artifacts, 'chart-adopted.png'), fullPage: true });

        // The back end agrees: the renamed account kept its name, the template's accounts were added.
        const accounts = await bridge.backend.invoke('get_local_chart_accounts', {});
        const byNumber = new Map(accounts.ok.map((a) => [a.number, a]));
        assert.equal(byNumber.get('1000').name, 'Hauptkasse');
        assert.ok(byNumber.has('9990'));
        assert.ok(accounts.ok.length > 2);
        const stored = await bridge.backend.invoke('get_local_chart_provenance', {});
        assert.equal(stored.ok.selection.templateId, 'ch_gmbh_v1');
        for (const cmd of ['get_local_chart_provenance', 'get_local_chart_templates', 'preview_local_chart_template',
          'compare_local_chart_template', 'adopt_local_chart_template', 'get_local_account_configuration']) {
          assert.ok(calls.includes(cmd), `${cmd} was not called`);
        }
      });
    },
  },
];
