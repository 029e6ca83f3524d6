// The posting-case engines and the supplier invoice cases: entry checks,
// the tenant gate, one transaction per case, and the single coding line.
#include <gtest/gtest.h>

#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "posting/posting_cases.h"
#include "posting/supplier_invoice_posting.h"

namespace vt::posting {
namespace {

using testing::SeedDocument;

AccessContext booker() { return {"t1", "user-1", {"read", "book"}}; }
AccountingMethodContext context(AccountingMethod method = AccountingMethod::Accrual) {
  return {"t1", "fy1", kAccountingProfileVersion, method};
}
AccrualPostingCase accrual_invoice(const std::string& id) { return {SupplierInvoiceCase{id}}; }
CashPostingCase cash_invoice(const std::string& id) { return {SupplierInvoiceCase{id}}; }

class PostingCases : public ::testing::Test {
 protected:
  void SetUp() override { SetUpWith("accrual"); }
  void SetUpWith(const std::string& method) {
    store_ = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    vt::testing::seed_posting_tenant(db(), method);
  }
  sql::Connection& db() { return store_.db; }
  void exec(const std::string& sql) { vt::testing::seed_exec(db(), sql); }
  void document(SeedDocument d) { vt::testing::seed_creditor_document(db(), d); }
  std::int64_t count(const std::string& sql) {
    auto n = sql::query_int64(db(), sql);
    EXPECT_TRUE(n) << sql;
    return n.value_or(-1);
  }
  std::string text(const std::string& sql) { return sql::query_text(db(), sql).value_or("<none>"); }
  // Everything a case writes, as one line.
  std::string written() {
    return std::to_string(count("SELECT COUNT(*) FROM local_accounting_journal_entries")) + " entries, " +
           std::to_string(count("SELECT COUNT(*) FROM local_journal_source_references")) + " links, " +
           std::to_string(count("SELECT COUNT(*) FROM local_supplier_open_items")) + " open items, " +
           std::to_string(count("SELECT COUNT(*) FROM local_document_number_sequences")) + " sequences, " +
           std::to_string(count("SELECT COUNT(*) FROM local_creditor_document_audit_events")) + " events, " +
           std::to_string(count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status <> 'draft'")) +
           " finalized";
  }

  vt::testing::TempHome home_;
  LocalStore store_;
};

constexpr const char* kNothing = "0 entries, 0 links, 0 open items, 0 sequences, 0 events, 0 finalized";

TEST_F(PostingCases, EntryChecksComeBeforeAnySql) {
  // A closed connection fails every statement: these refusals never reach one.
  sql::Connection closed;
  struct Case {
    const char* name;
    AccessContext access;
    AccountingMethodContext method;
    bool cash;
    AccountingError expected;
  };
  auto other_tenant = context();
  other_tenant.tenant_id = "t2";
  auto old_profile = context();
  old_profile.profile_version = 2;
  const std::vector<Case> cases{
      {"no permission", {"t1", "user-1", {}}, context(), false, AccountingError::PermissionReadRequired},
      {"read only", {"t1", "user-1", {"read"}}, context(), false, AccountingError::PermissionBookRequired},
      {"context of another tenant", booker(), other_tenant, false, AccountingError::CrossTenantReference},
      {"cash context at the accrual entry", booker(), context(AccountingMethod::Cash), false,
       AccountingError::UnsupportedAccountingOperation},
      {"income/expense context", booker(), context(AccountingMethod::IncomeExpense), false,
       AccountingError::UnsupportedAccountingOperation},
      {"context without validity", booker(), old_profile, false, AccountingError::UnsupportedAccountingOperation},
      {"accrual context at the cash entry", booker(), context(AccountingMethod::Accrual), true,
       AccountingError::UnsupportedAccountingOperation},
      {"cash entry, another tenant", booker(), [] {
         auto c = context(AccountingMethod::Cash);
         c.tenant_id = "t2";
         return c;
       }(), true, AccountingError::CrossTenantReference},
  };
  for (const auto& c : cases) {
    if (c.cash) {
      auto r = run_cash_posting_case(closed, c.access, c.method, cash_invoice("d1"));
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.expected) << c.name;
    } else {
      auto r = run_accrual_posting_case(closed, c.access, c.method, accrual_invoice("d1"));
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.expected) << c.name;
    }
  }
  // Past the checks, the closed connection fails the transaction's start.
  EXPECT_EQ(run_accrual_posting_case(closed, booker(), context(), accrual_invoice("d1")).error(),
            AccountingError::InvalidDoubleEntry);
}

TEST_F(PostingCases, SupplierInvoiceAccrualPostsTwoLinesAndTheOpenItem) {
  document({.document_id = "d1", .total_minor = 12345, .lines = {{"a6000", 12345}}});
  // Review stands in for book.
  auto posted = run_accrual_posting_case(db(), {"t1", "user-2", {"review"}}, context(), accrual_invoice("d1"));
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(posted->document_number, "BE-2025-000001");
  EXPECT_EQ(text("SELECT reference || '|' || description || '|' || booked_on || '|' || status FROM "
                 "local_accounting_journal_entries"),
            "AC-02|AC-02 Lieferantenrechnung / offener Posten|2025-03-10|posted");
  EXPECT_EQ(text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, ',') FROM "
                 "(SELECT * FROM local_accounting_journal_lines ORDER BY line_index)"),
            "a6000:12345:0,a2000:0:12345");
  EXPECT_EQ(text("SELECT group_concat(source_kind || ':' || source_reference) FROM local_journal_source_references"),
            "creditor_document:d1");
  EXPECT_EQ(text("SELECT document_status || '|' || updated_by FROM local_creditor_documents"), "posted|user-2");
  EXPECT_EQ(text("SELECT supplier_contact_id || '|' || original_amount_minor || '|' || invoice_date || '|' || "
                 "due_date || '|' || fiscal_year_id || '|' || created_by || '|' || (created_at = updated_at) FROM "
                 "local_supplier_open_items"),
            "s1|12345|2025-03-10|2025-04-09|fy1|user-2|1");

  // A second finalize is refused and leaves no gap in the numbers.
  EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1")).error(),
            AccountingError::AccountingReferenceInvalid);
  document({.document_id = "d2", .due_date = std::nullopt});
  auto next = run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d2"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->document_number, "BE-2025-000002");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_supplier_open_items WHERE document_id = 'd2' AND due_date IS NULL"), 1);
}

