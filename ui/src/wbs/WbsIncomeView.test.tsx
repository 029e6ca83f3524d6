import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type {
  WbsBookingStateRecord,
  WbsDocumentDetailRecord,
  WbsDocumentSummaryRecord,
} from '../repositories/commandContract';
import { WbsDocumentsScreen } from './WbsDocumentsScreen';
import { deriveIncomeStatus, filterIncome, incomeStatuses, NO_INCOME_FILTER, paymentCheck, rowActionOf } from './wbsIncome';

afterEach(cleanup);

const INVOICE: WbsDocumentSummaryRecord = {
  documentId: '1001',
  documentNumber: 'R-2025-001',
  documentType: 'd',
  customerName: 'Müller Garten AG',
  documentDate: '2025-03-14',
  dueDate: null,
  amountCents: 10000,
  currency: 'CHF',
  wbsStatus: 'OPEN',
  localStatus: 'active',
  linkedRecordsCount: 0,
};
const OTHERS: WbsDocumentSummaryRecord[] = [
  { ...INVOICE, documentId: '1003', documentNumber: 'R-2024-117', localStatus: 'historical' },
  { ...INVOICE, documentId: '1004', documentNumber: 'A-2025-009', documentType: 'F' },
];
const EMPTY: WbsBookingStateRecord = { revenueDraft: null, postedInvoice: null, paymentDraft: null, paymentObservation: null };
const BANK = { accountId: 'a1020', label: '1020 – Bank', kind: 'asset' };
const REVENUE = { accountId: 'a3000', label: '3000 – Erlöse', kind: 'revenue' };
const RECEIVABLE = { accountId: 'a1100', label: '1100 – Debitoren', kind: 'asset' };

const posted = (remaining: number) => ({
  ...EMPTY,
  postedInvoice: { salesDocumentId: 'sd1', accountingMethod: 'accrual', amountCents: 10000, remainingAmountCents: remaining },
});

function detailOf(summary: WbsDocumentSummaryRecord): WbsDocumentDetailRecord {
  const { linkedRecordsCount: _, ...rest } = summary;
  return { ...rest, wbsChangeRequiresReview: false, sanitizedDetail: {}, linkedRecords: [] };
}

function repository(state: WbsBookingStateRecord, overrides: Record<string, unknown> = {}) {
  let current = state;
  const documents = [INVOICE, ...OTHERS];
  const repo = {
    listDocuments: vi.fn(async () => documents),
    getDocumentDetail: vi.fn(async (id: string) => detailOf(documents.find((d) => d.documentId === id)!)),
    getBookingState: vi.fn(async () => current),
    listRevenueAccounts: vi.fn(async () => [REVENUE]),
    listPaymentSources: vi.fn(async () => [BANK]),
    getReceivableAccount: vi.fn(async () => RECEIVABLE),
    saveRevenueDraft: vi.fn(async () => {
      throw 'Die Kreditorenaktion konnte nicht ausgeführt werden.';
    }),
    bookRevenueDirect: vi.fn(async () => {
      current = posted(10000);
      return { revenueDraftId: 'r1', salesDocumentId: 'sd1', accountingMethod: 'accrual', amountCents: 10000, remainingAmountCents: 10000, journalEntryId: 'e1' };
    }),
    finalizeRevenueDraft: vi.fn(async () => null),
    bookPaymentDirect: vi.fn(async (input: { amountCents: number }) => {
      current = posted(10000 - input.amountCents);
      return { remainingAmountCents: 10000 - input.amountCents, journalEntryId: 'e2' };
    }),
    savePaymentDraft: vi.fn(async () => null),
    finalizePaymentDraft: vi.fn(async () => null),
    discardPaymentDraft: vi.fn(async () => null),
    ...overrides,
  };
  // The view's load reads every state in one call, answered here as the
  // per-document read answers each.
  return {
    getBookingStates: vi.fn(async (ids: string[]) =>
      Promise.all(ids.map((id) => (repo.getBookingState as (documentId: string) => Promise<unknown>)(id))),
    ),
    ...repo,
  };
}

