import './tenantSetup.css';
import { useEffect, useState } from 'react';
import type { FormEvent } from 'react';
import { errorText } from '../errorText';
import type { OpeningBookingScreenProps } from '../frame/moduleSlots';
import { formatMoney, parseMoneyInput } from '../kit/money';

// The opening balances of a newly set-up tenant, booked as one entry on the
// first day of the fiscal year. Submitting is possible only once debit and
// credit match to the Rappen; the back end tests the same again.

interface Account {
  id: string;
  number: string;
  name: string;
  isActive?: boolean;
  isDirectlyBookable?: boolean;
}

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

export function OpeningBookingScreen({ repository, onComplete }: OpeningBookingScreenProps) {
  const repo = repositoryOf(repository);
  const [accounts, setAccounts] = useState<Account[]>([]);
  const [lines, setLines] = useState<LineForm[]>(() => [emptyLine(), emptyLine()]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  useEffect(() => {
    let live = true;
    repo.getAccounts().then(
      (answer) => {
        if (!live) return;
        const list = Array.isArray(answer) ? (answer as Account[]) : [];
        setAccounts(list.filter((a) => a.isActive !== false && a.isDirectlyBookable !== false));
      },
      (failure: unknown) => {
        if (live) setError(errorText(failure, TEXT.accountsFailed));
      },
    );
    return () => {
      live = false;
    };
  }, [repo]);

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
    setLines((current) => current.map((l) => (l.key === key ? { ...l, ...patch } : l)));
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!balanced || busy) return;
    setBusy(true);
    setError('');
    const payload = usedLines.map((l) => {
      const p = parseLine(l) as Extract<Parsed, { ok: true }>;
      return { accountId: l.accountId, debitMinor: p.debitMinor, creditMinor: p.creditMinor };
    });
    try {
      await repo.completeOpeningBookingSetup(payload);
      await onComplete();
    } catch (failure) {
      setError(errorText(failure, TEXT.failed));
    } finally {
      setBusy(false);
    }
  }

  return (
    <form className="opening-booking desktop-panel" aria-label={TEXT.title} onSubmit={submit}>
      <h1>{TEXT.title}</h1>
      <p>{TEXT.intro}</p>
      <table>
        <thead>
          <tr>
            <th>{TEXT.account}</th>
            <th>{TEXT.debit}</th>
            <th>{TEXT.credit}</th>
            <th />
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
              <td>
                <input
                  aria-label={`${TEXT.debit} ${index + 1}`}
                  inputMode="decimal"
                  value={line.debit}
                  onChange={(e) => change(line.key, { debit: e.target.value })}
                />
              </td>
              <td>
                <input
                  aria-label={`${TEXT.credit} ${index + 1}`}
                  inputMode="decimal"
                  value={line.credit}
                  onChange={(e) => change(line.key, { credit: e.target.value })}
                />
              </td>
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
            <th>{TEXT.totals}</th>
            <td data-testid="debit-total">{formatMoney(debitTotal)}</td>
            <td data-testid="credit-total">{formatMoney(creditTotal)}</td>
            <td />
          </tr>
          <tr>
            <th>{TEXT.difference}</th>
            <td colSpan={2} data-testid="difference">
              {formatMoney(Math.abs(debitTotal - creditTotal))}
            </td>
            <td />
          </tr>
        </tfoot>
      </table>
      <button type="button" onClick={() => setLines((current) => [...current, emptyLine()])}>
        {TEXT.addLine}
      </button>
      {inputError ? <p className="form-hint">{inputError}</p> : null}
      {error ? (
        <p role="alert" className="form-error">
          {error}
        </p>
      ) : null}
      <button type="submit" data-tone="primary" disabled={!balanced || busy}>
        {busy ? TEXT.submitting : TEXT.submit}
      </button>
    </form>
  );
}
