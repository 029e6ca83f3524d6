import { useContext, useEffect, useMemo, useState } from 'react';
import { BookingImpactPreview, formatMoney, readAmountInput, AmountInput } from '../kit';
import { BookingWorkflowModal } from '../journal/BookingWorkflowModal';
import { AccountChoice } from '../payments/AccountChoice';
import { bookableAccounts } from '../payments/paymentForms';
import { DialogNotices } from './DialogNotices';
import { draftAmountText, impactLines, previewAmount } from './expenseForms';
import { DeleteDraftButton, DraftFooter } from './DraftControls';
import { ReceiptsPanel } from './ReceiptsPanel';
import { RoleHint, RoleHintContext } from './RoleHint';
import { CLEARING_ROLES, PICKER_TEXTS, ROLE_HINT_TEXTS, accountsWithRole, clearingFirst, hasClearingRole } from './roleHints';
import { useExpenseDraft } from './useExpenseDraft';
import type { ExpenseDraftHandlers } from './useExpenseDraft';
import type { PrivateExpenseForm } from '../repositories/creditorRequests';
import { privateExpenseStatus } from './worklistRows';
import type { CreditorDraftItem, PrivateExpenseItem } from './worklistRows';


export interface PrivateFields {
  date: string;
  amount: string;
  description: string;
  expenseAccountId: string;
  clearingAccountId: string;
}

/** What a closed new dialog keeps for the next one. */
export interface PrivateMemory {
  fields: PrivateFields;
  files: File[];
}

export const PRIVATE_TEXTS = {
  required: 'Datum, Betrag, Beschreibung, Aufwandskonto und Verrechnungskonto sind erforderlich.',
  saveFailed: 'Private Auslage konnte nicht als Entwurf gespeichert werden.',
  bookFailed: 'Private Auslage konnte nicht definitiv erfasst werden.',
  savedNew: 'Private Auslage und allfällige Anhänge wurden lokal verschlüsselt als Entwurf gespeichert.',
  updated: 'Entwurf wurde aktualisiert.',
  draftKept: ' Der Entwurf bleibt für kontrolliertes Löschen oder einen erneuten Anhangimport geöffnet.',
  finalJournal: 'Private Auslage wurde definitiv erfasst. Die spätere Rückerstattung erzeugt keinen zweiten Aufwand.',
  finalOther: 'Private Auslage wurde gemäss der aktiven Buchhaltungsart definitiv erfasst.',
  deleted: 'Entwurf und zugehörige lokale Anhänge wurden kontrolliert gelöscht.',
  attachmentAdded: 'Anhang wurde lokal verschlüsselt ergänzt.',
  closeRefused: 'Der gespeicherte Entwurf kann erst nach Abschluss oder kontrolliertem Löschen geschlossen werden.',
  impactNote: 'Wähle Aufwands- und Verrechnungskonto, damit die Kontenwirkung vollständig angezeigt wird.',
} as const;

export function emptyPrivateFields(): PrivateFields {
  return { date: '', amount: '', description: '', expenseAccountId: '', clearingAccountId: '' };
}

export function privateFieldsFromDraft(draft: CreditorDraftItem): PrivateFields {
  return {
    date: draft.documentDate ?? '',
    amount: draftAmountText(draft.totalMinor),
    description: draft.reference ?? '',
    expenseAccountId: draft.lines?.[0]?.accountId ?? '',
    clearingAccountId: draft.clearingAccountId ?? '',
  };
}

/** The private expense input of the repository's builder, or the refusal to show. */
export function privateExpenseForm(fields: PrivateFields): PrivateExpenseForm | string {
  const description = fields.description.trim();
  if (!fields.date || fields.amount.trim() === '' || !description || !fields.expenseAccountId || !fields.clearingAccountId) {
    return PRIVATE_TEXTS.required;
  }
  const amount = readAmountInput(fields.amount);
  if (!amount.ok) return amount.error;
  return {
    reference: description,
    documentDate: fields.date,
    totalMinor: amount.value,
    clearingAccountId: fields.clearingAccountId,
    lines: [{ accountId: fields.expenseAccountId, amountMinor: amount.value }],
  };
}