function show(repo: ReturnType<typeof repository>, activeYear: { startsOn: string; endsOn: string } | null = null) {
  return render(
    <WbsDocumentsScreen
      mode="income"
      activeYear={activeYear}
      repository={repo as never}
      sessionGeneration={1}
      tenantId="t1"
      focusDocumentId={null}
      onFocusConsumed={() => undefined}
    />,
  );
}

async function openBooking(repo: ReturnType<typeof repository>, button: string, activeYear: { startsOn: string; endsOn: string } | null = null) {
  show(repo, activeYear);
  const row = (await screen.findByText('R-2025-001')).closest('tr')!;
  fireEvent.click(within(row).getByRole('button', { name: button }));
  const dialog = await screen.findByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
  await waitFor(() => expect(repo.getReceivableAccount).toHaveBeenCalled());
  return dialog;
}

describe('income status and row action', () => {
  it.each([
    ['nothing', EMPTY, 'needs_account', 'assign'],
    ['a draft', { ...EMPTY, revenueDraft: { revenueDraftId: 'r', salesDocumentId: 's', wbsDocumentId: 'w', amountCents: 1, currency: 'CHF', draftStatus: 'draft' } }, 'revenue_draft', 'finalize'],
    ['posted, nothing paid', posted(10000), 'open', 'prepare-payment'],
    ['posted, partly paid', posted(4000), 'partial', 'prepare-payment'],
    ['posted, paid', posted(0), 'paid', 'open'],
    ['posted, overpaid', posted(-1), 'paid', 'open'],
    ['posted with a payment draft', { ...posted(10000), paymentDraft: { paymentDraftId: 'p', salesDocumentId: 's', amountCents: 1, paymentDate: '2025-01-01', paymentAccountId: 'a', draftStatus: 'draft' } }, 'payment_draft', 'prepare-payment'],
  ] as const)('%s', (_, state, status, action) => {
    expect(deriveIncomeStatus(state)).toBe(status);
    expect(rowActionOf(deriveIncomeStatus(state))).toBe(action);
  });

  it('checks a payment against the remaining amount before the date', () => {
    expect(paymentCheck('100', 10000, '2025-04-01')).toEqual({ cents: 10000 });
    expect(paymentCheck('100.01', 10000, '2025-04-01')).toHaveProperty('error', 'Der Zahlungsbetrag muss positiv sein und darf den offenen Betrag nicht übersteigen.');
    expect(paymentCheck('0', 10000, '')).toHaveProperty('error', 'Der Zahlungsbetrag muss positiv sein und darf den offenen Betrag nicht übersteigen.');
    expect(paymentCheck('50', 10000, '')).toHaveProperty('error', 'Bitte ein gültiges Zahlungsdatum angeben.');
    // The form the screen shows amounts in is read; another form is named as the cause.
    expect(paymentCheck("1'234.50", 200000, '2025-04-01')).toEqual({ cents: 123450 });
    expect(paymentCheck('1.234,50', 200000, '2025-04-01')).toHaveProperty(
      'error',
      "Der Zahlungsbetrag ist kein gültiger CHF-Betrag: Ziffern mit höchstens zwei Nachkommastellen, z. B. 1'234.50.",
    );
  });

  it('takes the batched states by position and nothing from an answer of another length', () => {
    const docs = [{ documentId: 'a' }, { documentId: 'b' }, { documentId: 'c' }];
    expect([...incomeStatuses(docs, [posted(0), 'kein Zustand', EMPTY])]).toEqual([
      ['a', 'paid'],
      ['c', 'needs_account'],
    ]);
    expect(incomeStatuses(docs, [posted(0), EMPTY]).size).toBe(0);
    expect(incomeStatuses(docs, null).size).toBe(0);
    expect(incomeStatuses([], []).size).toBe(0);
  });

  it('an invalid amount bound sets no bound', () => {
    const statuses = new Map();
    expect(filterIncome([INVOICE], { ...NO_INCOME_FILTER, amountFrom: '1.000,00' }, statuses)).toHaveLength(1);
    // The grouping mark is read: CHF 100.00 lies below CHF 1'000.00.
    expect(filterIncome([INVOICE], { ...NO_INCOME_FILTER, amountFrom: "1'000.00" }, statuses)).toHaveLength(0);
    expect(filterIncome([INVOICE], { ...NO_INCOME_FILTER, amountFrom: '100.01' }, statuses)).toHaveLength(0);
    expect(filterIncome([INVOICE], { ...NO_INCOME_FILTER, income: 'paid' }, statuses)).toHaveLength(0);
  });
});

