// A migrated store with small builders for fiscal years, chart versions,
// accounts, roles, defaults and stored templates, for the fiscal-year tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_catalog_data/chart_records_json.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/sqlite.h"

namespace vt::testing {

class FiscalYearStore : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    tenant("t1");
    tenant("t2");
  }

  sql::Connection& db() { return store_.db; }

  void tenant(const std::string& id) { rows::insert_tenant(db(), {.tenant_id = id, .display_name = "Mandant " + id}); }
  void year(const std::string& tenant, const std::string& id, const std::string& start, const std::string& end,
            const std::string& status = "open") {
    rows::insert_fiscal_year(db(), {id, tenant, start, end, status, "10"});
  }
  void activate(const std::string& tenant, const std::string& id) { rows::activate_fiscal_year(db(), tenant, id); }
  void chart_version(const std::string& tenant, const std::string& id, const std::string& variant = "local_starter",
                     const std::string& source = "local_setup", const std::string& version = "2024.1") {
    rows::insert_chart_version(db(), {id, tenant, source, id, "1", variant, version});
  }
  void account(const std::string& tenant, const std::string& id, const std::string& number,
               const std::string& version, int active = 1, int bookable = 1) {
    rows::insert_account(db(), {.id = id,
                                .tenant_id = tenant,
                                .number = number,
                                .name = "Konto " + number,
                                .is_active = active,
                                .is_standard = 1,
                                .is_directly_bookable = bookable,
                                .chart_version_id = version});
  }
  void assign(const std::string& tenant, const std::string& year, const std::string& version,
              const std::string& account, const std::string& role_key, const std::string& assignment_id = "") {
    const std::string id = assignment_id.empty() ? year + ":" + account + ":" + role_key : assignment_id;
    rows::insert_role_assignment(db(), {id, tenant, year, version, account, role_key});
  }
  void set_default(const std::string& tenant, const std::string& year, const std::string& key,
                   const std::string& account) {
    rows::insert_account_default(db(), tenant, year, key, account);
  }
  void method(const std::string& tenant, const std::string& year, const std::string& method,
              const std::string& approval = "approved") {
    rows::insert_accounting_profile(db(), tenant, year, method, approval);
  }
  void null_method(const std::string& tenant, const std::string& year) {
    rows::insert_accounting_profile(db(), tenant, year, std::nullopt);
  }
  void chart_context(const std::string& tenant, const std::string& year, const std::string& version) {
    rows::insert_chart_configuration(db(), tenant, year, version);
  }
  // A stored template of `method` whose defaults are the given (key, role) pairs.
  void stored_template(const std::string& tenant, const std::string& version, const std::string& method,
                       const std::vector<std::pair<std::string, std::string>>& defaults) {
    chart::ResolvedChart resolved;
    resolved.selection = {"swiss_kmu_standard_v1", "1", "gmbh", method, "none", std::nullopt, {}};
    resolved.label = "Vorlage";
    for (const auto& [key, role] : defaults) resolved.defaults.push_back({"1000", role, key});
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT INTO local_chart_template_selections (chart_version_id, tenant_id, template_id, "
                             "template_version, selection_json, resolved_json, created_by, created_at) "
                             "VALUES (?1, ?2, 'swiss_kmu_standard_v1', '1', ?3, ?4, 'u', '1')",
                             version, tenant, chart::write_json(resolved.selection), chart::write_json(resolved)));
  }
  // Accounts with role and default for the four keys a year without
  // template needs, in `version`; account ids are "<year>-<key>".
  void roles_and_defaults(const std::string& tenant, const std::string& year, const std::string& version,
                          const std::string& number_prefix) {
    int n = 0;
    for (const char* key : {"accounts_payable", "cash", "bank", "owner_clearing"}) {
      const std::string id = year + "-" + key;
      account(tenant, id, number_prefix + std::to_string(n++), version);
      assign(tenant, year, version, id, key);
      set_default(tenant, year, key, id);
    }
  }
  // Method, chart context, roles and defaults: a year the check finds complete.
  void configure(const std::string& tenant, const std::string& year, const std::string& version,
                 const std::string& number_prefix) {
    method(tenant, year, "accrual");
    chart_context(tenant, year, version);
    roles_and_defaults(tenant, year, version, number_prefix);
  }

  std::int64_t count(const std::string& sql) { return sql::query_int64(db(), sql).value_or(-1); }
  std::string text(const std::string& sql) { return sql::query_text(db(), sql).value_or("<none>"); }

  TempHome home_;
  LocalStore store_;
};

}  // namespace vt::testing
