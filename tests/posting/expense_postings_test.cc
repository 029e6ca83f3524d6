// The direct and private expense cases: each builder's tests in their
// order, the plan it hands to the engine, and what the engine writes.
#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "posting/expense_postings.h"
#include "posting/posting_cases.h"

namespace vt::posting {
namespace {

using testing::SeedDocument;

AccessContext booker() { return {"t1", "user-1", {"read", "book"}}; }
// The failure's accounting kind as a number; -2 for a failure of another kind.
int kind(const Failure& failure) { return failure.accounting ? static_cast<int>(*failure.accounting) : -2; }
AccountingMethodContext context(AccountingMethod method) { return {"t1", "fy1", kAccountingProfileVersion, method}; }

// Tenant "t1" with the clearing account "a2100" (employee clearing), a
// direct expense "dx" with its draft payment "px" and a private expense "pe".
class ExpensePostings : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    vt::testing::seed_posting_tenant(db());
    vt::testing::seed_employee_clearing_account(db());
    vt::testing::seed_creditor_document(db(), {.document_id = "dx", .document_type = "direct_expense"});
    exec("INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
         "amount_minor, payment_account_id, supplier_contact_id, source, external_source_id, posting_status, "
         "allocation_status, created_by, created_at, updated_by, updated_at) VALUES ('px', 't1', 'fy1', "
         "'supplier_payment', '2025-03-10', 'CHF', 10000, 'a1020', 's1', 'direct_expense', 'dx', 'draft', "
         "'unallocated', 'user-1', '1', 'user-1', '1')");
    vt::testing::seed_creditor_document(
        db(), {.document_id = "pe", .document_type = "private_expense", .due_date = std::nullopt, .supplier_id = std::nullopt});
    exec("UPDATE local_creditor_documents SET clearing_account_id = 'a2100' WHERE document_id = 'pe'");
  }
  sql::Connection& db() { return store_.db; }
  void exec(const std::string& sql) { vt::testing::seed_exec(db(), sql); }
  std::string text(const std::string& sql) { return sql::query_text(db(), sql).value_or("<none>"); }
  std::string entries() {
    return text("SELECT COUNT(*) || ' entries, ' || (SELECT COUNT(*) FROM local_creditor_documents WHERE "
                "document_status = 'posted') || ' posted' FROM local_accounting_journal_entries");
  }
  // Runs `change`, the builder of both methods, then undoes the change.
  void expect_refused(const std::string& name, const std::string& change, const std::string& undo, bool direct,
                      AccountingError accrual, AccountingError cash) {
    exec("PRAGMA foreign_keys = OFF; " + change + "; PRAGMA foreign_keys = ON");
    auto a = direct ? build_accrual_direct_expense_posting(db(), "t1", "fy1", "dx", "px")
                    : build_accrual_private_expense_posting(db(), "t1", "fy1", "pe");
    auto c = direct ? build_cash_direct_expense_posting(db(), "t1", "fy1", "dx", "px")
                    : build_cash_private_expense_posting(db(), "t1", "fy1", "pe");
    EXPECT_EQ(a ? -1 : kind(a.error()), static_cast<int>(accrual)) << name << " (accrual)";
    EXPECT_EQ(c ? -1 : kind(c.error()), static_cast<int>(cash)) << name << " (cash)";
    exec(undo);
  }

  vt::testing::TempHome home_;
  LocalStore store_;
};

constexpr auto kInvalid = AccountingError::AccountingReferenceInvalid;
constexpr auto kRoles = AccountingError::DefaultAccountWouldBecomeInvalid;
constexpr auto kForeign = AccountingError::CrossTenantReference;
constexpr auto kFailed = AccountingError::InvalidDoubleEntry;
constexpr int kPosts = -1;

