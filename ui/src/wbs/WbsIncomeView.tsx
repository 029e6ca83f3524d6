// The view `income` of the WBS screen ("Einnahmen"): the invoices not marked
// historical with their local booking status, posting a revenue draft from
// the list, and the dialog "WBS-Einnahme bearbeiten" in which an invoice is
// booked as revenue and its payments are recorded. Everything is local; WBS
// is never written. Every action reloads the list (and the status of each
// invoice) afterwards; the dialog stays open and shows the new state.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode } from 'react';
import type { WbsDocumentsScreenProps } from '../frame/moduleSlots';
import { BookingWorkflowModal } from '../journal/BookingWorkflowModal';
import { AccountPicker, BookingImpactPreview, DenseTable, Modal, StatusBadge, WorklistTableToolbar, Notice } from '../kit';
import type {
  WbsAccountOptionRecord,
  WbsDocumentDetailRecord,
  WbsPaymentDraftRecord,
  WbsPaymentObservationRecord,
  WbsPostedInvoiceRecord,
  WbsRevenueBookingRecord,
  WbsRevenueDraftRecord,
} from '../repositories/commandContract';
import { WbsDocumentDetailView, WbsLinkedRecords } from './WbsDocumentDetailView';
import {
  SORT_OPTIONS,
  WBS_DOCUMENT_TEXTS as DT,
  activeFilterChips,
  centsToInput,
  documentTypeOf,
  filterOptions,
  formatWbsAmount,
  formatWbsDate,
  parseWbsMoney,
  sortDocuments,
  wbsStatusLabel,
  wbsStatusTone,
} from './wbsDocuments';
import type { WbsDocument, WbsSort } from './wbsDocuments';
import {
  INCOME_STATUSES,
  NO_INCOME_FILTER,
  changedDocumentIds,
  WBS_INCOME_TEXTS as T,
  customerOptions,
  deriveIncomeStatus,
  filterIncome,
  impactLines,
  incomeDocuments,
  incomeFilterChips,
  incomeStatuses,
  incomeStatusOf,
  isBookingState,
  observationText,
  paymentBookedText,
  paymentCheck,
  refusalText,
  revenueAmountOf,
  rowActionOf,
} from './wbsIncome';
import type { IncomeStatus, WbsIncomeFilter } from './wbsIncome';

type Detail = WbsDocumentDetailRecord;
type Option = WbsAccountOptionRecord;

interface Booking {
  detail: Detail;
  revenueAccounts: Option[];
  paymentSources: Option[];
  receivable: Option | null;
  revenueDraft: WbsRevenueDraftRecord | null;
  posted: WbsPostedInvoiceRecord | null;
  paymentDraft: WbsPaymentDraftRecord | null;
  observation: WbsPaymentObservationRecord | null;
  bookingDate: string;
  revenueAccountId: string;
  amountText: string;
  paymentSourceId: string;
  paymentDate: string;
  journalRef: string | null;
  /** The confirmation of the dialog's last successful action. */
  notice: string;
  /** The open draft's split is being replaced by the form's (booked directly). */
  correcting: boolean;
  /** Why the payment sources could not be read (a cash book without its default cash account). */
  sourcesError: string;
}

const listOf = <T,>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);
const isDetail = (answer: unknown): answer is Detail =>
  !!answer && typeof answer === 'object' && typeof (answer as Detail).documentId === 'string';

function freshBooking(detail: Detail): Booking {
  return {
    detail,
    revenueAccounts: [],
    paymentSources: [],
    receivable: null,
    revenueDraft: null,
    posted: null,
    paymentDraft: null,
    observation: null,
    bookingDate: detail.documentDate ?? '',
    revenueAccountId: '',
    amountText: detail.amountCents === null ? '' : centsToInput(detail.amountCents),
    paymentSourceId: '',
    paymentDate: detail.documentDate ?? '',
    journalRef: null,
    notice: '',
    correcting: false,
    sourcesError: '',
  };
}

