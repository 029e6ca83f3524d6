// A reviewer connects the tenant to WBS in the settings, reached through the
// frame's navigation (Einstellungen → Integrationen): a save with a blank
// field and one with a wrong password are refused in the section's alert with
// the entries kept, the right account is proved by the stand-in service and
// the status line follows; a bookkeeper without review sees the status but no
// form.
import assert from 'node:assert/strict';
import { WBS_ACCOUNT, backendAnswer, fillConnection, openWbsSettings, shotsAtBothSizes, withWbsBackend } from './wbs_page.mjs';

export const tests = [
  {
    name: 'a reviewer saves the WBS connection in the settings after two refused attempts',
    async run({ page, artifacts }) {
      await withWbsBackend({ page, artifacts, section: 'wbs-connection' }, async (bridge) => {
        const section = await openWbsSettings(page);
        await section.getByText('Schreibgeschützte lokale WBS-Synchronisation').waitFor();
        await section.getByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.').waitFor({ timeout: 20_000 });
        await section.getByRole('heading', { name: 'WBS-Verbindung' }).waitFor();
        assert.equal(await section.getByRole('alert').count(), 0);
        await shotsAtBothSizes(page, artifacts, 'connection-01-empty');

        // Only blanks in one field: the back end refuses before any request.
        await fillConnection(section, { ...WBS_ACCOUNT, 'App-Secret': '   ' });
        const save = section.getByRole('button', { name: 'Verbindung prüfen und speichern' });
        await save.click();
        const alert = section.getByRole('alert');
        await alert.getByText('Bitte alle WBS-Verbindungsdaten vollständig eingeben.').waitFor({ timeout: 20_000 });
        assert.equal(await section.getByLabel('WBS-Unternehmens-ID', { exact: true }).inputValue(), 'firma-7');
        assert.equal(await section.getByLabel('App-Secret', { exact: true }).inputValue(), '   ');
        await shotsAtBothSizes(page, artifacts, 'connection-02-refused-blank');

        // A password the service refuses.
        await fillConnection(section, { ...WBS_ACCOUNT, 'WBS-Passwort': 'falsch' });
        await save.click();
        await alert.getByText('WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen.').waitFor({ timeout: 30_000 });
        assert.equal(await section.getByLabel('WBS-Passwort', { exact: true }).inputValue(), 'falsch');
        assert.equal((await backendAnswer(bridge, 'get_local_wbs_connection_status')).configured, false);

        await fillConnection(section, WBS_ACCOUNT);
        await save.click();
        await section
          .getByText('Die WBS-Verbindung wurde geprüft und verschlüsselt auf diesem Gerät gespeichert.')
          .waitFor({ timeout: 30_000 });
        await section.getByText('WBS-Verbindung eingerichtet.', { exact: true }).waitFor();
        assert.equal(await section.getByRole('alert').count(), 0, 'the refusal stays after the save');
        for (const label of Object.keys(WBS_ACCOUNT)) {
          assert.equal(await section.getByLabel(label, { exact: true }).inputValue(), '', `${label} is not emptied`);
        }
        await shotsAtBothSizes(page, artifacts, 'connection-03-saved');

        const status = await backendAnswer(bridge, 'get_local_wbs_connection_status');
        assert.equal(status.configured, true);
        assert.equal(status.credentialsLabel, '•••••');
        assert.equal(status.lastErrorMessage, null);
        // Nothing that was entered reaches the page's text.
        const text = await page.locator('body').innerText();
        for (const secret of ['app-secret-7', 'Passwort 7', 'app-key-7']) assert.ok(!text.includes(secret), secret);
      });
    },
  },
  {
    name: 'a bookkeeper without review sees the WBS status but no connection form',
    async run({ page, artifacts }) {
      await withWbsBackend(
        { page, artifacts, section: 'wbs-connection-bookkeeper', store: 'wbs-bookkeeper' },
        async () => {
          const section = await openWbsSettings(page);
          await section.getByText('Für diesen Mandanten ist noch keine WBS-Verbindung eingerichtet.').waitFor({ timeout: 20_000 });
          await section
            .getByText('Für das Einrichten oder Ändern der WBS-Verbindung ist die Berechtigung «Prüfen» erforderlich.')
            .waitFor();
          assert.equal(await section.getByLabel('WBS-Passwort', { exact: true }).count(), 0);
          assert.equal(await section.getByRole('button', { name: 'Verbindung prüfen und speichern' }).count(), 0);
          await shotsAtBothSizes(page, artifacts, 'connection-04-no-review');
        },
      );
    },
  },
];
