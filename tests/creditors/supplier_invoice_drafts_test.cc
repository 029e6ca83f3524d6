// The supplier invoice records as the command layer reads them, and the
// draft operations' rules that the black-box test does not reach.
#include <gtest/gtest.h>

#include <cstdint>

#include "commands/command.h"
#include "shared/decode.h"
#include "creditor_records/creditor_inputs.h"
#include "creditors/supplier_invoices.h"
#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"

namespace vt {
namespace {

TEST(CreditorInputRecords, ReadersTestTheJsonFormOnly) {
  auto line = decode::decode_text<CreditorDocumentLineInput>(R"(["a6000", 1250])");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->account_id, "a6000");
  EXPECT_EQ(line->amount_minor, 1250);
  for (const char* accepted : {R"({"accountId":"a","amountMinor":0})", R"({"accountId":"","amountMinor":-100})"})
    EXPECT_TRUE(decode::decode_text<CreditorDocumentLineInput>(accepted)) << accepted;
  struct Refusal {
    const char* json;
    const char* detail;  // part of the refusal
  };
  const std::vector<Refusal> lines{
      {R"({"accountId":"a","amountMinor":1,"note":"x"})", "unknown field `note`, expected `accountId` or `amountMinor`"},
      {R"({"accountId":"a","amountMinor":12.5})", "invalid type"},
      {R"({"accountId":"a","amountMinor":"12"})", "invalid type"},
      {R"({"accountId":"a"})", "missing field `amountMinor`"},
      {R"(["a"])", "invalid length 1"},
  };
  for (const auto& r : lines) {
    auto read = decode::decode_text<CreditorDocumentLineInput>(r.json);
    ASSERT_FALSE(read) << r.json;
    EXPECT_NE(read.error().find(r.detail), std::string::npos) << r.json << " -> " << read.error();
  }
  EXPECT_TRUE(decode::decode_text<DirectCreditorAttachmentInput>(R"({"originalFileName":"a.pdf","bytes":[]})"));
  auto out_of_range = decode::decode_text<DirectCreditorAttachmentInput>(R"({"originalFileName":"a","bytes":[37,256]})");
  ASSERT_FALSE(out_of_range);
  EXPECT_NE(out_of_range.error().find("invalid value"), std::string::npos) << out_of_range.error();

  const std::string lines_json = R"(,"invoiceNumber":"R-1","invoiceDate":"2025-03-01","totalMinor":1,"lines":[]})";
  auto existing = decode::decode_text<SaveCreditorDraftRequest>(R"({"supplier":["existing","s1"])" + lines_json);
  ASSERT_TRUE(existing);
  EXPECT_EQ(std::get<ExistingSupplier>(existing->supplier).contact_id, "s1");
  EXPECT_FALSE(existing->due_date);
  for (const char* supplier : {R"(null)", R"({"kind":"existing","contact_id":"s1","display_name":"x"})",
                               R"({"kind":"supplier","contact_id":"s1"})", R"({"contact_id":"s1"})", R"(["create"])"}) {
    EXPECT_FALSE(decode::decode_text<SaveCreditorDraftRequest>(std::string(R"({"supplier":)") + supplier + lines_json))
        << supplier;
  }
}

TEST(CreditorFinalizeResults, JournalEntryIdIsNeverLeftOut) {
  EXPECT_EQ(result_json(CreditorFinalizeResult{"CA-02", "administrative", std::nullopt}).dump(),
            R"({"referenceCaseId":"CA-02","outcome":"administrative","journalEntryId":null})");
  EXPECT_EQ(direct_booking_undo_failed_text("Erst.", "Dann."),
            "Erst. Die Bereinigung des nicht gebuchten lokalen Vorgangs konnte nicht abgeschlossen werden: Dann.");
}

class SupplierInvoiceDrafts : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    vt::testing::seed_posting_tenant(db(), "accrual");
  }
  sql::Connection& db() { return store_.db; }
  static AccessContext user(const std::string& id, std::set<std::string, std::less<>> permissions = {"read", "book"}) {
    return {"t1", id, std::move(permissions)};
  }
  static SaveCreditorDraftRequest input(const std::string& number = "R-1", std::int64_t total = 10000) {
    SaveCreditorDraftRequest r;
    r.supplier = ExistingSupplier{"s1"};
    r.invoice_number = number;
    r.invoice_date = "2025-03-01";
    r.due_date = "2025-03-31";
    r.total_minor = total;
    r.lines = {{"a6000", total}};
    return r;
  }
  std::int64_t count(const std::string& sql) { return sql::query_int64(db(), sql).value_or(-1); }

  vt::testing::TempHome home_;
  LocalStore store_;
};