TEST_F(PostingCases, SupplierInvoiceAccrualRefusalsWriteNothing) {
  document({.document_id = "two-lines", .total_minor = 10000, .lines = {{"a6000", 6000}, {"a6000", 4000}}});
  document({.document_id = "short-line", .total_minor = 100, .lines = {{"a6000", 99}}});
  document({.document_id = "revenue", .lines = {{"a3000", 10000}}});
  document({.document_id = "bad-due", .due_date = "2025-02-30"});
  document({.document_id = "bad-date", .invoice_date = "2025-02-30"});
  document({.document_id = "no-supplier", .supplier_id = " \t"});
  document({.document_id = "posted", .document_status = "posted"});
  document({.document_id = "expense-type", .document_type = "private_expense"});
  document({.document_id = "other-year", .fiscal_year_id = "fy0"});
  document({.document_id = "foreign", .tenant_id = "t2"});
  document({.document_id = "with-item"});
  exec("PRAGMA foreign_keys = OFF");
  exec("INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
       "supplier_contact_id, currency, original_amount_minor, invoice_date, created_by, created_at, updated_by, "
       "updated_at) VALUES ('oi', 't1', 'fy1', 'with-item', 's1', 'CHF', 10000, '2025-03-10', 'u', '1', 'u', '1')");
  exec("PRAGMA foreign_keys = ON");
  const std::string before = written();
  struct Case {
    const char* document;
    AccountingError expected;
  };
  const std::vector<Case> cases{
      {"two-lines", AccountingError::AccountingReferenceInvalid},
      {"short-line", AccountingError::AccountingReferenceInvalid},
      {"revenue", AccountingError::AccountingReferenceInvalid},
      {"bad-due", AccountingError::AccountingReferenceInvalid},
      {"bad-date", AccountingError::AccountingReferenceInvalid},
      {"no-supplier", AccountingError::AccountingReferenceInvalid},
      {"posted", AccountingError::AccountingReferenceInvalid},
      {"expense-type", AccountingError::AccountingReferenceInvalid},
      {"other-year", AccountingError::AccountingReferenceInvalid},
      {"with-item", AccountingError::AccountingReferenceInvalid},
      {"foreign", AccountingError::CrossTenantReference},
      {"unknown", AccountingError::CrossTenantReference},
  };
  for (const auto& c : cases) {
    auto r = run_accrual_posting_case(db(), booker(), context(), accrual_invoice(c.document));
    ASSERT_FALSE(r) << c.document;
    EXPECT_EQ(r.error(), c.expected) << c.document;
  }
  EXPECT_EQ(written(), before);
}

