// Steps that transform rows: each case builds the schema of the version
// before the step, inserts a small set of rows, runs the chain on and checks
// the rows afterwards (or the step's refusal).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "shared/time.h"

namespace vt {
namespace {

class MigrationData : public ::testing::Test {
 protected:
  void at(std::int64_t version) {
    store_ = testing::open_store_at_version(home_, version);
    ASSERT_TRUE(store_.db.is_open());
  }
  void exec(const std::string& sql) {
    auto r = store_.db.exec(sql);
    ASSERT_TRUE(r) << sql << "\n-> " << r.error().message;
  }
  std::string exec_error(const std::string& sql) {
    auto r = store_.db.exec(sql);
    return r ? std::string("no error") : r.error().message;
  }
  std::int64_t num(const std::string& sql) {
    auto r = sql::query_int64(store_.db, sql);
    EXPECT_TRUE(r) << sql << "\n-> " << (r ? "" : r.error().message);
    return r ? *r : -999;
  }
  // All rows of a query, columns joined with "|", rows with "\n"; NULL reads "~".
  std::string rows(const std::string& sql) {
    auto st = store_.db.prepare(sql);
    EXPECT_TRUE(st) << sql << "\n-> " << (st ? "" : st.error().message);
    std::string out;
    while (st && st->step().value_or(false)) {
      for (int c = 0; c < st->column_count(); ++c) {
        if (c > 0) out += "|";
        out += st->is_null(c) ? "~" : st->text(c);
      }
      out += "\n";
    }
    return out;
  }
  Outcome<void> up_to(std::int64_t version) {
    return run_schema_migrations_up_to(store_, version);
  }
  std::int64_t top() { return num("SELECT COALESCE(MAX(version), 0) FROM local_schema_migrations"); }