TEST_F(ExpensePostings, DirectExpensePlansDifferOnlyInTheirCode) {
  auto accrual = build_accrual_direct_expense_posting(db(), "t1", "fy1", "dx", "px");
  auto cash = build_cash_direct_expense_posting(db(), "t1", "fy1", "dx", "px");
  ASSERT_TRUE(accrual);
  ASSERT_TRUE(cash);
  EXPECT_EQ(accrual->posting.description, "AC-01 Direkt bezahlte Ausgabe");
  EXPECT_EQ(cash->posting.description, "CA-01 Direkt bezahlte Ausgabe");
  EXPECT_EQ(accrual->posting.description.size(), 29u);
  EXPECT_EQ(accrual->posting.booked_on, "2025-03-10");
  ASSERT_EQ(accrual->posting.lines.size(), 2u);
  EXPECT_EQ(accrual->posting.lines[0].account_id, "a6000");
  EXPECT_EQ(accrual->posting.lines[0].debit_minor, 10000);
  EXPECT_EQ(accrual->posting.lines[1].account_id, "a1020");
  EXPECT_EQ(accrual->posting.lines[1].credit_minor, 10000);
  ASSERT_EQ(accrual->posting.source_references.size(), 2u);
  EXPECT_EQ(accrual->posting.source_references[0].source_kind, "creditor_document");
  EXPECT_EQ(accrual->posting.source_references[1].source_kind, "creditor_payment");
  EXPECT_EQ(accrual->posting.source_references[1].source_reference, "px");
  cash->posting.description = accrual->posting.description;
  EXPECT_EQ(cash->posting.lines.size(), accrual->posting.lines.size());
  EXPECT_EQ(cash->posting.booked_on, accrual->posting.booked_on);
}

TEST_F(ExpensePostings, DirectExpenseRefusals) {
  struct Case {
    const char* name;
    std::string change;
    std::string undo;
    AccountingError accrual;
    AccountingError cash;
  };
  const std::string allocation =
      "PRAGMA foreign_keys = OFF; INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, "
      "payment_id, open_item_id, amount_minor, created_by, created_at) VALUES ('al1', 't1', 'px', 'oi', 100, 'u', "
      "'1'); PRAGMA foreign_keys = ON";
  const std::vector<Case> cases{
      {"payment a day after the document", "UPDATE local_payments SET payment_date = '2025-03-11'",
       "UPDATE local_payments SET payment_date = '2025-03-10'", kInvalid, kInvalid},
      {"another amount", "UPDATE local_payments SET amount_minor = 9999",
       "UPDATE local_payments SET amount_minor = 10000", kInvalid, kInvalid},
      {"external source missing", "UPDATE local_payments SET external_source_id = NULL",
       "UPDATE local_payments SET external_source_id = 'dx'", kInvalid, kInvalid},
      {"external source of another document", "UPDATE local_payments SET external_source_id = 'other'",
       "UPDATE local_payments SET external_source_id = 'dx'", kInvalid, kInvalid},
      {"another supplier", "UPDATE local_creditor_documents SET supplier_id = 's2' WHERE document_id = 'dx'",
       "UPDATE local_creditor_documents SET supplier_id = 's1' WHERE document_id = 'dx'", kInvalid, kInvalid},
      {"payment posted", "UPDATE local_payments SET posting_status = 'posted'",
       "UPDATE local_payments SET posting_status = 'draft'", kInvalid, kInvalid},
      {"document posted", "UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'dx'",
       "UPDATE local_creditor_documents SET document_status = 'draft' WHERE document_id = 'dx'", kInvalid, kInvalid},
      {"a private expense's id", "UPDATE local_creditor_documents SET document_type = 'private_expense' WHERE "
       "document_id = 'dx'",
       "UPDATE local_creditor_documents SET document_type = 'direct_expense' WHERE document_id = 'dx'", kInvalid,
       kInvalid},
      {"a refund instead of a payment", "UPDATE local_payments SET direction = 'supplier_refund'",
       "UPDATE local_payments SET direction = 'supplier_payment'", kForeign, kForeign},
      {"a blank source", "UPDATE local_payments SET source = ' '", "UPDATE local_payments SET source = 'direct_expense'",
       kForeign, kForeign},
      {"a live allocation", allocation, "DELETE FROM local_payment_allocations", kInvalid, kInvalid},
      {"payment account without bank role", "UPDATE local_payments SET payment_account_id = 'a1500'",
       "UPDATE local_payments SET payment_account_id = 'a1020'", kRoles, kRoles},
      {"bank role only in another year",
       "UPDATE account_role_assignments SET fiscal_year_id = 'fy0' WHERE account_id = 'a1020'",
       "UPDATE account_role_assignments SET fiscal_year_id = 'fy1' WHERE account_id = 'a1020'", kRoles, kRoles},
      {"two coding lines", "UPDATE local_creditor_document_lines SET amount_minor = 5000 WHERE document_id = 'dx'",
       "UPDATE local_creditor_document_lines SET amount_minor = 10000 WHERE document_id = 'dx'", kInvalid, kInvalid},
  };
  for (const auto& c : cases) expect_refused(c.name, c.change, c.undo, true, c.accrual, c.cash);

  // A voided allocation no longer counts.
  exec(allocation);
  exec("UPDATE local_payment_allocations SET voided_at = '2', voided_by = 'u', void_reason = 'x'");
  EXPECT_TRUE(build_accrual_direct_expense_posting(db(), "t1", "fy1", "dx", "px"));
  exec("DELETE FROM local_payment_allocations");

  // AC-01 tests before it counts allocations, CA-01 counts first: a broken
  // allocation table shows which comes first.
  exec("UPDATE local_payments SET posting_status = 'posted'");
  exec("ALTER TABLE local_payment_allocations RENAME TO moved_allocations");
  EXPECT_EQ(build_accrual_direct_expense_posting(db(), "t1", "fy1", "dx", "px").error(), kInvalid);
  EXPECT_EQ(build_cash_direct_expense_posting(db(), "t1", "fy1", "dx", "px").error(), kFailed);
}

