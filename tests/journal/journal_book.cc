#include "journal_book.h"

#include <chrono>

#include <gtest/gtest.h>

#include "shared/time.h"

namespace vt::testing {
namespace {

constexpr const char* kStamp = "1700000000";

void must(sql::Result<int> r) { ASSERT_TRUE(r.has_value()) << r.error().message; }

}  // namespace

JournalBook::JournalBook() : store_(open_fresh_store(home_)) {
  using namespace std::chrono;
  set_clock_for_tests([] { return sys_days{year{2025} / 6 / 15} + hours{10}; });
}

JournalBook::~JournalBook() { set_clock_for_tests({}); }

void JournalBook::add_tenant(const std::string& tenant_id) {
  must(sql::execute(db(),
                    "INSERT INTO local_tenant_profiles (tenant_id, display_name, base_currency, created_at, updated_at) "
                    "VALUES (?1, ?2, 'CHF', ?3, ?3)",
                    tenant_id, "Mandant " + tenant_id, kStamp));
}

void JournalBook::add_year(const std::string& tenant_id, const std::string& year_id, const std::string& starts_on,
                           const std::string& ends_on, const std::string& status, bool active) {
  must(sql::execute(db(),
                    "INSERT INTO local_tenant_fiscal_years "
                    "(fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                    year_id, tenant_id, starts_on, ends_on, status, kStamp));
  if (active) activate_year(tenant_id, year_id);
}

void JournalBook::set_year_status(const std::string& tenant_id, const std::string& year_id, const std::string& status) {
  must(sql::execute(db(), "UPDATE local_tenant_fiscal_years SET status = ?3 WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
                    tenant_id, year_id, status));
}

void JournalBook::activate_year(const std::string& tenant_id, const std::string& year_id) {
  must(sql::execute(db(),
                    "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT(tenant_id) DO UPDATE SET fiscal_year_id = excluded.fiscal_year_id",
                    tenant_id, year_id, kStamp));
}

void JournalBook::add_account(const std::string& tenant_id, const std::string& account_id, const std::string& number,
                              const std::string& name, const std::string& kind, int active, int bookable) {
  must(sql::execute(db(),
                    "INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, is_standard, "
                    "created_at, updated_at, is_directly_bookable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?7, ?8)",
                    account_id, tenant_id, number, name, kind, active, kStamp, bookable));
}

void JournalBook::standard_tenant(const std::string& tenant_id) {
  add_tenant(tenant_id);
  add_year(tenant_id, "fy2025", "2025-01-01", "2025-12-31");
  add_account(tenant_id, "a1000", "1000", "Kasse");
  add_account(tenant_id, "a1020", "1020", "Bank");
  add_account(tenant_id, "a3000", "3000", "Ertrag", "revenue");
}

WorkspaceAccess JournalBook::access(const std::string& tenant_id, std::vector<std::uint8_t> codes,
                                    const std::string& user_id) {
  return WorkspaceAccess{user_id, tenant_id, std::move(codes)};
}

AccessContext JournalBook::context(const std::string& tenant_id, const std::string& user_id) {
  return AccessContext{tenant_id, user_id, {"read", "book"}};
}

JournalDraftInput JournalBook::draft(const std::string& booked_on, std::int64_t amount, const std::string& debit,
                                     const std::string& credit) {
  return JournalDraftInput{booked_on, "Barbezug", std::nullopt, std::nullopt, {{debit, amount, 0}, {credit, 0, amount}}};
}

std::int64_t JournalBook::count(const std::string& sql) {
  auto r = sql::query_int64(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r.value_or(-1);
}

std::string JournalBook::text(const std::string& sql) {
  auto r = sql::query_text(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r.value_or("<none>");
}

}  // namespace vt::testing