TEST_F(PostingCases, MissingPayablesDefaultIsItsOwnKind) {
  document({.document_id = "d1"});
  struct Change {
    const char* apply;
    const char* undo;
  };
  const std::vector<Change> changes{
      {"UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a2000'",
       "UPDATE local_accounting_accounts SET is_active = 1 WHERE id = 'a2000'"},
      {"UPDATE account_role_assignments SET fiscal_year_id = 'fy0' WHERE account_id = 'a2000'",
       "UPDATE account_role_assignments SET fiscal_year_id = 'fy1' WHERE account_id = 'a2000'"},
      {"UPDATE local_tenant_fiscal_year_account_defaults SET default_key = 'cash'",
       "UPDATE local_tenant_fiscal_year_account_defaults SET default_key = 'accounts_payable'"},
  };
  for (const auto& c : changes) {
    exec(c.apply);
    EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1")).error(),
              AccountingError::DefaultAccountWouldBecomeInvalid)
        << c.apply;
    exec(c.undo);
  }
  EXPECT_EQ(written(), kNothing);
  EXPECT_TRUE(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1")));
}

TEST_F(PostingCases, TenantGateRefusesBeforeTheBuilder) {
  document({.document_id = "d1"});
  struct Change {
    const char* apply;
    const char* undo;
  };
  const std::vector<Change> changes{
      {"UPDATE local_tenant_setup SET vat_status = 'liable'", "UPDATE local_tenant_setup SET vat_status = 'not_liable'"},
      {"UPDATE local_tenant_profiles SET base_currency = 'EUR'", "UPDATE local_tenant_profiles SET base_currency = 'CHF'"},
      {"UPDATE local_tenant_setup SET tenant_id = 'other'", "UPDATE local_tenant_setup SET tenant_id = 't1'"},
  };
  for (const auto& c : changes) {
    exec(c.apply);
    // The unknown document would be CrossTenantReference had the builder run.
    EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("unknown")).error(),
              AccountingError::AccountingReferenceInvalid)
        << c.apply;
    EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1")).error(),
              AccountingError::AccountingReferenceInvalid)
        << c.apply;
    exec(c.undo);
  }
  EXPECT_EQ(written(), kNothing);
}

TEST_F(PostingCases, FailedFollowUpUndoesTheEntryAndItsNumber) {
  document({.document_id = "d1"});
  exec("CREATE TEMP TRIGGER refuse_open_item BEFORE INSERT ON local_supplier_open_items "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1")).error(),
            AccountingError::InvalidDoubleEntry);
  EXPECT_EQ(written(), kNothing);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_audit_events"), 0);
  exec("DROP TRIGGER refuse_open_item");
  auto posted = run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1"));
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->document_number, "BE-2025-000001");
}