describe('the income view', () => {
  it('lists only active invoices with their local status', async () => {
    const repo = repository(EMPTY);
    show(repo);
    const row = (await screen.findByText('R-2025-001')).closest('tr')!;
    expect(within(row).getByText('Rechnung')).toBeTruthy();
    await within(row).findByText('Zu bearbeiten');
    expect(screen.queryByText('R-2024-117')).toBeNull();
    expect(screen.queryByText('A-2025-009')).toBeNull();
    // One read for the states of every listed invoice, none per document.
    expect(repo.getBookingStates).toHaveBeenCalledTimes(1);
    expect(repo.getBookingStates).toHaveBeenCalledWith(['1001']);
  });

  it('shows the status of each listed invoice from the one batched read', async () => {
    const second = { ...INVOICE, documentId: '1005', documentNumber: 'R-2025-005' };
    const repo = repository(EMPTY, {
      listDocuments: vi.fn(async () => [INVOICE, ...OTHERS, second]),
      getBookingState: vi.fn(async () => EMPTY),
      getBookingStates: vi.fn(async () => [EMPTY, posted(0)]),
    });
    show(repo);
    const first = (await screen.findByText('R-2025-001')).closest('tr')!;
    await within(first).findByText('Zu bearbeiten');
    const paid = (await screen.findByText('R-2025-005')).closest('tr')!;
    await within(paid).findByText('Bezahlt');
    expect(repo.getBookingStates).toHaveBeenCalledWith(['1001', '1005']);
    expect(repo.getBookingState).not.toHaveBeenCalled();
  });

  it('refuses a changed amount locally, books 100 for 100.00 CHF and pays to "Bezahlt"', async () => {
    const repo = repository(EMPTY);
    const dialog = await openBooking(repo, 'Erlöskonto zuweisen');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Kontierung' }));
    const amount = within(dialog).getByLabelText('Betrag (CHF)') as HTMLInputElement;
    expect(amount.value).toBe('100.00');
    fireEvent.change(amount, { target: { value: '99.99' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv buchen' }));
    await within(dialog).findByText('Der Rechnungsbetrag und das Buchungsdatum müssen unverändert und gültig sein.');
    expect(repo.bookRevenueDirect).not.toHaveBeenCalled();
    fireEvent.change(amount, { target: { value: '100' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv buchen' }));
    await within(dialog).findByText(/Die Rechnung ist definitiv lokal gebucht/);
    expect(repo.bookRevenueDirect).toHaveBeenCalledWith({
      wbsDocumentId: '1001',
      bookingDate: '2025-03-14',
      lines: [{ accountId: 'a3000', amountCents: 10000 }],
    });

    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    const pay = within(dialog).getByRole('button', { name: 'Zahlung definitiv erfassen' }) as HTMLButtonElement;
    expect(pay.disabled).toBe(true); // no payment source chosen
    fireEvent.click(within(within(dialog).getByRole('region', { name: 'Zahlungsquelle' })).getByRole('combobox'));
    fireEvent.click(within(dialog).getByRole('option', { name: '1020 – Bank' }));
    const paid = within(dialog).getByLabelText('Lokale Zahlung (CHF)') as HTMLInputElement;
    fireEvent.change(paid, { target: { value: '100.01' } });
    fireEvent.click(pay);
    await within(dialog).findByText('Der Zahlungsbetrag muss positiv sein und darf den offenen Betrag nicht übersteigen.');
    expect(repo.bookPaymentDirect).not.toHaveBeenCalled();
    fireEvent.change(paid, { target: { value: '100' } });
    fireEvent.click(pay);
    await within(dialog).findByText('Bezahlt');
    expect(within(dialog).queryByRole('button', { name: 'Zahlung definitiv erfassen' })).toBeNull();
  });

  it('shows its own text when the back end refuses a draft, not the command text', async () => {
    const dialog = await openBooking(repository(EMPTY), 'Erlöskonto zuweisen');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Als Entwurf speichern' }));
    await within(dialog).findByText('Der lokale Rechnungsentwurf konnte nicht gespeichert werden.');
    expect(within(dialog).queryByText('Die Kreditorenaktion konnte nicht ausgeführt werden.')).toBeNull();
  });

  it('names the booking date outside the active year in place of the general refusal, beside its own text', async () => {
    const refusal = 'Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.';
    const repo = repository(EMPTY, {
      bookRevenueDirect: vi.fn(async () => {
        throw refusal;
      }),
    });
    const dialog = await openBooking(repo, 'Erlöskonto zuweisen', { startsOn: '2026-01-01', endsOn: '2026-12-31' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv buchen' }));
    await within(dialog).findByText(
      `Die WBS-Rechnung konnte nicht definitiv lokal gebucht werden. Das Buchungsdatum 14.03.2025 liegt ausserhalb des aktiven Geschäftsjahres (01.01.2026 – 31.12.2026).`,
    );
  });

  it('reports a list that could not be read after a booking as such, not as a failed booking', async () => {
    const repo = repository(EMPTY);
    const dialog = await openBooking(repo, 'Erlöskonto zuweisen');
    repo.listDocuments.mockRejectedValueOnce('Lokale Datenbank ist gesperrt.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv buchen' }));
    await within(dialog).findByText('Die Aktion wurde ausgeführt, die Liste konnte aber nicht aktualisiert werden.');
    expect(within(dialog).queryByText(/konnte nicht definitiv lokal gebucht werden/)).toBeNull();
    expect(within(dialog).getByRole('status').textContent).toBe('Die Rechnung wurde definitiv lokal gebucht.');
  });

  it('confirms a booked payment with its amount and what stays open', async () => {
    const repo = repository(posted(10000));
    const dialog = await openBooking(repo, 'Zahlung vorbereiten');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    fireEvent.click(within(within(dialog).getByRole('region', { name: 'Zahlungsquelle' })).getByRole('combobox'));
    fireEvent.click(within(dialog).getByRole('option', { name: '1020 – Bank' }));
    fireEvent.change(within(dialog).getByLabelText('Lokale Zahlung (CHF)'), { target: { value: '40' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zahlung definitiv erfassen' }));
    const notice = await within(dialog).findByText(/Die Zahlung über CHF.40\.00 wurde definitiv lokal erfasst\./);
    expect(notice.textContent).toMatch(/Offener Betrag: CHF.60\.00\.$/);
    expect(notice.getAttribute('role')).toBe('status');
  });

  it('shows a payment draft as it will be booked, and a draft given up leaves its values to be entered anew', async () => {
    const draft = { paymentDraftId: 'p1', salesDocumentId: 'sd1', amountCents: 2500, paymentDate: '2025-06-25', paymentAccountId: 'a1020', draftStatus: 'draft' };
    let current: WbsBookingStateRecord = { ...posted(10000), paymentDraft: draft };
    const repo = repository(current, {
      getBookingState: vi.fn(async () => current),
      discardPaymentDraft: vi.fn(async () => {
        current = posted(10000);
        return { ...draft, draftStatus: 'discarded' };
      }),
    });
    const dialog = await openBooking(repo, 'Zahlung vorbereiten');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    const facts = await within(dialog).findByLabelText('Zahlungsentwurf');
    expect(facts.textContent).toMatch(/^Zahlungsquelle1020 – BankZahlungsdatum25\.06\.25Lokale ZahlungCHF.25\.00$/);
    // Its values are booked as stored: nothing to edit beside them.
    expect(within(dialog).queryByLabelText('Zahlungsdatum')).toBeNull();
    expect(within(dialog).queryByRole('button', { name: 'Als Entwurf speichern' })).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zahlungsentwurf verwerfen' }));
    await within(dialog).findByText('Der lokale Zahlungsentwurf wurde verworfen. Die Zahlung kann neu erfasst werden.');
    expect(repo.discardPaymentDraft).toHaveBeenCalledWith('p1');
    expect((within(dialog).getByLabelText('Zahlungsdatum') as HTMLInputElement).value).toBe('2025-06-25');
    expect((within(dialog).getByLabelText('Lokale Zahlung (CHF)') as HTMLInputElement).value).toBe('25.00');
    expect(within(dialog).getByRole('button', { name: 'Als Entwurf speichern' })).toBeTruthy();
    expect(within(dialog).queryByRole('button', { name: 'Zahlung definitiv lokal erfassen' })).toBeNull();
  });

  it('a draft that can no longer be given up says why beside its own text', async () => {
    const draft = { paymentDraftId: 'p1', salesDocumentId: 'sd1', amountCents: 2500, paymentDate: '2025-06-25', paymentAccountId: 'a9999', draftStatus: 'draft' };
    const repo = repository({ ...posted(10000), paymentDraft: draft }, {
      discardPaymentDraft: vi.fn(async () => {
        throw 'Dieser Zahlungsentwurf ist nicht mehr offen: Er wurde bereits gebucht oder verworfen.';
      }),
    });
    const dialog = await openBooking(repo, 'Zahlung vorbereiten');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    // Its account is no payment source any more: said in words, not as an id.
    expect((await within(dialog).findByLabelText('Zahlungsentwurf')).textContent).toContain(
      'Das Konto des Entwurfs ist keine Zahlungsquelle mehr.',
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zahlungsentwurf verwerfen' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe(
      'Der lokale Zahlungsentwurf konnte nicht verworfen werden. Dieser Zahlungsentwurf ist nicht mehr offen: Er wurde bereits gebucht oder verworfen.',
    );
    expect(within(dialog).getByRole('button', { name: 'Zahlung definitiv lokal erfassen' })).toBeTruthy();
  });

  it('takes over a partial payment WBS reports, without saving it', async () => {
    const repo = repository({
      ...posted(10000),
      paymentObservation: { wbsStatus: 'PARTIAL_PAID', candidateAmountCents: 4000, paymentDate: '2025-05-20', observationKind: 'candidate' },
    });
    const dialog = await openBooking(repo, 'Zahlung vorbereiten');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    await within(dialog).findByText(/WBS meldet eine Teilzahlung über/);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Vorschlag übernehmen' }));
    expect((within(dialog).getByLabelText('Lokale Zahlung (CHF)') as HTMLInputElement).value).toBe('40.00');
    expect((within(dialog).getByLabelText('Zahlungsdatum') as HTMLInputElement).value).toBe('2025-05-20');
    expect(repo.savePaymentDraft).not.toHaveBeenCalled();
    expect(repo.bookPaymentDirect).not.toHaveBeenCalled();
  });

  it('marks the preview incomplete without a receivable account and keeps booking possible', async () => {
    const dialog = await openBooking(repository(EMPTY, { getReceivableAccount: vi.fn(async () => null) }), 'Erlöskonto zuweisen');
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Kontierung' }));
    await within(dialog).findByText('Bei dieser Buchhaltungsart entsteht beim Rechnungsbuchen keine separate Debitorenbuchung.');
    expect((within(dialog).getByRole('button', { name: 'Definitiv buchen' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('a reopened draft keeps its split until the user changes the account and books it', async () => {
    const draft = { revenueDraftId: 'r', salesDocumentId: 'sd1', wbsDocumentId: '1001', amountCents: 10000, currency: 'CHF', draftStatus: 'draft' };
    const OTHER = { accountId: 'a3400', label: '3400 – Beratung', kind: 'revenue' };
    const repo = repository({ ...EMPTY, revenueDraft: draft }, { listRevenueAccounts: vi.fn(async () => [REVENUE, OTHER]) });
    show(repo);
    fireEvent.click(await screen.findByText('R-2025-001'));
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
    await waitFor(() => expect(repo.getReceivableAccount).toHaveBeenCalled());
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Kontierung' }));
    await within(dialog).findByText(/Lokaler Rechnungsentwurf vorhanden/);
    expect(within(dialog).queryByLabelText('Betrag (CHF)')).toBeNull();
    expect(within(dialog).getByRole('button', { name: 'Rechnung definitiv lokal buchen' })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Kontierung ändern' }));
    await within(dialog).findByText('Die hier gewählte Kontierung ersetzt die des Entwurfs, sobald Sie definitiv buchen.');
    expect(within(dialog).queryByRole('button', { name: 'Als Entwurf speichern' })).toBeNull();
    fireEvent.click(within(within(dialog).getByRole('region', { name: 'Erlöskonto' })).getByRole('combobox'));
    fireEvent.click(within(dialog).getByRole('option', { name: '3400 – Beratung' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Definitiv buchen' }));
    await within(dialog).findByText(/Die Rechnung ist definitiv lokal gebucht/);
    expect(repo.bookRevenueDirect).toHaveBeenCalledWith({
      wbsDocumentId: '1001',
      bookingDate: '2025-03-14',
      lines: [{ accountId: 'a3400', amountCents: 10000 }],
    });
    expect(repo.finalizeRevenueDraft).not.toHaveBeenCalled();
  });

  it('posting a draft another screen already posted says so', async () => {
    const draft = { revenueDraftId: 'r', salesDocumentId: 's', wbsDocumentId: '1001', amountCents: 10000, currency: 'CHF', draftStatus: 'draft' };
    let calls = 0;
    const repo = repository(EMPTY, {
      getBookingState: vi.fn(async () => (calls++ === 0 ? { ...EMPTY, revenueDraft: draft } : EMPTY)),
    });
    show(repo);
    const row = (await screen.findByText('R-2025-001')).closest('tr')!;
    fireEvent.click(await within(row).findByRole('button', { name: 'Definitiv buchen' }));
    const confirm = await screen.findByRole('dialog', { name: 'Entwurf definitiv buchen?' });
    fireEvent.click(within(confirm).getByRole('button', { name: 'Definitiv buchen' }));
    await screen.findByText('Für diese Rechnung ist kein lokaler Erlösentwurf mehr vorhanden.');
    expect(repo.finalizeRevenueDraft).not.toHaveBeenCalled();
  });

  it('a draft row asks before it books and offers to change the coding instead', async () => {
    const draft = { revenueDraftId: 'r', salesDocumentId: 'sd1', wbsDocumentId: '1001', amountCents: 10000, currency: 'CHF', draftStatus: 'draft' };
    const repo = repository({ ...EMPTY, revenueDraft: draft });
    show(repo);
    const row = (await screen.findByText('R-2025-001')).closest('tr')!;
    fireEvent.click(await within(row).findByRole('button', { name: 'Definitiv buchen' }));
    const confirm = await screen.findByRole('dialog', { name: 'Entwurf definitiv buchen?' });
    expect(confirm.textContent).toMatch(/R-2025-001 über CHF.100\.00/);
    expect(repo.finalizeRevenueDraft).not.toHaveBeenCalled();
    fireEvent.click(within(confirm).getByRole('button', { name: 'Abbrechen' }));
    expect(screen.queryByRole('dialog', { name: 'Entwurf definitiv buchen?' })).toBeNull();
    expect(repo.finalizeRevenueDraft).not.toHaveBeenCalled();

    fireEvent.click(within(row).getByRole('button', { name: 'Definitiv buchen' }));
    fireEvent.click(
      within(await screen.findByRole('dialog', { name: 'Entwurf definitiv buchen?' })).getByRole('button', { name: 'Kontierung ändern' }),
    );
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
    // Opened on the coding tab with the form that replaces the draft's split.
    await within(dialog).findByText('Die hier gewählte Kontierung ersetzt die des Entwurfs, sobald Sie definitiv buchen.');
    expect(within(dialog).getByRole('tab', { name: 'Kontierung' }).getAttribute('aria-selected')).toBe('true');
    expect(repo.finalizeRevenueDraft).not.toHaveBeenCalled();
  });

  it('a booked invoice that WBS changed keeps its booking status, is flagged and names the road', async () => {
    const repo = repository(posted(10000), {
      listAccountingWorklist: vi.fn(async () => [
        { documentId: '1001', documentNumber: 'R-2025-001', customerName: 'K', documentDate: null, amountCents: 10000, currency: 'CHF', workflowStatus: 'wbs_change_review' },
      ]),
      getDocumentDetail: vi.fn(async () => ({ ...detailOf(INVOICE), wbsChangeRequiresReview: true })),
    });
    show(repo);
    const row = (await screen.findByText('R-2025-001')).closest('tr')!;
    await within(row).findByText('WBS-Änderung prüfen');
    // The WBS status and the local status both read "Offen".
    expect(within(row).getAllByText('Offen')).toHaveLength(2);
    expect(within(row).queryByText('Zu bearbeiten')).toBeNull();
    fireEvent.click(within(row).getByRole('button', { name: 'Änderung prüfen' }));
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
    await waitFor(() => expect(repo.getReceivableAccount).toHaveBeenCalled());
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Kontierung' }));
    expect(within(dialog).getByText(/bleibt bestehen, bis sie storniert ist/)).toBeTruthy();
  });

  it('an empty list of payment sources says which roles are missing and leads to them', async () => {
    const opened: string[] = [];
    const repo = repository(posted(10000), { listPaymentSources: vi.fn(async () => []) });
    render(
      <WbsDocumentsScreen
        mode="income"
        activeYear={null}
        repository={repo as never}
        sessionGeneration={1}
        tenantId="t1"
        focusDocumentId={null}
        onFocusConsumed={() => undefined}
        onOpenSettingsSection={(id) => opened.push(id)}
      />,
    );
    fireEvent.click(await screen.findByText('R-2025-001'));
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
    await waitFor(() => expect(repo.getReceivableAccount).toHaveBeenCalled());
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    const note = within(dialog).getByRole('note', { name: 'Kontorollen' });
    expect(note.textContent).toMatch(/Rolle «Bank», «Kasse» oder einer Verrechnungsrolle/);
    fireEvent.click(within(note).getByRole('button', { name: 'Kontenplan & Kontorollen öffnen' }));
    expect(opened).toEqual(['account-plan']);
  });

  it('a refused list of payment sources does not keep the invoice from opening', async () => {
    const repo = repository(
      { ...EMPTY, postedInvoice: { salesDocumentId: 'sd1', accountingMethod: 'cash_book', amountCents: 10000, remainingAmountCents: 10000 } },
      {
        listPaymentSources: vi.fn(async () => {
          throw 'Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.';
        }),
      },
    );
    show(repo);
    fireEvent.click(await screen.findByText('R-2025-001'));
    const dialog = await screen.findByRole('dialog', { name: 'WBS-Einnahme bearbeiten' });
    await waitFor(() => expect(repo.getReceivableAccount).toHaveBeenCalled());
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Zahlung' }));
    await within(dialog).findByText(/Für das Kassenbuch fehlt das Standardkonto «Kasse»/);
  });
});
