// What the journal screen derives from the listing on its own: the split into
// work list and journal, the local search and sort, the account texts of a
// row, which actions an entry offers, and the draft input of the entry form.
import { formatMoney, minorToDecimalText, readAmountInput } from '../kit';
import type { JournalEntryRecord, JournalLineRecord, LocalAccount } from '../repositories/commandContract';

export type JournalLine = JournalLineRecord;

/** What the journal screen reads of an entry. */
export type JournalEntry = Pick<
  JournalEntryRecord,
  'id' | 'bookedOn' | 'description' | 'displayReference' | 'referenceEditable' | 'reference' | 'note' | 'status' | 'totalMinor' | 'reversalOfId' | 'reversedById' | 'attachmentCount' | 'metadataCorrectionAllowed' | 'lines'
>;

/** What the journal screen reads of an account. */
export type ChartAccount = Pick<LocalAccount, 'id' | 'number' | 'name' | 'kind' | 'isActive' | 'isDirectlyBookable'>;

export interface JournalFilter {
  from?: string;
  to?: string;
  accountId?: string;
  status?: string;
}

export const accountLabel = (account: { number: string; name: string }) => `${account.number} – ${account.name}`;

export function splitListing(entries: JournalEntry[]) {
  return {
    drafts: entries.filter((e) => e.status === 'draft'),
    journal: entries.filter((e) => e.status !== 'draft'),
  };
}

const lower = (text: string) => text.toLocaleLowerCase('de-CH');

function searchTexts(entry: JournalEntry): string[] {
  const texts = [entry.description, entry.displayReference ?? '', entry.reference ?? '', entry.bookedOn];
  for (const line of entry.lines) {
    texts.push(line.accountNumber, line.accountName, `${line.accountNumber} – ${line.accountName}`);
  }
  return texts;
}

export function entryMatchesSearch(entry: JournalEntry, search: string): boolean {
  const needle = lower(search.trim());
  if (needle === '') return true;
  return searchTexts(entry).some((t) => lower(t).includes(needle));
}

// The searched texts of one entry, lower-cased once per listed entry (an
// entry object of one listing never changes) and joined by a character no
// typed search contains, so a search never matches across two texts.
const SEPARATOR = '\u0000';
const haystacks = new WeakMap<JournalEntry, string>();

// German has no casing rule of its own, so the de-CH lower case is the
// plain one; the plain call is many times quicker over a year of texts.
function haystackOf(entry: JournalEntry): string {
  let haystack = haystacks.get(entry);
  if (haystack === undefined) {
    haystack = searchTexts(entry).join(SEPARATOR).toLowerCase();
    haystacks.set(entry, haystack);
  }
  return haystack;
}

/**
 * Lowers the entries' search texts ahead, a slice at a time while the page is
 * idle, so that the first keystroke of a search does not pay for a whole
 * year at once. Returns the function that stops it.
 */
export function prepareSearch(entries: readonly JournalEntry[], slice = 2000): () => void {
  let next = 0;
  let stopped = false;
  const idle: (run: () => void) => unknown =
    typeof requestIdleCallback === 'function' ? (run) => requestIdleCallback(run) : (run) => setTimeout(run, 0);
  const step = () => {
    if (stopped) return;
    const end = Math.min(entries.length, next + slice);
    for (; next < end; next += 1) haystackOf(entries[next]);
    if (next < entries.length) idle(step);
  };
  idle(step);
  return () => {
    stopped = true;
  };
}

/**
 * The local search over a whole year, in the given order: the entries for
 * which `entryMatchesSearch` holds, found by scanning each entry's texts
 * lower-cased once, so a keystroke stays fast on a long listing.
 */
export function searchJournal(entries: readonly JournalEntry[], search: string): JournalEntry[] {
  const needle = lower(search.trim());
  if (needle === '') return entries.slice();
  if (needle.includes(SEPARATOR)) return entries.filter((entry) => entryMatchesSearch(entry, search));
  return entries.filter((entry) => haystackOf(entry).includes(needle));
}

/** Stable over the order received; dates compare as texts. */
export function sortByDate(entries: JournalEntry[], direction: 'desc' | 'asc'): JournalEntry[] {
  return entries
    .map((entry, index) => ({ entry, index }))
    .sort((a, b) => {
      if (a.entry.bookedOn !== b.entry.bookedOn) {
        const before = a.entry.bookedOn < b.entry.bookedOn ? -1 : 1;
        return direction === 'asc' ? before : -before;
      }
      return a.index - b.index;
    })
    .map((x) => x.entry);
}

export function postingText(entry: JournalEntry): { debit: string; credit: string } {
  const side = (pick: (l: JournalLine) => number) => {
    const labels = entry.lines.filter((l) => pick(l) > 0).map((l) => `${l.accountNumber} – ${l.accountName}`);
    return labels.length > 0 ? labels.join(' · ') : '—';
  };
  return { debit: `Soll: ${side((l) => l.debitMinor)}`, credit: `Haben: ${side((l) => l.creditMinor)}` };
}

export const shownReference = (entry: JournalEntry) => entry.displayReference ?? entry.reference;