  // One tenant with one fiscal year (schema from version 5 on).
  void tenant_with_year(const std::string& tenant, const std::string& year, const std::string& starts = "2024-01-01",
                        const std::string& ends = "2024-12-31", const std::string& status = "open") {
    testing::rows::insert_tenant_once(store_.db, {.tenant_id = tenant, .display_name = "Mandant"});
    testing::rows::insert_fiscal_year(
        store_.db,
        {.fiscal_year_id = year, .tenant_id = tenant, .starts_on = starts, .ends_on = ends, .status = status});
  }
  // An account (schema from version 8 on).
  void account(const std::string& id, const std::string& tenant, const std::string& number,
               const std::string& chart = "", int bookable = 1, const std::string& kind = "expense") {
    testing::rows::insert_account(store_.db, {.id = id,
                                              .tenant_id = tenant,
                                              .number = number,
                                              .name = "Konto " + number,
                                              .kind = kind,
                                              .is_standard = 1,
                                              .is_directly_bookable = bookable,
                                              .chart_version_id = chart.empty() ? std::nullopt : std::optional(chart)});
  }
  void setup_row(const std::string& tenant, const std::string& template_id, const std::string& vat_status,
                 const std::string& setup_status, const std::string& stamp = "1") {
    testing::rows::insert_tenant_setup(store_.db, {.tenant_id = tenant,
                                                   .chart_template_id = template_id,
                                                   .vat_status = vat_status,
                                                   .opening_route = "r",
                                                   .setup_status = setup_status,
                                                   .stamp = stamp});
  }
  // Tenant t1, year fy1, accounts, one supplier (schema from version 16 on).
  void supplier_world() {
    tenant_with_year("t1", "fy1");
    account("bank1", "t1", "1020", "", 1, "asset");
    account("cat1", "t1", "4000");
    account("cat2", "t1", "4400");
    exec("INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, updated_by, "
         "updated_at) VALUES ('c1', 't1', 'Lieferant AG', 'u', '1', 'u', '1')");
  }
  void document(const std::string& id, const std::string& type = "supplier_invoice",
                const std::string& status = "draft", const std::string& due = "NULL") {
    exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
         "invoice_date, due_date, currency, total_minor, document_status, created_by, created_at, updated_by, "
         "updated_at, document_type) VALUES ('" + id + "', 't1', 'fy1', 'c1', 'R-" + id + "', '2024-01-10', " + due +
         ", 'CHF', 1000, '" + status + "', 'u', '1', 'u', '1', '" + type + "')");
  }
  void payment(const std::string& id, const std::string& direction = "supplier_payment",
               const std::string& status = "draft") {
    exec("INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
         "amount_minor, payment_account_id, supplier_contact_id, source, posting_status, allocation_status, "
         "created_by, created_at, updated_by, updated_at) VALUES ('" + id + "', 't1', 'fy1', '" + direction +
         "', '2024-02-01', 'CHF', 1000, 'bank1', 'c1', 'manual', '" + status + "', 'unallocated', 'u', '1', 'u', '1')");
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(MigrationData, V5TurnsTheOneYearPerTenantIntoLegacyYearsThatBecomeActive) {
  at(4);
  exec("INSERT INTO local_tenant_profiles (tenant_id, display_name, created_at, updated_at) VALUES "
       "('t1', 'A', '1', '1'), ('t2', 'B', '1', '1')");
  exec("INSERT INTO local_tenant_fiscal_years (tenant_id, starts_on, ends_on, created_at, updated_at) VALUES "
       "('t1', '2024-01-01', '2024-12-31', '10', '11'), ('t2', '2024-07-01', '2025-06-30', '20', '21')");
  ASSERT_TRUE(up_to(5));
  EXPECT_EQ(rows("SELECT fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, updated_at "
                 "FROM local_tenant_fiscal_years ORDER BY tenant_id"),
            "legacy-fiscal-year-t1|t1|2024-01-01|2024-12-31|open|10|11\n"
            "legacy-fiscal-year-t2|t2|2024-07-01|2025-06-30|open|20|21\n");
  EXPECT_EQ(rows("SELECT tenant_id, fiscal_year_id, updated_at FROM local_active_fiscal_years ORDER BY tenant_id"),
            "t1|legacy-fiscal-year-t1|11\nt2|legacy-fiscal-year-t2|21\n");
}

TEST_F(MigrationData, V5OnAnEmptyTableLeavesBothTablesEmpty) {
  at(4);
  ASSERT_TRUE(up_to(5));
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_tenant_fiscal_years"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_active_fiscal_years"), 0);
}

TEST_F(MigrationData, V7AssignsEntriesToTheirOnlyYearAndMarksTheRest) {
  at(6);
  tenant_with_year("t1", "fy-a", "2024-01-01", "2024-12-31");
  tenant_with_year("t1", "fy-b", "2025-01-01", "2025-12-31");
  tenant_with_year("t1", "fy-bad", "2026-02-30", "2026-12-31");
  tenant_with_year("t2", "fy-c", "2024-01-01", "2024-12-31");
  tenant_with_year("t2", "fy-d", "2024-06-01", "2025-05-31");
  const auto entry = [&](const char* id, const char* tenant, const char* date) {
    exec(std::string("INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, "
                     "created_at) VALUES ('") + id + "', '" + tenant + "', '" + date + "', 'x', 'posted', '1')");
  };
  entry("e1", "t1", "2024-12-31");  // last day
  entry("e2", "t1", "2025-01-01");  // first day
  entry("e3", "t1", "2024-02-30");  // no such date
  entry("e4", "t2", "2024-07-01");  // two overlapping years
  entry("e5", "t2", "2024-02-01");
  entry("e6", "t1", "2026-06-01");  // only a year with an unreadable start
  entry("e7", "t3", "2024-05-05");  // tenant without years
  // A year that already has a profile keeps it.
  exec(R"sql(CREATE TABLE local_accounting_profiles (
  tenant_id TEXT NOT NULL, fiscal_year_id TEXT NOT NULL,
  accounting_method TEXT CHECK(accounting_method IS NULL OR accounting_method IN ('accrual', 'cash', 'income_expense', 'cash_book')),
  profile_version INTEGER NOT NULL CHECK(profile_version > 0),
  approval_state TEXT NOT NULL CHECK(approval_state IN ('awaiting_external_approval', 'approved')),
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)))sql");
  exec("INSERT INTO local_accounting_profiles VALUES ('t1', 'fy-a', 'cash', 1, 'awaiting_external_approval', '5', '5')");
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{777}}; });
  auto r = up_to(7);
  set_clock_for_tests({});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(rows("SELECT id, fiscal_year_id, fiscal_year_assignment_required FROM local_accounting_journal_entries "
                 "ORDER BY id"),
            "e1|fy-a|0\ne2|fy-b|0\ne3|~|1\ne4|~|1\ne5|fy-c|0\ne6|~|1\ne7|~|1\n");
  EXPECT_EQ(rows("SELECT fiscal_year_id, COALESCE(accounting_method, '-'), profile_version, approval_state, created_at "
                 "FROM local_accounting_profiles ORDER BY fiscal_year_id"),
            "fy-a|cash|1|awaiting_external_approval|5\nfy-b|-|1|approved|777\nfy-bad|-|1|approved|777\n"
            "fy-c|-|1|approved|777\nfy-d|-|1|approved|777\n");
  // Version 24 then leaves no profile awaiting approval; approved ones keep their time.
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{888}}; });
  r = up_to(24);
  set_clock_for_tests({});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(rows("SELECT fiscal_year_id, approval_state, updated_at FROM local_accounting_profiles "
                 "WHERE fiscal_year_id IN ('fy-a', 'fy-b') ORDER BY fiscal_year_id"),
            "fy-a|approved|888\nfy-b|approved|777\n");
}