TEST_F(SupplierInvoiceDrafts, InputRulesRefuseBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    SaveCreditorDraftRequest input;
    std::optional<std::string> planned;
    AccountingError expected;
  };
  auto with = [](auto change) {
    auto r = input();
    change(r);
    return r;
  };
  const std::vector<Case> cases{
      {"invoice date not a day", with([](auto& r) { r.invoice_date = "2025-02-30"; }), {},
       AccountingError::InvalidDoubleEntry},
      {"invoice date not padded", with([](auto& r) { r.invoice_date = "2025-3-01"; }), {},
       AccountingError::InvalidDoubleEntry},
      {"due date not a day", with([](auto& r) { r.due_date = "2025-04-31"; }), {}, AccountingError::InvalidDoubleEntry},
      {"planned date not a day", input(), "morgen", AccountingError::InvalidDoubleEntry},
      {"total zero", with([](auto& r) { r.total_minor = 0; r.lines = {{"a6000", 0}}; }), {},
       AccountingError::InvalidDoubleEntry},
      {"blank number", with([](auto& r) { r.invoice_number = " \t"; }), {}, AccountingError::InvalidDoubleEntry},
      {"no lines", with([](auto& r) { r.lines.clear(); }), {}, AccountingError::InvalidDoubleEntry},
      {"blank account", with([](auto& r) { r.lines = {{" ", 10000}}; }), {}, AccountingError::InvalidDoubleEntry},
      {"overflowing lines",
       with([](auto& r) { r.lines = {{"a6000", INT64_MAX}, {"a6000", 10000}}; }), {},
       AccountingError::InvalidDoubleEntry},
      {"date outside the year", with([](auto& r) { r.invoice_date = "2024-12-31"; }), {},
       AccountingError::FiscalYearAssignmentRequired},
      {"unknown supplier", with([](auto& r) { r.supplier = ExistingSupplier{"nobody"}; }), {},
       AccountingError::CrossTenantReference},
      {"blank new supplier", with([](auto& r) { r.supplier = NewSupplier{"  "}; }), {},
       AccountingError::InvalidDoubleEntry},
      {"unknown account", with([](auto& r) { r.lines = {{"nope", 10000}}; }), {},
       AccountingError::AccountNotDirectlyBookable},
  };
  for (const auto& c : cases) {
    auto r = create_supplier_invoice_draft(db(), user("user-1"), c.input, c.planned, std::nullopt);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
  }
  EXPECT_EQ(create_supplier_invoice_draft(db(), user("user-1", {"read"}), input(), {}, std::nullopt).error(),
            AccountingError::PermissionBookRequired);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
}

TEST_F(SupplierInvoiceDrafts, NewSupplierHasNoDuplicatesAndAFailureLeavesNoContact) {
  auto first = input("R-7");
  first.supplier = NewSupplier{" Neu AG "};
  ASSERT_TRUE(create_supplier_invoice_draft(db(), user("user-1"), first, {}, std::nullopt));
  // Same name and number again: a new contact, so no duplicate.
  ASSERT_TRUE(create_supplier_invoice_draft(db(), user("user-1"), first, {}, std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts WHERE display_name = 'Neu AG'"), 2);
  auto refused = first;
  refused.lines = {{"nope", 10000}};
  EXPECT_EQ(create_supplier_invoice_draft(db(), user("user-1"), refused, {}, std::nullopt).error(),
            AccountingError::AccountNotDirectlyBookable);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts WHERE display_name = 'Neu AG'"), 2);
}

TEST_F(SupplierInvoiceDrafts, OnlyALiveInvoiceMakesTheNumberADuplicate) {
  struct Case {
    const char* status;
    bool duplicate;
  };
  for (const Case c : {Case{"draft", true}, Case{"posted", true}, Case{"reversed", false}}) {
    // The seeded document is numbered "R-" and its id.
    vt::testing::seed_creditor_document(db(), {.document_id = c.status, .document_status = c.status});
    auto again = create_supplier_invoice_draft(db(), user("user-1"), input(std::string("R-") + c.status), {}, std::nullopt);
    if (c.duplicate) {
      ASSERT_FALSE(again) << c.status;
      EXPECT_EQ(again.error(), AccountingError::DuplicateInvoiceRequiresOverride) << c.status;
    } else {
      ASSERT_TRUE(again) << c.status;
      EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_id = '" + again->document_id +
                      "' AND duplicate_override_reason IS NULL"),
                1)
          << c.status;
    }
  }
  // Renaming a draft to a reversed invoice's number needs no override either.
  vt::testing::seed_creditor_document(db(), {.document_id = "undone", .document_status = "reversed"});
  auto draft = create_supplier_invoice_draft(db(), user("user-1"), input("R-other"), {}, std::nullopt);
  ASSERT_TRUE(draft);
  EXPECT_TRUE(update_supplier_invoice_draft(db(), user("user-1"), draft->document_id, input("R-undone"), {}));
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), draft->document_id, input("R-posted"), {}).error(),
            AccountingError::DuplicateInvoiceRequiresOverride);
}

