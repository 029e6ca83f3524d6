// The books of the year-end tests of a tenant on the income/expense or the
// cash-book method: accounts and the close's preconditions written row by
// row, the workpaper reviewed through vantorine-headless, and the readings
// the tests compare (closing balances by account number, the successor's
// opening lines, the archive's report files, the grouped snapshot against the
// one built account by account).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/payment_book.h"
#include "reporting/method_postings.h"
#include "reporting/reporting_balances.h"
#include "reporting/reporting_snapshot.h"
#include "shared/time.h"
#include "year_end_archive/year_archive_contents.h"
#include "year_end_archive/year_archive_paths.h"

namespace vt::testing::method_book {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

inline Json request(Json body) { return Json{{"request", std::move(body)}}; }

inline AccessContext admin() { return {"t1", "admin-1", {"read", "book", "review", "close"}}; }

// The clock of the in-process steps (reversals are dated today).
struct FixedClock {
  explicit FixedClock(std::chrono::sys_days day) {
    set_clock_for_tests([day] { return day + std::chrono::hours{10}; });
  }
  ~FixedClock() { set_clock_for_tests({}); }
};

inline void account(PaymentBook& book, const std::string& id, const std::string& number, const std::string& name,
                    const std::string& kind, bool expense_role = false) {
  testing::rows::insert_account(book.db(), {.id = id, .tenant_id = "t1", .number = number, .name = name,
                                            .kind = kind, .chart_version_id = "cv1"});
  if (expense_role)
    testing::rows::insert_role_assignment(book.db(),
                                          {"r-" + id, "t1", "fy2025", "cv1", id, "expense", "template", "system"});
}

// Ready for a close: an equity account to take the result, no opening
// booking pending, the administrator signed in with every right.
inline void ready_for_close(PaymentBook& book) {
  account(book, "a2800", "2800", "Eigenkapital", "equity");
  ASSERT_TRUE(testing::rows::insert_chart_configuration(book.db(), "t1", "fy2025", "cv1"));
  book.exec("UPDATE local_tenant_setup SET opening_route = 'no_opening_balances'");
  testing::sign_in(book.store(), "t1", "admin", {"read", "book", "review", "close"}, "admin-1");
}

inline void review_workpaper(Headless& app) {
  const Json saved = app.call(
      "save_local_year_end_workpaper",
      request({{"fiscalYearId", "fy2025"},
               {"expectedRevision", 0},
               {"input", {{"step", "workpaper"}, {"reviewed", true}, {"items", Json::array()}}}}));
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
}

// A posted entry written into the journal, lines (account, debit, credit).
inline void journal_entry(PaymentBook& book, const std::string& id, const std::string& year, const std::string& booked_on,
                          const std::string& reference,
                          const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>& lines) {
  book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, "
            "fiscal_year_assignment_required, booked_on, description, reference, note, status, reversal_of_id, "
            "created_at, posted_at) VALUES ('" +
            id + "', 't1', '" + year + "', 0, '" + booked_on + "', 'Eröffnungsbuchung', '" + reference +
            "', NULL, 'posted', NULL, '1', '1')");
  int index = 0;
  for (const auto& [account_id, debit, credit] : lines) {
    book.exec("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, "
              "credit_minor) VALUES ('" +
              id + "-" + std::to_string(index) + "', '" + id + "', " + std::to_string(index) + ", '" + account_id +
              "', " + std::to_string(debit) + ", " + std::to_string(credit) + ")");
    ++index;
  }
}

// The closing lines as "account:debit:credit", in order.
inline std::string brief(const Json& lines) {
  std::string out;
  for (const auto& line : lines) {
    if (!out.empty()) out += ",";
    out += line["accountId"].get<std::string>() + ":" + std::to_string(line["debitMinor"].get<std::int64_t>()) + ":" +
           std::to_string(line["creditMinor"].get<std::int64_t>());
  }
  return out;
}

inline TenantFiscalYear year_row(PaymentBook& book, const std::string& id) {
  return TenantFiscalYear{id,
                          "t1",
                          book.text("SELECT starts_on FROM local_tenant_fiscal_years WHERE fiscal_year_id = '" + id + "'"),
                          book.text("SELECT ends_on FROM local_tenant_fiscal_years WHERE fiscal_year_id = '" + id + "'"),
                          book.text("SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = '" + id + "'"),
                          "",
                          ""};
}

