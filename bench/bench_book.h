// The large book the benchmarks list and post into, written straight into a
// migrated store: the tenant, its years and accounts through the tests' row
// layer, the entries through prepared statements of their own (the row layer
// prepares a statement a row).
#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "authorization/desktop_session.h"
#include "database/store.h"
#include "fixtures/book_rows.h"
#include "shared/sqlite.h"

#include "bench_support.h"

namespace vt::bench {

inline constexpr int kSpreadAccounts = 10;  // the third line of an entry uses one of these

inline std::string row_id(char kind, int n) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%c%07d-0000-4000-8000-000000000000", kind, n);
  return buffer;
}

inline std::string date_of(int year, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, 1 + (n / 28) % 12, 1 + n % 28);
  return buffer;
}

// The accounts beside the twelve the entries are posted on: every kind, 200
// accounts in all, numbered per kind (1100.., 2000.., 2800.., 3000.., 4000..).
inline constexpr int kChartAccounts = 188;
inline constexpr const char* kChartKinds[5] = {"asset", "liability", "equity", "revenue", "expense"};
inline std::string chart_account_id(int i) { return "c" + std::to_string(i); }
inline std::string chart_account_number(int i) {
  constexpr int base[5] = {1100, 2000, 2800, 3000, 4000};
  return std::to_string(base[i % 5] + i / 5);
}

// How the entries' lines fall on the accounts: the journal's books on the
// twelve accounts (an expense of ten, Kasse and Bank), the reports' book
// over all 200 (an expense account of the chart's, a second account of any
// kind, and Bank).
enum class LineSpread { TwelveAccounts, WholeChart };

// Two fiscal years (2024 closed, 2025 open and active) of tenant t1 on one
// chart version confirmed for both, 200 accounts of every kind, a budget of
// every chart expense account for each month of 2025, and `entries` posted
// entries of three lines each, alternating between the years.
inline bool fill_book(vt::sql::Connection& db, int entries, LineSpread spread_lines = LineSpread::TwelveAccounts) {
  namespace rows = vt::testing::rows;
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_fiscal_year(db, {"fy2024", "t1", "2024-01-01", "2024-12-31", "closed"}) ||
      !rows::insert_fiscal_year(db, {"fy2025", "t1", "2025-01-01", "2025-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2025") ||
      !rows::insert_chart_version(db, {.chart_version_id = "cv-bench", .tenant_id = "t1", .source = "bench"}) ||
      !rows::insert_chart_configuration(db, "t1", "fy2024", "cv-bench") ||
      !rows::insert_chart_configuration(db, "t1", "fy2025", "cv-bench"))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  {
    auto add = [&](const std::string& id, const std::string& number, const std::string& name, const char* kind) {
      return rows::insert_account(db, {.id = id, .tenant_id = "t1", .number = number, .name = name, .kind = kind,
                                       .chart_version_id = std::string("cv-bench")});
    };
    if (!add("a1000", "1000", "Kasse", "asset") || !add("a1020", "1020", "Bank", "asset")) return false;
    for (int i = 0; i < kSpreadAccounts; ++i)
      if (!add("a6" + std::to_string(i), std::to_string(6100 + i), "Aufwand " + std::to_string(i), "expense"))
        return false;
    for (int i = 0; i < kChartAccounts; ++i)
      if (!add(chart_account_id(i), chart_account_number(i), "Konto " + chart_account_number(i), kChartKinds[i % 5]))
        return false;
    auto budget = db.prepare("INSERT INTO local_accounting_monthly_budgets (tenant_id, fiscal_year_id, account_id, "
                             "month_key, amount_minor, created_by, created_at, updated_by, updated_at) "
                             "VALUES ('t1', 'fy2025', ?1, ?2, ?3, 'user-1', '1', 'user-1', '1')");
    if (!budget) return false;
    for (int i = 4; i < kChartAccounts; i += 5)
      for (int month = 1; month <= 12; ++month) {
        char key[8];
        std::snprintf(key, sizeof key, "2025-%02d", month);
        if (!budget->reset() || !budget->bind_all(chart_account_id(i), key, std::int64_t{50'000 + 100 * i}).run())
          return false;
      }
  }
  auto entry = db.prepare("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                          "description, reference, note, status, created_at, posted_at) "
                          "VALUES (?1, 't1', ?2, ?3, ?4, ?5, NULL, 'posted', ?6, ?6)");
  auto line = db.prepare("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                         "debit_minor, credit_minor) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!entry || !line) return false;
  for (int n = 0; n < entries; ++n) {
    const bool current = n % 2 == 0;
    const std::string id = row_id('e', n);
    const std::int64_t amount = 100 + n % 9000;
    if (!entry->reset() ||
        !entry->bind_all(id, current ? "fy2025" : "fy2024", date_of(current ? 2025 : 2024, n / 2),
                         "Buchung " + std::to_string(n), n % 3 == 0 ? std::optional<std::string>("R-" + std::to_string(n))
                                                                    : std::nullopt,
                         std::to_string(1'700'000'000 + n))
             .run())
      return false;
    std::string first = "a6" + std::to_string(n % kSpreadAccounts);
    std::string second = "a1000";
    if (spread_lines == LineSpread::WholeChart) {
      first = chart_account_id(4 + 5 * ((n / 7) % (kChartAccounts / 5)));
      second = chart_account_id((n * 13) % kChartAccounts);
    }
    const struct {
      const char* account;
      std::int64_t debit, credit;
    } lines[3] = {{first.c_str(), 2 * amount, 0}, {second.c_str(), 0, amount}, {"a1020", 0, amount}};
    for (int i = 0; i < 3; ++i)
      if (!line->reset() ||
          !line->bind_all(row_id('l', n * 3 + i), id, i, lines[i].account, lines[i].debit, lines[i].credit).run())
        return false;
  }
  return tx->commit().has_value();
}

// A migrated store in `home` with user-1 signed in as bookkeeper of t1 and
// the book of `entries` entries written into it.
inline std::expected<vt::LocalStore, std::string> open_filled_book(const std::filesystem::path& home, int entries,
                                                                   LineSpread spread_lines = LineSpread::TwelveAccounts) {
  auto opened = vt::open_and_migrate_store(home / "data/vantorine-bench");
  if (!opened) return std::unexpected(opened.error().text);
  // Long enough for the largest book's filling and timing.
  const std::string token = signed_test_token("user-1", "t1", std::chrono::hours(10));
  if (auto s = vt::store_desktop_session(opened->db, "user-1", "t1", token, {"t1"}); !s)
    return std::unexpected(s.error().text);
  if (!fill_book(opened->db, entries, spread_lines)) return std::unexpected(std::string("filling the book failed"));
  return std::move(*opened);
}

}  // namespace vt::bench