export function WbsIncomeView({
  repository,
  activeYear,
  focusDocumentId,
  onFocusConsumed,
  onGoToDocuments,
  onGoToAccounting,
  onOpenSettingsSection,
}: WbsDocumentsScreenProps) {
  const [documents, setDocuments] = useState<WbsDocument[] | null>(null);
  const [statuses, setStatuses] = useState<ReadonlyMap<string, IncomeStatus>>(new Map());
  // Booked invoices that WBS changed afterwards (the worklist lists them for review).
  const [changed, setChanged] = useState<ReadonlySet<string>>(new Set());
  // The draft row whose definitive booking waits for the user's confirmation.
  const [confirming, setConfirming] = useState<WbsDocument | null>(null);
  const [filter, setFilter] = useState<WbsIncomeFilter>(NO_INCOME_FILTER);
  const [sort, setSort] = useState<WbsSort>('date-desc');
  const [detail, setDetail] = useState<Detail | null>(null);
  const [booking, setBooking] = useState<Booking | null>(null);
  const [busy, setBusy] = useState(false);
  const [finalizingId, setFinalizingId] = useState<string | null>(null);
  const [error, setError] = useState('');
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    const list = listOf<WbsDocument>(await repository.listDocuments());
    const open = incomeDocuments(list);
    // Every listed invoice's state in one read.
    const states = open.length ? await repository.getBookingStates(open.map((d) => d.documentId)) : [];
    const map = incomeStatuses(open, states);
    // The review marks are an addition: the list stands without them.
    let review = new Set<string>();
    if (open.length && repository.listAccountingWorklist) {
      try {
        review = changedDocumentIds(await repository.listAccountingWorklist());
      } catch {
        review = new Set();
      }
    }
    if (!live.current) return;
    setDocuments(list);
    setStatuses(map);
    setChanged(review);
  }, [repository]);

  useEffect(() => {
    reload().catch(() => {
      if (!live.current) return;
      setDocuments([]);
      setError(DT.loadFailed);
    });
  }, [reload]);

  // A refusal shows the action's own sentence with the command's reason
  // (and, for a date outside the active year, which date of `request` it was).
  async function act(failText: string, work: () => Promise<void>, request?: unknown) {
    setError('');
    try {
      await work();
    } catch (failure: unknown) {
      if (!live.current) return;
      setError(failure instanceof OwnCheck ? failure.message : refusalText(failText, failure, request, activeYear));
    }
  }

  // After an action that succeeded: the list read again. A failed read is
  // reported as such; it does not turn the action into a failure.
  const refresh = async () => {
    try {
      await reload();
    } catch {
      if (live.current) setError(DT.listNotRefreshed);
    }
  };

  const patch = (change: Partial<Booking>) => setBooking((b) => (b ? { ...b, ...change } : b));

  // `correcting`: opened from a draft row's "Kontierung ändern", on the
  // coding tab with the form that replaces the draft's split.
  const openDocument = (documentId: string, correcting = false) =>
    act(DT.openFailed, async () => {
      const answer = await repository.getDocumentDetail(documentId);
      if (!live.current) return;
      if (!isDetail(answer)) throw new Error();
      const type = documentTypeOf(answer.documentType);
      if (!type.invoice || answer.localStatus === 'historical') {
        setDetail(answer);
        return;
      }
      setBooking({ ...freshBooking(answer), correcting });
      // A refused list of payment sources (a cash book without its cash
      // account) does not keep the invoice from opening: the payment tab
      // says what is missing.
      let sourcesError = '';
      const [accounts, sources, receivable, state] = await Promise.all([
        repository.listRevenueAccounts(),
        repository.listPaymentSources().catch(() => {
          sourcesError = T.noCashSource;
          return [];
        }),
        repository.getReceivableAccount(),
        repository.getBookingState(documentId),
      ]);
      if (!live.current) return;
      const revenueAccounts = listOf<Option>(accounts);
      const change: Partial<Booking> = {
        revenueAccounts,
        paymentSources: listOf<Option>(sources),
        sourcesError,
        receivable: (receivable as Option | null) ?? null,
        revenueAccountId: revenueAccounts[0]?.accountId ?? '',
      };
      if (isBookingState(state)) {
        change.revenueDraft = state.revenueDraft;
        change.posted = state.postedInvoice;
        change.paymentDraft = state.paymentDraft;
        change.observation = state.paymentObservation;
        if (state.postedInvoice) change.amountText = centsToInput(state.postedInvoice.remainingAmountCents);
        if (state.paymentDraft) {
          change.paymentSourceId = state.paymentDraft.paymentAccountId;
          change.paymentDate = state.paymentDraft.paymentDate;
          change.amountText = centsToInput(state.paymentDraft.amountCents);
        }
      }
      patch(change);
    });

  useEffect(() => {
    if (!focusDocumentId || !documents) return;
    if (!documents.some((d) => d.documentId === focusDocumentId)) return;
    void openDocument(focusDocumentId);
    onFocusConsumed();
    // Once per focus request and list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusDocumentId, documents]);

  const postFromList = async (documentId: string) => {
    if (finalizingId) return;
    setFinalizingId(documentId);
    await act(T.postFailed, async () => {
      const state = await repository.getBookingState(documentId);
      const draftId = isBookingState(state) ? state.revenueDraft?.revenueDraftId : undefined;
      if (!draftId) throw new OwnCheck(T.noDraftLeft);
      await repository.finalizeRevenueDraft(draftId);
      await refresh();
    });
    if (live.current) setFinalizingId(null);
  };

  // One dialog action: its fixed text on failure, busy while it runs.
  const dialogAction = (failText: string, work: () => Promise<void>, request?: unknown) => {
    if (busy) return;
    setBusy(true);
    patch({ notice: '' });
    void act(failText, work, request).finally(() => live.current && setBusy(false));
  };

  const applyRevenueBooking = (result: WbsRevenueBookingRecord) =>
    patch({
      revenueDraft: null,
      posted: {
        salesDocumentId: result.salesDocumentId,
        accountingMethod: result.accountingMethod,
        amountCents: result.amountCents,
        remainingAmountCents: result.remainingAmountCents,
      },
      amountText: centsToInput(result.remainingAmountCents),
      journalRef: result.journalEntryId,
      notice: T.revenueBooked,
      correcting: false,
    });

  const bookRevenue = (direct: boolean) => {
    const b = booking;
    if (!b || !b.revenueAccountId) return;
    const cents = revenueAmountOf(b.amountText, b.detail.amountCents, b.bookingDate);
    if (cents === null) {
      setError(T.revenueCheck);
      return;
    }
    const request = {
      wbsDocumentId: b.detail.documentId,
      bookingDate: b.bookingDate,
      lines: [{ accountId: b.revenueAccountId, amountCents: cents }],
    };
    dialogAction(direct ? T.postFailed : T.saveDraftFailed, async () => {
      if (direct) {
        applyRevenueBooking((await repository.bookRevenueDirect(request)) as WbsRevenueBookingRecord);
      } else {
        patch({ revenueDraft: (await repository.saveRevenueDraft(request)) as WbsRevenueDraftRecord, notice: T.revenueDraftSaved });
      }
      await refresh();
    }, request);
  };

  const postDraft = () => {
    const draft = booking?.revenueDraft;
    if (!draft) return;
    dialogAction(
      T.postFailed,
      async () => {
        applyRevenueBooking((await repository.finalizeRevenueDraft(draft.revenueDraftId)) as WbsRevenueBookingRecord);
        await refresh();
      },
      { bookingDate: booking?.bookingDate },
    );
  };

  const applyPayment = (result: { remainingAmountCents: number; journalEntryId: string | null }, paidCents: number) =>
    setBooking((b) =>
      b && b.posted
        ? {
            ...b,
            posted: { ...b.posted, remainingAmountCents: result.remainingAmountCents },
            paymentDraft: null,
            amountText: centsToInput(result.remainingAmountCents),
            journalRef: result.journalEntryId,
            notice: paymentBookedText(paidCents, result.remainingAmountCents, b.detail.currency),
          }
        : b,
    );

  const bookPayment = (direct: boolean) => {
    const b = booking;
    if (!b || !b.posted || !b.paymentSourceId) return;
    const checked = paymentCheck(b.amountText, b.posted.remainingAmountCents, b.paymentDate);
    if ('error' in checked) {
      setError(checked.error);
      return;
    }
    const request = {
      salesDocumentId: b.posted.salesDocumentId,
      paymentDate: b.paymentDate,
      amountCents: checked.cents,
      paymentAccountId: b.paymentSourceId,
    };
    dialogAction(direct ? T.paymentFailed : T.savePaymentFailed, async () => {
      if (direct) {
        applyPayment((await repository.bookPaymentDirect(request)) as { remainingAmountCents: number; journalEntryId: string | null }, checked.cents);
      } else {
        patch({ paymentDraft: (await repository.savePaymentDraft(request)) as WbsPaymentDraftRecord, notice: T.paymentDraftSaved });
      }
      await refresh();
    }, request);
  };

  const postPaymentDraft = () => {
    const draft = booking?.paymentDraft;
    if (!booking?.posted || !draft) return;
    dialogAction(
      T.paymentFailed,
      async () => {
        applyPayment(
          (await repository.finalizePaymentDraft(draft.paymentDraftId)) as { remainingAmountCents: number; journalEntryId: string | null },
          draft.amountCents,
        );
        await refresh();
      },
      { paymentDate: draft.paymentDate },
    );
  };

  // A payment draft the user gives up: it no longer reserves the invoice's
  // open amount, and its values stay in the form to be entered anew.
  const discardPaymentDraft = () => {
    const draft = booking?.paymentDraft;
    if (!booking?.posted || !draft) return;
    dialogAction(T.discardPaymentFailed, async () => {
      await repository.discardPaymentDraft(draft.paymentDraftId);
      patch({ paymentDraft: null, notice: T.paymentDraftDiscarded });
      await refresh();
    });
  };

  const listed = useMemo(() => incomeDocuments(documents ?? []), [documents]);
  const options = useMemo(() => filterOptions(listed), [listed]);
  const customers = useMemo(() => customerOptions(listed), [listed]);
  const shown = useMemo(() => sortDocuments(filterIncome(listed, filter, statuses), sort), [listed, filter, statuses, sort]);
  const set = (change: Partial<WbsIncomeFilter>) => setFilter((f) => ({ ...f, ...change }));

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

  const allFilters = (
    <>
      <label className="field">
        <span>WBS-Status</span>
        {select(filter.status, 'Alle Status', options.statuses.map((s): [string, string] => [s, wbsStatusLabel(s)]), (s) => set({ status: s }), 'WBS-Status')}
      </label>
      <label className="field">
        <span>Von</span>
        <input type="date" value={filter.from} onChange={(e) => set({ from: e.target.value })} />
      </label>
      <label className="field">
        <span>Bis</span>
        <input type="date" value={filter.to} onChange={(e) => set({ to: e.target.value })} />
      </label>
      <label className="field">
        <span>Betrag von</span>
        <input inputMode="decimal" placeholder="CHF 0.00" value={filter.amountFrom} onChange={(e) => set({ amountFrom: e.target.value })} />
      </label>
      <label className="field">
        <span>Betrag bis</span>
        <input inputMode="decimal" placeholder="CHF 0.00" value={filter.amountTo} onChange={(e) => set({ amountTo: e.target.value })} />
      </label>
    </>
  );

  const rows = shown.map((d) => {
    const income = incomeStatusOf(statuses.get(d.documentId));
    const isChanged = changed.has(d.documentId);
    const action = isChanged ? 'review' : rowActionOf(income.value);
    const finalizing = finalizingId === d.documentId;
    const button =
      action === 'finalize' ? (
        <button
          type="button"
          data-tone="primary"
          disabled={finalizing}
          onClick={(event) => {
            event.stopPropagation();
            setConfirming(d);
          }}
        >
          {finalizing ? T.finalizing : T.finalize}
        </button>
      ) : (
        <button
          type="button"
          onClick={(event) => {
            event.stopPropagation();
            void openDocument(d.documentId);
          }}
        >
          {action === 'review'
            ? T.reviewChange
            : action === 'assign'
              ? T.assign
              : action === 'prepare-payment'
                ? T.preparePayment
                : DT.open}
        </button>
      );
    return {
      key: d.documentId,
      onClick: () => void openDocument(d.documentId),
      label: `Rechnung ${d.documentNumber}`,
      cells: [
        d.documentNumber,
        d.customerName || '—',
        documentTypeOf(d.documentType).label,
        formatWbsDate(d.documentDate),
        <StatusBadge label={wbsStatusLabel(d.wbsStatus)} tone={wbsStatusTone(d.wbsStatus)} />,
        isChanged ? (
          <span className="wbs-status-pair">
            <StatusBadge label={income.label} tone={income.tone} />
            <StatusBadge label={T.changed} tone="warning" />
          </span>
        ) : (
          <StatusBadge label={income.label} tone={income.tone} />
        ),
        <span className="amount-value">{formatWbsAmount(d.amountCents, d.currency)}</span>,
        button,
      ] as ReactNode[],
    };
  });

  return (
    <div className="wbs-page wbs-income-page">
      <div className="wbs-workspace">
        {error && !detail && !booking ? (
          <Notice kind="error" as="div">
            {error}
          </Notice>
        ) : null}
        <section className="desktop-panel wbs-documents wbs-income" aria-labelledby="wbs-income-heading">
          <div className="panel-heading">
            <h2 id="wbs-income-heading">{T.heading}</h2>
            <p>{DT.readOnly}</p>
          </div>
          {documents === null ? (
            <p className="wbs-loading" role="status">
              {DT.loading}
            </p>
          ) : (
            <>
              <WorklistTableToolbar
                query={filter.search}
                onQueryChange={(search) => set({ search })}
                filters={[
                  {
                    label: 'Lokaler Status',
                    control: select(
                      filter.income,
                      'Alle lokalen Status',
                      INCOME_STATUSES.map((s): [string, string] => [s.value, s.label]),
                      (income) => set({ income }),
                      'Lokaler Status',
                    ),
                  },
                  {
                    label: 'Kunde',
                    control: select(filter.customer, 'Alle Kunden', customers.map((c): [string, string] => [c, c]), (customer) => set({ customer }), 'Kunde'),
                  },
                ]}
                activeFilters={incomeFilterChips(filter, activeFilterChips(filter))}
                onResetFilters={() => setFilter((f) => ({ ...NO_INCOME_FILTER, search: f.search }))}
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
                columns={['Nummer', 'Kunde', 'Dokumentart', 'Datum', 'WBS-Status', 'Lokaler Status', 'Betrag', 'Aktion']}
                rows={rows}
                emptyMessage={DT.empty}
              />
            </>
          )}
        </section>
      </div>
      {detail ? (
        <Modal
          title={DT.detailTitle}
          onClose={() => {
            setDetail(null);
            setError('');
          }}
          className="wbs-detail-dialog"
          error={error || undefined}
        >
          <WbsDocumentDetailView detail={detail} />
        </Modal>
      ) : null}
      {confirming ? (
        <Modal
          title={T.confirmTitle}
          onClose={() => setConfirming(null)}
          className="wbs-confirm-dialog"
          footer={
            <>
              <button type="button" onClick={() => setConfirming(null)}>
                {T.cancel}
              </button>
              <button
                type="button"
                onClick={() => {
                  const id = confirming.documentId;
                  setConfirming(null);
                  void openDocument(id, true);
                }}
              >
                {T.correctDraft}
              </button>
              <button
                type="button"
                data-tone="primary"
                onClick={() => {
                  const id = confirming.documentId;
                  setConfirming(null);
                  void postFromList(id);
                }}
              >
                {T.finalize}
              </button>
            </>
          }
        >
          <p>{T.confirmIntro(confirming.documentNumber, formatWbsAmount(confirming.amountCents, confirming.currency))}</p>
        </Modal>
      ) : null}
      {booking ? (
        <BookingDialog
          booking={booking}
          busy={busy}
          error={error}
          onChange={patch}
          onClose={() => {
            setBooking(null);
            setError('');
          }}
          onSaveRevenue={() => bookRevenue(false)}
          onBookRevenue={() => bookRevenue(true)}
          onPostDraft={postDraft}
          onCorrectDraft={() => patch({ correcting: true })}
          onSavePayment={() => bookPayment(false)}
          onBookPayment={() => bookPayment(true)}
          onPostPaymentDraft={postPaymentDraft}
          onDiscardPaymentDraft={discardPaymentDraft}
          onOpenChartRoles={
            onOpenSettingsSection
              ? () => {
                  setBooking(null);
                  onOpenSettingsSection('account-plan');
                }
              : undefined
          }
          onViewDocument={
            onGoToDocuments
              ? () => {
                  const id = booking.detail.documentId;
                  setBooking(null);
                  onGoToDocuments(id);
                }
              : undefined
          }
          onViewJournal={
            onGoToAccounting && booking.journalRef
              ? () => {
                  const ref = booking.journalRef as string;
                  setBooking(null);
                  onGoToAccounting(ref);
                }
              : undefined
          }
        />
      ) : null}
    </div>
  );
}

/** A tab's content with the dialog's last confirmation above it, on whichever tab is shown. */
function withNotice(notice: string, content: ReactNode): ReactNode {
  if (!notice) return content;
  return (
    <>
      <Notice kind="status" className="wbs-booking-notice">
        {notice}
      </Notice>
      {content}
    </>
  );
}

/** A failure raised by the screen itself: shown with its own message. */
class OwnCheck extends Error {}

interface BookingDialogProps {
  booking: Booking;
  busy: boolean;
  error: string;
  onChange: (change: Partial<Booking>) => void;
  onClose: () => void;
  onSaveRevenue: () => void;
  onBookRevenue: () => void;
  onPostDraft: () => void;
  onCorrectDraft: () => void;
  onSavePayment: () => void;
  onBookPayment: () => void;
  onPostPaymentDraft: () => void;
  onDiscardPaymentDraft: () => void;
  onOpenChartRoles?: () => void;
  onViewDocument?: () => void;
  onViewJournal?: () => void;
}

function AccountField({ label, options, selectedId, onSelect }: { label: string; options: Option[]; selectedId: string; onSelect: (id: string) => void }) {
  const selected = options.find((o) => o.accountId === selectedId);
  return (
    <div className="field">
      <span>{label}</span>
      <AccountPicker
        compact
        label={label}
        selectedLabel={selected?.label}
        accounts={options.map((o) => {
          const at = o.label.indexOf(' – ');
          return {
            number: at < 0 ? o.label : o.label.slice(0, at),
            name: at < 0 ? '' : o.label.slice(at + 3),
            label: o.label,
            onSelect: () => onSelect(o.accountId),
          };
        })}
      />
    </div>
  );
}

function BookingDialog(props: BookingDialogProps) {
  const { booking: b, busy, onChange } = props;
  const { detail, posted, revenueDraft, paymentDraft, observation } = b;
  const income = incomeStatusOf(deriveIncomeStatus({ revenueDraft, postedInvoice: posted, paymentDraft }));
  const money = (cents: number) => formatWbsAmount(cents, detail.currency);
  const amountCents = parseWbsMoney(b.amountText);
  const revenueAccount = b.revenueAccounts.find((o) => o.accountId === b.revenueAccountId) ?? null;
  const paymentSource = b.paymentSources.find((o) => o.accountId === b.paymentSourceId) ?? null;

  const general = (
    <>
      <WbsDocumentDetailView
        detail={detail}
        general
        actions={
          props.onViewDocument ? (
            <div className="wbs-detail-actions">
              <button type="button" onClick={props.onViewDocument}>
                {T.viewDocument}
              </button>
            </div>
          ) : null
        }
      />
    </>
  );

  const amountField = (label: string) => (
    <label className="field">
      <span>{label}</span>
      <input inputMode="decimal" value={b.amountText} onChange={(e) => onChange({ amountText: e.target.value })} />
    </label>
  );

  const coding = (
    <div className="wbs-booking-tab">
      <h3>{T.bookingHeading}</h3>
      <p>{T.bookingIntro}</p>
      {posted && detail.wbsChangeRequiresReview ? (
        <p className="desktop-notice is-warning" role="note">
          {T.changedRoad}
        </p>
      ) : posted ? (
        <p className="desktop-notice" role="note">
          {T.postedNotice}
        </p>
      ) : revenueDraft && !b.correcting ? (
        <>
          <p className="desktop-notice" role="note">
            {T.draftPresent}
          </p>
          <div className="wbs-detail-actions">
            <button type="button" disabled={busy} onClick={props.onCorrectDraft}>
              {T.correctDraft}
            </button>
          </div>
        </>
      ) : (
        <div className="wbs-booking-form">
          {revenueDraft ? (
            <p className="desktop-notice" role="note">
              {T.correctingDraft}
            </p>
          ) : null}
          <label className="field">
            <span>Datum</span>
            <input type="date" value={b.bookingDate} onChange={(e) => onChange({ bookingDate: e.target.value })} />
          </label>
          <AccountField label="Erlöskonto" options={b.revenueAccounts} selectedId={b.revenueAccountId} onSelect={(id) => onChange({ revenueAccountId: id })} />
          {amountField('Betrag (CHF)')}
          <BookingImpactPreview
            impacts={impactLines(b.receivable, revenueAccount, amountCents)}
            incompleteReason={b.receivable ? undefined : T.noReceivableRevenue}
          />
        </div>
      )}
    </div>
  );

  const payment = posted ? (
    <div className="wbs-booking-tab wbs-booking-form">
      <p>
        {T.openAmount}
        <strong>{money(posted.remainingAmountCents)}</strong>
      </p>
      {observation ? (
        <p className="desktop-notice" role="note">
          {observationText(observation.wbsStatus, observation.candidateAmountCents === null ? null : money(observation.candidateAmountCents))}
        </p>
      ) : null}
      {observation && observation.candidateAmountCents !== null && !paymentDraft ? (
        <button
          type="button"
          disabled={busy}
          onClick={() =>
            onChange({
              amountText: centsToInput(observation.candidateAmountCents as number),
              ...(observation.paymentDate ? { paymentDate: observation.paymentDate } : {}),
            })
          }
        >
          {T.takeSuggestion}
        </button>
      ) : null}
      {paymentDraft ? (
        <>
          <p className="desktop-notice" role="note">
            {T.paymentDraftPresent}
          </p>
          {/* The stored draft is booked as it stands: its values are shown, not edited. */}
          <dl className="wbs-payment-draft-facts" aria-label="Zahlungsentwurf">
            <div>
              <dt>Zahlungsquelle</dt>
              <dd>
                {b.paymentSources.find((o) => o.accountId === paymentDraft.paymentAccountId.trim())?.label ?? T.draftSourceGone}
              </dd>
            </div>
            <div>
              <dt>Zahlungsdatum</dt>
              <dd>{formatWbsDate(paymentDraft.paymentDate)}</dd>
            </div>
            <div>
              <dt>Lokale Zahlung</dt>
              <dd>{money(paymentDraft.amountCents)}</dd>
            </div>
          </dl>
        </>
      ) : (
        <>
      <AccountField label="Zahlungsquelle" options={b.paymentSources} selectedId={b.paymentSourceId} onSelect={(id) => onChange({ paymentSourceId: id })} />
      {b.paymentSources.length === 0 ? (
        <div className="role-hint" role="note" aria-label="Kontorollen">
          <p>{b.sourcesError || (posted.accountingMethod === 'cash_book' ? T.noCashSource : T.noPaymentSources)}</p>
          {props.onOpenChartRoles ? (
            <button type="button" className="role-hint-link" onClick={props.onOpenChartRoles}>
              {T.openChartRoles}
            </button>
          ) : null}
        </div>
      ) : null}
      <label className="field">
        <span>Zahlungsdatum</span>
        <input type="date" value={b.paymentDate} onChange={(e) => onChange({ paymentDate: e.target.value })} />
      </label>
      {amountField('Lokale Zahlung (CHF)')}
        </>
      )}
      <BookingImpactPreview
        impacts={impactLines(paymentSource, b.receivable, amountCents)}
        incompleteReason={b.receivable ? undefined : T.noReceivablePayment}
      />
    </div>
  ) : (
    <p>{T.paymentLater}</p>
  );

  const records = detail.linkedRecords.length > 0 ? <WbsLinkedRecords detail={detail} /> : <p>{T.noRecords}</p>;

  const history = (
    <div className="wbs-booking-tab">
      <p>
        {'Lokaler Status: '}
        <StatusBadge label={income.label} tone={income.tone} />
      </p>
      {b.journalRef ? (
        <p>
          {'Journalreferenz: '}
          <code>{b.journalRef}</code>{' '}
          {props.onViewJournal ? (
            <button type="button" onClick={props.onViewJournal}>
              {T.viewInAccounting}
            </button>
          ) : null}
        </p>
      ) : null}
      {detail.wbsChangeRequiresReview ? (
        <p className="desktop-notice is-warning" role="note">
          {DT.review}
        </p>
      ) : null}
    </div>
  );

  let footer: ReactNode = null;
  if (!posted && !revenueDraft) {
    const blocked = busy || !b.revenueAccountId;
    footer = (
      <>
        <button type="button" disabled={blocked} onClick={props.onSaveRevenue}>
          {T.saveDraft}
        </button>
        <button type="button" data-tone="primary" disabled={blocked} onClick={props.onBookRevenue}>
          {T.finalize}
        </button>
      </>
    );
  } else if (!posted && b.correcting) {
    // Booked directly: the back end takes the open draft over with this split.
    footer = (
      <button type="button" data-tone="primary" disabled={busy || !b.revenueAccountId} onClick={props.onBookRevenue}>
        {T.finalize}
      </button>
    );
  } else if (!posted) {
    footer = (
      <button type="button" data-tone="primary" disabled={busy} onClick={props.onPostDraft}>
        {T.postDraft}
      </button>
    );
  } else if (paymentDraft) {
    footer = (
      <>
        <button type="button" disabled={busy} onClick={props.onDiscardPaymentDraft}>
          {T.discardPaymentDraft}
        </button>
        <button type="button" data-tone="primary" disabled={busy} onClick={props.onPostPaymentDraft}>
          {T.postPaymentDraft}
        </button>
      </>
    );
  } else if (posted.remainingAmountCents > 0) {
    const blocked = busy || !b.paymentSourceId || !b.paymentDate;
    footer = (
      <>
        <button type="button" disabled={blocked} onClick={props.onSavePayment}>
          {T.saveDraft}
        </button>
        <button type="button" data-tone="primary" disabled={blocked} onClick={props.onBookPayment}>
          {T.bookPayment}
        </button>
      </>
    );
  }

  return (
    <BookingWorkflowModal
      title={T.dialogTitle}
      initialTab={b.correcting ? 'coding' : undefined}
      status={{ label: income.label, tone: income.tone }}
      error={props.error || undefined}
      onClose={props.onClose}
      footer={footer}
      tabs={[
        { id: 'general', label: 'Allgemein', content: general },
        { id: 'coding', label: 'Kontierung', content: coding },
        { id: 'payment', label: 'Zahlung', content: payment },
        { id: 'records', label: 'Belege', content: records },
        { id: 'history', label: 'Verlauf', content: history },
      ].map((tab) => ({ ...tab, content: withNotice(b.notice, tab.content) }))}
    />
  );
}