TEST_F(MigrationData, V8SeedsRolesAndGivesOlderAccountsALegacyChartVersion) {
  at(7);
  exec("CREATE TABLE account_roles (role_id TEXT PRIMARY KEY NOT NULL, role_key TEXT NOT NULL UNIQUE, "
       "display_name TEXT NOT NULL, is_active INTEGER NOT NULL CHECK(is_active IN (0, 1)), created_at TEXT NOT NULL, "
       "updated_at TEXT NOT NULL)");
  exec("INSERT INTO account_roles VALUES ('role:cash', 'cash', 'Alte Kasse', 1, '1', '1')");
  for (const char* row : {"('a1', 't1', '1000')", "('a2', 't1', '2000')", "('a3', 't2', '1000')"})
    exec(std::string("INSERT INTO local_accounting_accounts (id, tenant_id, number, name, kind, is_active, "
                     "is_standard, created_at, updated_at) SELECT column1, column2, column3, 'K', 'asset', 1, 1, '1', "
                     "'1' FROM (VALUES ") + row + ")");
  ASSERT_TRUE(up_to(8));
  EXPECT_EQ(num("SELECT COUNT(*) FROM account_roles"), 15);
  EXPECT_EQ(rows("SELECT display_name FROM account_roles WHERE role_id = 'role:cash'"), "Alte Kasse\n");
  EXPECT_EQ(rows("SELECT role_key, display_name FROM account_roles WHERE role_id IN ('role:fixed_asset', "
                 "'role:accounts_receivable') ORDER BY role_key"),
            "accounts_receivable|Debitoren\nfixed_asset|Anlagevermögen\n");
  EXPECT_EQ(rows("SELECT tenant_id, source, created_by, updated_by FROM local_chart_versions ORDER BY tenant_id"),
            "t1|legacy_local_chart|migration:phase6_chart_roles|migration:phase6_chart_roles\n"
            "t2|legacy_local_chart|migration:phase6_chart_roles|migration:phase6_chart_roles\n");
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_accounting_accounts account JOIN local_chart_versions version "
                "ON version.chart_version_id = account.chart_version_id AND version.tenant_id = account.tenant_id "
                "WHERE account.is_directly_bookable = 0"),
            3);
  EXPECT_EQ(num("SELECT COUNT(*) FROM account_role_assignments"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults"), 0);
  // Version 9 gives existing versions the defaults and refuses a second one of the same kind.
  ASSERT_TRUE(up_to(9));
  EXPECT_EQ(rows("SELECT DISTINCT variant_id, source_version FROM local_chart_versions"),
            "legacy_local_chart|pre-phase6-v9\n");
  EXPECT_NE(exec_error("INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, "
                       "created_at, updated_by, updated_at) VALUES ('x', 't1', 'legacy_local_chart', 's', '1', 's', '1')"),
            "no error");
}

TEST_F(MigrationData, V17RefusesTwoLiveRefundAllocationsOfOnePayment) {
  at(16);
  supplier_world();
  document("d1", "supplier_credit");
  exec("INSERT INTO local_supplier_credits (supplier_credit_id, tenant_id, document_id, supplier_id, currency, "
       "total_minor, created_by, created_at, updated_by, updated_at) VALUES ('sc1', 't1', 'd1', 'c1', 'CHF', 1000, "
       "'u', '1', 'u', '1')");
  payment("p1", "supplier_refund", "posted");
  for (const char* id : {"r1", "r2"})
    exec(std::string("INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, "
                     "supplier_credit_id, refund_payment_id, amount_minor, created_by, created_at) VALUES ('") +
         id + "', 't1', 'sc1', 'p1', 500, 'u', '1')");
  for (int start = 0; start < 2; ++start) {
    auto r = up_to(17);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Phase-6-Rückerstattungsintegrität erfordert eine kontrollierte Korrektur mehrfach aktiver "
                         "Rückerstattungszuordnungen.");
    EXPECT_EQ(top(), 16);
  }
  exec("UPDATE local_credit_refund_allocations SET voided_at = '2', voided_by = 'u', void_reason = 'x' "
       "WHERE credit_refund_allocation_id = 'r2'");
  ASSERT_TRUE(up_to(17));
  EXPECT_NE(exec_error("INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, "
                       "supplier_credit_id, refund_payment_id, amount_minor, created_by, created_at) VALUES "
                       "('r3', 't1', 'sc1', 'p1', 100, 'u', '1')"),
            "no error");
  exec("UPDATE local_credit_refund_allocations SET voided_at = '3' WHERE credit_refund_allocation_id = 'r1'");
  exec("INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, supplier_credit_id, "
       "refund_payment_id, amount_minor, created_by, created_at) VALUES ('r4', 't1', 'sc1', 'p1', 100, 'u', '1')");
}