export const isReversible = (entry: JournalEntry) =>
  entry.status === 'posted' && !entry.reversalOfId && !entry.reversedById;

export const isCorrectable = (entry: JournalEntry) => isReversible(entry) && entry.metadataCorrectionAllowed;

export const statusBadge = (status: string): { label: string; tone: 'warning' | 'success' | 'danger' } =>
  status === 'draft'
    ? { label: 'Entwurf', tone: 'warning' }
    : status === 'reversed'
      ? { label: 'Storniert', tone: 'danger' }
      : { label: 'Gebucht', tone: 'success' };

// ---------------------------------------------------------------------------
// Entry form.

export interface SplitLine {
  side: 'debit' | 'credit';
  accountId: string;
  amount: string;
}

export interface BookingFormState {
  draftId: string | null;
  bookedOn: string;
  description: string;
  debitAccountId: string;
  creditAccountId: string;
  amount: string;
  split: boolean;
  lines: SplitLine[];
  reference: string;
  note: string;
}

export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export function emptyForm(now?: Date): BookingFormState {
  return {
    draftId: null,
    bookedOn: todayUtc(now),
    description: '',
    debitAccountId: '',
    creditAccountId: '',
    amount: '',
    split: false,
    lines: [],
    reference: '',
    note: '',
  };
}

const MAX_SAFE = Number.MAX_SAFE_INTEGER;

export function isBalanced(form: BookingFormState): boolean {
  if (!form.split) {
    // An amount that does not parse is never balanced.
    return readAmountInput(form.amount).ok && form.debitAccountId !== '' && form.creditAccountId !== '' &&
      form.debitAccountId !== form.creditAccountId;
  }
  if (form.lines.length < 2) return false;
  let debit = 0;
  let credit = 0;
  for (const line of form.lines) {
    if (line.accountId === '') return false;
    const parsed = readAmountInput(line.amount);
    if (!parsed.ok) return false;
    if (line.side === 'debit') debit += parsed.value;
    else credit += parsed.value;
  }
  return debit > 0 && credit > 0 && debit <= MAX_SAFE && credit <= MAX_SAFE && debit === credit;
}

export type DraftInput = {
  bookedOn: string;
  description: string;
  reference?: string;
  note?: string;
  lines: { accountId: string; debitMinor: number; creditMinor: number }[];
};

export function buildDraftInput(form: BookingFormState): { ok: true; input: DraftInput } | { ok: false; error: string } {
  const description = form.description.trim();
  if (description === '') return { ok: false, error: 'Buchungstext ist erforderlich.' };
  let lines: DraftInput['lines'];
  if (!form.split) {
    if (form.debitAccountId === '' || form.creditAccountId === '' || form.debitAccountId === form.creditAccountId) {
      return { ok: false, error: 'Buchungstext sowie unterschiedliche Soll- und Habenkonten sind erforderlich.' };
    }
    const parsed = readAmountInput(form.amount);
    if (!parsed.ok) return { ok: false, error: parsed.error };
    lines = [
      { accountId: form.debitAccountId, debitMinor: parsed.value, creditMinor: 0 },
      { accountId: form.creditAccountId, debitMinor: 0, creditMinor: parsed.value },
    ];
  } else {
    lines = [];
    for (const line of form.lines) {
      const parsed = readAmountInput(line.amount);
      if (!parsed.ok) return { ok: false, error: parsed.error };
      lines.push({
        accountId: line.accountId,
        debitMinor: line.side === 'debit' ? parsed.value : 0,
        creditMinor: line.side === 'credit' ? parsed.value : 0,
      });
    }
  }
  const input: DraftInput = { bookedOn: form.bookedOn, description, lines };
  if (form.reference.trim() !== '') input.reference = form.reference.trim();
  if (form.note.trim() !== '') input.note = form.note.trim();
  return { ok: true, input };
}

/** A stored draft back in the form: simple mode for one balanced debit/credit pair. */
export function formFromDraft(entry: JournalEntry): { ok: true; form: BookingFormState } | { ok: false; error: string } {
  const base = { ...emptyForm(), draftId: entry.id, bookedOn: entry.bookedOn, description: entry.description,
    reference: entry.reference ?? '', note: entry.note ?? '' };
  const [a, b] = entry.lines;
  if (entry.lines.length === 2 && a.debitMinor > 0 && b.creditMinor > 0 && a.debitMinor === b.creditMinor) {
    const amount = minorToDecimalText(a.debitMinor);
    if (!amount.ok) return { ok: false, error: amount.error };
    return { ok: true, form: { ...base, debitAccountId: a.accountId, creditAccountId: b.accountId, amount: amount.value } };
  }
  const lines: SplitLine[] = [];
  for (const line of entry.lines) {
    const debit = line.debitMinor > 0;
    const amount = minorToDecimalText(debit ? line.debitMinor : line.creditMinor);
    if (!amount.ok) return { ok: false, error: amount.error };
    lines.push({ side: debit ? 'debit' : 'credit', accountId: line.accountId, amount: amount.value });
  }
  return { ok: true, form: { ...base, split: true, lines } };
}

export const moneyText = (minor: number) => formatMoney(minor);