TEST_F(PostingCases, OpenOuterTransactionIsRefusedAndKept) {
  document({.document_id = "d1"});
  ASSERT_TRUE(db().exec("BEGIN"));
  EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(), accrual_invoice("d1")).error(),
            AccountingError::InvalidDoubleEntry);
  EXPECT_TRUE(db().in_transaction());
  ASSERT_TRUE(db().exec("ROLLBACK"));
  EXPECT_EQ(written(), kNothing);
}

TEST_F(PostingCases, OpenItemThatExistsAlreadyFailsTheMark) {
  document({.document_id = "d1"});
  {
    auto tx = sql::Transaction::begin(db(), sql::Transaction::Mode::Deferred);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(mark_creditor_document_posted(db(), booker(), "d1", true));
    exec("UPDATE local_creditor_documents SET document_status = 'draft'");
    EXPECT_EQ(mark_creditor_document_posted(db(), booker(), "d1", true).error(), AccountingError::InvalidDoubleEntry);
    EXPECT_EQ(mark_creditor_document_posted(db(), booker(), "unknown", false).error(),
              AccountingError::DocumentAlreadyPosted);
  }
  EXPECT_EQ(written(), kNothing);
}

TEST_F(PostingCases, SingleExpenseCodingLine) {
  document({.document_id = "expense"});
  document({.document_id = "asset", .lines = {{"a1500", 10000}}});
  document({.document_id = "bank-role", .lines = {{"a1020", 10000}}});
  document({.document_id = "blank-source", .lines = {{"a6500", 10000}}});
  document({.document_id = "inactive-role", .lines = {{"a1500", 10000}}});
  document({.document_id = "two", .lines = {{"a6000", 5000}, {"a6000", 5000}}});
  document({.document_id = "none", .lines = {}});
  document({.document_id = "revenue", .lines = {{"a3000", 10000}}});
  document({.document_id = "unknown-account", .lines = {{"nope", 10000}}});
  // A bank role with a blank source does not disqualify the account.
  vt::testing::seed_role_assignment(db(), "a6500", "bank", "   ");
  // Nor does the bank role in another year.
  vt::testing::seed_role_assignment(db(), "a1500", "bank", "test", "fy0");
  struct Case {
    const char* document;
    std::int64_t total;
    std::optional<std::string> account;  // nothing: AccountingReferenceInvalid
  };
  const std::vector<Case> cases{
      {"expense", 10000, "a6000"},    {"asset", 10000, "a1500"},  {"blank-source", 10000, "a6500"},
      {"bank-role", 10000, {}},       {"two", 10000, {}},         {"none", 10000, {}},
      {"expense", 10001, {}},         {"revenue", 10000, {}},     {"unknown-account", 10000, {}},
  };
  for (const auto& c : cases) {
    auto r = load_single_expense_coding_line(db(), "t1", "fy1", c.document, c.total);
    if (c.account) {
      ASSERT_TRUE(r) << c.document;
      EXPECT_EQ(*r, *c.account) << c.document;
    } else {
      ASSERT_FALSE(r) << c.document;
      EXPECT_EQ(r.error(), AccountingError::AccountingReferenceInvalid) << c.document;
    }
  }
  // An inactive bank role does not disqualify either.
  exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'bank'");
  EXPECT_EQ(load_single_expense_coding_line(db(), "t1", "fy1", "bank-role", 10000).value_or("refused"), "a1020");
}

class CashPostingCases : public PostingCases {
 protected:
  void SetUp() override { SetUpWith("cash"); }
};

TEST_F(CashPostingCases, SupplierInvoiceIsRecordedWithoutEntryAndStaysADraft) {
  document({.document_id = "d1"});
  auto recorded = run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash), cash_invoice("d1"));
  ASSERT_TRUE(recorded);
  ASSERT_TRUE(std::holds_alternative<RecordedWithoutEntry>(*recorded));
  EXPECT_EQ(std::get<RecordedWithoutEntry>(*recorded).case_code, "CA-02");
  EXPECT_EQ(written(), "0 entries, 0 links, 1 open items, 0 sequences, 1 events, 0 finalized");
  EXPECT_EQ(text("SELECT event_type || '|' || details || '|' || actor_id FROM local_creditor_document_audit_events"),
            "creditor.cash_administrative_invoice_recorded|CA-02|user-1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_supplier_open_items item JOIN local_creditor_document_audit_events e "
                  "ON e.document_id = item.document_id WHERE item.created_at = item.updated_at "
                  "AND e.occurred_at = item.created_at"),
            1);
  EXPECT_EQ(text("SELECT original_amount_minor || '|' || supplier_contact_id FROM local_supplier_open_items"),
            "10000|s1");
  // Again: an open item exists.
  EXPECT_EQ(run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash), cash_invoice("d1")).error(),
            AccountingError::AccountingReferenceInvalid);
}

