// The page "Auswertungen" (module "reports"): one fiscal year's reports for
// a chosen period in eight tabs, budgets for users who may book, and the
// print of the open tab. Every figure comes from the reporting snapshot; the
// page frame mounts a fresh screen per generation and tenant.
import { useEffect, useId, useRef, useState } from 'react';
import { useModuleData } from '../frame/useModuleData';
import type { ReactNode } from 'react';
import './reports.css';
import { ActionMenu, ExpandableCard, PageHeader, formatFullDate, formatMoney, formatShortDate, Notice } from '../kit';
import { localDateText } from '../kit/today';
import type { ReportsScreenProps } from '../frame/moduleSlots';
import {
  ALL_KINDS,
  BALANCE_KINDS,
  REPORT_TEXTS,
  RESULT_KINDS,
  TABS,
  accountLabel,
  budgetAccounts,
  budgetFieldError,
  entryPosting,
  failureText,
  formatBigMoney,
  groupAccounts,
  ledgerOf,
  monthInYear,
  monthOf,
  printedBudget,
  saveLists,
  savedBudgetLines,
  storedAmountText,
  storedMonthBudget,
  tabLabel,
  typeAnnual,
  typeMonthly,
  yearBudget,
} from './reportsLogic';
import type { AccountRow, AnnualEdits, Kind, MonthlyEdits, Period, Snapshot, TabId } from './reportsLogic';

type Edits = { monthly: MonthlyEdits; annual: AnnualEdits };
const NO_EDITS: Edits = { monthly: {}, annual: {} };

function Money({ minor }: { minor: number }) {
  return <span className="amount-value">{formatMoney(minor)}</span>;
}

type ReportsAnswer = { snapshot: Snapshot; annual: Snapshot; canEdit: boolean };

/** The period's snapshot, the whole year's (the same when the period is the year) and whether the user may book. */
async function loadReports(repository: ReportsScreenProps['repository'], wanted: Period): Promise<ReportsAnswer> {
  try {
    return await readReports(repository, wanted);
  } catch (failure) {
    // The page words a failed load with its own text (a refusal of the back end reads as "nicht geladen").
    throw new Error(failureText(failure, REPORT_TEXTS.loadFailed));
  }
}

async function readReports(repository: ReportsScreenProps['repository'], wanted: Period): Promise<ReportsAnswer> {
  const [periodSnapshot, access] = await Promise.all([repository.getSnapshot(wanted), repository.getEffectiveAccess()]);
  const wholeYear =
    periodSnapshot.from === periodSnapshot.fiscalYearStartsOn && periodSnapshot.to === periodSnapshot.fiscalYearEndsOn
      ? periodSnapshot
      : await repository.getSnapshot({ from: periodSnapshot.fiscalYearStartsOn, to: periodSnapshot.fiscalYearEndsOn });
  return { snapshot: periodSnapshot, annual: wholeYear, canEdit: access.accountingPermissions.includes('book') };
}