// Closing balance by account number, of the accounts a figure is asked of.
using Figures = std::map<std::string, std::int64_t>;
inline Figures closing_of(const Json& accounts, const std::vector<std::string>& numbers) {
  Figures out;
  for (const auto& row : accounts)
    for (const auto& number : numbers)
      if (row["number"] == number) out[number] = row["closingBalanceMinor"].get<std::int64_t>();
  return out;
}
inline Figures closing_of(const std::vector<ReportingAccountBalance>& accounts, const std::vector<std::string>& numbers) {
  Figures out;
  for (const auto& row : accounts)
    for (const auto& number : numbers)
      if (row.number == number) out[number] = row.closing_balance_minor;
  return out;
}

// The lines of the successor's opening entry by account number, debit − credit.
inline Figures opening_lines(PaymentBook& book, const std::string& reference) {
  Figures out;
  auto st = book.db().prepare(
      "SELECT account.number, line.debit_minor - line.credit_minor FROM local_accounting_journal_entries entry "
      "JOIN local_accounting_journal_lines line ON line.entry_id = entry.id JOIN local_accounting_accounts account "
      "ON account.id = line.account_id WHERE entry.reference = ?1");
  EXPECT_TRUE(st.has_value());
  if (!st) return out;
  st->bind_all(reference);
  while (true) {
    auto has = st->step();
    if (!has || !*has) break;
    out[st->text(0)] = st->int64(1);
  }
  return out;
}

// The grouped snapshot, the one built account by account and the balances
// alone agree, for the whole year and for a period starting inside it.
inline void expect_builds_agree(PaymentBook& book, const std::string& year_id, const std::string& from,
                                const std::string& to) {
  SCOPED_TRACE(year_id + " " + from + ".." + to);
  const auto year = year_row(book, year_id);
  auto grouped = reporting::build_reporting_snapshot(book.db(), "t1", year, from, to);
  auto one_by_one = reporting::build_reporting_snapshot_account_by_account(book.db(), "t1", year, from, to);
  ASSERT_TRUE(grouped && one_by_one) << (grouped ? one_by_one.error().text : grouped.error().text);
  auto a = reporting::write_reporting_snapshot_json(*grouped);
  auto b = reporting::write_reporting_snapshot_json(*one_by_one);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  auto balances = reporting::build_reporting_balances(book.db(), "t1", year, from, to);
  auto balances_one = reporting::build_reporting_balances_account_by_account(book.db(), "t1", year, from, to);
  ASSERT_TRUE(balances && balances_one);
  EXPECT_EQ(*balances, grouped->accounts);
  EXPECT_EQ(*balances_one, grouped->accounts);
  // Each ledger ends at its account's closing balance; every entry balances.
  for (std::size_t i = 0; i < grouped->accounts.size(); ++i)
    if (!grouped->ledgers[i].lines.empty())
      EXPECT_EQ(grouped->ledgers[i].lines.back().running_balance_minor, grouped->accounts[i].closing_balance_minor);
  for (const auto& entry : grouped->journal_entries) {
    std::int64_t debit = 0, credit = 0;
    for (const auto& line : entry.lines) debit += line.debit_minor, credit += line.credit_minor;
    EXPECT_EQ(debit, credit) << entry.id;
  }
}

// The archive's report files of the closing year: the trial balance's
// closing figures and how many method postings the journal file holds.
inline std::pair<Figures, int> archived(PaymentBook& book, const std::vector<std::string>& numbers) {
  auto contents = year_archive::create_year_archive(book.store(), admin(), "fy2025");
  EXPECT_TRUE(contents.has_value()) << (contents ? "" : contents.error().text);
  if (!contents) return {};
  const auto& files = contents->report_files;
  const auto text = [&](std::string_view path) {
    auto at = files.find(std::string(path));
    return at == files.end() ? std::string("[]") : std::string(at->second.begin(), at->second.end());
  };
  Figures trial = closing_of(Json::parse(text(year_archive::kTrialBalanceReport)), numbers);
  int postings = 0;
  for (const auto& entry : Json::parse(text(year_archive::kJournalReport)))
    if (entry["note"].is_string() && (entry["note"] == reporting::kCashBookPostingNote ||
                                      entry["note"] == reporting::kIncomeExpensePostingNote))
      ++postings;
  return {trial, postings};
}

}  // namespace vt::testing::method_book
