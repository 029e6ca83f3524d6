// The reporting snapshot: the one computation behind every report of a
// fiscal year. For a period inside one year of a tenant it gives every
// active account of the year's chart with its opening balance, movements,
// closing balance, actual figure, budget and variance; one ledger per account
// with running balances; the posted and reversed entries of the period; and
// the stored month budgets of the period. It only reads.
//
// Balances are debit-positive for every kind: an account in credit has a
// negative closing balance. Only entries in status "posted" or "reversed" of
// the year count; a reversed entry counts in full and its reversal entry by
// its own booking date.
//
// The reports command, the budget comparison, the year-end close preview and
// the year archive build it here; the JSON writers below give the bytes the
// command answers with, which are also the bytes of the archive's report
// files (each row written by the same writer wherever it appears).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/fiscal_year_row.h"
#include "journal/journal_records.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/encode_text.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// One account of the snapshot; fields in JSON order.
struct ReportingAccountBalance {
  std::string account_id;
  std::string number;
  std::string name;
  std::string kind;  // "asset", "liability", "equity", "revenue" or "expense"
  std::int64_t opening_balance_minor = 0;  // debit − credit before the period
  std::int64_t debit_minor = 0;            // inside the period
  std::int64_t credit_minor = 0;
  std::int64_t closing_balance_minor = 0;  // opening + debit − credit
  std::int64_t actual_minor = 0;  // revenue: credit − debit; expense: debit − credit; else the closing balance
  std::int64_t budget_minor = 0;
  std::int64_t variance_minor = 0;  // actual − budget
  bool has_budget = false;

  bool operator==(const ReportingAccountBalance&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using R = ReportingAccountBalance;
    return decode::record<R>("ReportingAccountBalance", decode::UnknownKeys::Reject, field("accountId", &R::account_id),
                             field("number", &R::number), field("name", &R::name), field("kind", &R::kind),
                             field("openingBalanceMinor", &R::opening_balance_minor),
                             field("debitMinor", &R::debit_minor), field("creditMinor", &R::credit_minor),
                             field("closingBalanceMinor", &R::closing_balance_minor),
                             field("actualMinor", &R::actual_minor), field("budgetMinor", &R::budget_minor),
                             field("varianceMinor", &R::variance_minor), field("hasBudget", &R::has_budget));
  }
};

// One counted line of an account inside the period.
struct AccountLedgerLine {
  std::string entry_id;
  std::string booked_on;
  std::string description;
  std::optional<std::string> reference;  // null when the entry has none
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;
  std::int64_t running_balance_minor = 0;  // the account's balance after this line

  bool operator==(const AccountLedgerLine&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using L = AccountLedgerLine;
    return decode::record<L>("AccountLedgerLine", decode::UnknownKeys::Reject, field("entryId", &L::entry_id),
                             field("bookedOn", &L::booked_on), field("description", &L::description),
                             field("reference", &L::reference), field("debitMinor", &L::debit_minor),
                             field("creditMinor", &L::credit_minor),
                             field("runningBalanceMinor", &L::running_balance_minor));
  }
};

struct AccountLedger {
  std::string account_id;
  std::int64_t opening_balance_minor = 0;
  std::vector<AccountLedgerLine> lines;

  bool operator==(const AccountLedger&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using L = AccountLedger;
    return decode::record<L>("AccountLedger", decode::UnknownKeys::Reject, field("accountId", &L::account_id),
                             field("openingBalanceMinor", &L::opening_balance_minor), field("lines", &L::lines));
  }
};

// One stored budget row of the period.
struct MonthlyBudgetAmount {
  std::string account_id;
  std::string month_key;  // "YYYY-MM"
  std::int64_t amount_minor = 0;

  bool operator==(const MonthlyBudgetAmount&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using M = MonthlyBudgetAmount;
    return decode::record<M>("MonthlyBudgetAmount", decode::UnknownKeys::Reject, field("accountId", &M::account_id),
                             field("monthKey", &M::month_key), field("amountMinor", &M::amount_minor));
  }
};

