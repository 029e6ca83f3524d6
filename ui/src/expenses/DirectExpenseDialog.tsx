import { useContext, useState } from 'react';
import { BookingImpactPreview, readAmountInput, AmountInput } from '../kit';
import { BookingWorkflowModal } from '../journal/BookingWorkflowModal';
import { SupplierChooser } from '../creditors/SupplierChooser';
import { AccountChoice } from '../payments/AccountChoice';
import { accountLabel, bookableAccounts, trimmedOrAbsent } from '../payments/paymentForms';
import { DialogNotices } from './DialogNotices';
import { RoleHint, RoleHintContext } from './RoleHint';
import { PICKER_TEXTS, accountsWithRole } from './roleHints';
import { draftAmountText, impactLines, previewAmount } from './expenseForms';
import { DeleteDraftButton, DraftFooter } from './DraftControls';
import { ReceiptsPanel } from './ReceiptsPanel';
import { useExpenseDraft } from './useExpenseDraft';
import type { ExpenseDraftHandlers } from './useExpenseDraft';
import type { DirectExpenseForm } from '../repositories/creditorRequests';
import type { CreditorDraftItem } from './worklistRows';


export interface DirectFields {
  supplierId: string;
  date: string;
  amount: string;
  description: string;
  reference: string;
  note: string;
  expenseAccountId: string;
  paymentAccountId: string;
}

export const DIRECT_TEXTS = {
  required: 'Lieferant, Datum, Betrag, Beschreibung, Aufwand / Anlage und Bezahlt über sind erforderlich.',
  saveFailed: 'Direkt bezahlte Ausgabe konnte nicht gespeichert werden.',
  bookFailed: 'Direkt bezahlte Ausgabe konnte nicht definitiv gebucht werden.',
  savedNew: 'Entwurf mit verschlüsselten Anhängen gespeichert.',
  updated: 'Entwurf wurde aktualisiert.',
  deleted: 'Entwurf und zugehörige Anhänge wurden kontrolliert gelöscht.',
  closeRefused: 'Der gespeicherte Entwurf kann erst nach Abschluss oder kontrolliertem Löschen geschlossen werden.',
  impactNote: 'Wähle Aufwand / Anlage und Bezahlt über, damit die Kontenwirkung vollständig angezeigt wird.',
} as const;

export function emptyDirectFields(): DirectFields {
  return { supplierId: '', date: '', amount: '', description: '', reference: '', note: '', expenseAccountId: '', paymentAccountId: '' };
}

export function directFieldsFromDraft(draft: CreditorDraftItem): DirectFields {
  return {
    supplierId: draft.supplierId ?? '',
    date: draft.documentDate ?? '',
    amount: draftAmountText(draft.totalMinor),
    description: draft.description ?? '',
    reference: draft.reference ?? '',
    note: draft.note ?? '',
    expenseAccountId: draft.lines?.[0]?.accountId ?? '',
    paymentAccountId: draft.paymentAccountId ?? '',
  };
}

/** The direct expense input of the repository's builder, or the refusal to show. */
export function directExpenseForm(fields: DirectFields): DirectExpenseForm | string {
  const description = fields.description.trim();
  if (
    !fields.supplierId ||
    !fields.date ||
    fields.amount.trim() === '' ||
    !description ||
    !fields.expenseAccountId ||
    !fields.paymentAccountId
  ) {
    return DIRECT_TEXTS.required;
  }
  const amount = readAmountInput(fields.amount);
  if (!amount.ok) return amount.error;
  return {
    supplier: { kind: 'existing', contactId: fields.supplierId },
    documentDate: fields.date,
    description,
    reference: trimmedOrAbsent(fields.reference),
    note: trimmedOrAbsent(fields.note),
    totalMinor: amount.value,
    paymentAccountId: fields.paymentAccountId,
    lines: [{ accountId: fields.expenseAccountId, amountMinor: amount.value }],
  };
}

export interface DirectExpenseDialogProps extends ExpenseDraftHandlers<DirectExpenseForm> {
  /** A saved direct expense draft to continue, or none for a new one. */
  draft?: CreditorDraftItem | null;
  suppliers: unknown;
  accounts: unknown;
  onCreateSupplier: (displayName: string) => Promise<unknown>;
  onClose: () => void;
}