export interface PrivateExpenseDialogProps extends ExpenseDraftHandlers<PrivateExpenseForm> {
  /** A saved private expense draft to continue, or none for a new one. */
  draft?: CreditorDraftItem | null;
  /** The values of the last new dialog that was closed. */
  memory?: PrivateMemory | null;
  accounts: unknown;
  /** The private expense worklist, for the status of the booked expense. */
  privateExpenses: PrivateExpenseItem[];
  /** A text from outside the dialog (the reimbursement), shown as its status. */
  notice?: { text: string; id: number } | null;
  onReimburse: (expense: PrivateExpenseItem) => void;
  /** Closed; a new dialog hands over what it keeps for the next one. */
  onClose: (memory: PrivateMemory | null) => void;
  /** What a new, unsaved dialog holds, after each change (kept when the page is left). */
  onMemory?: (memory: PrivateMemory) => void;
}

/** "Private Auslage erfassen": a private expense from capture through booking to its reimbursement. */
export function PrivateExpenseDialog(props: PrivateExpenseDialogProps) {
  const [fields, setFields] = useState<PrivateFields>(() =>
    props.draft ? privateFieldsFromDraft(props.draft) : props.memory?.fields ?? emptyPrivateFields(),
  );
  const [final, setFinal] = useState(false);
  const draft = useExpenseDraft({
    draftId: props.draft?.documentId,
    initialFiles: props.draft ? [] : props.memory?.files,
    handlers: props,
    texts: PRIVATE_TEXTS,
    build: () => privateExpenseForm(fields),
    onCleared: () => {
      setFields(emptyPrivateFields());
      setFinal(false);
    },
  });
  const { documentId, saved, editing, running, files } = draft;

  useEffect(() => {
    if (props.notice?.text) draft.setNotice(props.notice.text);
    // Only a new text from outside.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.notice]);

  const { roles, method } = useContext(RoleHintContext);
  const { onMemory } = props;
  useEffect(() => {
    if (!saved && !final) onMemory?.({ fields, files });
  }, [fields, files, saved, final, onMemory]);

  const bookable = bookableAccounts(props.accounts);
  // Only accounts with a clearing role: a private expense is booked only on one of them.
  const clearingOffered = useMemo(() => clearingFirst(accountsWithRole(bookable, roles, CLEARING_ROLES), roles), [bookable, roles]);
  // Under the income/expense method an expense is booked only on an account with the role "Aufwand".
  const expenseOffered = useMemo(
    () => (method === 'income_expense' ? accountsWithRole(bookable, roles, ['expense']) : bookable),
    [bookable, roles, method],
  );
  const clearingMarked = useMemo(
    () => new Set(bookable.filter((a) => hasClearingRole(roles?.find((r) => r.id === a.id))).map((a) => a.id)),
    [bookable, roles],
  );
  const expenseAccount = bookable.find((a) => a.id === fields.expenseAccountId);
  const clearingAccount = bookable.find((a) => a.id === fields.clearingAccountId);
  const impacts = impactLines(expenseAccount, clearingAccount, previewAmount(fields.amount));
  const locked = running || final || (saved && !editing);
  const set = (patch: Partial<PrivateFields>) => setFields((f) => ({ ...f, ...patch }));
  const row = final && documentId ? props.privateExpenses.find((e) => e.documentId === documentId) : undefined;
  const totalMinor = row?.totalMinor ?? previewAmount(fields.amount);
  const outstandingMinor = row?.outstandingMinor ?? totalMinor;
  const status = final ? privateExpenseStatus({ totalMinor, outstandingMinor }) : { label: 'Entwurf', tone: 'neutral' as const };

  const finalize = () =>
    draft.finalize((answer) => {
      setFinal(true);
      const outcome = answer && typeof answer === 'object' ? (answer as { outcome?: unknown }).outcome : undefined;
      draft.setNotice(outcome === 'journal' ? PRIVATE_TEXTS.finalJournal : PRIVATE_TEXTS.finalOther);
    });

  // A saved draft that is being changed stays open until it is saved, booked
  // or deleted; everything else closes (a new dialog keeps its values).
  const close = () => {
    if (running) return;
    if (saved && !final && editing) {
      draft.setError(PRIVATE_TEXTS.closeRefused);
      return;
    }
    props.onClose(saved || final ? null : { fields, files });
  };

  const submit = () => {
    if (!saved) void draft.bookDirect(() => props.onClose(null));
    else if (editing) void draft.save();
    else void finalize();
  };

  const notices = <DialogNotices error={draft.error} notice={draft.notice} />;
  const general = (
    <>
      {notices}
      <RoleHint error={draft.error} needs={[
          { kind: 'expense-role', accountId: fields.expenseAccountId },
          { kind: 'clearing', accountId: fields.clearingAccountId },
        ]} />
      <form
        id="private-expense-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <fieldset disabled={locked}>
          <label className="field">
            <span>Datum</span>
            <input type="date" value={fields.date} onChange={(e) => set({ date: e.target.value })} />
          </label>
          <label className="field">
            <span>Betrag (CHF)</span>
            <AmountInput label="Betrag (CHF)" placeholder="0.00" value={fields.amount} onChange={(amount) => set({ amount })} />
          </label>
          <label className="field expense-form-wide">
            <span>Beschreibung</span>
            <input placeholder="z. B. Büromaterial" value={fields.description} onChange={(e) => set({ description: e.target.value })} />
          </label>
          <AccountChoice
            label="Aufwandskonto"
            accounts={expenseOffered}
            selected={expenseAccount}
            onSelect={(expenseAccountId) => set({ expenseAccountId })}
          />
          {expenseOffered.length < bookable.length ? <p className="expense-picker-hint">{PICKER_TEXTS.expense}</p> : null}
          <AccountChoice
            label="Bezahlt durch / Verrechnung über"
            accounts={clearingOffered}
            selected={clearingAccount}
            onSelect={(clearingAccountId) => set({ clearingAccountId })}
            markedIds={clearingMarked}
            markText={ROLE_HINT_TEXTS.clearingMark}
          />
          {clearingOffered.length < bookable.length ? <p className="expense-picker-hint">{PICKER_TEXTS.clearing}</p> : null}
        </fieldset>
        <BookingImpactPreview
          impacts={impacts}
          incompleteReason={expenseAccount && clearingAccount ? undefined : PRIVATE_TEXTS.impactNote}
        />
      </form>
    </>
  );

  const payment = (
    <>
      {notices}
      {final ? (
        <>
          <p>Private Auslage definitiv gebucht. Die spätere Rückerstattung erzeugt keinen zweiten Aufwand.</p>
          <dl className="expense-summary">
            <dt>Zurückerstattet</dt>
            <dd className="amount-value">{formatMoney(totalMinor - outstandingMinor)}</dd>
            <dt>Noch offen</dt>
            <dd className="amount-value">{formatMoney(outstandingMinor)}</dd>
          </dl>
        </>
      ) : (
        <p>Die Rückerstattung folgt nach der definitiven Buchung der privaten Auslage.</p>
      )}
    </>
  );

  const receipts = (
    <>
      {notices}
      <ReceiptsPanel
        hint="PDF, JPG oder PNG. Anhänge werden nur dem lokalen Entwurf zugeordnet und verschlüsselt gespeichert."
        chosen={files}
        stored={draft.stored}
        disabled={running || final}
        onChoose={draft.choose}
        onRemove={draft.removeChosen}
      />
    </>
  );

  const history = (
    <>
      {notices}
      <p>
        {final
          ? 'Private Auslage definitiv gebucht.'
          : saved
            ? 'Entwurf lokal gespeichert; noch nicht definitiv gebucht.'
            : 'Neuer Entwurf; noch nicht gespeichert.'}
      </p>
      <p>
        Rückerstattungen und Stornos bleiben in der bestehenden Ausgabenübersicht nachvollziehbar. Definitive Buchungen werden
        nur über Storno korrigiert.
      </p>
      {saved && !final ? <DeleteDraftButton draft={draft} /> : null}
    </>
  );

  const reimbursable = final && row && row.outstandingMinor > 0 ? row : null;
  const footer = final ? (
    <>
      {reimbursable ? (
        <button type="button" onClick={() => props.onReimburse(reimbursable)} disabled={running}>
          Rückerstattung erfassen
        </button>
      ) : null}
      <button type="button" onClick={close} disabled={running}>
        Schliessen
      </button>
    </>
  ) : (
    <DraftFooter draft={draft} onCancel={close} onSubmit={submit} finalizing="Wird erfasst …" />
  );

  return (
    <BookingWorkflowModal
      title="Private Auslage erfassen"
      status={status}
      onClose={close}
      footer={footer}
      tabs={[
        { id: 'private-general', label: 'Allgemein', content: general },
        { id: 'private-payment', label: 'Zahlung', content: payment },
        { id: 'private-receipts', label: 'Belege', content: receipts },
        { id: 'private-history', label: 'Verlauf', content: history },
      ]}
    />
  );
}
