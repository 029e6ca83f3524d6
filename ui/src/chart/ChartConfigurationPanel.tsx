import type { AccountReplacementChoice } from '../repositories/commandContract';
import { useRunAction } from '../frame/runAction';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { FormEvent } from 'react';
import { errorText } from '../errorText';
import { AccountPicker } from '../kit/AccountPicker';
import { Modal } from '../kit/Modal';
import { Notice } from '../kit/Notice';
import { WindowedTable } from '../kit/WindowedTable';
import type { WindowedColumn } from '../kit/WindowedTable';
import { formatCount } from '../kit/counts';
import type { ChartRepository } from './chartRepository';
import {
  ACCOUNT_KINDS,
  DEFAULT_KEYS,
  ROLE_KEYS,
  accountLabel,
  defaultKeyLabel,
  defaultRefusalText,
  filterAccounts,
  kindLabel,
  roleLabel,
} from './chartTexts';
import type { AccountChangeResult, AccountConfigurationItem, AccountUsage } from './chartTexts';
import { ClosingYearNotice } from '../year_end/ClosingYearNotice';
import {
  announceChartChange,
  onAccountCreationRequest,
  proposedEquityName,
  proposedEquityNumber,
  takeAccountCreationRequest,
} from './chartRequests';

// The configuration panel: the tenant's accounts with search, creation,
// editing, deletion or replacement, direct bookability, roles and the
// active year's default accounts. Every rule that matters is the back end's;
// the panel only keeps obviously incomplete input back and reloads after
// each change.

export interface ChartConfigurationPanelProps {
  repository: ChartRepository;
  accountingPermissions: readonly string[];
  generation: number;
  tenantId: string;
  onAccountsChanged?: () => void;
}

type Dialog =
  | { kind: 'create' }
  | { kind: 'edit'; account: AccountConfigurationItem }
  | { kind: 'delete'; account: AccountConfigurationItem }
  | null;

const SAVED = 'Kontenplan-Konfiguration wurde nativ geprüft und gespeichert.';

// The number and name above the default-account note, and the row's buttons,
// fit this height.
const ACCOUNT_ROW_HEIGHT = 58;

function accountColumns(rolesOpen: boolean): WindowedColumn[] {
  return [
    { label: 'Konto', width: '88px' },
    { label: 'Bezeichnung' },
    { label: 'Kontenart', width: '112px' },
    { label: 'Status', width: '76px' },
    { label: 'Buchbarkeit', width: '176px' },
    ...(rolesOpen ? [{ label: 'Kontorollen', width: '196px' }] : []),
    { label: 'Aktionen', width: '216px', pinned: true },
  ];
}

function isUsed(usage: AccountUsage | null) {
  return usage !== null && usage.postedEntryCount + usage.draftEntryCount + usage.openDocumentCount > 0;
}

