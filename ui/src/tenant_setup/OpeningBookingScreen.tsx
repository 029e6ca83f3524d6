import './tenantSetup.css';
import { useState } from 'react';
import type { FormEvent } from 'react';
import { useRunAction } from '../frame/runAction';
import { useModuleData } from '../frame/useModuleData';
import type { OpeningBookingScreenProps } from '../frame/moduleSlots';
import { PageHeader } from '../kit/PageHeader';
import { formatMoney, parseMoneyInput } from '../kit/money';
import { Notice } from '../kit/Notice';
import { parseOpeningBalance } from '../cash_book/cashBook';

// The opening balances of a newly set-up tenant, booked as one entry on the
// first day of the fiscal year. Submitting is possible only once debit and
// credit match to the Rappen; the back end tests the same again.

interface Account {
  id: string;
  number: string;
  name: string;
  isActive?: boolean;
  isDirectlyBookable?: boolean;
  kind?: string;
}

// Opening balances stand on balance-sheet accounts only; an account whose
// kind the answer leaves out stays offered.
const BALANCE_SHEET_KINDS = new Set(['asset', 'liability', 'equity']);
const onBalanceSheet = (a: Account) => typeof a.kind !== 'string' || BALANCE_SHEET_KINDS.has(a.kind);

interface LineForm {
  key: number;
  accountId: string;
  debit: string;
  credit: string;
}

/** The accounting repository methods this screen calls. */
export interface OpeningBookingRepository {
  getAccounts: () => Promise<unknown>;
  completeOpeningBookingSetup: (lines: unknown[]) => Promise<unknown>;
}

const TEXT = {
  title: 'Eröffnungsbuchung',
  intro: 'Die Anfangsbestände des ersten Geschäftsjahres erfassen. Soll und Haben müssen übereinstimmen.',
  account: 'Konto',
  accountPlaceholder: 'Konto wählen',
  debit: 'Soll',
  credit: 'Haben',
  addLine: 'Zeile hinzufügen',
  removeLine: 'Zeile entfernen',
  totals: 'Summen',
  difference: 'Differenz',
  submit: 'Eröffnungsbuchung erfassen',
  submitting: 'Wird gebucht …',
  accountsFailed: 'Die Konten konnten nicht geladen werden.',
  failed: 'Die Eröffnungsbuchung konnte nicht gespeichert werden.',
  lineIncomplete: 'Jede Zeile mit Betrag braucht ein Konto und einen Betrag entweder im Soll oder im Haben.',
  balanceSheetOnly:
    'Angeboten werden die Bilanzkonten (Aktiven, Fremdkapital, Eigenkapital): Eröffnungssalden werden nur auf solche Konten gebucht, Ertrags- und Aufwandskonten beginnen jedes Jahr bei null.',
};

type Parsed = { ok: true; debitMinor: number; creditMinor: number } | { ok: false; error: string };

function parseAmount(text: string): { ok: true; value: number } | { ok: false; error: string } {
  if (text.trim() === '') return { ok: true, value: 0 };
  return parseMoneyInput(text);
}

function parseLine(line: LineForm): Parsed {
  const debit = parseAmount(line.debit);
  if (!debit.ok) return debit;
  const credit = parseAmount(line.credit);
  if (!credit.ok) return credit;
  return { ok: true, debitMinor: debit.value, creditMinor: credit.value };
}

let nextKey = 1;
function emptyLine(): LineForm {
  return { key: nextKey++, accountId: '', debit: '', credit: '' };
}

function repositoryOf(value: unknown): OpeningBookingRepository {
  return value as OpeningBookingRepository;
}

export function OpeningBookingScreen({ repository, onComplete, accountingMethod }: OpeningBookingScreenProps) {
  if (accountingMethod === 'cash_book') return <CashBookOpening repository={repository} onComplete={onComplete} />;
  return <JournalOpening repository={repository} onComplete={onComplete} />;
}

/** The accounting repository methods the cash book's opening calls. */
export interface CashBookOpeningRepository {
  setCashBookOpeningBalance: (amountMinor: number) => Promise<unknown>;
}

