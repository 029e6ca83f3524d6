// The WBS screen of the modules "Dokumente" (view `documents`) and
// "Einnahmen" (view `income`, wbs/WbsIncomeView.tsx): every locally
// synchronised WBS document with the sync, the historical marking and the
// detail dialog. Both views read the
// local store only; nothing here writes to WBS. The sync has no progress
// event: the screen shows its line while the command runs and the desktop's
// command worker keeps the window live.
import { useEffect, useMemo, useState } from 'react';
import type { ReactNode } from 'react';
import { errorText } from '../errorText';
import type { WbsDocumentsScreenProps } from '../frame/moduleSlots';
import { useModuleData } from '../frame/useModuleData';
import { DenseTable, Modal, StatusBadge, WorklistActionRail, WorklistTableToolbar, Notice } from '../kit';
import type { RailAction } from '../kit';
import type { WbsDocumentDetailRecord } from '../repositories/commandContract';
import { WbsDocumentDetailView } from './WbsDocumentDetailView';
import { WbsIncomeView } from './WbsIncomeView';
import {
  NO_FILTER,
  SORT_OPTIONS,
  WBS_DOCUMENT_TEXTS as T,
  activeFilterChips,
  documentTypeOf,
  filterDocuments,
  filterOptions,
  formatWbsAmount,
  formatWbsDate,
  markedCountText,
  syncDoneText,
  sortDocuments,
  wbsStatusLabel,
  wbsStatusTone,
} from './wbsDocuments';
import type { WbsDocument, WbsDocumentFilter, WbsSort } from './wbsDocuments';
import './wbs.css';

type Detail = WbsDocumentDetailRecord;

function listOf(answer: unknown): WbsDocument[] {
  return Array.isArray(answer) ? (answer as WbsDocument[]) : [];
}

function isDetail(answer: unknown): answer is Detail {
  return !!answer && typeof answer === 'object' && typeof (answer as Detail).documentId === 'string';
}

export function WbsDocumentsScreen(props: WbsDocumentsScreenProps) {
  if (props.mode === 'income') return <WbsIncomeView {...props} />;
  return <DocumentsView {...props} />;
}