// `accounts` and `ledgers` have the same length and order, and each ledger's
// account id and opening balance are those of the account at its position;
// the running balance of a ledger's last line is the account's closing
// balance.
struct LocalReportingSnapshot {
  std::string fiscal_year_id;
  std::string fiscal_year_starts_on;  // as stored
  std::string fiscal_year_ends_on;
  std::string from;  // as the caller passed them
  std::string to;
  std::vector<ReportingAccountBalance> accounts;
  std::vector<LocalJournalEntry> journal_entries;
  std::vector<AccountLedger> ledgers;
  std::vector<MonthlyBudgetAmount> monthly_budgets;

  static constexpr auto decoding() {
    using decode::field;
    using S = LocalReportingSnapshot;
    return decode::record<S>("LocalReportingSnapshot", decode::UnknownKeys::Reject,
                             field("fiscalYearId", &S::fiscal_year_id),
                             field("fiscalYearStartsOn", &S::fiscal_year_starts_on),
                             field("fiscalYearEndsOn", &S::fiscal_year_ends_on), field("from", &S::from),
                             field("to", &S::to), field("accounts", &S::accounts),
                             field("journalEntries", &S::journal_entries), field("ledgers", &S::ledgers),
                             field("monthlyBudgets", &S::monthly_budgets));
  }
};

namespace reporting {

// Exactly "asset", "liability" and "equity".
bool is_balance_account_kind(std::string_view kind);

// The tenant's active fiscal year when it is the tenant's and "open":
// "Für den aktiven Mandanten ist kein Geschäftsjahr ausgewählt." without
// one, "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten
// ungültig." otherwise; a failed read answers the engine's text.
Outcome<TenantFiscalYear> load_open_active_fiscal_year(sql::Connection& db, std::string_view tenant_id);

// The snapshot of `from` to `to` (canonical "YYYY-MM-DD" texts inside the
// year, from not after to) of the tenant's `year`; the year's status is not
// looked at. The first failure is the answer: a German sentence, or the
// engine's text alone for a failed statement (a sum that overflows inside
// the database included). A handful of statements whatever the number of
// accounts; a grouped statement that fails is answered as the statements of
// one account at a time answer it.
Outcome<LocalReportingSnapshot> build_reporting_snapshot(sql::Connection& db, std::string_view tenant_id,
                                                         const TenantFiscalYear& year, std::string_view from,
                                                         std::string_view to);

// The same snapshot computed one account at a time (two statements an
// account) and one entry at a time: the reference the grouped build is held
// to, and its answer whenever a grouped statement fails.
Outcome<LocalReportingSnapshot> build_reporting_snapshot_account_by_account(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            const TenantFiscalYear& year,
                                                                            std::string_view from, std::string_view to);

// Opening (debit − credit before `from`), debit and credit (from ≤ booked_on
// ≤ to) of one account's counted lines; the engine's text when the statement
// fails.
struct AccountPeriodTotals {
  std::int64_t opening_minor = 0;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;
};
Outcome<AccountPeriodTotals> load_account_period_totals(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view account_id,
                                                        std::string_view from, std::string_view to);

// Compact JSON, the bytes the snapshot command answers with (keys in field
// order, every key present, absent references as null). A text that is not
// well-formed UTF-8 fails with the JSON library's description.
Outcome<std::string> write_reporting_snapshot_json(const LocalReportingSnapshot& snapshot);
// A JSON array of account rows (the trial balance, balance sheet and income
// statement files of the year archive).
Outcome<std::string> write_account_balances_json(const std::vector<ReportingAccountBalance>& rows);
// A JSON array of ledgers (the archive's ledger file).
Outcome<std::string> write_account_ledgers_json(const std::vector<AccountLedger>& ledgers);
// A JSON array of journal entries in the journal's own form (the archive's
// journal file).
Outcome<std::string> write_journal_entries_json(const std::vector<LocalJournalEntry>& entries);

}  // namespace reporting

// The snapshot command's answer is written in one pass.
template <>
inline constexpr bool decode::answer_written_in_one_pass<LocalReportingSnapshot> = true;

}  // namespace vt