export function ReportsScreen({
  repository,
  initialPeriod,
  onReportChanged,
  tenantName,
}: ReportsScreenProps) {
  const [period, setPeriod] = useState<Period | null>(initialPeriod);
  const [tab, setTab] = useState<TabId>('budget');
  const [budgetMonth, setBudgetMonth] = useState('');
  const [ledgerAccountId, setLedgerAccountId] = useState('');
  const [showAll, setShowAll] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState<string[]>([]);
  const [edits, setEdits] = useState<Edits>(NO_EDITS);

  const initialFrom = initialPeriod?.from;
  const initialTo = initialPeriod?.to;
  const yearKey = initialFrom !== undefined && initialTo !== undefined ? `${initialFrom}/${initialTo}` : null;
  // The period the next load reads, for the year and repository it was chosen
  // with; a new year (or a new session's repository) starts at the whole year.
  const asked = useRef<{ year: string; repository: ReportsScreenProps['repository']; period: Period } | null>(null);
  const chosen = (): Period | null =>
    asked.current?.year === yearKey && asked.current.repository === repository ? asked.current.period : null;
  const reports = useModuleData<ReportsAnswer>(
    yearKey !== null && initialFrom !== undefined && initialTo !== undefined
      ? () => loadReports(repository, chosen() ?? { from: initialFrom, to: initialTo })
      : null,
    REPORT_TEXTS.loadFailed,
    [repository, yearKey],
    (answer) => {
      const periodSnapshot = answer.snapshot;
      setPeriod({ from: periodSnapshot.from, to: periodSnapshot.to });
      setBudgetMonth((month) =>
        monthInYear(month || monthOf(periodSnapshot.to), periodSnapshot.fiscalYearStartsOn, periodSnapshot.fiscalYearEndsOn),
      );
      setLedgerAccountId((id) =>
        periodSnapshot.accounts.some((a) => a.accountId === id) ? id : (periodSnapshot.accounts[0]?.accountId ?? ''),
      );
    },
  );
  const snapshot = reports.data?.snapshot ?? null;
  const annual = reports.data?.annual ?? null;
  const canEdit = reports.data?.canEdit ?? false;
  const loading = reports.loading;
  // A failure of the last load shows until the next load succeeds; one of a save until the next load begins.
  const shownError = error || reports.error;

  /** Loads the reports of `wanted`: the current answer, or null when it failed or a newer load began. */
  const load = (wanted: Period) => {
    if (yearKey !== null) asked.current = { year: yearKey, repository, period: wanted };
    setError('');
    return reports.reload();
  };

  useEffect(() => {
    if (initialFrom === undefined || initialTo === undefined) return;
    setPeriod({ from: initialFrom, to: initialTo });
    setEdits(NO_EDITS);
  }, [initialFrom, initialTo, repository]);

  const yearShown =
    snapshot !== null &&
    initialPeriod !== null &&
    snapshot.fiscalYearStartsOn === initialPeriod.from &&
    snapshot.fiscalYearEndsOn === initialPeriod.to;

  if (!initialPeriod || (loading && !yearShown)) {
    return (
      <section className="reports-screen" aria-label={REPORT_TEXTS.title}>
        <PageHeader title={REPORT_TEXTS.title} />
        <Notice kind="status">
          {REPORT_TEXTS.loading}
        </Notice>
      </section>
    );
  }
  if (!yearShown || !snapshot) {
    return (
      <section className="reports-screen" aria-label={REPORT_TEXTS.title}>
        <PageHeader title={REPORT_TEXTS.title} />
        <Notice kind="error" as="div" watch={shownError}>
          {shownError || REPORT_TEXTS.unavailable}
        </Notice>
      </section>
    );
  }

  const shown = snapshot;
  const from = period?.from ?? shown.from;
  const to = period?.to ?? shown.to;
  const year = shown.fiscalYearStartsOn.slice(0, 4);
  const ledgerAccount = shown.accounts.find((a) => a.accountId === ledgerAccountId) ?? null;

  const save = async () => {
    if (!canEdit || saving) return;
    setSaving(true);
    setError('');
    setSaved([]);
    try {
      const lists = saveLists(edits, budgetMonth);
      if (lists.invalid.length > 0) {
        // Nothing is sent while a field holds no amount: a save never leaves a typed budget out unseen.
        const names = lists.invalid.map((id) => {
          const account = shown.accounts.find((a) => a.accountId === id);
          return account ? accountLabel(account) : id;
        });
        setError(`${REPORT_TEXTS.invalidBudgets} ${names.join(', ')}.`);
        return;
      }
      if (lists.annual.length === 0 && lists.monthly.length === 0) {
        setSaved([REPORT_TEXTS.nothingToSave]);
        return;
      }
      if (lists.annual.length > 0) {
        await repository.saveAnnualBudgets(lists.annual);
        setEdits((e) => ({ ...e, annual: {} }));
      }
      if (lists.monthly.length > 0) {
        await repository.saveMonthlyBudgets(lists.monthly);
        setEdits((e) => {
          const { [budgetMonth]: _saved, ...monthly } = e.monthly;
          return { ...e, monthly };
        });
      }
      const reloaded = await load({ from, to });
      onReportChanged();
      setSaved(
        reloaded
          ? [REPORT_TEXTS.saved, ...savedBudgetLines(lists, budgetMonth, reloaded.snapshot, reloaded.annual)]
          : [REPORT_TEXTS.savedNotShown],
      );
    } catch (failure) {
      setError(failureText(failure, REPORT_TEXTS.saveFailed));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="reports-screen" aria-label={REPORT_TEXTS.title}>
      {shownError ? (
        <Notice kind="error" as="div">
          {shownError}
        </Notice>
      ) : null}
      {saved.length > 0 ? (
        <Notice kind="success" as="div" className="reports-saved" reach="view" watch={saved.join('\n')}>
          <strong>{saved[0]}</strong>
          {saved.length > 1 ? (
            <ul>
              {saved.slice(1).map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          ) : null}
        </Notice>
      ) : null}
      <PageHeader title={REPORT_TEXTS.title} />
      <header className="reports-print-header">
        <p className="reports-print-product">Vantorine</p>
        {tenantName ? <p className="reports-print-tenant">{tenantName}</p> : null}
        <h2>Druckansicht: {tabLabel(tab)}</h2>
        {tab === 'ledgers' ? <p>Konto: {ledgerAccount ? accountLabel(ledgerAccount) : 'dieses Konto'}</p> : null}
        <dl>
          <dt>Geschäftsjahr</dt>
          <dd>{year}</dd>
          <dt>Zeitraum</dt>
          <dd>
            {formatShortDate(from)} – {formatShortDate(to)}
          </dd>
          <dt>Gedruckt am</dt>
          <dd>{formatFullDate(localDateText())}</dd>
        </dl>
      </header>

      <section className="desktop-panel reports-period-toolbar" aria-label="Berichtszeitraum">
        <p className="reports-period-year">Geschäftsjahr {year}</p>
        <label className="field">
          <span>Von</span>
          <input
            type="date"
            aria-label="Von"
            min={shown.fiscalYearStartsOn}
            max={shown.fiscalYearEndsOn}
            value={from}
            onChange={(e) => setPeriod({ from: e.target.value, to })}
          />
        </label>
        <label className="field">
          <span>Bis</span>
          <input
            type="date"
            aria-label="Bis"
            min={shown.fiscalYearStartsOn}
            max={shown.fiscalYearEndsOn}
            value={to}
            onChange={(e) => setPeriod({ from, to: e.target.value })}
          />
        </label>
        <div className="reports-period-actions">
          <button type="button" onClick={() => void load({ from, to })}>
            Neu laden
          </button>
          <button type="button" onClick={() => window.print()}>
            Als PDF drucken
          </button>
        </div>
      </section>

      <div className="reports-tabs" role="tablist" aria-label={REPORT_TEXTS.title}>
        {TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            id={`reports-tab-${t.id}`}
            aria-selected={t.id === tab}
            aria-controls="reports-tab-panel"
            className={t.id === tab ? 'is-active' : undefined}
            onClick={() => setTab(t.id)}
          >
            {t.label}
          </button>
        ))}
      </div>

      <div className="reports-panel" role="tabpanel" id="reports-tab-panel" aria-labelledby={`reports-tab-${tab}`}>
        {tab === 'budget' ? (
          <BudgetTab
            snapshot={shown}
            annual={annual}
            canEdit={canEdit}
            saving={saving}
            budgetMonth={budgetMonth}
            showAll={showAll}
            edits={edits}
            onBudgetMonth={setBudgetMonth}
            onToggleAll={() => setShowAll((v) => !v)}
            onTypeMonthly={(accountId, text) => setEdits((e) => typeMonthly(e, budgetMonth, accountId, text))}
            onTypeAnnual={(accountId, text) => setEdits((e) => typeAnnual(e, accountId, text))}
            onSave={() => void save()}
          />
        ) : tab === 'journal' ? (
          <JournalTab snapshot={shown} />
        ) : tab === 'ledgers' ? (
          <LedgersTab snapshot={shown} account={ledgerAccount} onAccount={setLedgerAccountId} />
        ) : tab === 'chart' ? (
          <GroupedTable accounts={shown.accounts} kinds={ALL_KINDS} columns={['Konto', 'Kategorie']} cells={(a) => [a.kind]} />
        ) : tab === 'trialBalance' ? (
          <GroupedTable
            accounts={shown.accounts}
            kinds={ALL_KINDS}
            columns={['Konto', 'Soll', 'Haben', 'Saldo']}
            cells={(a) => [<Money minor={a.debitMinor} />, <Money minor={a.creditMinor} />, <Money minor={a.closingBalanceMinor} />]}
          />
        ) : tab === 'balanceSheet' ? (
          <GroupedTable
            accounts={shown.accounts}
            kinds={ALL_KINDS}
            columns={['Konto', 'Eröffnung', 'Soll', 'Haben', 'Saldo']}
            cells={(a) => [
              <Money minor={a.openingBalanceMinor} />,
              <Money minor={a.debitMinor} />,
              <Money minor={a.creditMinor} />,
              <Money minor={a.closingBalanceMinor} />,
            ]}
          />
        ) : tab === 'balance' ? (
          <GroupedTable
            accounts={shown.accounts}
            kinds={BALANCE_KINDS}
            columns={['Konto', 'Saldo']}
            cells={(a) => [<Money minor={a.closingBalanceMinor} />]}
          />
        ) : (
          <GroupedTable
            accounts={shown.accounts}
            kinds={RESULT_KINDS}
            columns={['Konto', 'Saldo']}
            cells={(a) => [<Money minor={a.closingBalanceMinor} />]}
          />
        )}
      </div>
    </section>
  );
}