function DocumentsView({ repository, focusDocumentId, onFocusConsumed, onGoToIncome }: WbsDocumentsScreenProps) {
  const [documents, setDocuments] = useState<WbsDocument[] | null>(null);
  const [filter, setFilter] = useState<WbsDocumentFilter>(NO_FILTER);
  const [sort, setSort] = useState<WbsSort>('date-desc');
  const [syncing, setSyncing] = useState(false);
  const [detail, setDetail] = useState<Detail | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const [batchOpen, setBatchOpen] = useState(false);
  // The list, read when the screen is shown and again after each action that
  // succeeded. A failed first read shows an empty list; a failed later one is
  // reported as such and does not turn the action into a failure.
  const listed = useModuleData(
    async () => {
      try {
        return { ok: true as const, list: listOf(await repository.listDocuments()) };
      } catch {
        return { ok: false as const };
      }
    },
    T.loadFailed,
    [repository],
    (answer) => {
      if (answer.ok) {
        setDocuments(answer.list);
      } else if (documents === null) {
        setDocuments([]);
        setError(T.loadFailed);
      } else {
        setError(T.listNotRefreshed);
      }
    },
  );

  // Runs one action: its own text on failure (also when the reload after it
  // fails), the error line cleared at its start.
  async function act(failText: string, work: () => Promise<void>, own = false) {
    setError('');
    try {
      await work();
    } catch (failure: unknown) {
      setError(own ? errorText(failure, failText) : failText);
    }
  }

  const refresh = () => listed.reload();

  const sync = (restart: boolean) => {
    if (syncing) return;
    setSyncing(true);
    setStatus('');
    void act(
      T.syncFailed,
      async () => {
        const answer = await repository.syncDocuments(restart);
        await refresh();
        setStatus(syncDoneText(answer));
      },
      true,
    ).finally(() => setSyncing(false));
  };

  const openDocument = (documentId: string) =>
    act(T.openFailed, async () => {
      const answer = await repository.getDocumentDetail(documentId);
      if (!isDetail(answer)) throw new Error();
      setDetail(answer);
    });

  const toggleHistorical = (current: Detail) => {
    if (busy) return;
    setBusy(true);
    const marking = current.localStatus !== 'historical';
    void act(T.statusFailed, async () => {
      await repository.setDocumentHistorical(current.documentId, marking);
      const again = await repository.getDocumentDetail(current.documentId);
      if (isDetail(again)) setDetail(again);
      await refresh();
      setStatus(marking ? T.markedOne : T.reactivated);
    }).finally(() => setBusy(false));
  };

  const markOldInvoices = () => {
    if (busy) return;
    setBusy(true);
    void act(T.batchFailed, async () => {
      const answer = (await repository.markInvoicesBeforeActiveFiscalYearHistorical()) as { markedCount?: number } | null;
      await refresh();
      setBatchOpen(false);
      setStatus(markedCountText(Number(answer?.markedCount ?? 0)));
    }).finally(() => setBusy(false));
  };

  // A document handed over by the frame opens once it is in the list.
  useEffect(() => {
    if (!focusDocumentId || !documents) return;
    if (!documents.some((d) => d.documentId === focusDocumentId)) return;
    void openDocument(focusDocumentId);
    onFocusConsumed();
    // Once per focus request and list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusDocumentId, documents]);

  const options = useMemo(() => filterOptions(documents ?? []), [documents]);
  const shown = useMemo(() => sortDocuments(filterDocuments(documents ?? [], filter), sort), [documents, filter, sort]);
  const set = (patch: Partial<WbsDocumentFilter>) => setFilter((f) => ({ ...f, ...patch }));

  const railActions: RailAction[] = [
    { label: T.sync, icon: '⟳', tone: 'primary', disabled: syncing, onClick: () => sync(false) },
    { label: T.restart, icon: '↻', disabled: syncing, onClick: () => sync(true) },
    { label: T.batch, icon: '◷', onClick: () => setBatchOpen(true) },
  ];

  const select = (value: string, all: string, entries: Array<[string, string]>, onChange: (v: string) => void, label: string) => (
    <select value={value} onChange={(e) => onChange(e.target.value)} aria-label={label}>
      <option value="">{all}</option>
      {entries.map(([v, text]) => (
        <option key={v} value={v}>
          {text}
        </option>
      ))}
    </select>
  );
  const typeEntries = options.types.map((t): [string, string] => [t.code, t.label]);
  const statusEntries = options.statuses.map((s): [string, string] => [s, wbsStatusLabel(s)]);

  const allFilters = (
    <>
      <label className="field">
        <span>WBS-Status</span>
        {select(filter.status, 'Alle Status', statusEntries, (s) => set({ status: s }), 'WBS-Status')}
      </label>
      <label className="field">
        <span>Von</span>
        <input type="date" value={filter.from} onChange={(e) => set({ from: e.target.value })} />
      </label>
      <label className="field">
        <span>Bis</span>
        <input type="date" value={filter.to} onChange={(e) => set({ to: e.target.value })} />
      </label>
    </>
  );

  const rows = shown.map((d) => {
    const type = documentTypeOf(d.documentType);
    const historical = d.localStatus === 'historical';
    return {
      key: d.documentId,
      // The whole row opens the document too: on a narrow window the action column may lie beyond the scroll edge.
      onClick: () => void openDocument(d.documentId),
      label: `${type.label} ${d.documentNumber}`,
      cells: [
        d.documentNumber,
        d.customerName || '—',
        type.label,
        formatWbsDate(d.documentDate),
        <span className="wbs-status-cell">
          <StatusBadge label={wbsStatusLabel(d.wbsStatus)} tone={wbsStatusTone(d.wbsStatus)} />
          {historical ? <StatusBadge label={T.historical} tone="neutral" /> : null}
        </span>,
        d.linkedRecordsCount > 0 ? <StatusBadge label={String(d.linkedRecordsCount)} tone="info" /> : '—',
        <span className="amount-value">{formatWbsAmount(d.amountCents, d.currency)}</span>,
        <button
          type="button"
          onClick={(event) => {
            event.stopPropagation();
            void openDocument(d.documentId);
          }}
        >
          {T.open}
        </button>,
      ] as ReactNode[],
    };
  });

  return (
    <div className="wbs-page">
      <div className="wbs-workspace">
        {error && !detail && !batchOpen ? (
          <Notice kind="error" as="div">
            {error}
          </Notice>
        ) : null}
        {status ? (
          <Notice kind="status">
            {status}
          </Notice>
        ) : null}
        <section className="desktop-panel wbs-documents" aria-labelledby="wbs-documents-heading">
          <div className="panel-heading">
            <h2 id="wbs-documents-heading">{T.heading}</h2>
            <p>{T.readOnly}</p>
          </div>
          {syncing ? (
            <Notice kind="status" className="wbs-sync-running" aria-live="polite">
              {T.syncing}
            </Notice>
          ) : null}
          {documents === null ? (
            <p className="wbs-loading" role="status">
              {T.loading}
            </p>
          ) : (
            <>
              <WorklistTableToolbar
                query={filter.search}
                onQueryChange={(search) => set({ search })}
                filters={[
                  {
                    label: 'Dokumentart',
                    control: select(filter.type, 'Alle Dokumentarten', typeEntries, (type) => set({ type }), 'Dokumentart'),
                  },
                ]}
                activeFilters={activeFilterChips(filter)}
                onResetFilters={() => setFilter((f) => ({ ...NO_FILTER, search: f.search }))}
                sortControl={
                  <select value={sort} onChange={(e) => setSort(e.target.value as WbsSort)} aria-label="Sortierung">
                    {SORT_OPTIONS.map(([value, label]) => (
                      <option key={value} value={value}>
                        {label}
                      </option>
                    ))}
                  </select>
                }
                allFiltersPanel={allFilters}
              />
              <DenseTable
                columns={['Nummer', 'Kunde', 'Dokumentart', 'Datum', 'Status', 'Verknüpfungen', 'Betrag', 'Aktion']}
                rows={rows}
                emptyMessage={T.empty}
              />
            </>
          )}
        </section>
      </div>
      <WorklistActionRail title="Werkzeuge" actions={railActions} />
      {detail ? (
        <Modal
          title={T.detailTitle}
          onClose={() => {
            setDetail(null);
            setError('');
          }}
          className="wbs-detail-dialog"
          error={error || undefined}
        >
          <WbsDocumentDetailView
            detail={detail}
            actions={
              documentTypeOf(detail.documentType).invoice ? (
                <div className="wbs-detail-actions">
                  <button type="button" disabled={busy} onClick={() => toggleHistorical(detail)}>
                    {detail.localStatus === 'historical' ? T.reactivate : T.markHistorical}
                  </button>
                  {detail.localStatus !== 'historical' && onGoToIncome ? (
                    <button
                      type="button"
                      onClick={() => {
                        const id = detail.documentId;
                        setDetail(null);
                        onGoToIncome(id);
                      }}
                    >
                      {T.editIncome}
                    </button>
                  ) : null}
                </div>
              ) : null
            }
          />
        </Modal>
      ) : null}
      {batchOpen ? (
        <Modal
          title={T.batch}
          size="confirm"
          onClose={() => {
            if (busy) return;
            setBatchOpen(false);
            setError('');
          }}
          error={error || undefined}
          footer={
            <>
              <button
                type="button"
                disabled={busy}
                onClick={() => {
                  setBatchOpen(false);
                  setError('');
                }}
              >
                {T.cancel}
              </button>
              <button type="button" data-tone="primary" disabled={busy} onClick={markOldInvoices}>
                {busy ? T.batchBusy : T.batchConfirm}
              </button>
            </>
          }
        >
          <p>{T.batchIntro}</p>
          <p>{T.batchDetail}</p>
        </Modal>
      ) : null}
    </div>
  );
}
