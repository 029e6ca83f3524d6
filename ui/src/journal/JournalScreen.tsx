// The accounting module's journal screen: the work list of drafts, the
// journal of definitive entries with its filters, the tools, the details and
// the reversal dialog, and the hosts of the entry form and the correction
// dialog. Every rule on money, accounts and years is the back end's.
import type { AccountingRepository } from '../repositories/accountingRepository';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  ActionMenu,
  AttachmentPreviewModal,
  AttachmentReadonlyList,
  ExpandableCard,
  Modal,
  StatusBadge,
  StatusToast,
  WindowedTable,
  formatFullDate,
  Notice,
  formatShortDate,
  counterBookingDate,
  localDateText,
  utcDateText,
  yearOf,
} from '../kit';
import type { ActionMenuItem, WindowedColumn, YearPeriod } from '../kit';
import type { AttachmentSummary } from '../kit';
import { errorText } from '../errorText';
import { useRunAction } from '../frame/runAction';
import { useModuleData } from '../frame/useModuleData';
import { ReversalDialog } from '../kit/ReversalDialog';
import { journalReferenceLines } from '../wbs/wbsDocuments';
import { EXPENSES_PAGE_FOCUS, detailsFocus } from '../expenses/pageStatus';
import { CREDITOR_ROAD_REFUSAL, CREDITOR_ROAD_TEXTS, creditorDocumentOf, isCreditorEntry } from './creditorRoad';
import { ManualBookingForm, type StoredReceipt } from './ManualBookingForm';
import { PostedMetadataForm } from './PostedMetadataForm';
import { JournalTable } from './JournalTable';
import {
  accountLabel,
  emptyForm,
  formFromDraft,
  isCorrectable,
  isReversible,
  moneyText,
  postingText,
  shownReference,
  splitListing,
  statusBadge,
  type BookingFormState,
  type ChartAccount,
  type JournalEntry,
  type JournalFilter,
} from './journalLogic';
import {
  visibleWorklist,
  worklistRows,
  type ExpenseDraft,
  type ExpenseOpenItem,
  type PrivateExpense,
  listOf,
  type WbsWorklistItem,
  type WorklistRow,
  type WorklistSort,
} from './worklist';

/** The accounting repository's calls the journal makes (the attachment reads and the WBS reversal where offered). */
export type JournalRepository = Pick<
  AccountingRepository,
  | 'getAccounts'
  | 'getJournal'
  | 'createDraft'
  | 'updateDraft'
  | 'post'
  | 'postNewJournalEntry'
  | 'importJournalAttachment'
  | 'listJournalAttachments'
  | 'removeJournalDraftAttachment'
  | 'updatePostedMetadata'
  | 'reverse'
  | 'getWbsInvoiceReversalDependencies'
> &
  Partial<
    Pick<AccountingRepository, 'appendFinalJournalAttachment' | 'readJournalAttachment' | 'exportJournalAttachment' | 'reverseWbsInvoiceAndPayments'>
  >;

export interface WbsRepository {
  listAccountingWorklist: () => Promise<unknown>;
  getBookingState: (documentId: string) => Promise<unknown>;
  finalizeRevenueDraft: (revenueDraftId: string) => Promise<unknown>;
}

export interface JournalScreenProps {
  repository: JournalRepository;
  wbsRepository?: WbsRepository | null;
  onOpenWbsWorklistItem?: (documentId: string) => void;
  canBook: boolean;
  sessionGeneration: number;
  tenantId: string;
  onJournalChanged?: () => void;
  expenseDrafts?: ExpenseDraft[];
  expenseOpenItems?: ExpenseOpenItem[];
  privateExpenses?: PrivateExpense[];
  onOpenExpenseDraft?: (documentId: string) => void;
  onFinalizeExpenseDraft?: (draft: { documentId: string; documentType: string }) => Promise<unknown>;
  focusJournalEntryId?: string | null;
  onFocusJournalEntryConsumed?: () => void;
  externalCreateRequest?: number;
  onExternalCreateRequestConsumed?: () => void;
  /** The tenant's fiscal years: a reversal stays in its entry's year and is dated within it. */
  fiscalYears?: readonly YearPeriod[];
}