TEST_F(ExpensePostings, DirectExpensePostsDocumentAndPaymentTogether) {
  auto posted = run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash),
                                      {DirectExpenseCase{"dx", "px"}});
  ASSERT_TRUE(posted) << posted.error().text;
  const auto& entry = std::get<JournalEntryPosted>(*posted).entry;
  EXPECT_EQ(text("SELECT reference || '|' || description FROM local_accounting_journal_entries"),
            "CA-01|CA-01 Direkt bezahlte Ausgabe");
  EXPECT_EQ(text("SELECT posting_status || '|' || journal_entry_id FROM local_payments"), "posted|" + entry.entry_id);
  EXPECT_EQ(text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'dx'"), "posted");
  EXPECT_EQ(text("SELECT COUNT(*) FROM local_supplier_open_items"), "0");
  // A second time the payment is no longer a draft.
  EXPECT_EQ(std::get<JournalEntryPosted>(*posted).entry.entry_id, entry.entry_id);
  auto again = run_accrual_posting_case(db(), booker(), context(AccountingMethod::Accrual),
                                        {DirectExpenseCase{"dx", "px"}});
  EXPECT_FALSE(again);
}

TEST_F(ExpensePostings, PrivateExpensePlans) {
  auto accrual = build_accrual_private_expense_posting(db(), "t1", "fy1", "pe");
  auto cash = build_cash_private_expense_posting(db(), "t1", "fy1", "pe");
  ASSERT_TRUE(accrual);
  ASSERT_TRUE(cash);
  EXPECT_EQ(accrual->posting.description, "AC-07 Private Auslage für das Unternehmen");
  EXPECT_EQ(accrual->posting.description.size(), 42u);
  EXPECT_EQ(cash->posting.description, "CA-07 Private Auslage");
  EXPECT_EQ(cash->posting.description.size(), 21u);
  for (const auto* plan : {&*accrual, &*cash}) {
    ASSERT_EQ(plan->posting.lines.size(), 2u);
    EXPECT_EQ(plan->posting.lines[0].account_id, "a6000");
    EXPECT_EQ(plan->posting.lines[0].debit_minor, 10000);
    EXPECT_EQ(plan->posting.lines[1].account_id, "a2100");
    EXPECT_EQ(plan->posting.lines[1].credit_minor, 10000);
    ASSERT_EQ(plan->posting.source_references.size(), 1u);
    EXPECT_EQ(plan->posting.source_references[0].source_reference, "pe");
    EXPECT_EQ(std::get<MarkDocumentPosted>(plan->follow_up).create_open_item, false);
  }
}

