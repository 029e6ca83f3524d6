// The postings that a year on the income/expense or cash-book method keeps
// outside the journal, in the journal's own form, so that every figure of
// the year (the snapshot, the budget comparison, the start page, the close)
// counts them with the journal's entries.
//
// For a year whose stored method is `income_expense` or `cash_book` each
// live record of the year stands for one posted entry:
//   - an income/expense record: its allocations on their category accounts
//     (debit positive), its bank effect on its payment account (debit
//     positive), its owner-clearing effect on its clearing account (credit
//     positive); the administrative open-item effect is off the books. A
//     credit offset whose allocations only attribute an open item (their sum
//     differs from the record's expense effect) has no category lines.
//   - a WBS revenue record of the method: its payment account (debit)
//     against the sales document's revenue lines (credit).
//   - a cash-book movement: the cash account against the lines of the
//     document it belongs to (an expense, refund, supplier or private
//     payment) or the sales document's revenue lines (a WBS receipt).
//   - the cash book's opening balance of the year: the cash account (debit)
//     against the first closing-account option of the year, on the year's
//     first day, unless a posted opening entry of the year in the journal
//     ("ERÖFFNUNG-…") already holds a line on the cash account. Without any
//     equity account the entry has the cash line alone.
// A reversed record and its reversal count not at all. Lines are netted per
// account within one record and zero lines dropped; an amount spread over
// several lines is split in proportion to them, the units left by rounding
// down going to the largest remainders (ties to the earlier line), so that
// every entry balances exactly.
//
// Such an entry has status "posted", the record's id (the opening balance
// "cash-book-opening:<year>:<account>"), booked_on the record's date,
// created_at and posted_at the record's creation time, no document number,
// reference and display reference the receipt or document reference,
// reference_editable and metadata_correction_allowed false, no attachments,
// and as note one of the two marker texts below: that note tells a method
// posting from a journal entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "journal/journal_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::reporting {

inline constexpr const char* kCashBookPostingNote = "Aus dem Kassenbuch";
inline constexpr const char* kIncomeExpensePostingNote = "Aus der Einnahmen-Ausgaben-Rechnung";

// Whether an entry of an answer is a method posting (by its note).
bool is_method_posting(const LocalJournalEntry& entry);

struct MethodPostings {
  // In the snapshot's entry order: booked_on, created_at, id.
  std::vector<LocalJournalEntry> entries;
  // The kind of each account a line names ("asset", …, "expense").
  std::unordered_map<std::string, std::string> account_kinds;
};

// The stored method of the tenant's year (profile version 1) when it keeps
// records outside the journal: "income_expense" or "cash_book"; nothing for
// any other method, an unset one or no profile. One single-row read.
Outcome<std::optional<std::string>> method_keeping_own_records(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id);

// The year's method postings booked on or before `up_to` (every one when
// nothing); nothing for a year of any other method, after one read. A record
// that names no account where it moves an amount, a document without lines
// to spread a movement over, or lines that do not balance fail with a German
// sentence; a failed statement with the engine's text.
Outcome<MethodPostings> load_method_postings(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view fiscal_year_id,
                                             std::optional<std::string_view> up_to = std::nullopt);

// How many cash-book movements, income/expense records and WBS revenue
// records of the method the year holds (any of them, reversed or not).
Outcome<std::int64_t> count_method_records(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view fiscal_year_id);

// The amount split over the weights in proportion (largest remainder, ties
// to the earlier weight); nothing unless there is a weight, every weight is
// at least 1 and the amount at least 0. The shares add up to the amount.
std::optional<std::vector<std::int64_t>> split_in_proportion(std::int64_t amount,
                                                             const std::vector<std::int64_t>& weights);

}  // namespace vt::reporting