TEST_F(SupplierInvoiceDrafts, UpdateRules) {
  auto created = create_supplier_invoice_draft(db(), user("user-1"), input("R-1"), {}, std::nullopt);
  ASSERT_TRUE(created);
  ASSERT_TRUE(create_supplier_invoice_draft(db(), user("user-1"), input("R-2"), {}, std::nullopt));
  const std::string id = created->document_id;

  // Another user needs review; the creator does not.
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-2"), id, input("R-1", 5000), {}).error(),
            AccountingError::PermissionReviewRequired);
  auto by_reviewer = update_supplier_invoice_draft(db(), user("user-2", {"review"}), id, input("R-1", 5000), "");
  ASSERT_TRUE(by_reviewer);
  EXPECT_EQ(by_reviewer->total_minor, 5000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_lines WHERE document_id = '" + id +
                  "' AND amount_minor = 5000 AND line_index = 0"),
            1);
  // Keeping its own number is no duplicate; taking another draft's is.
  EXPECT_TRUE(update_supplier_invoice_draft(db(), user("user-1"), id, input("R-1"), {}));
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), id, input("R-2"), {}).error(),
            AccountingError::DuplicateInvoiceRequiresOverride);

  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), "unknown", input("R-1"), {}).error(),
            AccountingError::CrossTenantReference);
  vt::testing::seed_creditor_document(db(), {.document_id = "expense", .document_type = "private_expense"});
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), "expense", input("R-1"), {}).error(),
            AccountingError::CrossTenantReference);
  vt::testing::seed_creditor_document(db(), {.document_id = "posted", .document_status = "posted"});
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), "posted", input("R-1"), {}).error(),
            AccountingError::PostedDocumentNotDeletable);
  vt::testing::rows::insert_fiscal_year(
      db(), {.fiscal_year_id = "fy0", .tenant_id = "t1", .starts_on = "2024-01-01", .ends_on = "2024-12-31"});
  vt::testing::seed_creditor_document(db(), {.document_id = "old", .fiscal_year_id = "fy0"});
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), "old", input("R-9"), {}).error(),
            AccountingError::FiscalYearAssignmentRequired);
  vt::testing::seed_exec(db(), "UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'fy0'");
  EXPECT_EQ(update_supplier_invoice_draft(db(), user("user-1"), "old", input("R-9"), {}).error(),
            AccountingError::AccountingPeriodClosed);
}

TEST_F(SupplierInvoiceDrafts, DraftsListLeavesOutOtherKindsAndOpenItems) {
  auto a = create_supplier_invoice_draft(db(), user("user-1"), input("R-1"), "2025-03-15", std::nullopt);
  ASSERT_TRUE(a);
  vt::testing::seed_creditor_document(db(), {.document_id = "expense", .document_type = "private_expense"});
  vt::testing::seed_creditor_document(db(), {.document_id = "with-item"});
  vt::testing::seed_exec(db(),
                         "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
                         "supplier_contact_id, currency, original_amount_minor, invoice_date, created_by, created_at, "
                         "updated_by, updated_at) VALUES ('oi', 't1', 'fy1', 'with-item', 's1', 'CHF', 10000, "
                         "'2025-03-10', 'u', '1', 'u', '1')");
  auto rows = list_supplier_invoice_drafts(db(), "t1", "fy1");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(result_json((*rows)[0]).dump(),
            R"({"documentId":")" + a->document_id +
                R"(","supplierId":"s1","supplierDisplayName":"Lieferant AG","invoiceNumber":"R-1","invoiceDate":"2025-03-01","dueDate":"2025-03-31","plannedPaymentDate":"2025-03-15","totalMinor":10000,"lines":[{"accountId":"a6000","amountMinor":10000}],"reviewStatus":"not_reviewed","reviewComment":null,"duplicateOverrideReason":null,"createdBy":"user-1"})");
}

}  // namespace
}  // namespace vt