function ReportTable({ columns, numeric, children }: { columns: ReactNode[]; numeric?: number[]; children: ReactNode }) {
  return (
    <div className="ui-dense-table-wrap reports-table-wrap">
      <table className="ui-dense-table reports-table">
        <thead>
          <tr>
            {columns.map((column, index) => (
              <th key={index} scope="col" className={numeric?.includes(index) ? 'is-amount' : undefined}>
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{children}</tbody>
      </table>
    </div>
  );
}

function GroupedTable({
  accounts,
  kinds,
  columns,
  cells,
}: {
  accounts: AccountRow[];
  kinds: readonly Kind[];
  columns: string[];
  cells: (account: AccountRow) => ReactNode[];
}) {
  const groups = groupAccounts(accounts, kinds);
  const amounts = columns[1] === 'Kategorie' ? [] : columns.map((_, i) => i).slice(1);
  if (groups.length === 0) return <p className="reports-empty">Keine Konten im Kontenplan dieses Geschäftsjahres.</p>;
  return (
    <div className="reports-groups">
      {groups.map((group) => (
        <ExpandableCard key={group.kind} title={group.label} count={group.accounts.length} open className="reports-group">
          <ReportTable columns={columns} numeric={amounts}>
            {group.accounts.map((account) => (
              <tr key={account.accountId}>
                <td>{accountLabel(account)}</td>
                {cells(account).map((cell, i) => (
                  <td key={i} className={amounts.length > 0 ? 'is-amount' : undefined}>
                    {cell}
                  </td>
                ))}
              </tr>
            ))}
          </ReportTable>
        </ExpandableCard>
      ))}
    </div>
  );
}

function JournalTab({ snapshot }: { snapshot: Snapshot }) {
  return (
    <section className="desktop-panel reports-journal" aria-label="Journal">
      <ReportTable
        columns={[
          'Datum',
          'Buchung',
          'Kontierung',
          'Betrag',
          'Status',
          // The menu column names itself to assistive technology; on screen its ⋮ buttons say enough.
          <span key="menu" className="visually-hidden">
            3-Punkt-Menü
          </span>,
        ]}
        numeric={[3]}
      >
        {snapshot.journalEntries.length === 0 ? (
          <tr>
            <td colSpan={6}>{REPORT_TEXTS.noJournal}</td>
          </tr>
        ) : (
          snapshot.journalEntries.map((entry) => (
            <tr key={entry.id}>
              <td>{formatShortDate(entry.bookedOn)}</td>
              <td>{entry.description}</td>
              <td className="reports-posting">{entryPosting(entry)}</td>
              <td className="is-amount">
                <Money minor={entry.totalMinor} />
              </td>
              <td>
                <span className={`reports-status is-${entry.status}`} data-status={entry.status}>
                  {entry.status}
                </span>
              </td>
              <td>
                {/* "Details" has no action of its own yet. */}
                <ActionMenu label={`Weitere Aktionen für ${entry.description}`} items={[{ label: 'Details', onSelect: () => {} }]} />
              </td>
            </tr>
          ))
        )}
      </ReportTable>
    </section>
  );
}

function LedgersTab({
  snapshot,
  account,
  onAccount,
}: {
  snapshot: Snapshot;
  account: AccountRow | null;
  onAccount: (id: string) => void;
}) {
  const ledger = account ? ledgerOf(snapshot, account.accountId) : null;
  return (
    <section className="desktop-panel reports-ledger" aria-label="Kontoblätter">
      <label className="field reports-ledger-field-label">
        <span>Konto</span>
        <select aria-label="Konto" value={account?.accountId ?? ''} onChange={(e) => onAccount(e.target.value)}>
          {snapshot.accounts.map((a) => (
            <option key={a.accountId} value={a.accountId}>
              {accountLabel(a)}
            </option>
          ))}
        </select>
      </label>
      {ledger ? (
        <>
          <p className="reports-opening">
            Eröffnungssaldo: <strong>{formatMoney(ledger.openingBalanceMinor)}</strong>
          </p>
          <ReportTable columns={['Datum', 'Buchung', 'Soll', 'Haben', 'Laufender Saldo']} numeric={[2, 3, 4]}>
            {ledger.lines.length === 0 ? (
              <tr>
                <td colSpan={5}>{REPORT_TEXTS.noLedgerLines}</td>
              </tr>
            ) : (
              ledger.lines.map((line, index) => (
                <tr key={`${line.entryId}-${index}`}>
                  <td>{formatShortDate(line.bookedOn)}</td>
                  <td>{line.description}</td>
                  <td className="is-amount">{line.debitMinor !== 0 ? <Money minor={line.debitMinor} /> : '—'}</td>
                  <td className="is-amount">{line.creditMinor !== 0 ? <Money minor={line.creditMinor} /> : '—'}</td>
                  <td className="is-amount">
                    <Money minor={line.runningBalanceMinor} />
                  </td>
                </tr>
              ))
            )}
          </ReportTable>
        </>
      ) : (
        <p className="reports-empty">Für {account ? accountLabel(account) : 'dieses Konto'} liegen keine Kontoblattdaten vor.</p>
      )}
    </section>
  );
}

interface BudgetTabProps {
  snapshot: Snapshot;
  annual: Snapshot | null;
  canEdit: boolean;
  saving: boolean;
  budgetMonth: string;
  showAll: boolean;
  edits: Edits;
  onBudgetMonth: (month: string) => void;
  onToggleAll: () => void;
  onTypeMonthly: (accountId: string, text: string) => void;
  onTypeAnnual: (accountId: string, text: string) => void;
  onSave: () => void;
}

function BudgetTab(props: BudgetTabProps) {
  const { snapshot, annual, canEdit, budgetMonth, edits } = props;
  const yearLabel = (annual ?? snapshot).fiscalYearStartsOn.slice(0, 4);
  const groups = groupAccounts(budgetAccounts(snapshot, annual, props.showAll), ALL_KINDS);
  const columns = [
    'Konto',
    'Ist (Berichtszeitraum)',
    'Budget (Berichtszeitraum)',
    'Abweichung (Berichtszeitraum)',
    `Budget Monat ${budgetMonth}`,
    `Budget Jahr ${yearLabel}`,
  ];

  const monthCell = (account: AccountRow) => {
    const stored = storedMonthBudget(snapshot, account.accountId, budgetMonth);
    const typed = edits.monthly[budgetMonth]?.[account.accountId];
    if (!canEdit) return stored === null ? '—' : <Money minor={stored} />;
    return (
      <BudgetField
        label={`Monatsbudget ${accountLabel(account)}`}
        error={budgetFieldError(typed)}
        value={typed ?? (stored === null ? '' : storedAmountText(stored))}
        printed={printedBudget(typed, stored)}
        onChange={(text) => props.onTypeMonthly(account.accountId, text)}
      />
    );
  };
  const yearCell = (account: AccountRow) => {
    const stored = yearBudget(annual, account.accountId);
    const typed = edits.annual[account.accountId];
    if (!canEdit) return stored === null ? '—' : <span className="amount-value">{formatBigMoney(stored)}</span>;
    return (
      <BudgetField
        label={`Jahresbudget ${accountLabel(account)}`}
        error={budgetFieldError(typed)}
        value={typed ?? (stored === null ? '' : storedAmountText(stored))}
        printed={printedBudget(typed, stored)}
        onChange={(text) => props.onTypeAnnual(account.accountId, text)}
      />
    );
  };

  return (
    <section className="desktop-panel reports-budget" aria-label="Budget">
      <div className="reports-budget-toolbar">
        <label className="field">
          <span>Budgetmonat</span>
          <input
            type="month"
            aria-label="Budgetmonat"
            min={monthOf(snapshot.fiscalYearStartsOn)}
            max={monthOf(snapshot.fiscalYearEndsOn)}
            value={budgetMonth}
            onChange={(e) => {
              if (e.target.value) props.onBudgetMonth(e.target.value);
            }}
          />
        </label>
        <p className="reports-budget-hint">{REPORT_TEXTS.budgetHint}</p>
        <div className="reports-budget-actions">
          <button type="button" onClick={props.onToggleAll}>
            {props.showAll ? 'Nur Budgetkonten anzeigen' : 'Alle Konten anzeigen'}
          </button>
          {canEdit ? (
            <button type="button" data-tone="primary" className="primary" disabled={props.saving} onClick={props.onSave}>
              {props.saving ? 'Budget wird gespeichert …' : 'Budget speichern'}
            </button>
          ) : null}
        </div>
      </div>
      {groups.length === 0 ? (
        <p className="reports-empty">
          Noch keine Budgets erfasst.
          {canEdit ? ' Mit «Alle Konten anzeigen» können Budgets eingetragen werden.' : ''}
        </p>
      ) : (
        <div className="reports-groups">
          {groups.map((group) => (
            <ExpandableCard key={group.kind} title={group.label} count={group.accounts.length} open className="reports-group">
              <ReportTable columns={columns} numeric={[1, 2, 3, 4, 5]}>
                {group.accounts.map((account) => (
                  <tr key={account.accountId}>
                    <td>{accountLabel(account)}</td>
                    <td className="is-amount">
                      <Money minor={account.actualMinor} />
                    </td>
                    <td className="is-amount">
                      <Money minor={account.budgetMinor} />
                    </td>
                    <td className="is-amount">
                      <Money minor={account.varianceMinor} />
                    </td>
                    <td className="is-amount">{monthCell(account)}</td>
                    <td className="is-amount">{yearCell(account)}</td>
                  </tr>
                ))}
              </ReportTable>
            </ExpandableCard>
          ))}
        </div>
      )}
    </section>
  );
}

function BudgetField({
  label,
  value,
  printed,
  error,
  onChange,
}: {
  label: string;
  value: string;
  printed: string;
  error: string;
  onChange: (text: string) => void;
}) {
  const errorId = useId();
  return (
    <span className={error ? 'reports-budget-field is-invalid' : 'reports-budget-field'}>
      {/* A text field: a number field would drop "1,5" before the screen reads it. */}
      <input
        type="text"
        inputMode="decimal"
        aria-label={label}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
        placeholder="0.00"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      {error ? (
        <span className="field-error reports-budget-error" id={errorId} role="alert">
          {error}
        </span>
      ) : null}
      <span className="reports-print-value">{printed}</span>
    </span>
  );
}