/** "Direkt bezahlte Ausgabe": an expense already paid, captured with its receipts and booked. */
export function DirectExpenseDialog(props: DirectExpenseDialogProps) {
  const [fields, setFields] = useState<DirectFields>(() => (props.draft ? directFieldsFromDraft(props.draft) : emptyDirectFields()));
  const draft = useExpenseDraft({
    draftId: props.draft?.documentId,
    handlers: props,
    texts: DIRECT_TEXTS,
    build: () => directExpenseForm(fields),
    onCleared: () => setFields(emptyDirectFields()),
    importTogether: true,
  });
  const { saved, editing, running } = draft;

  const { roles, method } = useContext(RoleHintContext);
  const bookable = bookableAccounts(props.accounts);
  // Each picker offers what its booking accepts: a paying account with the
  // role "Bank", and under the income/expense method an expense account with
  // the role "Aufwand".
  const expenseOffered = method === 'income_expense' ? accountsWithRole(bookable, roles, ['expense']) : bookable;
  const paymentOffered = accountsWithRole(bookable, roles, ['bank']);
  const expenseAccount = bookable.find((a) => a.id === fields.expenseAccountId);
  const paymentAccount = bookable.find((a) => a.id === fields.paymentAccountId);
  const impacts = impactLines(expenseAccount, paymentAccount, previewAmount(fields.amount));
  const locked = running || (saved && !editing);
  const set = (patch: Partial<DirectFields>) => setFields((f) => ({ ...f, ...patch }));

  const closeAndClear = () => {
    draft.clear();
    props.onClose();
  };

  // A saved draft that is being changed stays open until it is saved, booked
  // or deleted; anything else closes and leaves the dialog empty.
  const close = () => {
    if (running) return;
    if (saved && editing) {
      draft.setError(DIRECT_TEXTS.closeRefused);
      return;
    }
    closeAndClear();
  };

  const submit = () => {
    if (!saved) void draft.bookDirect(props.onClose);
    else if (editing) void draft.save();
    else void draft.finalize(closeAndClear);
  };

  const notices = <DialogNotices error={draft.error} notice={draft.notice} />;
  const general = (
    <>
      {notices}
      <RoleHint error={draft.error} needs={[
          { kind: 'expense-role', accountId: fields.expenseAccountId },
          { kind: 'bank-role', accountId: fields.paymentAccountId },
        ]} />
      <form
        id="direct-expense-form"
        className="expense-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <SupplierChooser
          suppliers={props.suppliers}
          value={fields.supplierId}
          onChange={(supplierId) => set({ supplierId })}
          onCreate={props.onCreateSupplier}
          disabled={locked}
          onNotice={draft.setNotice}
          onError={draft.setError}
        />
        <fieldset disabled={locked}>
          <label className="field">
            <span>Datum *</span>
            <input type="date" value={fields.date} onChange={(e) => set({ date: e.target.value })} />
          </label>
          <label className="field">
            <span>Betrag (CHF) *</span>
            <AmountInput label="Betrag (CHF) *" placeholder="0.00" value={fields.amount} onChange={(amount) => set({ amount })} />
          </label>
          <label className="field expense-form-wide">
            <span>Beschreibung *</span>
            <input placeholder="z. B. Büromaterial" value={fields.description} onChange={(e) => set({ description: e.target.value })} />
          </label>
          <label className="field">
            <span>Referenz</span>
            <input value={fields.reference} onChange={(e) => set({ reference: e.target.value })} />
          </label>
          <label className="field">
            <span>Notiz</span>
            <input value={fields.note} onChange={(e) => set({ note: e.target.value })} />
          </label>
          <AccountChoice
            label="Aufwand / Anlage"
            accounts={expenseOffered}
            selected={expenseAccount}
            onSelect={(expenseAccountId) => set({ expenseAccountId })}
          />
          {expenseOffered.length < bookable.length ? <p className="expense-picker-hint">{PICKER_TEXTS.expense}</p> : null}
          <AccountChoice
            label="Bezahlt über"
            accounts={paymentOffered}
            selected={paymentAccount}
            onSelect={(paymentAccountId) => set({ paymentAccountId })}
          />
          {paymentOffered.length < bookable.length ? <p className="expense-picker-hint">{PICKER_TEXTS.bank}</p> : null}
        </fieldset>
        <BookingImpactPreview
          impacts={impacts}
          incompleteReason={expenseAccount && paymentAccount ? undefined : DIRECT_TEXTS.impactNote}
        />
      </form>
    </>
  );

  const payment = (
    <>
      {notices}
      <p>Die Ausgabe wurde direkt bezahlt. Der Zahlungsnachweis wird nach der definitiven Buchung zusammen mit der Ausgabe erfasst.</p>
      <p>Bezahlt über: {paymentAccount ? accountLabel(paymentAccount) : 'Noch kein Zahlungskonto ausgewählt'}.</p>
    </>
  );

  const receipts = (
    <>
      {notices}
      <ReceiptsPanel
        hint="PDF, JPG oder PNG werden lokal verschlüsselt gespeichert."
        chosen={draft.files}
        stored={draft.stored}
        disabled={running}
        onChoose={draft.choose}
        onRemove={draft.removeChosen}
      />
    </>
  );

  const history = (
    <>
      {notices}
      <p>{saved ? 'Entwurf lokal gespeichert; noch nicht definitiv gebucht.' : 'Neuer Entwurf; noch nicht gespeichert.'}</p>
      <p>
        Die definitive Buchung erfasst die bereits bezahlte Ausgabe. Definitive Buchungen werden nur über Storno korrigiert; ihr
        Status bleibt in der Ausgabenübersicht sichtbar.
      </p>
      {saved ? <DeleteDraftButton draft={draft} /> : null}
    </>
  );

  return (
    <BookingWorkflowModal
      title="Direkt bezahlte Ausgabe"
      status={{ label: 'Entwurf', tone: 'neutral' }}
      onClose={close}
      footer={<DraftFooter draft={draft} onCancel={close} onSubmit={submit} finalizing="Wird gebucht …" />}
      tabs={[
        { id: 'direct-general', label: 'Allgemein', content: general },
        { id: 'direct-payment', label: 'Zahlung', content: payment },
        { id: 'direct-receipts', label: 'Belege', content: receipts },
        { id: 'direct-history', label: 'Verlauf', content: history },
      ]}
    />
  );
}
