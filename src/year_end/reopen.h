// Reopening a sealed close: the eligibility check tells whether it is
// possible and why not; the reopening cancels the closing and opening
// entries by linked counter-entries, supersedes the run and its archive
// version (the archive file stays as a replaced version), records the reopen
// event and makes the year open and active again, in one transaction. The
// successor year stays open and is taken again by the next close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "fiscal_years/fiscal_year_management.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end/preflight.h"

namespace vt {

struct YearEndReopenEligibility {
  FiscalYearPeriod fiscal_year;
  std::vector<YearEndReadinessIssue> checks;
  bool can_reopen = false;

  static constexpr auto decoding() {
    using decode::field;
    using E = YearEndReopenEligibility;
    return decode::record<E>("YearEndReopenEligibility", decode::UnknownKeys::Reject,
                             field("fiscalYear", &E::fiscal_year), field("checks", &E::checks),
                             field("canReopen", &E::can_reopen));
  }
};

// Read-only; the id is trimmed. Blank or unknown: CrossTenantReference; a
// failing statement or a run's successor that the tenant lacks:
// InvalidDoubleEntry.
Outcome<YearEndReopenEligibility> check_year_end_reopen_eligibility(sql::Connection& db, const AccessContext& access,
                                                                    const std::string& fiscal_year_id);

// One own booking of the successor year that holds a reopening back (what
// the eligibility's "successor_final_postings" counts): a posted or reversed
// journal entry other than the close's opening and its counter-entries, or a
// record of a method that keeps its own (a cash movement, an income/expense
// record, a WBS payment recorded for that method), with what the user
// recognises it by.
struct YearEndSuccessorBooking {
  std::string source_kind;  // "journal_entry", "cash_book_movement", "income_expense_record", "wbs_revenue_record"
  std::string source_id;
  std::string fiscal_year_id;  // the successor year
  std::string date;
  std::string text;
  std::optional<std::string> reference;
  std::optional<std::int64_t> amount_minor;

  static constexpr auto decoding() {
    using decode::field;
    using B = YearEndSuccessorBooking;
    return decode::record<B>("YearEndSuccessorBooking", decode::UnknownKeys::Reject,
                             field("sourceKind", &B::source_kind), field("sourceId", &B::source_id),
                             field("fiscalYearId", &B::fiscal_year_id), field("date", &B::date),
                             field("text", &B::text), field("reference", &B::reference),
                             field("amountMinor", &B::amount_minor));
  }
};

// The successor's own bookings of the year's latest sealed close, in date
// order (journal entries first on a day); empty when the year has no sealed
// close. The same rights as the eligibility; read-only.
Outcome<std::vector<YearEndSuccessorBooking>> list_year_end_successor_bookings(sql::Connection& db,
                                                                               const AccessContext& access,
                                                                               const std::string& fiscal_year_id);

struct YearEndReopenResult {
  std::string reopen_event_id;
  std::string fiscal_year_id;
  std::string successor_fiscal_year_id;
  std::int64_t archive_version = 0;
  std::optional<std::string> closing_reversal_journal_entry_id;
  std::optional<std::string> opening_reversal_journal_entry_id;

  static constexpr auto decoding() {
    using decode::field;
    using R = YearEndReopenResult;
    return decode::record<R>("YearEndReopenResult", decode::UnknownKeys::Reject,
                             field("reopenEventId", &R::reopen_event_id), field("fiscalYearId", &R::fiscal_year_id),
                             field("successorFiscalYearId", &R::successor_fiscal_year_id),
                             field("archiveVersion", &R::archive_version),
                             field("closingReversalJournalEntryId", &R::closing_reversal_journal_entry_id),
                             field("openingReversalJournalEntryId", &R::opening_reversal_journal_entry_id));
  }
};

Outcome<YearEndReopenResult> reopen_year_end(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id, const std::string& reason);

}  // namespace vt