/** The refusal of a reversal whose entry's year is no longer open, as the back end gives it. */
export const REVERSAL_YEAR_CLOSED = 'Das Geschäftsjahr dieser Buchung ist nicht mehr offen; sie kann nicht mehr storniert werden.';

// The action column is as wide as the widest actions of the rows shown: two
// buttons side by side ("Entwurf bearbeiten", "Endgültig buchen") or one.
function worklistColumns(twoActions: boolean): WindowedColumn[] {
  return [
    { label: 'Art', width: '140px' },
    { label: 'Referenz', width: '108px' },
    { label: 'Kunde / Text' },
    { label: 'Datum', width: '86px' },
    { label: 'Betrag', width: '118px', align: 'right' },
    { label: 'Lokaler Status', width: '116px' },
    { label: 'Aktion', width: twoActions ? '322px' : '212px', pinned: true },
  ];
}
// Below this width the list scrolls sideways in its frame, its actions pinned.
const worklistMinWidth = (twoActions: boolean) => (twoActions ? '1060px' : '950px');
// Buttons of the control height with the work table's cell padding.
const WORKLIST_ROW_HEIGHT = 58;

export function JournalScreen(props: JournalScreenProps) {
  const { repository, canBook, sessionGeneration, tenantId, onJournalChanged } = props;
  const [filter, setFilter] = useState<JournalFilter>({});
  const [accounts, setAccounts] = useState<ChartAccount[]>([]);
  const [entries, setEntries] = useState<JournalEntry[]>([]);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [form, setForm] = useState<BookingFormState | null>(null);
  const [formReceipts, setFormReceipts] = useState<StoredReceipt[]>([]);
  const [correcting, setCorrecting] = useState<JournalEntry | null>(null);
  const [details, setDetails] = useState<JournalEntry | null>(null);
  const [reversing, setReversing] = useState<JournalEntry | null>(null);
  const [reason, setReason] = useState('');
  const [dependentPayments, setDependentPayments] = useState<string[]>([]);
  const [receipts, setReceipts] = useState<AttachmentSummary[]>([]);
  const [viewed, setViewed] = useState<{ attachment: AttachmentSummary; bytes: number[] } | null>(null);
  const appendInput = useRef<HTMLInputElement | null>(null);
  const [reloadCounter, setReloadCounter] = useState(0);
  const [worklistSearch, setWorklistSearch] = useState('');
  const [worklistStatus, setWorklistStatus] = useState('');
  const [worklistSort, setWorklistSort] = useState<WorklistSort>('date-desc');
  const [finalizing, setFinalizing] = useState<string | null>(null);
  const wbsRepository = props.wbsRepository ?? null;
  const wbsList = useModuleData(
    wbsRepository ? async () => listOf<WbsWorklistItem>(await wbsRepository.listAccountingWorklist()) : null,
    '',
    [wbsRepository, sessionGeneration, tenantId],
  );
  // A failed look-up lists no WBS work.
  const wbsItems = useMemo(() => wbsList.data ?? [], [wbsList.data]);

  const loadJournal = useCallback(async () => {
    setError('');
    try {
      // Without an account filter nothing depends on the account list, so
      // both are read at once (a year's listing is the long one).
      const journalAtOnce = filter.accountId ? null : repository.getJournal({ ...filter });
      journalAtOnce?.catch(() => undefined);
      const loadedAccounts = (await repository.getAccounts()) as ChartAccount[];
      let used = filter;
      if (filter.accountId && !loadedAccounts.some((a) => a.id === filter.accountId)) {
        const { accountId: _dropped, ...rest } = filter;
        used = rest;
      }
      const listed = (await (journalAtOnce ?? repository.getJournal({ ...used }))) as JournalEntry[];
      return { ok: true as const, used, loadedAccounts, listed };
    } catch (e) {
      return { ok: false as const, failure: errorText(e, 'Lokale Buchhaltung konnte nicht geladen werden.') };
    }
  }, [repository, filter]);
  // Each current answer is taken over as it arrives; the lists stay shown while the next one loads.
  const takeJournal = (answer: Awaited<ReturnType<typeof loadJournal>>) => {
    if (answer.ok) {
      if (answer.used !== filter) setFilter(answer.used);
      setAccounts(answer.loadedAccounts);
      setEntries(answer.listed);
    } else {
      setError(answer.failure);
    }
  };
  const journalData = useModuleData(loadJournal, '', [loadJournal, sessionGeneration, tenantId, reloadCounter], takeJournal);
  const loading = journalData.loading;

  const { focusJournalEntryId, onFocusJournalEntryConsumed, externalCreateRequest, onExternalCreateRequestConsumed } = props;
  useEffect(() => {
    if (!focusJournalEntryId) return;
    const focused = entries.find((e) => e.id === focusJournalEntryId);
    if (!focused) return;
    openDetails(focused);
    onFocusJournalEntryConsumed?.();
  }, [focusJournalEntryId, entries, onFocusJournalEntryConsumed]);
  useEffect(() => {
    if (!externalCreateRequest) return;
    setError('');
    setStatus('');
    setForm(emptyForm());
    onExternalCreateRequestConsumed?.();
  }, [externalCreateRequest, onExternalCreateRequestConsumed]);

  const changed = useCallback(
    (entry: JournalEntry | null, text: string) => {
      if (entry) setSelectedId(entry.id);
      setStatus(text);
      setError('');
      setReloadCounter((n) => n + 1);
      onJournalChanged?.();
    },
    [onJournalChanged],
  );
  const fail = (text: string) => {
    setStatus('');
    setError(text);
  };
  // One way to run an action: the shared working flag, the failure in the screen's notice.
  const { runAction } = useRunAction({ onFailure: fail, onWorking: setWorking, onStart: () => setError('') });

  const { drafts, journal } = useMemo(() => splitListing(entries), [entries]);
  const selected = entries.find((e) => e.id === selectedId) ?? null;

  // The receipts of the entry whose details are open, read when they open;
  // the list is the screen's own copy, since a receipt added there joins it.
  const detailsId = details?.id ?? null;
  const detailReceipts = useModuleData(
    detailsId !== null ? () => repository.listJournalAttachments(detailsId) : null,
    'Belege konnten nicht geladen werden.',
    [repository, detailsId],
    (list) => setReceipts(Array.isArray(list) ? (list as AttachmentSummary[]) : []),
  );
  const receiptsLoading = detailReceipts.loading;
  // Their failure is the screen's failure, shown in the dialog (a later action clears it).
  useEffect(() => {
    if (detailReceipts.error) fail(detailReceipts.error);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [detailReceipts.error]);
  const openDetails = (entry: JournalEntry) => {
    setError('');
    setSelectedId(entry.id);
    setDetails(entry);
    setReceipts([]);
  };
  const closeDetails = () => {
    // A failure of the details was shown in the dialog; it does not stay behind it.
    setError('');
    setDetails(null);
    setReceipts([]);
    setViewed(null);
  };
  const viewReceipt = async (attachment: AttachmentSummary) => {
    if (!details || !repository.readJournalAttachment) return;
    try {
      const bytes = (await repository.readJournalAttachment(details.id, attachment.attachmentId)) as number[];
      setViewed({ attachment, bytes });
    } catch (e) {
      fail(errorText(e, 'Beleg konnte nicht sicher angezeigt werden.'));
    }
  };
  const exportReceipt = async (attachment: AttachmentSummary) => {
    if (!details || !repository.exportJournalAttachment) return;
    try {
      const written = await repository.exportJournalAttachment(details.id, attachment.attachmentId);
      if (written === true) {
        setError('');
        setStatus('Beleg wurde am gewählten Ort exportiert.');
      }
    } catch (e) {
      fail(errorText(e, 'Beleg konnte nicht exportiert werden.'));
    }
  };
  const appendReceipt = async (entry: JournalEntry, file: File) => {
    const append = repository.appendFinalJournalAttachment;
    if (!append) return;
    await runAction('Beleg konnte der Buchung nicht hinzugefügt werden.', async () => {
      const added = (await append(entry.id, file.name, await file.arrayBuffer())) as AttachmentSummary;
      if (details?.id === entry.id)
        setReceipts((list) => (list.some((r) => r.attachmentId === added.attachmentId) ? list : [...list, added]));
      changed(null, 'Beleg wurde der Buchung hinzugefügt.');
    });
  };
  const appendTarget = useRef<JournalEntry | null>(null);
  const chooseReceipt = (entry: JournalEntry) => {
    if (!canBook || working || (entry.status !== 'posted' && entry.status !== 'reversed')) return;
    appendTarget.current = entry;
    appendInput.current?.click();
  };

  const postDraft = (entry: JournalEntry) =>
    runAction('Buchung konnte nicht gebucht werden.', async () => {
      const posted = (await repository.post(entry.id)) as JournalEntry;
      changed(posted, 'Buchung wurde definitiv gebucht. Betrag, Datum und Kontierung bleiben unveränderbar.');
    });
  // The form opens only with the draft's stored receipts read: a form
  // without them would look as if they were gone.
  const editDraft = async (entry: JournalEntry) => {
    if (entry.status !== 'draft') return fail('Nur Entwürfe können bearbeitet werden.');
    const opened = formFromDraft(entry);
    if (!opened.ok) return fail(opened.error);
    await runAction('Entwurf konnte nicht zur Bearbeitung geöffnet werden.', async () => {
      const receipts: unknown = await repository.listJournalAttachments(entry.id);
      if (!Array.isArray(receipts)) throw new Error('Entwurf konnte nicht zur Bearbeitung geöffnet werden.');
      setStatus('Entwurf wird bearbeitet. Erst nach dem endgültigen Buchen ist er unveränderbar.');
      setFormReceipts(receipts as StoredReceipt[]);
      setForm(opened.form);
    });
  };
  const openReversal = async (entry: JournalEntry) => {
    setError('');
    try {
      const dependencies = (await repository.getWbsInvoiceReversalDependencies(entry.id)) as {
        paymentJournalEntryIds?: string[];
      } | null;
      setDependentPayments(dependencies?.paymentJournalEntryIds ?? []);
      setReason('');
      setReversing(entry);
    } catch (e) {
      fail(errorText(e, 'Storno kann nicht vorbereitet werden.'));
    }
  };
  const reverse = async (withPayments: boolean, typed: string = reason) => {
    if (!reversing) return;
    await runAction('Stornobuchung konnte nicht erstellt werden.', async () => {
      if (withPayments && repository.reverseWbsInvoiceAndPayments) {
        await repository.reverseWbsInvoiceAndPayments(reversing.id, typed.trim());
        setReversing(null);
        setReason('');
        // The invoice's draft is open again: the worklist offers it.
        void wbsList.reload();
        changed(null, 'Lokale Zahlung(en) und WBS-Rechnung wurden als nachvollziehbare Gegenbuchungen storniert.');
        return;
      }
      const counter = (await repository.reverse(reversing.id, typed.trim())) as JournalEntry;
      setReversing(null);
      setReason('');
      changed(counter, 'Stornobuchung wurde als nachvollziehbare Gegenbuchung erstellt.');
    });
  };

  // A reversal stays in its entry's year: dated today held within it, and
  // refused before a reason is typed when the year is no longer open.
  const { fiscalYears } = props;
  const reversalRefusal = useCallback(
    (entry: JournalEntry) => {
      const year = yearOf(fiscalYears, entry.bookedOn);
      return year?.status && year.status !== 'open' ? REVERSAL_YEAR_CLOSED : '';
    },
    [fiscalYears],
  );
  // The WBS invoice with its payments is reversed by local time, the
  // journal's own reversal by UTC; each payment's counter-entry stays in its
  // own year.
  const reversalDating = (entry: JournalEntry, paymentIds: readonly string[]) => {
    const today = paymentIds.length > 0 ? localDateText() : utcDateText();
    const date = counterBookingDate(entry.bookedOn, fiscalYears, today);
    const payments = paymentIds.flatMap((id) => entries.filter((e) => e.id === id));
    const paymentDates = [...new Set(payments.map((p) => counterBookingDate(p.bookedOn, fiscalYears, today)))];
    const refusal = [entry, ...payments].map(reversalRefusal).find((text) => text !== '') ?? '';
    return { today, date, otherPaymentDates: paymentDates.filter((d) => d !== date), refusal };
  };
  const dating = reversing ? reversalDating(reversing, dependentPayments) : null;

  // A creditor entry's refusal leads to its document's details on the expenses page.
  const creditorDocument = (entry: JournalEntry) =>
    creditorDocumentOf(entry, props.expenseOpenItems ?? [], props.privateExpenses ?? []);
  const openCreditorRoad = (entry: JournalEntry) => {
    const documentId = creditorDocument(entry);
    props.onOpenExpenseDraft?.(documentId ? detailsFocus(documentId) : EXPENSES_PAGE_FOCUS);
  };
  const creditorRoad = (entry: JournalEntry) => {
    const open = props.onOpenExpenseDraft;
    const documentId = creditorDocument(entry);
    return (
      <div className="role-hint" role="note" aria-label="Fachlicher Stornopfad">
        <p>{documentId ? CREDITOR_ROAD_TEXTS.found : CREDITOR_ROAD_TEXTS.notFound}</p>
        {open ? (
          <button
            type="button"
            onClick={() => {
              setReversing(null);
              setReason('');
              setError('');
              open(documentId ? detailsFocus(documentId) : EXPENSES_PAGE_FOCUS);
            }}
          >
            {documentId ? CREDITOR_ROAD_TEXTS.openDocument : CREDITOR_ROAD_TEXTS.openPage}
          </button>
        ) : null}
      </div>
    );
  };

  const finalizeExpense = async (draft: ExpenseDraft) => {
    const finalize = props.onFinalizeExpenseDraft;
    if (!canBook || !finalize) return;
    setFinalizing(draft.documentId);
    await runAction('Der Ausgabenentwurf konnte nicht definitiv gebucht werden.', async () => {
      await finalize({ documentId: draft.documentId, documentType: draft.documentType });
      changed(null, 'Ausgabenentwurf wurde definitiv lokal gebucht.');
    });
    setFinalizing(null);
  };

  const finalizeWbs = async (item: WbsWorklistItem) => {
    if (!wbsRepository || !canBook) return;
    setFinalizing(item.documentId);
    await runAction('Der WBS-Erlösentwurf konnte nicht definitiv gebucht werden.', async () => {
      const state = (await wbsRepository.getBookingState(item.documentId)) as {
        revenueDraft?: { revenueDraftId?: string } | null;
      } | null;
      const draftId = state?.revenueDraft?.revenueDraftId;
      if (!draftId) {
        fail('Für diese WBS-Rechnung ist kein lokaler Erlösentwurf mehr vorhanden.');
        return;
      }
      await wbsRepository.finalizeRevenueDraft(draftId);
      void wbsList.reload();
      changed(null, 'WBS-Erlösentwurf wurde definitiv lokal gebucht.');
    });
    setFinalizing(null);
  };

  const worklistAction = (row: WorklistRow) => {
    const source = row.source;
    switch (source.type) {
      case 'wbs':
        return source.item.workflowStatus === 'revenue_draft' && canBook && wbsRepository ? (
          <button
            type="button"
            disabled={finalizing === source.item.documentId}
            onClick={() => void finalizeWbs(source.item)}
          >
            {finalizing === source.item.documentId ? 'Wird gebucht …' : 'Definitiv buchen'}
          </button>
        ) : (
          <button type="button" onClick={() => props.onOpenWbsWorklistItem?.(source.item.documentId)}>
            {source.item.workflowStatus === 'wbs_change_review' ? 'Änderung prüfen' : 'Erlöskonto zuweisen'}
          </button>
        );
      case 'draft':
        return (
          <span>
            <button type="button" onClick={() => void editDraft(source.entry)}>
              Entwurf bearbeiten
            </button>
            {canBook && !working && (
              <button type="button" onClick={() => void postDraft(source.entry)}>
                Endgültig buchen
              </button>
            )}
          </span>
        );
      case 'expense':
        return (
          <span>
            <button type="button" onClick={() => props.onOpenExpenseDraft?.(source.draft.documentId)}>
              Ausgabe öffnen
            </button>
            {source.draft.documentType !== 'supplier_credit' && canBook && (
              <button
                type="button"
                disabled={finalizing === source.draft.documentId}
                onClick={() => void finalizeExpense(source.draft)}
              >
                {finalizing === source.draft.documentId ? 'Wird gebucht …' : 'Definitiv buchen'}
              </button>
            )}
          </span>
        );
      case 'openItem':
        return source.item.documentId ? (
          <button type="button" onClick={() => props.onOpenExpenseDraft?.(source.item.documentId!)}>
            Zahlung erfassen
          </button>
        ) : (
          '—'
        );
      case 'private':
        return (
          <button type="button" onClick={() => props.onOpenExpenseDraft?.(source.expense.documentId)}>
            Rückerstattung erfassen
          </button>
        );
    }
  };
  const worklist = visibleWorklist(
    worklistRows(drafts, props.expenseDrafts ?? [], props.expenseOpenItems ?? [], props.privateExpenses ?? [], wbsItems),
    worklistSearch,
    worklistStatus,
    worklistSort,
  );
  const hasTwoActions = (row: WorklistRow) =>
    (row.source.type === 'draft' && canBook && !working) ||
    (row.source.type === 'expense' && row.source.draft.documentType !== 'supplier_credit' && canBook);
  const twoActions = worklist.some(hasTwoActions);
  const worklistTone = (status: string) =>
    status === 'Zu bearbeiten' ? 'warning' : status === 'Entwurf' ? 'neutral' : 'info';

  // Stable while nothing that changes a row's menu changes, so the journal
  // table does not render again on every keystroke elsewhere on the screen.
  const latest = useRef({ openDetails, editDraft, postDraft, chooseReceipt, openReversal, openCreditorRoad });
  latest.current = { openDetails, editDraft, postDraft, chooseReceipt, openReversal, openCreditorRoad };
  const creditorRoadOffered = !!props.onOpenExpenseDraft;
  const rowActions = useCallback(
    (entry: JournalEntry) => {
      const act = latest.current;
      const items: ActionMenuItem[] = [{ label: 'Details', onSelect: () => act.openDetails(entry) }];
      if (canBook && !working) {
        if (entry.status === 'draft') {
          items.push({ label: 'Entwurf bearbeiten', onSelect: () => void act.editDraft(entry) });
          items.push({ label: 'Endgültig buchen', onSelect: () => void act.postDraft(entry) });
        } else {
          if (isCorrectable(entry)) items.push({ label: 'Buchungsangaben korrigieren', onSelect: () => setCorrecting(entry) });
          items.push({ label: 'Beleg hinzufügen', onSelect: () => act.chooseReceipt(entry) });
          // A creditor process's entry is reversed through its document: the
          // menu leads there instead of offering a reversal the back end refuses.
          if (isReversible(entry) && isCreditorEntry(entry)) {
            if (creditorRoadOffered) items.push({ label: CREDITOR_ROAD_TEXTS.menu, onSelect: () => act.openCreditorRoad(entry) });
          } else if (isReversible(entry)) {
            const refusal = reversalRefusal(entry);
            items.push({
              label: 'Storno buchen',
              onSelect: () => void act.openReversal(entry),
              disabled: refusal !== '',
              disabledReason: refusal || undefined,
            });
          }
        }
      }
      return <ActionMenu items={items} label={`Aktionen für ${entry.description.slice(0, 120)}`} />;
    },
    [canBook, working, creditorRoadOffered, reversalRefusal],
  );
  const selectEntry = useCallback((entry: JournalEntry) => setSelectedId(entry.id), []);
  const openEntry = useCallback((entry: JournalEntry) => latest.current.openDetails(entry), []);

  // The details and the reversal dialog show the screen's failure inside
  // themselves; it is not repeated behind their backdrop.
  const dialogShowsError = details !== null || reversing !== null;

  const newBookingReason = !canBook
    ? 'Für neue Buchungen fehlt die Buchungsberechtigung.'
    : loading
      ? 'Die Buchhaltung wird noch geladen.'
      : '';
  const reverseReason = !selected
    ? 'Wählen Sie zuerst eine definitive Buchung aus.'
    : !canBook
      ? 'Für Stornierungen fehlt die Buchungsberechtigung.'
      : !isReversible(selected)
        ? 'Diese Buchung kann nicht mehr storniert werden.'
        : reversalRefusal(selected);

  return (
    <div className="journal-screen">
      {error !== '' && !dialogShowsError ? (
        <Notice kind="error" as="div">
          {error}
        </Notice>
      ) : null}
      {error === '' && status !== '' ? <StatusToast text={status} onClose={() => setStatus('')} /> : null}

      <aside aria-label="Werkzeuge" className="tool-panel">
        <button
          type="button"
          className="primary"
          data-tone="primary"
          disabled={newBookingReason !== ''}
          title={newBookingReason || undefined}
          onClick={() => {
            setError('');
            setStatus('');
            setForm(emptyForm());
          }}
        >
          Neue Buchung
        </button>
        {newBookingReason !== '' && <small>{newBookingReason}</small>}
        <button
          type="button"
          disabled={!selected}
          title={selected ? undefined : 'Wählen Sie zuerst eine Buchung im Journal aus.'}
          onClick={() => selected && openDetails(selected)}
        >
          Buchung öffnen
        </button>
        <button
          type="button"
          className="danger" data-tone="danger"
          disabled={reverseReason !== ''}
          title={reverseReason || undefined}
          onClick={() => selected && void openReversal(selected)}
        >
          Stornieren
        </button>
      </aside>

      <ExpandableCard title="Arbeitsliste" count={worklist.length} open>
        <p>Entwürfe sind noch nicht im Journal. Offene Ausgaben können hier direkt zur Zahlung oder Rückerstattung geöffnet werden.</p>
        <div className="worklist-filters">
          <label className="field">
            <span>Suche</span>
            <input value={worklistSearch} onChange={(e) => setWorklistSearch(e.target.value)} />
          </label>
          <label className="field">
            <span>Lokaler Status</span>
            <select value={worklistStatus} onChange={(e) => setWorklistStatus(e.target.value)}>
              <option value="">Alle Status</option>
              <option value="Zu bearbeiten">Zu bearbeiten</option>
              <option value="Entwurf">Entwurf</option>
              <option value="Offen">Offen</option>
              <option value="Teilbezahlt">Teilbezahlt</option>
              <option value="Gebucht – WBS-Änderung prüfen">Gebucht – WBS-Änderung prüfen</option>
            </select>
          </label>
          <label className="field">
            <span>Sortierung Arbeitsliste</span>
            <select value={worklistSort} onChange={(e) => setWorklistSort(e.target.value as WorklistSort)}>
              <option value="date-desc">Datum absteigend</option>
              <option value="date-asc">Datum aufsteigend</option>
              <option value="amount-desc">Betrag absteigend</option>
              <option value="amount-asc">Betrag aufsteigend</option>
            </select>
          </label>
        </div>
        <WindowedTable
          label="Arbeitsliste"
          className="journal-worklist-table"
          columns={worklistColumns(twoActions)}
          items={worklist}
          itemKey={(row) => row.key}
          rowHeight={WORKLIST_ROW_HEIGHT}
          minWidth={worklistMinWidth(twoActions)}
          // It opens at what each row is; its actions stay pinned beside.
          sidewaysStart="start"
          emptyMessage="Keine Vorgänge für diese Auswahl vorhanden."
          renderCells={(row) => [
            row.kind,
            row.reference,
            row.counterparty,
            formatShortDate(row.date),
            <span className="amount-value">{row.amountText}</span>,
            <StatusBadge label={row.status} tone={worklistTone(row.status)} />,
            <span>{worklistAction(row)}</span>,
          ]}
        />
      </ExpandableCard>

      <JournalTable
        journal={journal}
        accounts={accounts}
        filter={filter}
        onFilterChange={setFilter}
        loading={loading}
        selectedId={selectedId}
        onSelect={selectEntry}
        onOpen={openEntry}
        rowActions={rowActions}
      />

      {details && (
        <Modal title="Buchung öffnen" onClose={closeDetails} error={error}>
          <h3>Buchungsdetails</h3>
          <p>
            {details.description} <StatusBadge label={statusBadge(details.status).label} tone={statusBadge(details.status).tone} />
          </p>
          <dl className="journal-entry-summary">
            <dt>Datum</dt>
            <dd>{formatFullDate(details.bookedOn)}</dd>
            <dt>Betrag</dt>
            <dd>{moneyText(details.totalMinor)}</dd>
            <dt>Referenz</dt>
            <dd>{shownReference(details) ?? '—'}</dd>
            <dt>Notiz</dt>
            <dd>{details.note ?? '—'}</dd>
            <dt>Storno</dt>
            <dd>{details.reversalOfId ? 'Gegenbuchung' : details.reversedById ? 'Storniert' : '—'}</dd>
          </dl>
          <ul>
            {details.lines.map((line, i) => (
              <li key={i}>
                {line.accountNumber} – {line.accountName}:{' '}
                {line.debitMinor > 0 ? `Soll ${moneyText(line.debitMinor)}` : `Haben ${moneyText(line.creditMinor)}`}
              </li>
            ))}
          </ul>
          {(details.status === 'posted' || details.status === 'reversed') && canBook && !working && (
            <button type="button" onClick={() => chooseReceipt(details)}>
              Beleg hinzufügen
            </button>
          )}
          {receiptsLoading ? (
            <p>Belege werden geladen …</p>
          ) : (
            <AttachmentReadonlyList
              attachments={receipts}
              onView={(a) => void viewReceipt(a)}
              onExport={(a) => void exportReceipt(a)}
            />
          )}
        </Modal>
      )}

      {reversing && (
        <ReversalDialog
          title="Storno buchen"
          subject={[
            { label: 'Buchung', value: reversing.description },
            ...journalReferenceLines(reversing),
            { label: 'Buchungsdatum', value: formatFullDate(reversing.bookedOn) },
            { label: 'Betrag', value: moneyText(reversing.totalMinor) },
            ...(dating && dating.otherPaymentDates.length > 0
              ? [{ label: 'Gegenbuchung der Zahlungen', value: dating.otherPaymentDates.map(formatFullDate).join(', ') }]
              : []),
          ]}
          counterEntryDate={dating?.date}
          today={dating?.today}
          refusal={dating?.refusal || undefined}
          confirmLabel={dependentPayments.length === 0 ? 'Storno buchen' : 'Zahlung(en) & Rechnung stornieren'}
          running={working}
          error={error}
          onConfirm={(text) => {
            setReason(text);
            void reverse(dependentPayments.length > 0, text);
          }}
          onClose={() => {
            setReversing(null);
            setReason('');
            setDependentPayments([]);
          }}
          secondaryActions={
            dependentPayments.length > 0
              ? () => (
                  <button
                    type="button"
                    onClick={() => {
                      const payment = entries.find((e) => e.id === dependentPayments[0]);
                      setReversing(null);
                      setDependentPayments([]);
                      if (!payment) return fail('Die lokale Zahlungsbuchung konnte nicht mehr geladen werden.');
                      openDetails(payment);
                      setError('');
                      setStatus(
                        'Die lokale Zahlung ist geöffnet. Stornieren Sie zuerst diese Zahlung und anschliessend die WBS-Rechnung.',
                      );
                    }}
                  >
                    Nur Zahlung öffnen
                  </button>
                )
              : undefined
          }
        >
          {dependentPayments.length > 0 && (
            <>
              <h3>Zahlung ebenfalls stornieren?</h3>
              <p>
                {'Für diese WBS-Rechnung '}
                {dependentPayments.length === 1
                  ? 'wurde bereits eine lokale Zahlung'
                  : `wurden bereits ${dependentPayments.length} lokale Zahlungen`}
                {' gebucht. Wählen Sie, ob alle Zahlungen zusammen mit der Rechnung storniert oder einzeln geöffnet werden sollen.'}
              </p>
            </>
          )}
          {error === CREDITOR_ROAD_REFUSAL || isCreditorEntry(reversing) ? creditorRoad(reversing) : null}
        </ReversalDialog>
      )}

      <input
        ref={appendInput}
        type="file"
        hidden
        aria-label="Beleg zu Buchung hinzufügen"
        accept="application/pdf,image/jpeg,image/png,.pdf,.jpg,.jpeg,.png"
        onChange={(e) => {
          const file = e.target.files?.[0];
          const target = appendTarget.current;
          e.target.value = '';
          if (file && target) void appendReceipt(target, file);
        }}
      />

      {viewed && (
        <AttachmentPreviewModal attachment={viewed.attachment} bytes={viewed.bytes} onClose={() => setViewed(null)} />
      )}

      {form && (
        <ManualBookingForm
          initial={form}
          storedReceipts={form.draftId ? formReceipts : []}
          accounts={accounts}
          canBook={canBook}
          repository={repository}
          working={working}
          setWorking={setWorking}
          onDone={(entry, text) => {
            setForm(null);
            changed(entry, text);
          }}
          onStatus={(text) => {
            setError('');
            setStatus(text);
          }}
          onClose={() => setForm(null)}
        />
      )}

      {correcting && (
        <PostedMetadataForm
          entry={correcting}
          canBook={canBook}
          repository={repository}
          working={working}
          setWorking={setWorking}
          onDone={(entry, text) => {
            setCorrecting(null);
            changed(entry, text);
          }}
          onClose={() => setCorrecting(null)}
        />
      )}
    </div>
  );
}
