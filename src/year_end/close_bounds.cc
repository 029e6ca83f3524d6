#include "year_end/close_bounds.h"

#include <algorithm>
#include <map>
#include <utility>

#include "reporting/method_postings.h"
#include "reporting/reporting_snapshot.h"
#include "shared/accounting_error.h"
#include "shared/money.h"

namespace vt {
namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

// Sums in 128 bits: the balances of amounts within the bound cannot leave
// them, so every balance is known exactly, also one beyond int64.
using Balances = std::map<std::string, __int128, std::less<>>;

constexpr const char* kGroupedBalances =
    "SELECT line.account_id, SUM(line.debit_minor - line.credit_minor) FROM local_accounting_journal_lines line "
    "JOIN local_accounting_journal_entries entry ON entry.id = line.entry_id WHERE entry.tenant_id = ?1 AND "
    "entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed') GROUP BY line.account_id";
// No balance of an account, and no result, can exceed the larger of the
// year's debit and credit totals: while both stay within the bound, so does
// every amount the close books, and the accounts need not be summed one by
// one (a total leaving int64 fails the statement, and they are).
constexpr const char* kYearTotals =
    "SELECT MAX(COALESCE(SUM(line.debit_minor), 0), COALESCE(SUM(line.credit_minor), 0)) FROM "
    "local_accounting_journal_lines line JOIN local_accounting_journal_entries entry ON entry.id = line.entry_id "
    "WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed')";
constexpr const char* kEveryLine =
    "SELECT line.account_id, line.debit_minor, line.credit_minor FROM local_accounting_journal_lines line "
    "JOIN local_accounting_journal_entries entry ON entry.id = line.entry_id WHERE entry.tenant_id = ?1 AND "
    "entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed')";

// The engine sums each account in int64; a sum leaving it fails the grouped
// statement, and the lines are then added here one by one.
Outcome<Balances> journal_balances(sql::Connection& db, const std::string& tenant_id, const std::string& year_id) {
  Balances balances;
  {
    auto st = db.prepare(kGroupedBalances);
    if (!st) return std::unexpected(invalid());
    st->bind_all(tenant_id, year_id);
    bool complete = true;
    while (true) {
      auto has = st->step();
      if (!has) {
        complete = false;
        break;
      }
      if (!*has) break;
      auto account = sql::text_column(*st, 0);
      auto sum = sql::integer_column(*st, 1);
      if (!account || !sum) return std::unexpected(invalid());
      balances[*account] += *sum;
    }
    if (complete) return balances;
  }
  balances.clear();
  auto st = db.prepare(kEveryLine);
  if (!st) return std::unexpected(invalid());
  st->bind_all(tenant_id, year_id);
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(invalid());
    if (!*has) break;
    auto account = sql::text_column(*st, 0);
    auto debit = sql::integer_column(*st, 1);
    auto credit = sql::integer_column(*st, 2);
    if (!account || !debit || !credit) return std::unexpected(invalid());
    balances[*account] += static_cast<__int128>(*debit) - *credit;
  }
  return balances;
}

bool beyond(__int128 amount) { return amount > kMaxAmountMinor || amount < -kMaxAmountMinor; }

std::optional<std::int64_t> as_int64(__int128 amount) {
  if (amount > INT64_MAX || amount < INT64_MIN) return std::nullopt;
  return static_cast<std::int64_t>(amount);
}

struct AccountRow {
  std::string id;
  std::string number;
  std::string name;
  std::string kind;
  static constexpr auto columns() {
    return sql::columns(&AccountRow::id, &AccountRow::number, &AccountRow::name, &AccountRow::kind);
  }
};

}  // namespace

Outcome<std::vector<YearEndAmountBeyondBound>> list_close_amounts_beyond_bound(sql::Connection& db,
                                                                               const std::string& tenant_id,
                                                                               const TenantFiscalYear& year) {
  auto method = reporting::method_keeping_own_records(db, tenant_id, year.fiscal_year_id);
  if (!method) return std::unexpected(invalid());
  if (!*method) {
    auto totals = sql::query_int64(db, kYearTotals, tenant_id, year.fiscal_year_id);
    if (totals && *totals <= kMaxAmountMinor) return std::vector<YearEndAmountBeyondBound>{};
  }
  auto balances = journal_balances(db, tenant_id, year.fiscal_year_id);
  if (!balances) return std::unexpected(balances.error());
  // A method that keeps its own records books through them: their postings
  // count as the journal's lines do.
  if (*method) {
    auto postings = reporting::load_method_postings(db, tenant_id, year.fiscal_year_id);
    if (!postings) return std::unexpected(invalid());
    for (const auto& entry : postings->entries)
      for (const auto& line : entry.lines)
        (*balances)[line.account_id] += static_cast<__int128>(line.debit_minor) - line.credit_minor;
  }

  std::vector<AccountRow> accounts;
  {
    auto st = db.prepare(
        "SELECT id, number, name, kind FROM local_accounting_accounts WHERE tenant_id = ?1 "
        "ORDER BY CAST(number AS INTEGER), number, id");
    if (!st) return std::unexpected(invalid());
    st->bind_all(tenant_id);
    auto rows = sql::read_rows<AccountRow>(*st);
    if (!rows) return std::unexpected(invalid());
    accounts = std::move(*rows);
  }
  std::vector<YearEndAmountBeyondBound> found;
  __int128 result = 0;
  for (const auto& account : accounts) {
    const auto balance = balances->find(account.id);
    if (balance == balances->end()) continue;
    const bool closes = account.kind == "revenue" || account.kind == "expense";
    if (closes) result -= balance->second;
    if (!closes && !reporting::is_balance_account_kind(account.kind)) continue;
    if (!beyond(balance->second)) continue;
    found.push_back({"account", account.id, account.number + " " + account.name, as_int64(balance->second)});
  }
  if (beyond(result)) found.push_back({"year_result", year.fiscal_year_id, "", as_int64(result)});
  return found;
}

}  // namespace vt
