// The start page (module "overview"): the greeting, the month's figures, the
// working year's charts, open tasks, quick actions and the optional widgets
// each user shows or hides. Figures and preferences come from the dashboard
// commands, the open supplier items and creditor drafts from the page frame;
// the preferences are the only thing the screen writes. The frame mounts a
// fresh screen per generation and tenant.
import { useCallback, useMemo, useState } from 'react';
import type { ReactNode } from 'react';
import './dashboard.css';
import { DenseTable, Notice, formatMoney, formatShortDate } from '../kit';
import type { DashboardScreenProps } from '../frame/moduleSlots';
import { useModuleData } from '../frame/useModuleData';
import type { ModuleId } from '../frame/modules';
import {
  DASHBOARD_TEXTS,
  INSIGHT_WIDGETS,
  MONTH_LABELS,
  QUICK_ACTIONS,
  WIDGET_CATALOGUE,
  authorizationCard,
  barPercent,
  chartScale,
  entryStatusLabel,
  failureText,
  greeting,
  hasData as dashboardHasData,
  isWidgetVisible,
  monthName,
  openInvoicesTotal,
  paymentState,
  shownWidgets,
  tasks as dashboardTasks,
  todayText,
  toggledPreferences,
  upcomingPayments,
} from './dashboardLogic';
import type { Dashboard, ShownWidget, WidgetId, WidgetPreference } from './dashboardLogic';

interface Series {
  label: string;
  color: string;
  value: (m: Dashboard['months'][number]) => number;
}

const COLORS = {
  revenue: '#6e98c0',
  expense: '#d49b55',
  result: '#7fa950',
  activity: '#8a7db7',
  negative: '#ba5f65',
} as const;

const COUNT_FORMAT = new Intl.NumberFormat('de-CH', { maximumFractionDigits: 0 });

/** The least share of the chart's height a drawn side keeps: room for its label beside the zero line's. */
const LEAST_SIDE_SHARE = 0.25;

/** The heights (as flex shares) of the side above and the side below the zero line. */
export function sideShares(above: number, below: number): [number, number] {
  if (above <= 0 || below <= 0) return [above, below];
  const total = above + below;
  const least = total * LEAST_SIDE_SHARE;
  return [Math.max(above, least), Math.max(below, least)];
}

function BarChart({
  months,
  series,
  count = false,
}: {
  months: Dashboard['months'];
  series: Series[];
  /** The result chart: its values are signed by nature (every chart draws a negative value below the zero line). */
  signed?: boolean;
  count?: boolean;
}) {
  const values = months.flatMap((m) => series.map((s) => s.value(m)));
  const scale = chartScale(values);
  // Values above zero rise from the zero line, values below it hang from it:
  // a negative month (expenses reduced by a credit, a loss) is never drawn as
  // a positive bar. Each side takes its share of the height, so every bar
  // keeps its size relative to the largest value.
  const highest = values.reduce((r, v) => Math.max(r, v), 0);
  const lowest = values.reduce((r, v) => Math.max(r, -v), 0);
  const above = highest > 0 || lowest === 0 ? Math.max(highest, 1) : 0;
  const below = lowest;
  // Heights of the two sides: each one that is drawn keeps room for its own
  // axis label beside the zero line's, so the labels never overlap (a month
  // of −498 under months of thousands); the bars keep their sizes within their side.
  const [aboveGrow, belowGrow] = sideShares(above, below);
  const shown = (value: number) => (count ? COUNT_FORMAT.format(value) : formatMoney(value));
  const side = (negative: boolean) => (
    <>
      {months.map((m) => (
        <div className={negative ? 'dashboard-chart-bars is-below' : 'dashboard-chart-bars'} key={m.month}>
          {series.map((s) => {
            const value = s.value(m);
            const isNegative = value < 0;
            const title = `${s.label}: ${count ? String(value) : formatMoney(value)}`;
            const height = isNegative === negative && value !== 0 ? barPercent(value, negative ? below : above) : 0;
            return (
              <span
                key={s.label}
                className={isNegative ? 'dashboard-chart-bar is-negative' : 'dashboard-chart-bar'}
                style={{ height: `${height}%`, background: isNegative ? COLORS.negative : s.color }}
                title={title}
                aria-label={`${MONTH_LABELS[m.month - 1]} ${title}`}
                role={isNegative === negative ? 'img' : undefined}
                aria-hidden={isNegative === negative ? undefined : true}
              />
            );
          })}
        </div>
      ))}
    </>
  );
  return (
    <div className="dashboard-chart" data-scale={scale}>
      <ul className="dashboard-chart-legend">
        {series.map((s) => (
          <li key={s.label}>
            <span className="dashboard-chart-swatch" style={{ background: s.color }} aria-hidden="true" />
            {s.label}
          </li>
        ))}
      </ul>
      <div className="dashboard-chart-plot">
        <div className="dashboard-chart-axis" aria-hidden="true">
          <span className="dashboard-chart-axis-part" style={{ flexGrow: aboveGrow }}>
            {above > 0 ? <span className="dashboard-chart-tick is-top">{shown(highest)}</span> : null}
            <span className="dashboard-chart-tick is-zero">{shown(0)}</span>
          </span>
          {below > 0 ? (
            <span className="dashboard-chart-axis-part is-below" style={{ flexGrow: belowGrow }}>
              <span className="dashboard-chart-tick is-bottom">{shown(-lowest)}</span>
            </span>
          ) : null}
        </div>
        <div className="dashboard-chart-area">
          <div className="dashboard-chart-row is-above" style={{ flexGrow: aboveGrow }}>
            {side(false)}
          </div>
          {below > 0 ? (
            <div className="dashboard-chart-row is-below" style={{ flexGrow: belowGrow }}>
              {side(true)}
            </div>
          ) : null}
        </div>
        <span aria-hidden="true" />
        <div className="dashboard-chart-labels">
          {months.map((m) => (
            <span className="dashboard-chart-label" key={m.month}>
              {MONTH_LABELS[m.month - 1] ?? ''}
            </span>
          ))}
        </div>
      </div>
    </div>
  );
}