TEST_F(CashPostingCases, SupplierInvoiceRefusals) {
  document({.document_id = "asset", .lines = {{"a1500", 10000}}});
  document({.document_id = "two-lines", .lines = {{"a6000", 6000}, {"a6000", 4000}}});
  document({.document_id = "blank-source", .lines = {{"a6500", 10000}}});
  vt::testing::seed_role_assignment(db(), "a6500", "expense", " ");
  document({.document_id = "paid", .lines = {{"a6000", 10000}}});
  exec("PRAGMA foreign_keys = OFF");
  exec("INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
       "amount_minor, payment_account_id, supplier_contact_id, source, external_source_id, posting_status, "
       "allocation_status, created_by, created_at, updated_by, updated_at) VALUES ('p1', 't1', 'fy1', "
       "'supplier_payment', '2025-03-10', 'CHF', 10000, 'a1020', 's1', 'direct_expense', 'paid', 'draft', "
       "'unallocated', 'u', '1', 'u', '1')");
  exec("PRAGMA foreign_keys = ON");
  document({.document_id = "late", .invoice_date = "2026-01-05"});
  document({.document_id = "other-year", .fiscal_year_id = "fy0"});
  const std::string before = written();
  struct Case {
    const char* document;
    AccountingError expected;
  };
  const std::vector<Case> cases{
      {"asset", AccountingError::AccountingReferenceInvalid},
      {"two-lines", AccountingError::AccountingReferenceInvalid},
      {"blank-source", AccountingError::AccountingReferenceInvalid},
      {"paid", AccountingError::AccountingReferenceInvalid},
      {"late", AccountingError::FiscalYearAssignmentRequired},
      {"other-year", AccountingError::FiscalYearAssignmentRequired},
      {"unknown", AccountingError::CrossTenantReference},
  };
  for (const auto& c : cases) {
    auto r = run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash), cash_invoice(c.document));
    ASSERT_FALSE(r) << c.document;
    EXPECT_EQ(r.error(), c.expected) << c.document;
  }
  EXPECT_EQ(run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash),
                                  CashPostingCase{SupplierCreditCase{"no-such-credit"}})
                .error(),
            AccountingError::CrossTenantReference);
  EXPECT_EQ(written(), before);
}

TEST_F(CashPostingCases, CashRecordChecksTheTenantGateInItsQuery) {
  document({.document_id = "d1"});
  exec("UPDATE local_tenant_setup SET vat_status = 'liable'");
  EXPECT_EQ(run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash), cash_invoice("d1")).error(),
            AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(written(), kNothing);
}

TEST(PostingCaseCodes, FiveCharactersByEvent) {
  EXPECT_EQ(cash_posting_case_code({SupplierInvoiceCase{}}), "CA-02");
  EXPECT_EQ(cash_posting_case_code({SupplierCreditCase{}}), "CA-05");
  EXPECT_EQ(cash_posting_case_code({ReimbursementCase{}}), "CA-08");
  EXPECT_EQ(accrual_posting_case_code({DirectExpenseCase{}}), "AC-01");
  EXPECT_EQ(accrual_posting_case_code({BatchPaymentCase{}}), "AC-04");
  EXPECT_EQ(accrual_posting_case_code({PrivateExpenseCase{}}), "AC-07");
}

}  // namespace
}  // namespace vt::posting
