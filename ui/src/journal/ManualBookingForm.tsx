// The entry form: a manual booking in two-account mode or split into lines,
// saved as a draft or posted at once. The back end makes every real test;
// the form only decides whether its buttons may be used.
import { useState } from 'react';
import { BookingImpactPreview, FileChoice, Modal, bookingImpactLine, formatFileSize, formatMoney, readAmountInput } from '../kit';
import type { ImpactLine } from '../kit';
import { errorText } from '../errorText';
import {
  accountLabel,
  buildDraftInput,
  isBalanced,
  type BookingFormState,
  type ChartAccount,
  type JournalEntry,
  type SplitLine,
} from './journalLogic';
import type { JournalRepository } from './JournalScreen';

export interface StoredReceipt {
  attachmentId: string;
  originalFileName: string;
  plaintextSize: number;
}

const NO_PERMISSION =
  'Zum Erfassen oder Buchen ist eine gültige Online-Berechtigung erforderlich. Lokale Daten bleiben lesbar.';

export interface ManualBookingFormProps {
  initial: BookingFormState;
  /** The draft's receipts, read before the form opens (none for a new booking). */
  storedReceipts?: readonly StoredReceipt[];
  accounts: ChartAccount[];
  canBook: boolean;
  repository: JournalRepository;
  working: boolean;
  setWorking: (working: boolean) => void;
  onDone: (entry: JournalEntry, status: string) => void;
  onStatus?: (text: string) => void;
  onClose: () => void;
}