export const CASH_BOOK_OPENING_TEXTS = {
  title: 'Eröffnungsbestand der Kasse',
  intro:
    'Ein Kassenbuch beginnt mit dem Bargeld, das am ersten Tag des Geschäftsjahres in der Kasse liegt. Geben Sie diesen Betrag an; 0.00 ist möglich. Er lässt sich unter Einstellungen › Buchhaltung › «Kassenbuch» ändern, bis die erste Kassenbewegung erfasst ist.',
  amount: 'Eröffnungsbestand (CHF)',
  submit: 'Eröffnungsbestand erfassen',
  submitting: 'Wird gespeichert …',
  failed: 'Der Eröffnungsbestand konnte nicht gespeichert werden.',
} as const;

// The cash book keeps no journal: its year opens with the cash on hand,
// stored as the cash book's opening balance, which completes the set-up.
function CashBookOpening({ repository, onComplete }: Omit<OpeningBookingScreenProps, 'accountingMethod'>) {
  const repo: CashBookOpeningRepository = repository;
  const [amount, setAmount] = useState('');
  const [fieldError, setFieldError] = useState('');
  const saving = useRunAction();
  const error = fieldError || saving.error;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving.working) return;
    const parsed = parseOpeningBalance(amount);
    if (!parsed.ok) {
      setFieldError(parsed.error);
      return;
    }
    setFieldError('');
    await saving.runAction(CASH_BOOK_OPENING_TEXTS.failed, async () => {
      await repo.setCashBookOpeningBalance(parsed.value);
      await onComplete();
    });
  }

  return (
    <form className="opening-booking cash-book-opening" aria-label={CASH_BOOK_OPENING_TEXTS.title} onSubmit={submit}>
      <PageHeader title={CASH_BOOK_OPENING_TEXTS.title} description={CASH_BOOK_OPENING_TEXTS.intro} />
      <label className="field">
        <span>{CASH_BOOK_OPENING_TEXTS.amount}</span>
        <input
          inputMode="decimal"
          value={amount}
          aria-invalid={error !== '' || undefined}
          onChange={(e) => {
            setAmount(e.target.value);
            setFieldError('');
            saving.clearError();
          }}
        />
      </label>
      {error ? (
        <Notice kind="error" as="div">
          {error}
        </Notice>
      ) : null}
      <div className="opening-booking-actions">
        <button type="submit" data-tone="primary" disabled={saving.working || amount.trim() === ''}>
          {saving.working ? CASH_BOOK_OPENING_TEXTS.submitting : CASH_BOOK_OPENING_TEXTS.submit}
        </button>
      </div>
    </form>
  );
}

