// A migrated store with tenant "t1" (legal form gmbh) whose open active year
// "fy1" uses chart version "cv1" under the accrual method, a second tenant
// "t2", and small builders for accounts, roles, defaults and bookings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/sqlite.h"

namespace vt::testing {

class ChartStore : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    exec("INSERT INTO local_tenant_profiles (tenant_id, display_name, organization_form, created_at, updated_at) "
         "VALUES ('t1', 'Muster GmbH', 'gmbh', '1', '1'), ('t2', 'Andere', 'gmbh', '1', '1')");
    year("fy1");
    exec("INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) VALUES ('t1', 'fy1', '1')");
    version("cv1", "1");
    exec("INSERT INTO local_fiscal_year_chart_configurations (tenant_id, fiscal_year_id, chart_version_id, "
         "confirmed_by, confirmed_at, updated_by, updated_at) VALUES ('t1', 'fy1', 'cv1', 'u', '1', 'u', '1')");
    exec("INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, profile_version, "
         "approval_state, created_at, updated_at) VALUES ('t1', 'fy1', 'accrual', 1, 'approved', '1', '1')");
  }

  sql::Connection& db() { return store_.db; }

  void exec(const std::string& sql) {
    auto r = store_.db.exec(sql);
    ASSERT_TRUE(r) << sql << "\n-> " << r.error().message;
  }
  template <class... A>
  void run(const std::string& sql, A&&... args) {
    auto r = sql::execute(store_.db, sql, std::forward<A>(args)...);
    ASSERT_TRUE(r) << sql << "\n-> " << r.error().message;
  }
  void year(const std::string& id, const std::string& tenant = "t1", const std::string& status = "open",
            const std::string& start = "2025-01-01", const std::string& end = "2025-12-31") {
    run("INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, '1', '1')",
        id, tenant, start, end, status);
  }
  void version(const std::string& id, const std::string& created_at, const std::string& tenant = "t1",
               const std::string& source = "") {
    // One version per source, variant and source version: tests name their own.
    run("INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, created_at, updated_by, "
        "updated_at) VALUES (?1, ?2, ?3, 'system', ?4, 'system', ?4)",
        id, tenant, source.empty() ? "test:" + id : source, created_at);
  }
  void account(const std::string& id, const std::string& number, const std::string& kind = "asset",
               const std::string& version = "cv1", int active = 1, int bookable = 1,
               const std::string& tenant = "t1", const std::string& name = "") {
    run("INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, is_standard, "
        "created_at, updated_at, chart_version_id, is_directly_bookable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, '1', "
        "'1', ?7, ?8)",
        id, tenant, number, name.empty() ? "Konto " + number : name, kind, active, version, bookable);
  }
  void assign(const std::string& account, const std::string& role, const std::string& year = "fy1",
              const std::string& version = "cv1", const std::string& source = "test",
              const std::string& tenant = "t1") {
    run("INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, chart_version_id, "
        "account_id, role_id, source, created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
        "?6, ?7, 'u', '1', 'u', '1')",
        year + ":" + account + ":" + role, tenant, year, version, account, "role:" + role, source);
  }
  void set_default(const std::string& key, const std::string& account, const std::string& year = "fy1",
                   const std::string& tenant = "t1") {
    run("INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, account_id, "
        "created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, 'u', '1', 'u', '1')",
        tenant, year, key, account);
  }
  // A journal entry of the year with one line per account (debit 1).
  void entry(const std::string& id, const std::string& status, const std::string& account,
             const std::string& year = "fy1") {
    run("INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at, "
        "fiscal_year_id) VALUES (?1, 't1', '2025-02-01', 'Buchung', ?2, '1', ?3)",
        id, status, year);
    run("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, "
        "credit_minor) VALUES (?1, ?2, 0, ?3, 100, 0)",
        id + "-l", id, account);
  }
  void document(const std::string& id, const std::string& status, const std::string& account,
                const std::string& year = "fy1") {
    run("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, invoice_number, "
        "invoice_date, currency, total_minor, document_status, created_by, created_at, updated_by, updated_at, "
        "document_type) VALUES (?1, 't1', ?2, ?1, '2025-02-01', 'CHF', 100, ?3, 'u', '1', 'u', '1', "
        "'private_expense')",
        id, year, status);
    run("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
        "account_id, amount_minor, created_at, updated_at) VALUES (?1, ?2, 't1', 0, ?3, 100, '1', '1')",
        id + "-l", id, account);
  }

  std::int64_t count(const std::string& sql) {
    auto r = sql::query_int64(store_.db, sql);
    EXPECT_TRUE(r) << sql << "\n-> " << (r ? "" : r.error().message);
    return r.value_or(-1);
  }
  std::string text(const std::string& sql) { return sql::query_text(store_.db, sql).value_or("<none>"); }

  TempHome home_;
  LocalStore store_;
};

}  // namespace vt::testing