TEST_F(MigrationData, V21KeepsEveryRecordUnderALegacyKey) {
  at(20);
  tenant_with_year("t1", "fy1");
  exec("INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, reference_case_id, "
       "reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, cash_effect_minor, "
       "administrative_open_item_effect_minor, owner_clearing_effect_minor, payment_source, occurred_on, "
       "source_record_id, payment_id, origin_record_id, allocations_json, created_by, created_at) VALUES "
       "('r1', 't1', 'fy1', 'IE-01', 'phase6-approved-v1.0', 'expense_flow', 1000, 1000, -1000, 0, 0, 0, 'bank', "
       "'2024-03-01', 'd1', 'p1', NULL, '[]', 'u', '2024-03-01T10:00:00.000Z'), "
       "('r2', 't1', 'fy1', 'IE-02', 'phase6-approved-v1.0', 'administrative_open_item', 500, 0, 0, 0, 500, 0, NULL, "
       "'2024-03-02', 'd2', NULL, NULL, '[]', 'u', '2024-03-02T10:00:00.000Z')");
  ASSERT_TRUE(up_to(21));
  EXPECT_EQ(rows("SELECT record_id, reference_case_id, amount_minor, bank_effect_minor, payment_source, occurred_on, "
                 "source_record_id, payment_id, idempotency_key, category_account_id, payment_account_id, "
                 "clearing_account_id, correction_reason, reversal_of_record_id, created_at "
                 "FROM local_income_expense_method_records ORDER BY record_id"),
            "r1|IE-01|1000|-1000|bank|2024-03-01|d1|p1|legacy:IE-01:d1:p1|~|~|~|~|~|2024-03-01T10:00:00.000Z\n"
            "r2|IE-02|500|0|~|2024-03-02|d2|~|legacy:IE-02:d2:|~|~|~|~|~|2024-03-02T10:00:00.000Z\n");
}

class V22 : public MigrationData {
 protected:
  void SetUp() override {
    at(21);
    supplier_world();
    document("d1");
    document("d2");
    document("dA");
    document("dB");
    exec("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
         "account_id, amount_minor, created_at, updated_at) VALUES ('l2', 'd2', 't1', 0, 'cat1', 1000, '1', '1')");
    payment("p1");
    payment("p2");
    payment("p3");
  }
  void record(const std::string& id, const std::string& case_id, const std::string& source,
              const std::string& payment, const std::string& origin, const std::string& allocations,
              const std::string& created, int bank_effect = -1000, int amount = 1000) {
    const auto q = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
    exec("INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, reference_case_id, "
         "reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, cash_effect_minor, "
         "administrative_open_item_effect_minor, owner_clearing_effect_minor, occurred_on, source_record_id, "
         "payment_id, origin_record_id, idempotency_key, allocations_json, created_by, created_at) VALUES ('" + id +
         "', 't1', 'fy1', '" + case_id + "', 'phase6-approved-v1.0', 'expense_flow', " + std::to_string(amount) +
         ", 300, " + std::to_string(bank_effect) + ", 0, 0, 0, '2024-03-01', " + q(source) + ", " + q(payment) + ", " +
         q(origin) + ", 'legacy:" + id + "', '" + allocations + "', 'u', '" + created + "')");
  }
};

TEST_F(V22, RecordsGetNativeEvidenceKeysAndWhatTheyBookIsPosted) {
  record("r1", "IE-01", "d1", "p1", "", R"([{"categoryId":"cat1","documentId":null,"amountMinor":1000}])", "2");
  record("r2", "IE-02", "d2", "", "", "[]", "3", 0);
  record("r3", "IE-02", "d2", "p3", "", "[]", "1", 0);  // older: keeps the key
  record("r4", "IE-04", "dA|dB", "p2", "",
         R"([{"categoryId":"cat1","amountMinor":700},{"categoryId":"cat2","amountMinor":300}])", "4");
  record("r5", "IE-09", "x", "", "r1", R"([{"categoryId":"cat1"},{"categoryId":"cat2"}])", "5", 0, 200);
  auto r = up_to(22);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(rows("SELECT record_id, idempotency_key, source_record_id, COALESCE(payment_id, '-'), "
                 "COALESCE(category_account_id, '-'), COALESCE(payment_account_id, '-'), "
                 "COALESCE(correction_reason, '-'), allocations_json FROM local_income_expense_method_records "
                 "ORDER BY record_id"),
            "r1|direct:d1:p1|d1|p1|cat1|bank1|-|[{\"categoryId\":\"cat1\",\"documentId\":null,\"amountMinor\":1000}]\n"
            "r2|preserved-duplicate:r2|d2|-|cat1|-|-|[{\"categoryId\":\"cat1\",\"documentId\":\"d2\",\"amountMinor\":0}]\n"
            "r3|administrative:d2|d2|p3|cat1|bank1|-|[{\"categoryId\":\"cat1\",\"documentId\":\"d2\",\"amountMinor\":0}]\n"
            "r4|batch:p2:dB=300|dA=700|p2|p2|-|bank1|-|[{\"categoryId\":\"cat1\",\"documentId\":\"dA\",\"amountMinor\":700},"
            "{\"categoryId\":\"cat2\",\"documentId\":\"dB\",\"amountMinor\":300}]\n"
            "r5|reclass:r1:cat2:Legacy-Fachgrund aus Version 20|d1|p1|cat2|bank1|Legacy-Fachgrund aus Version 20|"
            "[{\"categoryId\":\"cat1\",\"documentId\":null,\"amountMinor\":-200},"
            "{\"categoryId\":\"cat2\",\"documentId\":null,\"amountMinor\":200}]\n");
  EXPECT_EQ(rows("SELECT payment_id, posting_status FROM local_payments ORDER BY payment_id"),
            "p1|posted\np2|posted\np3|draft\n");
  EXPECT_EQ(rows("SELECT document_id, document_status FROM local_creditor_documents ORDER BY document_id"),
            "d1|posted\nd2|draft\ndA|posted\ndB|posted\n");
  EXPECT_EQ(num("SELECT COUNT(*) FROM sqlite_temp_master"), 0);
}