TEST_F(ExpensePostings, PrivateExpenseRefusals) {
  const std::string allocation =
      "PRAGMA foreign_keys = OFF; INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, "
      "tenant_id, reimbursement_payment_id, private_expense_document_id, amount_minor, clearing_account_id, "
      "created_by, created_at) VALUES ('ra1', 't1', 'rp', 'pe', 100, 'a2100', 'u', '1'); PRAGMA foreign_keys = ON";
  struct Case {
    const char* name;
    std::string change;
    std::string undo;
    AccountingError accrual;
    int cash;
  };
  const std::vector<Case> cases{
      {"a bank account as clearing account", "UPDATE local_creditor_documents SET clearing_account_id = 'a1020'",
       "UPDATE local_creditor_documents SET clearing_account_id = 'a2100'", kRoles, static_cast<int>(kRoles)},
      {"no clearing account", "UPDATE local_creditor_documents SET clearing_account_id = NULL WHERE document_id = 'pe'",
       "UPDATE local_creditor_documents SET clearing_account_id = 'a2100' WHERE document_id = 'pe'", kRoles,
       static_cast<int>(kRoles)},
      {"no clearing account and a bad line",
       "UPDATE local_creditor_documents SET clearing_account_id = NULL WHERE document_id = 'pe'; "
       "UPDATE local_creditor_document_lines SET account_id = 'a3000' WHERE document_id = 'pe'",
       "UPDATE local_creditor_documents SET clearing_account_id = 'a2100' WHERE document_id = 'pe'; "
       "UPDATE local_creditor_document_lines SET account_id = 'a6000' WHERE document_id = 'pe'",
       kInvalid, static_cast<int>(kInvalid)},
      {"already posted", "UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'pe'",
       "UPDATE local_creditor_documents SET document_status = 'draft' WHERE document_id = 'pe'", kInvalid,
       static_cast<int>(kInvalid)},
      {"another year", "UPDATE local_creditor_documents SET fiscal_year_id = 'fy0' WHERE document_id = 'pe'",
       "UPDATE local_creditor_documents SET fiscal_year_id = 'fy1' WHERE document_id = 'pe'", kInvalid,
       static_cast<int>(kInvalid)},
      {"a live reimbursement allocation", allocation, "DELETE FROM local_reimbursement_allocations", kInvalid, kPosts},
  };
  for (const auto& c : cases) {
    exec("PRAGMA foreign_keys = OFF; " + c.change + "; PRAGMA foreign_keys = ON");
    auto a = build_accrual_private_expense_posting(db(), "t1", "fy1", "pe");
    auto b = build_cash_private_expense_posting(db(), "t1", "fy1", "pe");
    EXPECT_EQ(a ? -1 : kind(a.error()), static_cast<int>(c.accrual)) << c.name;
    EXPECT_EQ(b ? -1 : kind(b.error()), c.cash) << c.name;
    exec(c.undo);
  }
  EXPECT_EQ(build_accrual_private_expense_posting(db(), "t1", "fy1", "nothing").error(), kForeign);
}

TEST_F(ExpensePostings, PrivateExpensePostsAndOwesTheClearingAccount) {
  auto posted = run_accrual_posting_case(db(), booker(), context(AccountingMethod::Accrual),
                                         {PrivateExpenseCase{"pe"}});
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(text("SELECT reference || '|' || booked_on FROM local_accounting_journal_entries"), "AC-07|2025-03-10");
  EXPECT_EQ(text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, ',') FROM "
                 "(SELECT * FROM local_accounting_journal_lines ORDER BY line_index)"),
            "a6000:10000:0,a2100:0:10000");
  EXPECT_EQ(entries(), "1 entries, 1 posted");
  EXPECT_EQ(run_accrual_posting_case(db(), booker(), context(AccountingMethod::Accrual), {PrivateExpenseCase{"pe"}})
                .error(),
            kInvalid);
  EXPECT_EQ(entries(), "1 entries, 1 posted");
}