export function ManualBookingForm(props: ManualBookingFormProps) {
  const { accounts, canBook, repository, working } = props;
  const [form, setForm] = useState<BookingFormState>(props.initial);
  const [files, setFiles] = useState<File[]>([]);
  const [stored, setStored] = useState<StoredReceipt[]>(() => [...(props.storedReceipts ?? [])]);
  // Failures are shown inside the dialog, where the user is; the next action clears them.
  const [error, setError] = useState('');
  const draftId = form.draftId;
  const removeStored = async (receipt: StoredReceipt) => {
    if (!draftId) return;
    setError('');
    try {
      await repository.removeJournalDraftAttachment(draftId, receipt.attachmentId);
      setStored((list) => list.filter((r) => r.attachmentId !== receipt.attachmentId));
      props.onStatus?.('Anhang wurde aus dem Entwurf entfernt.');
    } catch (error) {
      setError(errorText(error, 'Anhang konnte nicht aus dem Entwurf entfernt werden.'));
    }
  };
  const importFiles = async (entryId: string) => {
    for (const file of files) await repository.importJournalAttachment(entryId, file.name, await file.arrayBuffer());
  };
  const bookable = accounts.filter((a) => a.isActive && a.isDirectlyBookable);
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const labelOf = (id: string) => (byId.get(id) ? accountLabel(byId.get(id)!) : 'Konto wählen');
  const balanced = isBalanced(form);
  const editing = form.draftId !== null;
  const set = (patch: Partial<BookingFormState>) => setForm((f) => ({ ...f, ...patch }));
  const setLine = (index: number, patch: Partial<SplitLine>) =>
    setForm((f) => ({ ...f, lines: f.lines.map((l, i) => (i === index ? { ...l, ...patch } : l)) }));

  const accountSelect = (label: string, value: string, onChange: (id: string) => void) => (
    <label className="field">
      <span>{label}</span>
      <select aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Konto wählen</option>
        {bookable.map((a) => (
          <option key={a.id} value={a.id}>
            {accountLabel(a)}
          </option>
        ))}
      </select>
    </label>
  );

  // A format error is shown next to its field.
  const lineAmountError = (text: string) => {
    const parsed = readAmountInput(text);
    return text.trim() !== '' && !parsed.ok ? parsed.error : '';
  };
  const typedAmount = readAmountInput(form.amount);
  const amountError = !form.split && !typedAmount.ok ? lineAmountError(form.amount) : '';

  const impacts: ImpactLine[] = [];
  if (balanced) {
    const add = (accountId: string, side: 'debit' | 'credit', amount: string) => {
      const account = byId.get(accountId);
      const parsed = readAmountInput(amount);
      if (!account || !parsed.ok) return;
      const line = bookingImpactLine(
        { accountId, kind: account.kind, number: account.number, name: account.name },
        side,
        parsed.value,
      );
      if (line) impacts.push(line);
    };
    if (form.split) form.lines.forEach((l) => add(l.accountId, l.side, l.amount));
    else {
      add(form.debitAccountId, 'debit', form.amount);
      add(form.creditAccountId, 'credit', form.amount);
    }
  }

  const run = async (post: boolean) => {
    setError('');
    if (!canBook) return setError(NO_PERMISSION);
    const built = buildDraftInput(form);
    if (!built.ok) return setError(built.error);
    props.setWorking(true);
    try {
      let entry: JournalEntry;
      if (post && !editing) {
        entry = (await repository.postNewJournalEntry(built.input, files)) as JournalEntry;
      } else {
        entry = (editing
          ? await repository.updateDraft(form.draftId!, built.input)
          : await repository.createDraft(built.input)) as JournalEntry;
        await importFiles(entry.id);
        if (post) entry = (await repository.post(entry.id)) as JournalEntry;
      }
      props.onDone(
        entry,
        post
          ? 'Buchung wurde definitiv gebucht. Betrag, Datum und Kontierung bleiben unveränderbar.'
          : editing
            ? 'Buchungsentwurf wurde lokal verschlüsselt aktualisiert.'
            : 'Ausgeglichener Buchungsentwurf wurde lokal verschlüsselt gespeichert.',
      );
    } catch (failure) {
      setError(
        errorText(
          failure,
          post
            ? 'Buchung konnte nicht definitiv gebucht werden.'
            : editing
              ? 'Buchungsentwurf konnte nicht aktualisiert werden.'
              : 'Buchungsentwurf konnte nicht gespeichert werden.',
        ),
      );
    } finally {
      props.setWorking(false);
    }
  };

  const disabled = working || !canBook;
  const footer = (
    <div className="modal-footer">
      <p>
        {canBook
          ? 'Definitive Buchungen sperren Betrag, Datum und Kontierung. Titel, Referenz und Notiz können im offenen Geschäftsjahr nachvollziehbar korrigiert werden.'
          : 'Lokale Daten sind lesbar; zum Bearbeiten ist eine gültige Berechtigung nötig.'}
      </p>
      <button type="button" onClick={props.onClose}>
        Abbrechen
      </button>
      <button type="button" disabled={disabled} onClick={() => void run(false)}>
        {editing ? 'Entwurf aktualisieren' : 'Als Entwurf speichern'}
      </button>
      <button
        type="submit"
        form="manual-booking-form"
        className="primary"
        data-tone="primary"
        disabled={disabled || !balanced}
      >
        {working ? 'Wird gebucht …' : 'Definitiv buchen'}
      </button>
    </div>
  );

  return (
    <Modal
      title={editing ? 'Entwurf bearbeiten' : 'Neue Buchung erfassen'}
      onClose={props.onClose}
      footer={footer}
      error={error}
    >
      <form
        id="manual-booking-form"
        onSubmit={(e) => {
          e.preventDefault();
          void run(true);
        }}
      >
        <p>Erfassen Sie eine ausgeglichene Buchung. Die fachliche Prüfung erfolgt weiterhin nativ beim Speichern und Buchen.</p>
        <section aria-label="Beleg / Anhänge">
          <h3>Beleg / Anhänge</h3>
          <p>PDF, JPG oder PNG. Anhänge werden beim Speichern des Entwurfs direkt lokal verschlüsselt abgelegt.</p>
          <FileChoice
            multiple
            aria-label="Belege wählen"
            accept="application/pdf,image/jpeg,image/png,.pdf,.jpg,.jpeg,.png"
            onChange={(e) => {
              const chosen = Array.from(e.target.files ?? []);
              setFiles((list) => [...list, ...chosen]);
              e.target.value = '';
            }}
          />
          <ul>
            {stored.map((r) => (
              <li key={r.attachmentId}>
                {r.originalFileName} · {formatFileSize(r.plaintextSize)}
                {canBook && (
                  <button type="button" onClick={() => void removeStored(r)}>
                    Entfernen
                  </button>
                )}
              </li>
            ))}
            {files.map((file, index) => (
              <li key={`${file.name}-${index}`}>
                {file.name} · {formatFileSize(file.size)}
                <button type="button" onClick={() => setFiles((list) => list.filter((_, i) => i !== index))}>
                  Entfernen
                </button>
              </li>
            ))}
          </ul>
        </section>
        <label className="field">
          <span>Datum</span>
          <input type="date" required value={form.bookedOn} onChange={(e) => set({ bookedOn: e.target.value })} />
        </label>
        {!form.split && (
          <label className="field">
            <span>Betrag CHF</span>
            <input
              required
              placeholder="0.00"
              value={form.amount}
              aria-invalid={amountError !== ''}
              aria-describedby={amountError !== '' ? 'manual-booking-amount-error' : undefined}
              onChange={(e) => set({ amount: e.target.value })}
            />
            {amountError !== '' ? (
              <small className="manual-booking-field-error" id="manual-booking-amount-error" role="alert">
                {amountError}
              </small>
            ) : null}
          </label>
        )}
        <label className="field">
          <span>Buchungstext</span>
          <input
            required
            placeholder="z. B. Büromaterial"
            value={form.description}
            onChange={(e) => set({ description: e.target.value })}
          />
        </label>
        {!form.split ? (
          <>
            {accountSelect('Sollkonto', form.debitAccountId, (id) => set({ debitAccountId: id }))}
            {accountSelect('Habenkonto', form.creditAccountId, (id) => set({ creditAccountId: id }))}
            <button
              type="button"
              onClick={() =>
                set({
                  split: true,
                  lines: [
                    { side: 'debit', accountId: form.debitAccountId, amount: form.amount },
                    { side: 'credit', accountId: form.creditAccountId, amount: form.amount },
                  ],
                })
              }
            >
              Buchung aufteilen
            </button>
          </>
        ) : (
          <div className="split-lines">
            {form.lines.map((line, index) => (
              <div className="split-line" key={index}>
                <label className="field">
                  <span>Seite</span>
                  <select
                    value={line.side}
                    onChange={(e) => setLine(index, { side: e.target.value as SplitLine['side'] })}
                  >
                    <option value="debit">Soll</option>
                    <option value="credit">Haben</option>
                  </select>
                </label>
                {accountSelect('Konto', line.accountId, (id) => setLine(index, { accountId: id }))}
                <label className="field">
                  <span>Betrag CHF</span>
                  <input
                    value={line.amount}
                    aria-invalid={lineAmountError(line.amount) !== ''}
                    onChange={(e) => setLine(index, { amount: e.target.value })}
                  />
                  {lineAmountError(line.amount) !== '' ? (
                    <small className="manual-booking-field-error" role="alert">
                      {lineAmountError(line.amount)}
                    </small>
                  ) : null}
                </label>
                {form.lines.length > 2 && (
                  <button type="button" onClick={() => set({ lines: form.lines.filter((_, i) => i !== index) })}>
                    Entfernen
                  </button>
                )}
              </div>
            ))}
            <button
              type="button"
              onClick={() => set({ lines: [...form.lines, { side: 'debit', accountId: '', amount: '' }] })}
            >
              Weitere Position hinzufügen
            </button>
          </div>
        )}
        <label className="field">
          <span>Referenz (optional)</span>
          <input
            placeholder="Beleg- oder Vorgangsnummer"
            value={form.reference}
            onChange={(e) => set({ reference: e.target.value })}
          />
        </label>
        <label className="field">
          <span>Notiz (optional)</span>
          <input placeholder="Nur lokal gespeichert" value={form.note} onChange={(e) => set({ note: e.target.value })} />
        </label>
        <section aria-label="Buchungsvorschau">
          <h3>Buchungsvorschau</h3>
          {!form.split ? (
            <p>
              Soll: {labelOf(form.debitAccountId)} · Haben: {labelOf(form.creditAccountId)} ·{' '}
              {form.amount.trim() === '' ? 'Betrag eingeben' : typedAmount.ok ? formatMoney(typedAmount.value) : 'Betrag prüfen'}
            </p>
          ) : (
            <>
              {form.lines.map((line, index) => {
                const parsed = readAmountInput(line.amount);
                return (
                  <p key={index}>
                    {line.side === 'debit' ? 'Soll' : 'Haben'}: {labelOf(line.accountId)}{' '}
                    {parsed.ok ? line.amount : 'Betrag prüfen'}
                  </p>
                );
              })}
              {(() => {
                const total = (side: 'debit' | 'credit') =>
                  form.lines
                    .filter((l) => l.side === side)
                    .reduce((sum, l) => {
                      const parsed = readAmountInput(l.amount);
                      return parsed.ok ? sum + parsed.value : sum;
                    }, 0);
                const debit = total('debit');
                const credit = total('credit');
                return (
                  <p>
                    Soll total: {formatMoney(debit)} · Haben total: {formatMoney(credit)} · Differenz:{' '}
                    {formatMoney(Math.abs(debit - credit))}
                  </p>
                );
              })()}
            </>
          )}
          <p>{balanced ? 'Ausgeglichen' : 'Kontierung vervollständigen'}</p>
          <BookingImpactPreview
            impacts={impacts}
            incompleteReason={
              balanced && impacts.length > 0 ? undefined : 'Kontierung vervollständigen, um die Kontenwirkung zu sehen.'
            }
          />
        </section>
      </form>
    </Modal>
  );
}