function JournalOpening({ repository, onComplete }: Omit<OpeningBookingScreenProps, 'accountingMethod'>) {
  const repo = repositoryOf(repository);
  const listed = useModuleData(
    async () => {
      const answer = await repo.getAccounts();
      const list = Array.isArray(answer) ? (answer as Account[]) : [];
      return list.filter((a) => a.isActive !== false && a.isDirectlyBookable !== false && onBalanceSheet(a));
    },
    TEXT.accountsFailed,
    [repo],
  );
  const accounts = listed.data ?? [];
  const [lines, setLines] = useState<LineForm[]>(() => [emptyLine(), emptyLine()]);
  const loadError = listed.error;
  const booking = useRunAction();
  const { working: busy } = booking;
  const error = loadError || booking.error;


  const parsed = lines.map(parseLine);
  let debitTotal = 0;
  let creditTotal = 0;
  let inputError = '';
  for (const p of parsed) {
    if (!p.ok) {
      inputError ||= p.error;
      continue;
    }
    debitTotal += p.debitMinor;
    creditTotal += p.creditMinor;
  }
  const usedLines = lines.filter((l, i) => {
    const p = parsed[i];
    return p.ok && (p.debitMinor > 0 || p.creditMinor > 0);
  });
  const everyLineSound = usedLines.every((l) => {
    const p = parseLine(l);
    return l.accountId !== '' && p.ok && (p.debitMinor === 0) !== (p.creditMinor === 0);
  });
  const balanced =
    inputError === '' && usedLines.length >= 2 && everyLineSound && debitTotal > 0 && debitTotal === creditTotal;

  function change(key: number, patch: Partial<LineForm>) {
    booking.clearError();
    setLines((current) => current.map((l) => (l.key === key ? { ...l, ...patch } : l)));
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!balanced || busy) return;
    const payload = usedLines.map((l) => {
      const p = parseLine(l) as Extract<Parsed, { ok: true }>;
      return { accountId: l.accountId, debitMinor: p.debitMinor, creditMinor: p.creditMinor };
    });
    await booking.runAction(TEXT.failed, async () => {
      await repo.completeOpeningBookingSetup(payload);
      await onComplete();
    });
  }

  const difference = Math.abs(debitTotal - creditTotal);
  // An amount that does not parse says so under its own field.
  const amountField = (line: LineForm, index: number, side: 'debit' | 'credit') => {
    const label = `${side === 'debit' ? TEXT.debit : TEXT.credit} ${index + 1}`;
    const parsedAmount = parseAmount(line[side]);
    const fieldError = parsedAmount.ok ? '' : parsedAmount.error;
    const errorId = `opening-booking-${side}-${line.key}-error`;
    return (
      <>
        <input
          aria-label={label}
          className="opening-booking-amount"
          inputMode="decimal"
          value={line[side]}
          aria-invalid={fieldError !== '' ? true : undefined}
          aria-describedby={fieldError !== '' ? errorId : undefined}
          onChange={(e) => change(line.key, { [side]: e.target.value })}
        />
        {fieldError !== '' ? (
          <small className="opening-booking-field-error" id={errorId}>
            {fieldError}
          </small>
        ) : null}
      </>
    );
  };

  return (
    <form className="opening-booking" aria-label={TEXT.title} onSubmit={submit}>
      <PageHeader title={TEXT.title} description={TEXT.intro} />
      {loadError ? (
        <Notice kind="error" as="div">
          {loadError}
        </Notice>
      ) : null}
      <p className="opening-booking-accounts">{TEXT.balanceSheetOnly}</p>
      <div className="ui-dense-table-wrap">
        <table className="ui-dense-table ui-work-table opening-booking-lines">
          <thead>
            <tr>
              <th scope="col">{TEXT.account}</th>
              <th scope="col" className="align-right">
                {TEXT.debit}
              </th>
              <th scope="col" className="align-right">
                {TEXT.credit}
              </th>
              <th scope="col">
                <span className="visually-hidden">{TEXT.removeLine}</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {lines.map((line, index) => (
              <tr key={line.key}>
                <td>
                  <select
                    aria-label={`${TEXT.account} ${index + 1}`}
                    value={line.accountId}
                    onChange={(e) => change(line.key, { accountId: e.target.value })}
                  >
                    <option value="">{TEXT.accountPlaceholder}</option>
                    {accounts.map((a) => (
                      <option key={a.id} value={a.id}>
                        {a.number} {a.name}
                      </option>
                    ))}
                  </select>
                </td>
                <td>{amountField(line, index, 'debit')}</td>
                <td>{amountField(line, index, 'credit')}</td>
                <td>
                  <button
                    type="button"
                    aria-label={`${TEXT.removeLine} ${index + 1}`}
                    disabled={lines.length <= 2}
                    onClick={() => setLines((current) => current.filter((l) => l.key !== line.key))}
                  >
                    ×
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th scope="row">{TEXT.totals}</th>
              <td>
                <span className="amount-value" data-testid="debit-total">
                  {formatMoney(debitTotal)}
                </span>
              </td>
              <td>
                <span className="amount-value" data-testid="credit-total">
                  {formatMoney(creditTotal)}
                </span>
              </td>
              <td />
            </tr>
            <tr>
              <th scope="row">{TEXT.difference}</th>
              <td colSpan={2}>
                <span className="amount-value" data-testid="difference" data-tone={difference !== 0 ? 'danger' : undefined}>
                  {formatMoney(difference)}
                </span>
              </td>
              <td />
            </tr>
          </tfoot>
        </table>
      </div>
      {!everyLineSound ? (
        // Why the button stays disabled although the totals may already match.
        <p className="opening-booking-hint" role="status">
          {TEXT.lineIncomplete}
        </p>
      ) : null}
      <div className="opening-booking-actions">
        <button type="button" onClick={() => setLines((current) => [...current, emptyLine()])}>
          {TEXT.addLine}
        </button>
        <button type="submit" data-tone="primary" disabled={!balanced || busy}>
          {busy ? TEXT.submitting : TEXT.submit}
        </button>
      </div>
      {!loadError && booking.error ? (
        // Beside the button that was pressed; changing a line takes it away.
        <Notice kind="error" as="div">
          {booking.error}
        </Notice>
      ) : null}
    </form>
  );
}