// Reimbursements: the private expenses "pe" (100.00) and "pe2" (50.00) are
// posted by AC-07 (or CA-07), "a1020" is the year's default bank account.
class ReimbursementPostings : public ExpensePostings {
 protected:
  void SetUp() override {
    ExpensePostings::SetUp();
    vt::testing::seed_creditor_document(db(), {.document_id = "pe2", .total_minor = 5000, .lines = {{"a6000", 5000}},
                                               .document_type = "private_expense", .due_date = std::nullopt,
                                               .supplier_id = std::nullopt});
    exec("UPDATE local_creditor_documents SET clearing_account_id = 'a2100' WHERE document_id = 'pe2'");
    exec("INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, account_id, "
         "created_by, created_at, updated_by, updated_at) VALUES ('t1', 'fy1', 'bank', 'a1020', 'u', '1', 'u', '1')");
  }
  void realize(const char* code) {
    for (const char* id : {"pe", "pe2"}) {
      if (std::string(code) == "AC-07") {
        ASSERT_TRUE(run_accrual_posting_case(db(), booker(), context(AccountingMethod::Accrual), {PrivateExpenseCase{id}}));
      } else {
        ASSERT_TRUE(run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash), {PrivateExpenseCase{id}}));
      }
    }
  }
  void payment(const std::string& id, std::int64_t amount, const std::string& account = "a1020",
               const std::string& year = "fy1") {
    exec("PRAGMA foreign_keys = OFF; INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, "
         "fiscal_year_id, payment_date, currency, amount_minor, payment_account_id, source, posting_status, "
         "created_by, created_at, updated_by, updated_at) VALUES ('" + id + "', 't1', '" + year +
         "', '2025-06-01', 'CHF', " + std::to_string(amount) + ", '" + account +
         "', 'manual', 'draft', 'u', '1', 'u', '1'); PRAGMA foreign_keys = ON");
  }
  void allocate(const std::string& id, const std::string& payment_id, const std::string& document,
                std::int64_t amount, const std::string& clearing = "a2100") {
    exec("INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, "
         "reimbursement_payment_id, private_expense_document_id, clearing_account_id, amount_minor, created_by, "
         "created_at) VALUES ('" + id + "', 't1', '" + payment_id + "', '" + document + "', '" + clearing + "', " +
         std::to_string(amount) + ", 'u', '1')");
  }
  int accrual_kind(const std::string& payment_id) {
    auto plan = build_accrual_reimbursement_posting(db(), "t1", "fy1", payment_id);
    return plan ? -1 : kind(plan.error());
  }
};

TEST_F(ReimbursementPostings, AllocationsAgainstThePaymentAmount) {
  realize("AC-07");
  payment("p500", 500);
  allocate("r1", "p500", "pe", 300);
  allocate("r2", "p500", "pe2", 200);
  payment("p600", 600);
  allocate("r3", "p600", "pe", 300);
  allocate("r4", "p600", "pe2", 200);
  EXPECT_EQ(accrual_kind("p500"), kPosts);
  EXPECT_EQ(accrual_kind("p600"), static_cast<int>(AccountingError::AllocationExceedsAvailableAmount));
}