TEST_F(V22, NoRecordsIsFine) {
  ASSERT_TRUE(up_to(22));
  EXPECT_EQ(top(), 22);
}

TEST_F(V22, RecordWithoutAPartOfItsKeyStopsTheStepAndLeavesNothing) {
  record("r1", "IE-01", "d1", "", "", R"([{"categoryId":"cat1"}])", "2");
  auto r = up_to(22);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Einnahmen-Ausgaben-Upgrade fehlgeschlagen: NOT NULL constraint failed: "
                       "phase6_income_expense_v22_upgrade.canonical_key");
  EXPECT_EQ(top(), 21);
  EXPECT_EQ(rows("SELECT idempotency_key FROM local_income_expense_method_records"), "legacy:r1\n");
}

TEST_F(V22, RecordWithoutRequiredEvidenceStopsTheStepAtEveryStart) {
  record("r1", "IE-01", "d1", "p-unknown", "", R"([{"categoryId":"cat1"}])", "2");
  for (int start = 0; start < 2; ++start) {
    auto r = up_to(22);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Einnahmen-Ausgaben-Upgrade enthält unvollständige native Evidenz");
    EXPECT_EQ(top(), 21);
    EXPECT_EQ(rows("SELECT idempotency_key, COALESCE(category_account_id, '-') FROM local_income_expense_method_records"),
              "legacy:r1|-\n");
  }
}

TEST_F(MigrationData, V26LetsPrivateExpensesGoWithoutSupplierAndKeepsEveryReference) {
  at(25);
  supplier_world();
  document("d1", "supplier_invoice", "posted", "'2024-02-10'");
  document("d2", "supplier_credit", "posted");
  document("d3", "private_expense", "posted");
  exec("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
       "account_id, amount_minor, created_at, updated_at) VALUES ('l1', 'd1', 't1', 0, 'cat1', 1000, '1', '1')");
  exec("INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
       "supplier_contact_id, currency, original_amount_minor, invoice_date, created_by, created_at, updated_by, "
       "updated_at) VALUES ('o1', 't1', 'fy1', 'd1', 'c1', 'CHF', 1000, '2024-01-10', 'u', '1', 'u', '1')");
  exec("INSERT INTO local_supplier_credits (supplier_credit_id, tenant_id, document_id, supplier_id, "
       "original_document_id, currency, total_minor, created_by, created_at, updated_by, updated_at) VALUES "
       "('sc1', 't1', 'd2', 'c1', 'd1', 'CHF', 1000, 'u', '1', 'u', '1')");
  exec("INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, fiscal_year_id, payment_date, "
       "currency, amount_minor, payment_account_id, source, posting_status, created_by, created_at, updated_by, "
       "updated_at) VALUES ('rp1', 't1', 'fy1', '2024-02-01', 'CHF', 1000, 'bank1', 'manual', 'posted', 'u', '1', "
       "'u', '1')");
  exec("INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, reimbursement_payment_id, "
       "private_expense_document_id, clearing_account_id, amount_minor, created_by, created_at) VALUES "
       "('ra1', 't1', 'rp1', 'd3', 'cat2', 1000, 'u', '1')");
  const std::string all_columns = "SELECT * FROM local_creditor_documents ORDER BY document_id";
  const std::string before = rows(all_columns);
  ASSERT_TRUE(up_to(26));
  EXPECT_EQ(rows(all_columns), before);
  EXPECT_EQ(num("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(num("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(num("PRAGMA legacy_alter_table"), 0);
  exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
       "invoice_date, currency, total_minor, document_status, created_by, created_at, updated_by, updated_at, "
       "document_type) VALUES ('d4', 't1', 'fy1', NULL, 'P-1', '2024-01-10', 'CHF', 10, 'draft', 'u', '1', 'u', '1', "
       "'private_expense')");
  EXPECT_EQ(exec_error("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, "
                       "invoice_number, invoice_date, currency, total_minor, document_status, created_by, created_at, "
                       "updated_by, updated_at) VALUES ('d5', 't1', 'fy1', NULL, 'R-5', '2024-01-10', 'CHF', 10, "
                       "'draft', 'u', '1', 'u', '1')"),
            "CHECK constraint failed: document_type = 'private_expense' OR supplier_id IS NOT NULL");
}

TEST_F(MigrationData, V33NeutralisesEveryOtherVatStatus) {
  at(32);
  setup_row("t1", "x", "liable", "s", "5");
  setup_row("t2", "x", "not_liable", "s", "5");
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{1234}}; });
  auto r = up_to(33);
  set_clock_for_tests({});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(rows("SELECT tenant_id, vat_status, updated_at FROM local_tenant_setup ORDER BY tenant_id"),
            "t1|not_liable|1234\nt2|not_liable|5\n");
}

