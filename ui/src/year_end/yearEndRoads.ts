import { createContext, useContext } from 'react';

// The roads of the year-end close into the rest of the page: the frame
// provides them (it owns the modules and their focus requests), the close
// panel leads each counted case to the place where it is cleared, and the
// screens that cannot work while a close waits for its archive lead back to
// the close.

/** The active working year while its close waits for its archive. */
export interface ClosingYear {
  fiscalYearId: string;
  /** "Geschäftsjahr 2025". */
  label: string;
}

export interface YearEndRoads {
  /** Opens a creditor document's details in the expenses. */
  openExpenseDetails: (documentId: string) => void;
  /** Opens a draft document where it is booked or deleted (a cash expense in its dialog). */
  openExpenseDraft: (documentId: string) => void;
  /** Opens a journal entry in the journal. */
  openJournalEntry: (entryId: string) => void;
  /** Opens a WBS document in the income view. */
  openWbsIncome: (documentId: string) => void;
  /** Opens a WBS invoice in the income view on its payment tab. */
  openWbsPayment: (documentId: string) => void;
  /** Opens the fiscal years in the settings, where the close panel stands. */
  openYearEndClose: () => void;
  /** Reads the fiscal years again (after a start, which sets the year closing and adds its successor). */
  refreshFiscalYears: () => Promise<void>;
  closingYear: ClosingYear | null;
  /**
   * The unencrypted-archive acknowledgement of a close that waits for its
   * archive, kept by the frame per close run: it was given for that close,
   * so leaving the page and coming back does not ask for it again. A sealed
   * archive (or another session) drops it.
   */
  archiveAcknowledgements?: ArchiveAcknowledgements;
}

export interface ArchiveAcknowledgements {
  isAcknowledged: (closeRunId: string) => boolean;
  setAcknowledged: (closeRunId: string, acknowledged: boolean) => void;
  /**
   * A close just started: the page reads its years again, which shows the
   * waiting close afresh; that view still confirms the start, once.
   */
  noteStarted: (closeRunId: string) => void;
  takeStarted: (closeRunId: string) => boolean;
}

/** A set of acknowledged close runs as the frame keeps it. */
export function acknowledgementsIn(runs: Set<string>): ArchiveAcknowledgements {
  const started = new Set<string>();
  return {
    isAcknowledged: (closeRunId) => runs.has(closeRunId),
    setAcknowledged: (closeRunId, acknowledged) => {
      if (acknowledged) runs.add(closeRunId);
      else runs.delete(closeRunId);
    },
    noteStarted: (closeRunId) => {
      started.add(closeRunId);
    },
    takeStarted: (closeRunId) => started.delete(closeRunId),
  };
}

export const YearEndRoadsContext = createContext<YearEndRoads | null>(null);

export function useYearEndRoads(): YearEndRoads | null {
  return useContext(YearEndRoadsContext);
}

/** The active working year of a fiscal-year list when its close waits for its archive. */
export function closingYearOf(
  years: readonly { fiscalYearId: string; startsOn: string; status: string; isActiveWorkingYear: boolean }[],
): ClosingYear | null {
  const active = years.find((year) => year.isActiveWorkingYear);
  if (!active || active.status !== 'closing') return null;
  return { fiscalYearId: active.fiscalYearId, label: `Geschäftsjahr ${String(active.startsOn).slice(0, 4)}` };
}
