// A migrated store with tenant "t1" (legal form gmbh) whose open active year
// "fy1" uses chart version "cv1" under the accrual method, a second tenant
// "t2", and small builders for accounts, roles, defaults and bookings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/sqlite.h"

namespace vt::testing {

class ChartStore : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    rows::insert_tenant(db(), {.tenant_id = "t1", .display_name = "Muster GmbH", .organization_form = "gmbh"});
    rows::insert_tenant(db(), {.tenant_id = "t2", .display_name = "Andere", .organization_form = "gmbh"});
    year("fy1");
    rows::activate_fiscal_year(db(), "t1", "fy1");
    version("cv1", "1");
    rows::insert_chart_configuration(db(), "t1", "fy1", "cv1");
    rows::insert_accounting_profile(db(), "t1", "fy1", "accrual");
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
    rows::insert_fiscal_year(db(), {id, tenant, start, end, status});
  }
  void version(const std::string& id, const std::string& created_at, const std::string& tenant = "t1",
               const std::string& source = "") {
    // One version per source, variant and source version: tests name their own.
    rows::insert_chart_version(db(), {id, tenant, source.empty() ? "test:" + id : source, created_at, created_at});
  }
  void account(const std::string& id, const std::string& number, const std::string& kind = "asset",
               const std::string& version = "cv1", int active = 1, int bookable = 1,
               const std::string& tenant = "t1", const std::string& name = "") {
    rows::insert_account(db(), {.id = id,
                                .tenant_id = tenant,
                                .number = number,
                                .name = name.empty() ? "Konto " + number : name,
                                .kind = kind,
                                .is_active = active,
                                .is_directly_bookable = bookable,
                                .chart_version_id = version});
  }
  void assign(const std::string& account, const std::string& role, const std::string& year = "fy1",
              const std::string& version = "cv1", const std::string& source = "test",
              const std::string& tenant = "t1") {
    rows::insert_role_assignment(db(),
                                 {year + ":" + account + ":" + role, tenant, year, version, account, role, source});
  }
  void set_default(const std::string& key, const std::string& account, const std::string& year = "fy1",
                   const std::string& tenant = "t1") {
    rows::insert_account_default(db(), tenant, year, key, account);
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
    rows::insert_creditor_document(db(), {.document_id = id,
                                          .tenant_id = "t1",
                                          .fiscal_year_id = year,
                                          .supplier_id = std::nullopt,
                                          .invoice_number = id,
                                          .invoice_date = "2025-02-01",
                                          .due_date = std::nullopt,
                                          .total_minor = 100,
                                          .status = status,
                                          .document_type = "private_expense",
                                          .created_by = "u",
                                          .stamp = "1",
                                          .lines = {{id + "-l", account, 100}}});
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