class StarterDefaults : public MigrationData {
 protected:
  void starter_tenant(bool with_receivables_account = true) {
    tenant_with_year("t1", "fy1");
    tenant_with_year("t1", "fy0", "2023-01-01", "2023-12-31");
    testing::rows::activate_fiscal_year(store_.db, "t1", "fy1");
    setup_row("t1", "swiss_kmu_standard_v1", "not_liable", "ready");
    testing::rows::insert_chart_version(store_.db,
                                        {.chart_version_id = "cv1", .tenant_id = "t1", .source = "local_setup"});
    for (const char* year : {"fy1", "fy0"})
      testing::rows::insert_chart_configuration(store_.db, "t1", year, "cv1", "system");
    account("ap", "t1", "2000", "cv1", 1, "liability");
    if (with_receivables_account) account("ar", "t1", "1100", "cv1", 1, "asset");
    // Another tenant on another template is left alone.
    tenant_with_year("t2", "fy2");
    testing::rows::activate_fiscal_year(store_.db, "t2", "fy2");
    setup_row("t2", "other", "not_liable", "ready");
    testing::rows::insert_chart_version(store_.db,
                                        {.chart_version_id = "cv2", .tenant_id = "t2", .source = "local_setup"});
    testing::rows::insert_chart_configuration(store_.db, "t2", "fy2", "cv2", "system");
    account("ap2", "t2", "2000-2", "cv2");
  }
};

TEST_F(StarterDefaults, V34InitialisesBothPairsOfTheActiveYearAndV41AddsNothing) {
  at(33);
  starter_tenant();
  ASSERT_TRUE(up_to(34));
  EXPECT_EQ(rows("SELECT assignment.tenant_id, assignment.fiscal_year_id, assignment.chart_version_id, "
                 "assignment.account_id, assignment.role_id, assignment.source, assignment.created_by "
                 "FROM account_role_assignments assignment ORDER BY assignment.role_id"),
            "t1|fy1|cv1|ap|role:accounts_payable|starter_template_backfill|system\n"
            "t1|fy1|cv1|ar|role:accounts_receivable|starter_template_backfill|system\n");
  EXPECT_EQ(rows("SELECT fiscal_year_id, default_key, account_id, created_by, updated_by "
                 "FROM local_tenant_fiscal_year_account_defaults ORDER BY default_key"),
            "fy1|accounts_payable|ap|system|system\nfy1|accounts_receivable|ar|system|system\n");
  EXPECT_EQ(rows("SELECT actor_id, action, account_id, subject_key FROM local_phase6_configuration_audit_events "
                 "ORDER BY subject_key"),
            "system|starter_template_backfill_default_initialized|ap|accounts_payable\n"
            "system|starter_template_backfill_default_initialized|ar|accounts_receivable\n");
  const std::string defaults = rows("SELECT * FROM local_tenant_fiscal_year_account_defaults ORDER BY default_key");
  ASSERT_TRUE(up_to(41));
  EXPECT_EQ(num("SELECT COUNT(*) FROM account_role_assignments"), 2);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_phase6_configuration_audit_events"), 2);
  EXPECT_EQ(rows("SELECT * FROM local_tenant_fiscal_year_account_defaults ORDER BY default_key"), defaults);
}

TEST_F(StarterDefaults, APairTheYearAlreadyHasInPartIsSkipped) {
  at(33);
  starter_tenant();
  exec("INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, account_id, "
       "created_by, created_at, updated_by, updated_at) VALUES ('t1', 'fy1', 'accounts_payable', 'ap', 'u7', '3', "
       "'u8', '4')");
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{4242}}; });
  auto r = up_to(41);
  set_clock_for_tests({});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(rows("SELECT role_id, source FROM account_role_assignments"),
            "role:accounts_receivable|starter_template_backfill\n");
  EXPECT_EQ(rows("SELECT default_key, account_id, created_by, created_at, updated_by, updated_at "
                 "FROM local_tenant_fiscal_year_account_defaults ORDER BY default_key"),
            "accounts_payable|ap|u7|3|u8|4\naccounts_receivable|ar|system|4242|system|4242\n");
}