export function ChartConfigurationPanel(props: ChartConfigurationPanelProps) {
  const { repository, accountingPermissions, generation, tenantId, onAccountsChanged } = props;
  const mayReview = accountingPermissions.includes('review');
  const [accounts, setAccounts] = useState<AccountConfigurationItem[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [warningKey, setWarningKey] = useState<string | null>(null);
  const [defaultsOpen, setDefaultsOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [kindFilter, setKindFilter] = useState('');
  const [rolesOpen, setRolesOpen] = useState(false);
  const [roleAccount, setRoleAccount] = useState<string | null>(null);
  const [ticked, setTicked] = useState<string[]>([]);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [busy, setBusy] = useState(false);
  const [dialogError, setDialogError] = useState<string | null>(null);
  // The back end's own refusal of a dialog's change, shown inside the dialog.
  const [dialogReason, setDialogReason] = useState<string | null>(null);
  const [usage, setUsage] = useState<AccountUsage | null>(null);
  const [form, setForm] = useState({ number: '', name: '', kind: '', bookable: true });
  const [replacement, setReplacement] = useState('');
  const [moveDefaults, setMoveDefaults] = useState<string[]>([]);
  const [dropRoles, setDropRoles] = useState<string[]>([]);
  // A refused default-account choice, shown beside its own picker.
  const [defaultRefusals, setDefaultRefusals] = useState<Record<string, string>>({});
  const [roleRefusal, setRoleRefusal] = useState<string | null>(null);
  const alive = useRef(true);
  // The dialogs' saves: their failures stay inside the open dialog.
  const dialogAction = useRunAction({
    onStart: () => {
      setDialogError(null);
      setDialogReason(null);
    },
    onFailure: setDialogError,
    onWorking: setBusy,
  });

  const load = useCallback(() => {
    if (!mayReview) return;
    repository
      .getAccountConfiguration()
      .then((list) => {
        if (alive.current) setAccounts(Array.isArray(list) ? (list as AccountConfigurationItem[]) : []);
      })
      .catch((e) => {
        if (alive.current) setError(errorText(e, 'Kontenplan-Konfiguration konnte nicht geladen werden.'));
      });
  }, [repository, mayReview]);

  useEffect(() => {
    alive.current = true;
    load();
    return () => {
      alive.current = false;
    };
  }, [load, generation, tenantId]);

  // Another screen asked for an account the chart lacks (the close, for an
  // equity account): the creation dialog opens with its kind preset, a free
  // number and the name that fits the tenant.
  const accountsRef = useRef(accounts);
  accountsRef.current = accounts;
  // Where the requested creation leads once its account is saved.
  const creationReturn = useRef<(() => void) | null>(null);
  const openRequestedCreation = useCallback(async () => {
    if (!mayReview) return;
    const request = takeAccountCreationRequest();
    if (!request) return;
    let form: string | null = null;
    try {
      const provenance = (await repository.getChartProvenance()) as { selection?: { organizationForm?: string } } | null;
      form = provenance?.selection?.organizationForm ?? null;
    } catch {
      // Without the chart's origin the general name stands.
    }
    let numbers = accountsRef.current.map((a) => a.number);
    if (numbers.length === 0) {
      const listed = await repository.getAccountConfiguration().catch(() => []);
      numbers = Array.isArray(listed) ? (listed as AccountConfigurationItem[]).map((a) => a.number) : [];
    }
    if (!alive.current) return;
    setDialogError(null);
    setDialogReason(null);
    creationReturn.current = request.onSaved ?? null;
    setForm({
      number: request.kind === 'equity' ? proposedEquityNumber(numbers) : '',
      name: request.kind === 'equity' ? proposedEquityName(form) : '',
      kind: request.kind,
      bookable: true,
    });
    setDialog({ kind: 'create' });
  }, [mayReview, repository]);
  useEffect(() => {
    void openRequestedCreation();
    return onAccountCreationRequest(() => void openRequestedCreation());
  }, [openRequestedCreation]);

  /**
   * Sends one change; true when it counts as a success. A refusal goes to
   * `showFailure` (a dialog's own place), else to the panel's notice.
   */
  const change = async (send: () => Promise<unknown>, showFailure?: (text: string) => void): Promise<boolean> => {
    setError(null);
    setSuccess(null);
    try {
      const answer = (await send()) as AccountChangeResult | null | undefined;
      if (!alive.current) return false;
      if (answer && typeof answer === 'object' && answer.applied === false && answer.warningDefaultKey) {
        setWarningKey(answer.warningDefaultKey);
        setDefaultsOpen(true);
        setSuccess('Für diese Änderung muss zuerst ein gültiges Ersatz-Standardkonto ausdrücklich gewählt werden.');
        return false;
      }
      setWarningKey(null);
      onAccountsChanged?.();
      announceChartChange();
      setSuccess(SAVED);
      load();
      return true;
    } catch (e) {
      if (!alive.current) return false;
      const text = errorText(e, 'Kontenplan-Konfiguration konnte nicht gespeichert werden.');
      if (showFailure) showFailure(text);
      else setError(text);
      return false;
    }
  };

  if (!mayReview) {
    return (
      <section className="chart-configuration">
        <h3>Kontenplan-Konfiguration</h3>
        <p>Kontenplan-Konfiguration erfordert Prüfberechtigung.</p>
      </section>
    );
  }

  const shown = filterAccounts(accounts, query, kindFilter);
  const bookable = accounts.filter((a) => a.isActive && a.isDirectlyBookable);
  const chosenRoleAccount = rolesOpen ? shown.find((a) => a.id === roleAccount) ?? null : null;

  const openUsage = (account: AccountConfigurationItem) => {
    setUsage(null);
    repository
      .getAccountUsage(account.id)
      .then((u) => {
        if (alive.current) setUsage(u as AccountUsage);
      })
      .catch(() => {
        if (alive.current) setDialogError('Die Verwendung dieses Kontos konnte nicht geladen werden.');
      });
  };

  const openDialog = (next: Dialog) => {
    setDialogError(null);
    setDialogReason(null);
    setDialog(next);
    if (next?.kind === 'edit') {
      setForm({
        number: next.account.number,
        name: next.account.name,
        kind: next.account.kind,
        bookable: next.account.isDirectlyBookable,
      });
      openUsage(next.account);
    } else if (next?.kind === 'delete') {
      setReplacement('');
      setMoveDefaults([]);
      setDropRoles([]);
      openUsage(next.account);
    } else if (next?.kind === 'create') {
      setForm({ number: '', name: '', kind: '', bookable: true });
    }
  };

  const submitCreate = async (event: FormEvent) => {
    event.preventDefault();
    const number = form.number.trim();
    const name = form.name.trim();
    if (number === '' || name === '' || form.kind === '') {
      setDialogError('Bitte Kontonummer, Bezeichnung und Kontenart ausfüllen.');
      return;
    }
    if (accounts.some((a) => a.number === number)) {
      setDialogError('Diese Kontonummer ist bereits vorhanden.');
      return;
    }
    await dialogAction.runAction('Das Konto konnte nicht gespeichert werden. Bitte erneut versuchen.', async () => {
      const ok = await change(() => repository.createAccount({ number, name, kind: form.kind }), setDialogReason);
      if (!alive.current) return;
      if (ok) {
        setDialog(null);
        setForm({ number: '', name: '', kind: '', bookable: true });
        setKindFilter('');
        setQuery(number);
        const back = creationReturn.current;
        creationReturn.current = null;
        // Once the dialog is gone (it gives the focus back to where it was opened from).
        if (back) window.setTimeout(back, 0);
      } else {
        setDialogError('Das Konto konnte nicht gespeichert werden. Bitte den Hinweis in den Einstellungen beachten.');
      }
    });
  };

  const submitEdit = async (event: FormEvent, account: AccountConfigurationItem) => {
    event.preventDefault();
    await dialogAction.runAction('Das Konto konnte nicht gespeichert werden. Bitte erneut versuchen.', async () => {
      const ok = await change(
        () =>
          repository.updateAccount(account.id, {
            number: form.number.trim(),
            name: form.name.trim(),
            kind: form.kind,
            isDirectlyBookable: form.bookable,
          }),
        setDialogReason,
      );
      if (!alive.current) return;
      if (ok) setDialog(null);
      else setDialogError('Das Konto konnte nicht gespeichert werden.');
    });
  };

  const submitDelete = async (event: FormEvent, account: AccountConfigurationItem) => {
    event.preventDefault();
    const needsReplacement =
      isUsed(usage) || (usage?.defaultKeys.length ?? 0) > 0 || (usage?.assignedRoleKeys.length ?? 0) > 0;
    if (needsReplacement && replacement === '') {
      setDialogError('Für ein verwendetes Konto musst du ein Ersatzkonto auswählen.');
      return;
    }
    await dialogAction.runAction('Das Konto konnte nicht geändert werden. Bitte erneut versuchen.', async () => {
      const choice: AccountReplacementChoice = { defaultKeysToReplace: moveDefaults, roleKeysToRemove: dropRoles };
      if (replacement !== '') choice.replacementAccountId = replacement;
      const ok = await change(() => repository.deleteOrReplaceAccount(account.id, choice), setDialogReason);
      if (!alive.current) return;
      if (ok) setDialog(null);
      else setDialogError('Das Konto konnte nicht geändert werden.');
    });
  };

  const saveRoles = async (account: AccountConfigurationItem) => {
    setRoleRefusal(null);
    // A refusal stays with the open dialog, not behind its backdrop.
    const refused = (text: string) => setRoleRefusal(text);
    const removals = account.assignedRoleKeys.filter((k) => !ticked.includes(k)).sort();
    const additions = ticked.filter((k) => !account.assignedRoleKeys.includes(k)).sort();
    for (const key of removals) {
      if (!(await change(() => repository.removeAccountRole(account.id, key), refused))) return;
    }
    for (const key of additions) {
      if (!(await change(() => repository.assignAccountRole(account.id, key), refused))) return;
    }
    if (alive.current) setRoleAccount(null);
  };

  const toggle = (list: string[], key: string, on: boolean) => (on ? [...list, key] : list.filter((k) => k !== key));

  return (
    <section className="chart-configuration">
      {error !== null ? (
        <ClosingYearNotice text={error}>
          <Notice kind="error" reach="none">
            {error}
          </Notice>
        </ClosingYearNotice>
      ) : success !== null ? (
        <p role="status">{success}</p>
      ) : null}
      <h3>Kontenplan konfigurieren</h3>
      <header>
        <p className="kicker">Kontenplan</p>
        <h4>Deine Konten</h4>
        <p>Konten suchen, eigene Konten ergänzen und die Buchbarkeit festlegen.</p>
        <button
          type="button"
          onClick={() => {
            creationReturn.current = null;
            openDialog({ kind: 'create' });
          }}
        >
          Konto hinzufügen
        </button>
      </header>
      {warningKey !== null ? (
        <p role="alert">
          {'Standardkonto '}
          {defaultKeyLabel(warningKey)}
          {' wäre danach ungültig. Ersatzkonto ausdrücklich wählen oder Änderung abbrechen.'}
        </p>
      ) : null}
      <div className="toolbar">
        <label>
          Konten suchen
          <input
            type="search"
            placeholder="Nummer oder Kontobezeichnung"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setRoleAccount(null);
            }}
          />
        </label>
        <label>
          Kontenart filtern
          <select
            value={kindFilter}
            onChange={(e) => {
              setKindFilter(e.target.value);
              setRoleAccount(null);
            }}
          >
            <option value="">Alle Kontenarten</option>
            {ACCOUNT_KINDS.map(([key, label]) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <span>
          {shown.length}
          {' von '}
          {formatCount(accounts.length, 'Konto', 'Konten')}
        </span>
        <button type="button" onClick={() => setRolesOpen((open) => !open)}>
          {rolesOpen ? 'Erweiterte Kontorollen ausblenden' : 'Erweiterte Kontorollen bearbeiten'}
        </button>
      </div>
      <WindowedTable
        label="Kontonummer – Kontobezeichnung"
        className="chart-account-table"
        columns={accountColumns(rolesOpen)}
        items={shown}
        itemKey={(a) => a.id}
        rowHeight={ACCOUNT_ROW_HEIGHT}
        minWidth={rolesOpen ? '1080px' : '880px'}
        emptyMessage="Keine Konten für diese Suche."
        renderCells={(a) => [
          a.number,
          <>
            <strong className="ui-table-line">{a.name}</strong>
            {a.defaultKeys.length > 0 ? (
              <small className="ui-table-line">
                {'Dieses Konto ist Standardkonto für: '}
                {a.defaultKeys.map(defaultKeyLabel).join(', ')}
              </small>
            ) : null}
          </>,
          kindLabel(a.kind),
          a.isActive ? 'Aktiv' : 'Inaktiv',
          <label>
            <input
              type="checkbox"
              checked={a.isDirectlyBookable}
              aria-label={`${accountLabel(a)} direkt buchbar`}
              onChange={(e) => void change(() => repository.setAccountDirectlyBookable(a.id, e.target.checked))}
            />
            {' Direkt buchbar'}
          </label>,
          ...(rolesOpen
            ? [
                <button
                  type="button"
                  onClick={() => {
                    setRoleRefusal(null);
                    setRoleAccount(a.id);
                    setTicked([...a.assignedRoleKeys]);
                  }}
                >
                  Kontorollen bearbeiten
                </button>,
              ]
            : []),
          <span>
            <button type="button" onClick={() => openDialog({ kind: 'edit', account: a })}>
              Bearbeiten
            </button>
            <button type="button" onClick={() => openDialog({ kind: 'delete', account: a })}>
              Löschen
            </button>
          </span>,
        ]}
      />
      <details open={defaultsOpen} onToggle={(e) => setDefaultsOpen((e.target as HTMLDetailsElement).open)}>
        <summary>Standardkonten</summary>
        <h4>Standardkonten</h4>
        <p>Diese Konten werden pro Mandant und Geschäftsjahr ausdrücklich ausgewählt.</p>
        {DEFAULT_KEYS.map(([key, label]) => {
          const selected = bookable.find((a) => a.defaultKeys.includes(key));
          const refusal = defaultRefusals[key];
          const refusalId = `chart-default-refusal-${key}`;
          // The picker keeps showing the stored account; a refusal stands beside it.
          const choose = (accountId: string) => {
            setDefaultRefusals(({ [key]: _dropped, ...rest }) => rest);
            const chosen = bookable.find((a) => a.id === accountId);
            void change(
              () => repository.setFiscalYearAccountDefault(key, accountId),
              (text) =>
                setDefaultRefusals((current) => ({ ...current, [key]: defaultRefusalText(text, key, chosen) })),
            );
          };
          return (
            <div key={key} className="chart-default-account">
              <span aria-hidden="true">{`Standardkonto ${label}`}</span>
              <AccountPicker
                compact
                label={`Standardkonto ${label}`}
                selectedLabel={selected ? accountLabel(selected) : undefined}
                accounts={bookable.map((a) => ({
                  number: a.number,
                  name: a.name,
                  label: accountLabel(a),
                  onSelect: () => choose(a.id),
                }))}
              />
              {refusal ? (
                <Notice kind="error" className="chart-default-account-refusal" reach="none" id={refusalId}>
                  {refusal}
                </Notice>
              ) : null}
            </div>
          );
        })}
      </details>

      {dialog?.kind === 'create' ? (
        <Modal title="Konto hinzufügen" onClose={() => setDialog(null)}>
          <form onSubmit={(e) => void submitCreate(e)}>
            <p>
              Das neue Konto wird im Kontenplan des aktuellen Mandanten gespeichert und ist anschliessend direkt
              buchbar.
            </p>
            <label>
              Kontonummer
              <input
                maxLength={32}
                disabled={busy}
                value={form.number}
                onChange={(e) => setForm({ ...form, number: e.target.value })}
              />
            </label>
            <label>
              Bezeichnung
              <input
                maxLength={200}
                disabled={busy}
                value={form.name}
                onChange={(e) => setForm({ ...form, name: e.target.value })}
              />
            </label>
            <label>
              Kontenart
              <select disabled={busy} value={form.kind} onChange={(e) => setForm({ ...form, kind: e.target.value })}>
                <option value="">Bitte wählen</option>
                {ACCOUNT_KINDS.map(([key, label]) => (
                  <option key={key} value={key}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            <DialogRefusal text={dialogError} reason={dialogReason} />
            <div className="chart-dialog-actions">
              <button type="button" disabled={busy} onClick={() => setDialog(null)}>
                Abbrechen
              </button>
              <button type="submit" data-tone="primary" disabled={busy}>
                {busy ? 'Wird gespeichert …' : 'Konto speichern'}
              </button>
            </div>
          </form>
        </Modal>
      ) : null}

      {dialog?.kind === 'edit' ? (
        <Modal title="Konto bearbeiten" onClose={() => setDialog(null)}>
          <form onSubmit={(e) => void submitEdit(e, dialog.account)}>
            <label>
              Kontonummer
              <input
                maxLength={32}
                disabled={busy || isUsed(usage)}
                value={form.number}
                onChange={(e) => setForm({ ...form, number: e.target.value })}
              />
            </label>
            <label>
              Bezeichnung
              <input
                maxLength={200}
                disabled={busy}
                value={form.name}
                onChange={(e) => setForm({ ...form, name: e.target.value })}
              />
            </label>
            <label>
              Kontenart
              <select
                disabled={busy || isUsed(usage)}
                value={form.kind}
                onChange={(e) => setForm({ ...form, kind: e.target.value })}
              >
                {ACCOUNT_KINDS.map(([key, label]) => (
                  <option key={key} value={key}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            <label>
              <input
                type="checkbox"
                disabled={busy}
                checked={form.bookable}
                onChange={(e) => setForm({ ...form, bookable: e.target.checked })}
              />
              {' Direkt buchbar'}
            </label>
            {isUsed(usage) ? (
              <p>Kontonummer und Kontenart bleiben gesperrt, weil das Konto bereits verwendet wurde.</p>
            ) : null}
            <DialogRefusal text={dialogError} reason={dialogReason} />
            <div className="chart-dialog-actions">
              <button type="button" disabled={busy} onClick={() => setDialog(null)}>
                Abbrechen
              </button>
              <button type="submit" data-tone="primary" disabled={busy || usage === null}>
                {busy ? 'Wird gespeichert …' : 'Konto speichern'}
              </button>
            </div>
          </form>
        </Modal>
      ) : null}

      {dialog?.kind === 'delete' ? (
        <Modal title="Konto löschen" onClose={() => setDialog(null)}>
          <form onSubmit={(e) => void submitDelete(e, dialog.account)}>
            <p>{accountLabel(dialog.account)}</p>
            {usage === null ? (
              <p>Verwendung wird geprüft …</p>
            ) : (
              <>
                <p>
                  {usage.postedEntryCount}
                  {' definitive Buchungen, '}
                  {usage.draftEntryCount}
                  {' Entwürfe und '}
                  {usage.openDocumentCount}
                  {' offene Belege verwenden dieses Konto. Definitive Buchungen bleiben unverändert.'}
                </p>
                {isUsed(usage) || usage.defaultKeys.length > 0 || usage.assignedRoleKeys.length > 0 ? (
                  <label>
                    Ersatzkonto
                    <select value={replacement} onChange={(e) => setReplacement(e.target.value)}>
                      <option value="">Bitte wählen</option>
                      {bookable
                        .filter((a) => a.id !== dialog.account.id)
                        .map((a) => (
                          <option key={a.id} value={a.id}>
                            {accountLabel(a)}
                          </option>
                        ))}
                    </select>
                  </label>
                ) : null}
                {usage.defaultKeys.length > 0 ? (
                  <fieldset>
                    <legend>Standardkonten auf das Ersatzkonto übertragen</legend>
                    {usage.defaultKeys.map((key) => (
                      <label key={key}>
                        <input
                          type="checkbox"
                          checked={moveDefaults.includes(key)}
                          onChange={(e) => setMoveDefaults(toggle(moveDefaults, key, e.target.checked))}
                        />
                        {defaultKeyLabel(key)}
                      </label>
                    ))}
                  </fieldset>
                ) : null}
                {usage.assignedRoleKeys.length > 0 ? (
                  <fieldset>
                    <legend>Kontorollen entfernen</legend>
                    {usage.assignedRoleKeys.map((key) => (
                      <label key={key}>
                        <input
                          type="checkbox"
                          checked={dropRoles.includes(key)}
                          onChange={(e) => setDropRoles(toggle(dropRoles, key, e.target.checked))}
                        />
                        {roleLabel(key)}
                      </label>
                    ))}
                  </fieldset>
                ) : null}
              </>
            )}
            <DialogRefusal text={dialogError} reason={dialogReason} />
            <div className="chart-dialog-actions">
              <button type="button" disabled={busy} onClick={() => setDialog(null)}>
                Abbrechen
              </button>
              <button type="submit" data-tone="danger" disabled={busy || usage === null}>
                Konto löschen
              </button>
            </div>
          </form>
        </Modal>
      ) : null}

      {chosenRoleAccount !== null ? (
        <Modal title="Kontorollen bearbeiten" onClose={() => setRoleAccount(null)}>
          <p>{accountLabel(chosenRoleAccount)}</p>
          <p>
            Änderungen werden nativ geprüft. Das Entfernen einer Rolle, die ein Standardkonto benötigt, wird mit einem
            konkreten Hinweis abgelehnt.
          </p>
          <fieldset>
            <legend>Kontorollen</legend>
            {ROLE_KEYS.map(([key, label]) => (
              <label key={key}>
                <input
                  type="checkbox"
                  checked={ticked.includes(key)}
                  onChange={(e) => setTicked(toggle(ticked, key, e.target.checked))}
                />
                {label}
              </label>
            ))}
          </fieldset>
          {roleRefusal !== null ? (
            <Notice kind="error" as="div" reach="none">
              {roleRefusal}
            </Notice>
          ) : null}
          <div className="chart-dialog-actions">
            <button type="button" data-tone="primary" onClick={() => void saveRoles(chosenRoleAccount)}>
              Änderungen speichern
            </button>
          </div>
        </Modal>
      ) : null}
    </section>
  );
}

/** A dialog's refusal: what could not be done, and the back end's reason when it gave one. */
function DialogRefusal({ text, reason }: { text: string | null; reason: string | null }) {
  if (text === null) return null;
  return (
    <Notice kind="error" as="div" reach="none">
      <p>{text}</p>
      {reason !== null && reason !== text ? <p>{reason}</p> : null}
    </Notice>
  );
}