function WidgetPanel({
  widget,
  detail,
  action,
  children,
}: {
  widget: ShownWidget;
  detail: string;
  action?: { label: string; onClick: () => void };
  children: ReactNode;
}) {
  return (
    <section
      className={`desktop-panel dashboard-widget is-${widget.size}`}
      aria-label={widget.entry.title}
      data-widget-id={widget.entry.id}
    >
      <div className="panel-heading dashboard-widget-heading">
        <div>
          <h2>{widget.entry.title}</h2>
          <p>{detail}</p>
        </div>
        {action ? (
          <button type="button" className="dashboard-widget-action" onClick={action.onClick}>
            {action.label} →
          </button>
        ) : null}
      </div>
      <div className="dashboard-widget-body">{children}</div>
    </section>
  );
}

export function DashboardScreen({
  repository,
  authorizationStatus,
  refreshKey,
  sessionGeneration,
  tenantId,
  displayName,
  openSupplierItems,
  creditorDraftCount,
  createActions,
  onCreate,
  onNavigate,
}: DashboardScreenProps) {
  const [dashboard, setDashboard] = useState<Dashboard | null>(null);
  const [loadedMonth, setLoadedMonth] = useState(1);
  const [preferences, setPreferences] = useState<WidgetPreference[]>([]);
  const [widgetsOffered, setWidgetsOffered] = useState(false);
  const [error, setError] = useState('');
  const [panelOpen, setPanelOpen] = useState(false);
  const [saving, setSaving] = useState(false);

  // The list's content, not its identity, starts a reload.
  const itemsKey = useMemo(() => JSON.stringify(openSupplierItems ?? []), [openSupplierItems]);

  const load = useCallback(async () => {
    setError('');
    const now = new Date();
    const year = now.getFullYear();
    const month = now.getMonth() + 1;
    const [figures, stored] = await Promise.allSettled([repository.getDashboard({ year, month }), repository.getPreferences()]);
    return { figures, stored, month };
  }, [repository]);
  // Each current answer is taken over as it arrives; the preferences are then the screen's own.
  const take = ({ figures, stored, month }: Awaited<ReturnType<typeof load>>) => {
    if (stored.status === 'fulfilled' && Array.isArray(stored.value)) {
      setPreferences(stored.value);
      setWidgetsOffered(true);
    } else {
      setPreferences([]);
      setWidgetsOffered(false);
    }
    if (figures.status === 'fulfilled' && figures.value && Array.isArray(figures.value.months)) {
      setDashboard(figures.value);
      setLoadedMonth(month);
    } else {
      setError(failureText(figures.status === 'rejected' ? figures.reason : null, DASHBOARD_TEXTS.loadFailed));
    }
  };
  const loaded = useModuleData(
    load,
    DASHBOARD_TEXTS.loadFailed,
    [load, refreshKey, sessionGeneration, tenantId, itemsKey, creditorDraftCount],
    take,
  );
  const loading = loaded.loading;

  const valid = (authorizationStatus as { valid?: unknown } | null)?.valid === true;
  const card = authorizationCard(authorizationStatus);
  const navigate = (target: ModuleId) => onNavigate(target);

  const toggle = async (id: WidgetId, visible: boolean) => {
    if (saving) return;
    setSaving(true);
    const list = toggledPreferences(preferences, id, visible);
    try {
      await repository.savePreferences(list);
      setPreferences(list);
      // A save that now succeeds takes back the failure of the one before.
      setError((text) => (text === DASHBOARD_TEXTS.saveFailed ? '' : text));
    } catch (failure) {
      setError(failureText(failure, DASHBOARD_TEXTS.saveFailed));
    } finally {
      setSaving(false);
    }
  };

  const welcome = (
    <section className="dashboard-welcome" aria-label="Willkommen">
      <div className="dashboard-welcome-text">
        <p className="section-kicker">Übersicht</p>
        <h1>{greeting(displayName)}</h1>
        <p>{DASHBOARD_TEXTS.intro}</p>
        <p className="dashboard-welcome-date">
          {todayText(new Date())}
          {dashboard ? <span> · Geschäftsjahr {dashboard.year}</span> : null}
        </p>
      </div>
      <div className={`dashboard-authorization is-${card.tone}`}>
        <p className="dashboard-authorization-caption">Desktop-Berechtigung</p>
        <strong>{card.label}</strong>
        <span>{card.detail}</span>
      </div>
    </section>
  );

  const figuresShown = !loading && dashboard !== null;
  const widgets = widgetsOffered ? shownWidgets(preferences) : [];
  const insight = widgets.filter((w) => INSIGHT_WIDGETS.has(w.entry.id));
  const grid = widgets.filter((w) => !INSIGHT_WIDGETS.has(w.entry.id));

  const toolbar = (
    <div className="dashboard-toolbar">
      {createActions.length > 0 ? (
        <section className="dashboard-quick-actions" aria-labelledby="dashboard-quick-actions-heading">
          <h2 id="dashboard-quick-actions-heading">Schnellaktionen</h2>
          <div className="dashboard-quick-action-list">
            {createActions.map((action) => {
              const shown = QUICK_ACTIONS[action.id] ?? { label: action.label, shortcut: action.shortcut };
              return (
                <button key={action.id} type="button" className="dashboard-quick-action" onClick={() => onCreate(action.id)}>
                  <span className="dashboard-quick-action-plus" aria-hidden="true">
                    ＋
                  </span>
                  <span>{shown.label}</span>
                  <kbd>{shown.shortcut}</kbd>
                </button>
              );
            })}
          </div>
        </section>
      ) : null}
      <button
        type="button"
        className="dashboard-customise-button"
        data-tone="primary"
        aria-expanded={panelOpen}
        disabled={!valid}
        onClick={() => setPanelOpen((open) => !open)}
      >
        {panelOpen ? 'Dashboard anpassen schliessen' : 'Dashboard anpassen'}
      </button>
    </div>
  );

  const panel = panelOpen ? (
    <section className="desktop-panel dashboard-customise" aria-label="Widgets ein- oder ausblenden">
      <div className="panel-heading">
        <p className="section-kicker">Persönliche Ansicht</p>
        <h2>Widgets ein- oder ausblenden</h2>
        <p>Die Auswahl wird lokal für Ihren Benutzer und Mandanten gespeichert.</p>
      </div>
      <div className="dashboard-customise-list">
        {widgetsOffered
          ? WIDGET_CATALOGUE.map((entry) => (
              <label key={entry.id} className="dashboard-customise-entry">
                <input
                  type="checkbox"
                  checked={isWidgetVisible(preferences, entry.id)}
                  disabled={saving}
                  onChange={(e) => void toggle(entry.id, e.target.checked)}
                />
                <span>{entry.title}</span>
              </label>
            ))
          : null}
      </div>
    </section>
  ) : null;

  const renderWidget = (widget: ShownWidget, d: Dashboard): ReactNode => {
    switch (widget.entry.id) {
      case 'dashboard.recent_entries':
        return (
          <WidgetPanel
            key={widget.entry.id}
            widget={widget}
            detail="Chronologisch aus dem lokalen Journal"
            action={{ label: 'Alle anzeigen', onClick: () => navigate('accounting') }}
          >
            <DenseTable
              columns={['Datum', 'Buchung', 'Status', 'Betrag']}
              emptyMessage="Noch keine Buchungen für diese Ansicht vorhanden."
              rows={d.recentEntries.map((entry) => ({
                key: entry.id,
                cells: [
                  formatShortDate(entry.bookedOn),
                  entry.description,
                  entryStatusLabel(entry.status),
                  <span className="amount-value" key="amount">
                    {formatMoney(entry.totalMinor)}
                  </span>,
                ],
              }))}
            />
          </WidgetPanel>
        );
      case 'dashboard.upcoming_supplier_payments': {
        const items = upcomingPayments(openSupplierItems);
        return (
          <WidgetPanel
            key={widget.entry.id}
            widget={widget}
            detail="Offene Lieferantenrechnungen"
            action={{ label: 'Alle anzeigen', onClick: () => navigate('expenses-receipts') }}
          >
            <DenseTable
              columns={['Termin', 'Lieferant / Rechnung', 'Offen']}
              emptyMessage="Keine offenen Lieferantenrechnungen."
              rows={items.map((item, index) => {
                const state = paymentState(item);
                const date = item.plannedPaymentDate || item.dueDate;
                return {
                  key: item.openItemId ?? String(index),
                  cells: [
                    <span className="dashboard-stacked" key="date">
                      <span>{date ? formatShortDate(date) : 'Offen'}</span>
                      <small className={state.overdue ? 'is-overdue' : undefined}>{state.label}</small>
                    </span>,
                    <span className="dashboard-stacked" key="supplier">
                      <span>{item.supplierName || '—'}</span>
                      <small>{item.invoiceNumber || 'Ohne Rechnungsnummer'}</small>
                    </span>,
                    <span className="amount-value" key="open">
                      {formatMoney(item.openMinor ?? 0)}
                    </span>,
                  ],
                };
              })}
            />
          </WidgetPanel>
        );
      }
      case 'dashboard.accounting_status':
        return (
          <WidgetPanel key={widget.entry.id} widget={widget} detail={`Jahr ${d.year}`}>
            <dl className="dashboard-status-list">
              <dt>Gebucht</dt>
              <dd>{d.statusCounts.postedCount}</dd>
              <dt>Entwurf</dt>
              <dd>{d.statusCounts.draftCount}</dd>
              <dt>Storniert</dt>
              <dd>{d.statusCounts.reversedCount}</dd>
              <dt>Einnahmen Jahr</dt>
              <dd className="amount-value">{formatMoney(d.currentYear.revenueMinor)}</dd>
              <dt>Ausgaben Jahr</dt>
              <dd className="amount-value">{formatMoney(d.currentYear.expenseMinor)}</dd>
              <dt>Ergebnis Jahr</dt>
              <dd className="amount-value">{formatMoney(d.currentYear.resultMinor)}</dd>
            </dl>
          </WidgetPanel>
        );
      case 'dashboard.income_expense_trend':
        return (
          <WidgetPanel
            key={widget.entry.id}
            widget={widget}
            detail={`Zeitverlauf ${d.year}`}
            action={{ label: 'Auswertungen öffnen', onClick: () => navigate('reports') }}
          >
            <BarChart
              months={d.months}
              series={[
                { label: 'Einnahmen', color: COLORS.revenue, value: (m) => m.revenueMinor },
                { label: 'Ausgaben', color: COLORS.expense, value: (m) => m.expenseMinor },
              ]}
            />
          </WidgetPanel>
        );
      case 'dashboard.result_trend':
        return (
          <WidgetPanel
            key={widget.entry.id}
            widget={widget}
            detail={`Monatlicher Verlauf ${d.year}`}
            action={{ label: 'Auswertungen öffnen', onClick: () => navigate('reports') }}
          >
            <BarChart
              months={d.months}
              signed
              series={[{ label: 'Ergebnis', color: COLORS.result, value: (m) => m.resultMinor }]}
            />
          </WidgetPanel>
        );
      case 'dashboard.expense_structure': {
        const largest = d.expenseStructure.reduce((max, a) => Math.max(max, a.amountMinor), 0);
        return (
          <WidgetPanel
            key={widget.entry.id}
            widget={widget}
            detail="Nach vorhandenen Aufwandkonten"
            action={{ label: 'Auswertungen öffnen', onClick: () => navigate('reports') }}
          >
            {d.expenseStructure.length === 0 ? (
              <p className="dashboard-widget-empty">
                Für den ausgewählten Zeitraum sind keine Aufwandkonten mit Ausgaben vorhanden.
              </p>
            ) : (
              <ul className="dashboard-expense-list">
                {d.expenseStructure.map((a) => (
                  <li key={a.accountId}>
                    <span className="dashboard-expense-name">
                      {a.accountNumber} · {a.accountName}
                    </span>
                    <span className="dashboard-expense-track" aria-hidden="true">
                      <span
                        className="dashboard-expense-bar"
                        style={{ width: `${largest > 0 ? Math.round((a.amountMinor / largest) * 100) : 0}%` }}
                      />
                    </span>
                    <span className="amount-value">{formatMoney(a.amountMinor)}</span>
                  </li>
                ))}
              </ul>
            )}
          </WidgetPanel>
        );
      }
      case 'dashboard.activity':
        return (
          <WidgetPanel key={widget.entry.id} widget={widget} detail={`Erfasste Einträge ${d.year}`}>
            <BarChart
              months={d.months}
              count
              series={[{ label: 'Buchungen', color: COLORS.activity, value: (m) => m.entryCount }]}
            />
          </WidgetPanel>
        );
      default:
        return null;
    }
  };

  const figures = (d: Dashboard): ReactNode => {
    const monthText = `${monthName(d.year, loadedMonth)} ${d.year}`;
    if (!dashboardHasData(d, openSupplierItems, creditorDraftCount)) {
      const drafts = d.openDraftCount + creditorDraftCount;
      return (
        <>
          <section className="desktop-panel dashboard-empty" aria-label="Buchhaltungsstatus">
            <p className="section-kicker">Buchhaltungsstatus</p>
            <h2>Noch keine gebuchten Buchungen vorhanden</h2>
            <p>Nach der ersten lokalen Buchung erscheinen hier Kennzahlen und Auswertungen aus Ihrem Journal.</p>
            {drafts > 0 ? <p>{drafts} offene Buchungsentwürfe sind vorhanden.</p> : null}
          </section>
          {toolbar}
          {panel}
        </>
      );
    }
    const invoices = openInvoicesTotal(openSupplierItems);
    const taskList = dashboardTasks(openSupplierItems, creditorDraftCount, d.openDraftCount);
    const cards: { label: string; value: string; detail: string }[] = [
      { label: 'Einnahmen (Monat)', value: formatMoney(d.currentMonth.revenueMinor), detail: monthText },
      { label: 'Ausgaben (Monat)', value: formatMoney(d.currentMonth.expenseMinor), detail: monthText },
      { label: 'Ergebnis (Monat)', value: formatMoney(d.currentMonth.resultMinor), detail: monthText },
      {
        label: 'Offene Lieferantenrechnungen',
        value: formatMoney(invoices.total),
        detail: `${invoices.count} offene oder teilbezahlte Rechnungen`,
      },
      {
        label: 'Offene Entwürfe',
        value: String(d.openDraftCount + creditorDraftCount),
        detail: 'noch nicht definitiv gebucht',
      },
    ];
    return (
      <>
        <section className="dashboard-cards" aria-label="Finanzkennzahlen">
          {cards.map((c) => (
            <article className="dashboard-card" key={c.label}>
              <h2>{c.label}</h2>
              <p className="dashboard-card-value amount-value">{c.value}</p>
              <p className="dashboard-card-detail">{c.detail}</p>
            </article>
          ))}
        </section>
        <section
          className={insight.length > 0 ? 'dashboard-insight' : 'dashboard-insight is-tasks-only'}
          aria-label="Finanzübersicht"
        >
          {insight.length > 0 ? <div className="dashboard-insight-charts">{insight.map((w) => renderWidget(w, d))}</div> : null}
          <section className="desktop-panel dashboard-tasks" aria-label="Aufgaben & Hinweise">
            <div className="panel-heading">
              <h2>Aufgaben &amp; Hinweise</h2>
            </div>
            {taskList.length === 0 ? (
              <p className="dashboard-widget-empty">Keine offenen Hinweise vorhanden.</p>
            ) : (
              <ul className="dashboard-task-list">
                {taskList.map((t) => (
                  <li key={t.label}>
                    <button type="button" className={`dashboard-task is-${t.tone}`} onClick={() => navigate(t.target)}>
                      <strong>{t.label}</strong>
                      <span>{t.detail}</span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </section>
        {toolbar}
        {panel}
        {grid.length > 0 ? <div className="dashboard-widget-grid">{grid.map((w) => renderWidget(w, d))}</div> : null}
      </>
    );
  };

  return (
    <div className="dashboard-screen">
      {welcome}
      {error ? (
        <Notice kind="error" as="div">
          {error}
        </Notice>
      ) : null}
      {loading ? (
        <Notice kind="status">
          {DASHBOARD_TEXTS.loading}
        </Notice>
      ) : null}
      {figuresShown && dashboard ? (
        <>
          {figures(dashboard)}
          <p className="dashboard-note">{DASHBOARD_TEXTS.note}</p>
        </>
      ) : null}
    </div>
  );
}