TEST_F(StarterDefaults, MissingStandardAccountStopsTheStepWithoutTrace) {
  at(33);
  starter_tenant(false);
  auto r = up_to(34);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Die Kontenplanvorlage enthält kein gültiges Standardkonto für accounts_receivable.");
  EXPECT_EQ(top(), 33);
  EXPECT_EQ(num("SELECT COUNT(*) FROM account_role_assignments"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_phase6_configuration_audit_events"), 0);
}

TEST_F(MigrationData, V39KeepsEveryCashMovementAndAdmitsWbsReceipts) {
  at(38);
  tenant_with_year("t1", "fy1");
  account("cash1", "t1", "1000", "", 1, "asset");
  const std::string insert =
      "INSERT INTO local_cash_book_method_records (movement_id, tenant_id, fiscal_year_id, reference_case_id, "
      "reference_version, cash_account_id, direction, amount_minor, balance_after_minor, occurred_on, source_kind, "
      "source_record_id, payment_id, receipt_reference, origin_movement_id, reversal_of_movement_id, "
      "correction_reason, idempotency_key, created_by, created_at) VALUES ";
  exec(insert + "('m1', 't1', 'fy1', 'CB-01', 'phase6-approved-v1.0', 'cash1', 'in', 500, 500, '2024-01-02', "
                "'cash_book', 's1', NULL, 'B-1', NULL, NULL, NULL, 'k1', 'u', '2024-01-02T08:00:00.000Z'), "
                "('m2', 't1', 'fy1', 'CB-09', 'phase6-approved-v1.0', 'cash1', 'out', 500, 0, '2024-01-03', "
                "'cash_book', 's1', 'p9', 'B-2', 'm1', 'm1', 'Fehler', 'k2', 'u', '2024-01-03T08:00:00.000Z')");
  const std::string wbs_row = "('m3', 't1', 'fy1', 'WBS-CB-01', 'phase7-wbs-v1.0', 'cash1', 'in', 100, 100, "
                              "'2024-01-04', 'wbs_sales_payment', 's3', NULL, 'B-3', NULL, NULL, NULL, 'k3', 'u', '3')";
  EXPECT_NE(exec_error(insert + wbs_row), "no error");
  const std::string before = rows("SELECT * FROM local_cash_book_method_records ORDER BY movement_id");
  ASSERT_TRUE(up_to(39));
  EXPECT_EQ(rows("SELECT * FROM local_cash_book_method_records ORDER BY movement_id"), before);
  exec(insert + wbs_row);
  EXPECT_EQ(num("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('local_cash_book_reversal_idx', "
                "'local_cash_book_scope_idx') AND tbl_name = 'local_cash_book_method_records'"),
            2);
}

TEST_F(MigrationData, V43RebuildsAccountsWithEquityAndAddsMonthlyBudgets) {
  at(42);
  tenant_with_year("t1", "fy1");
  account("a1", "t1", "1000", "cv-x", 1, "asset");
  account("a2", "t1", "3000", "", 0, "revenue");
  exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at, "
       "fiscal_year_id) VALUES ('e1', 't1', '2024-01-01', 'x', 'posted', '1', 'fy1')");
  exec("INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, credit_minor) "
       "VALUES ('l1', 'e1', 0, 'a1', 100, 0), ('l2', 'e1', 1, 'a2', 0, 100)");
  const std::string before = rows("SELECT * FROM local_accounting_accounts ORDER BY id");
  ASSERT_TRUE(up_to(43));
  EXPECT_EQ(rows("SELECT * FROM local_accounting_accounts ORDER BY id"), before);
  EXPECT_EQ(num("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_accounting_accounts_tenant_number'"), 1);
  account("a3", "t1", "2800", "", 1, "equity");
  const auto budget = [&](const char* month) {
    return exec_error(std::string("INSERT INTO local_accounting_monthly_budgets (tenant_id, fiscal_year_id, "
                                  "account_id, month_key, amount_minor, created_by, created_at, updated_by, "
                                  "updated_at) VALUES ('t1', 'fy1', 'a1', '") +
                      month + "', -50, 'u', '1', 'u', '1')");
  };
  EXPECT_EQ(budget("2024-01"), "no error");
  EXPECT_EQ(budget("2024-12"), "no error");
  for (const char* bad : {"2024-00", "2024-13", "2024-1"}) EXPECT_NE(budget(bad), "no error") << bad;
}

TEST_F(MigrationData, V45RefusesAnUnknownYearStatusUntilItIsRepaired) {
  at(44);
  tenant_with_year("t1", "fy1", "2024-01-01", "2024-12-31", "zzz");
  tenant_with_year("t1", "fy2", "2025-01-01", "2025-12-31", "archived");
  tenant_with_year("t1", "fy3", "2026-01-01", "2026-12-31", "closing");
  const std::string table_sql = rows("SELECT sql FROM sqlite_master WHERE name = 'local_tenant_fiscal_years'");
  for (int start = 0; start < 2; ++start) {
    auto r = up_to(45);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Jahresabschluss-Migration kann den unbekannten Geschäftsjahrstatus nicht sicher übernehmen: "
                         "archived");
    EXPECT_EQ(top(), 44);
    EXPECT_EQ(rows("SELECT sql FROM sqlite_master WHERE name = 'local_tenant_fiscal_years'"), table_sql);
    EXPECT_EQ(num("PRAGMA foreign_keys"), 1);
  }
  exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE status IN ('zzz', 'archived')");
  const std::string before = rows("SELECT * FROM local_tenant_fiscal_years ORDER BY fiscal_year_id");
  ASSERT_TRUE(up_to(45));
  EXPECT_EQ(rows("SELECT * FROM local_tenant_fiscal_years ORDER BY fiscal_year_id"), before);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_year_end_close_runs") + num("SELECT COUNT(*) FROM local_year_end_archive_versions") +
                num("SELECT COUNT(*) FROM local_year_end_reopen_events"),
            0);
  EXPECT_NE(exec_error("UPDATE local_tenant_fiscal_years SET status = 'archived' WHERE fiscal_year_id = 'fy1'"),
            "no error");
  EXPECT_NE(exec_error("INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, "
                       "created_at, updated_at) VALUES ('fy9', 't1', '2030-01-01', '2030-01-01', 'open', '1', '1')"),
            "no error");
}