TEST_F(ReimbursementPostings, OneEntryWithTheAllocationsInAscendingOrder) {
  realize("AC-07");
  payment("p", 900);
  allocate("r-c", "p", "pe", 400);
  allocate("r-a", "p", "pe2", 200);
  allocate("r-b", "p", "pe", 300);
  auto plan = build_accrual_reimbursement_posting(db(), "t1", "fy1", "p");
  ASSERT_TRUE(plan) << plan.error().text;
  EXPECT_EQ(plan->posting.description, "AC-08 Rückzahlung privater Auslagen");
  EXPECT_EQ(plan->posting.description.size(), 36u);
  ASSERT_EQ(plan->posting.lines.size(), 2u);
  EXPECT_EQ(plan->posting.lines[0].account_id, "a2100");
  EXPECT_EQ(plan->posting.lines[0].debit_minor, 900);
  EXPECT_EQ(plan->posting.lines[1].account_id, "a1020");
  EXPECT_EQ(plan->posting.lines[1].credit_minor, 900);
  std::string refs;
  for (const auto& r : plan->posting.source_references) refs += r.source_kind + ":" + r.source_reference + " ";
  EXPECT_EQ(refs, "reimbursement_payment:p reimbursement_allocation:r-a reimbursement_allocation:r-b "
                  "reimbursement_allocation:r-c ");

  auto posted = run_accrual_posting_case(db(), booker(), context(AccountingMethod::Accrual), {ReimbursementCase{"p"}});
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(text("SELECT posting_status FROM local_reimbursement_payments"), "posted");
  EXPECT_EQ(accrual_kind("p"), static_cast<int>(kInvalid));
}

TEST_F(ReimbursementPostings, Refusals) {
  realize("AC-07");
  vt::testing::rows::insert_account(db(), {.id = "a2200",
                                           .tenant_id = "t1",
                                           .number = "2200",
                                           .name = "Verrechnung Inhaber",
                                           .kind = "liability",
                                           .chart_version_id = "cv1"});
  vt::testing::seed_role_assignment(db(), "a2200", "owner_clearing");
  vt::testing::seed_role_assignment(db(), "a1500", "bank");
  exec("UPDATE local_creditor_documents SET clearing_account_id = 'a2200' WHERE document_id = 'pe2'");
  // Two clearing accounts in one batch, both with clearing roles.
  payment("two-clearing", 300);
  allocate("tc1", "two-clearing", "pe", 100);
  allocate("tc2", "two-clearing", "pe2", 200, "a2200");
  EXPECT_EQ(accrual_kind("two-clearing"), static_cast<int>(kRoles));
  exec("UPDATE local_creditor_documents SET clearing_account_id = 'a2100' WHERE document_id = 'pe2'");
  // A bank account that is not the year's default.
  payment("other-bank", 100, "a1500");
  allocate("ob", "other-bank", "pe", 100);
  EXPECT_EQ(accrual_kind("other-bank"), static_cast<int>(kRoles));
  // The only allocation voided.
  payment("voided", 100);
  allocate("v", "voided", "pe", 100);
  exec("UPDATE local_reimbursement_allocations SET voided_at = '2' WHERE reimbursement_allocation_id = 'v'");
  EXPECT_EQ(accrual_kind("voided"), static_cast<int>(kInvalid));
  // A payment of another year.
  vt::testing::rows::insert_fiscal_year(db(), {"fy0", "t1", "2024-01-01", "2024-12-31", "closed"});
  payment("last-year", 100, "a1020", "fy0");
  allocate("ly", "last-year", "pe", 100);
  EXPECT_EQ(accrual_kind("last-year"), static_cast<int>(AccountingError::FiscalYearAssignmentRequired));
  // AC-07 realized the expenses: CA-08 does not take them.
  payment("cash", 100);
  allocate("c", "cash", "pe", 100);
  auto cash = build_cash_reimbursement_posting(db(), "t1", "fy1", "cash");
  EXPECT_EQ(cash ? -1 : kind(cash.error()), static_cast<int>(kInvalid));
  EXPECT_EQ(accrual_kind("cash"), kPosts);
}

TEST_F(ReimbursementPostings, CashReimbursementNeedsTheCashRealization) {
  realize("CA-07");
  payment("p", 100);
  allocate("r", "p", "pe", 100);
  EXPECT_EQ(accrual_kind("p"), static_cast<int>(kInvalid));
  auto posted = run_cash_posting_case(db(), booker(), context(AccountingMethod::Cash), {ReimbursementCase{"p"}});
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(text("SELECT reference FROM local_accounting_journal_entries ORDER BY rowid DESC LIMIT 1"), "CA-08");
}

}  // namespace
}  // namespace vt::posting
