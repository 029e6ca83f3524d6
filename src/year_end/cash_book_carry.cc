#include "year_end/cash_book_carry.h"

#include "creditor_records/creditor_documents.h"
#include "reporting/method_postings.h"
#include "shared/accounting_error.h"
#include "shared/time.h"

namespace vt {
namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

struct OpeningRow {
  std::string cash_account_id;
  std::int64_t amount = 0;
  std::string occurred_on;
  static constexpr auto columns() {
    return sql::columns(&OpeningRow::cash_account_id, &OpeningRow::amount, &OpeningRow::occurred_on);
  }
};

Outcome<bool> holds_cash_movements(sql::Connection& db, const std::string& tenant_id,
                                   const std::string& fiscal_year_id) {
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_cash_book_method_records WHERE tenant_id = ?1 AND "
                                "fiscal_year_id = ?2)",
                                tenant_id, fiscal_year_id);
  if (!found) return std::unexpected(invalid());
  return *found != 0;
}

}  // namespace

Outcome<void> carry_cash_book_opening(sql::Connection& db, const std::string& tenant_id, const std::string& actor_id,
                                      const std::string& source_fiscal_year_id,
                                      const std::string& successor_fiscal_year_id,
                                      const std::string& successor_starts_on,
                                      const std::vector<ReportingAccountBalance>& accounts) {
  auto method = reporting::method_keeping_own_records(db, tenant_id, source_fiscal_year_id);
  if (!method) return std::unexpected(invalid());
  if (!*method || **method != "cash_book") return {};
  auto cash = sql::query_optional_text(db,
                                       "SELECT account_id FROM local_tenant_fiscal_year_account_defaults WHERE "
                                       "tenant_id = ?1 AND fiscal_year_id = ?2 AND default_key = 'cash'",
                                       tenant_id, source_fiscal_year_id);
  if (!cash) return std::unexpected(invalid());
  if (!*cash) return {};
  const std::string& account_id = **cash;
  std::int64_t closing = 0;
  for (const auto& account : accounts)
    if (account.account_id == account_id) closing = account.closing_balance_minor;
  if (closing < 0) return {};
  auto moved = holds_cash_movements(db, tenant_id, successor_fiscal_year_id);
  if (!moved) return std::unexpected(moved.error());
  if (*moved) return {};
  auto previous = sql::query_optional_int64(db,
                                            "SELECT opening_balance_minor FROM local_cash_book_opening_balances "
                                            "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND cash_account_id = ?3",
                                            tenant_id, successor_fiscal_year_id, account_id);
  if (!previous) return std::unexpected(invalid());
  const std::string stamp = rfc3339_millis_utc();
  const char* event = nullptr;
  if (*previous) {
    event = "cash_book.opening_balance_updated";
    if (!sql::execute(db,
                      "UPDATE local_cash_book_opening_balances SET opening_balance_minor = ?1, occurred_on = ?2 "
                      "WHERE tenant_id = ?3 AND fiscal_year_id = ?4 AND cash_account_id = ?5",
                      closing, successor_starts_on, tenant_id, successor_fiscal_year_id, account_id))
      return std::unexpected(invalid());
  } else {
    event = "cash_book.opening_balance_created";
    if (!sql::execute(db,
                      "INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, cash_account_id, "
                      "opening_balance_minor, occurred_on, created_by, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                      tenant_id, successor_fiscal_year_id, account_id, closing, successor_starts_on, actor_id, stamp))
      return std::unexpected(invalid());
  }
  const std::string details = "fiscal_year_id=" + successor_fiscal_year_id + ";cash_account_id=" + account_id +
                              ";opening_date=" + successor_starts_on + ";previous_amount_minor=" +
                              (*previous ? std::to_string(**previous) : std::string("none")) +
                              ";new_amount_minor=" + std::to_string(closing);
  if (!insert_creditor_audit_event(db, tenant_id, std::nullopt, actor_id, event, details, stamp))
    return std::unexpected(invalid());
  return {};
}

Outcome<void> take_back_cash_book_opening(sql::Connection& db, const std::string& tenant_id,
                                          const std::string& actor_id, const std::string& successor_fiscal_year_id) {
  auto method = reporting::method_keeping_own_records(db, tenant_id, successor_fiscal_year_id);
  if (!method) return std::unexpected(invalid());
  if (!*method || **method != "cash_book") return {};
  auto moved = holds_cash_movements(db, tenant_id, successor_fiscal_year_id);
  if (!moved) return std::unexpected(moved.error());
  if (*moved) return {};
  std::vector<OpeningRow> rows;
  {
    auto st = db.prepare(
        "SELECT cash_account_id, opening_balance_minor, occurred_on FROM local_cash_book_opening_balances "
        "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 ORDER BY cash_account_id");
    if (!st) return std::unexpected(invalid());
    st->bind_all(tenant_id, successor_fiscal_year_id);
    auto read = sql::read_rows<OpeningRow>(*st);
    if (!read) return std::unexpected(invalid());
    rows = std::move(*read);
  }
  const std::string stamp = rfc3339_millis_utc();
  for (const auto& row : rows) {
    if (!sql::execute(db,
                      "DELETE FROM local_cash_book_opening_balances WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
                      "AND cash_account_id = ?3",
                      tenant_id, successor_fiscal_year_id, row.cash_account_id))
      return std::unexpected(invalid());
    const std::string details = "fiscal_year_id=" + successor_fiscal_year_id + ";cash_account_id=" +
                                row.cash_account_id + ";opening_date=" + row.occurred_on +
                                ";previous_amount_minor=" + std::to_string(row.amount) + ";new_amount_minor=none";
    if (!insert_creditor_audit_event(db, tenant_id, std::nullopt, actor_id, "cash_book.opening_balance_removed",
                                     details, stamp))
      return std::unexpected(invalid());
  }
  return {};
}

}  // namespace vt