TEST_F(MigrationData, V46CopiesDueDatesOfSupplierInvoicesOnly) {
  for (bool column_present : {false, true}) {
    SCOPED_TRACE(column_present ? "column already present" : "column added");
    testing::TempHome other;
    store_ = testing::open_store_at_version(other, 45);
    ASSERT_TRUE(store_.db.is_open());
    if (column_present) exec("ALTER TABLE local_creditor_documents ADD COLUMN planned_payment_date TEXT");
    supplier_world();
    document("d1", "supplier_invoice", "draft", "'2024-02-10'");
    document("d2", "supplier_credit", "draft", "'2024-02-11'");
    document("d3", "supplier_invoice", "draft", "NULL");
    if (column_present) {
      document("d4", "supplier_invoice", "draft", "'2024-02-12'");
      exec("UPDATE local_creditor_documents SET planned_payment_date = '2024-03-01' WHERE document_id = 'd4'");
    }
    ASSERT_TRUE(up_to(46));
    EXPECT_EQ(rows("SELECT document_id, COALESCE(planned_payment_date, '-') FROM local_creditor_documents "
                   "ORDER BY document_id"),
              column_present ? "d1|2024-02-10\nd2|-\nd3|-\nd4|2024-03-01\n" : "d1|2024-02-10\nd2|-\nd3|-\n");
  }
}

TEST_F(MigrationData, V32SnapshotsSupplierNamesAndTheTriggersKeepDoingSo) {
  at(31);
  supplier_world();
  document("d1");
  payment("p1");
  ASSERT_TRUE(up_to(32));
  EXPECT_EQ(rows("SELECT supplier_display_name FROM local_creditor_documents"), "Lieferant AG\n");
  EXPECT_EQ(rows("SELECT supplier_display_name FROM local_payments"), "Lieferant AG\n");
  exec("UPDATE local_contacts SET display_name = 'Neu GmbH'");
  document("d2");
  exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
       "invoice_date, currency, total_minor, document_status, created_by, created_at, updated_by, updated_at, "
       "supplier_display_name) VALUES ('d3', 't1', 'fy1', 'c1', 'R', '2024-01-10', 'CHF', 1, 'draft', 'u', '1', 'u', "
       "'1', 'Eigener Name')");
  EXPECT_EQ(rows("SELECT document_id, supplier_display_name FROM local_creditor_documents ORDER BY document_id"),
            "d1|Lieferant AG\nd2|Neu GmbH\nd3|Eigener Name\n");
}

TEST_F(MigrationData, V42LinksReversedWbsPaymentsToTheirReversalEntry) {
  at(41);
  const auto entry = [&](const char* id, const char* reversal_of) {
    exec(std::string("INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, "
                     "created_at, reversal_of_id) VALUES ('") + id + "', 't1', '2024-01-01', 'x', 'posted', '1', " +
         (reversal_of ? "'" + std::string(reversal_of) + "'" : std::string("NULL")) + ")");
  };
  entry("booking1", nullptr);
  entry("reversal1", "booking1");
  entry("booking2", nullptr);
  exec("INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, source_kind, "
       "source_reference, created_at) VALUES ('s1', 't1', 'booking1', 'wbs_sales_payment', 'wp1', '1'), "
       "('s2', 't1', 'booking2', 'wbs_sales_payment', 'wp2', '1')");
  exec("INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
       "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
       "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES ('sd1', 't1', 'fy1', "
       "'w1', 'h', 'N', 'invoice', 'K', '2024-01-01', 100, 'CHF', 'PAID', 'posted', 'u', '1', 'u', '1')");
  exec("INSERT INTO local_wbs_payment_drafts (payment_draft_id, tenant_id, sales_document_id, payment_date, "
       "amount_cents, payment_account_id, draft_status, created_by, created_at, updated_by, updated_at) VALUES "
       "('pd', 't1', 'sd1', '2024-01-01', 100, 'a', 'posted', 'u', '1', 'u', '1')");
  for (const char* row : {"('wp1', NULL)", "('wp2', NULL)", "('wp3', 'kept')"})
    exec(std::string("INSERT INTO local_wbs_payments (payment_id, tenant_id, sales_document_id, payment_draft_id, "
                     "amount_cents, payment_date, payment_account_id, reversal_payment_id, posted_at, posted_by) "
                     "SELECT column1, 't1', 'sd1', 'pd', 100, '2024-01-01', 'a', column2, '1', 'u' FROM (VALUES ") +
         row + ")");
  ASSERT_TRUE(up_to(42));
  EXPECT_EQ(rows("SELECT payment_id, COALESCE(reversal_payment_id, '-') FROM local_wbs_payments ORDER BY payment_id"),
            "wp1|reversal1\nwp2|-\nwp3|kept\n");
}

}  // namespace
}  // namespace vt
