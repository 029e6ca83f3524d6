// The creditor services other subsystems call, on a store written by the
// creditor fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "creditor_records/creditor_documents.h"
#include "creditors/creditor_drafts.h"
#include "creditor_records/supplier_contacts.h"
#include "fixtures/creditor_book.h"
#include "phase6_attachments/creditor_attachment_cleanup.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using testing::CreditorBook;

class CreditorServices : public ::testing::Test {
 protected:
  CreditorServices() {
    book_.creditor_tenant();
    book_.add_supplier("s-archived", "Alt AG", "t1", "1700000000");
  }

  sql::Connection& db() { return book_.db(); }
  std::int64_t count(const std::string& sql) { return book_.count(sql); }

  CreditorBook book_;
  AccessContext access_{"t1", "user-1", {"read", "book"}};
};

TEST_F(CreditorServices, FastCreatedSuppliersLiveAndDieWithTheCallersTransaction) {
  struct Case {
    SupplierReference supplier;
    std::optional<AccountingError> refusal;
    const char* name;  // of the contact the call gives
  };
  const Case cases[] = {
      {ExistingSupplier{"s-muster"}, std::nullopt, "Muster AG"},
      {ExistingSupplier{"s-archived"}, AccountingError::CrossTenantReference, nullptr},
      {ExistingSupplier{"unknown"}, AccountingError::CrossTenantReference, nullptr},
      {NewSupplier{"   "}, AccountingError::InvalidDoubleEntry, nullptr},
      {NewSupplier{" Neu GmbH "}, std::nullopt, "Neu GmbH"},
  };
  for (const auto& c : cases) {
    auto tx = sql::Transaction::begin(db());
    ASSERT_TRUE(tx);
    auto id = fast_create_supplier_contact(db(), access_, c.supplier, "1767225600");
    if (c.refusal) {
      EXPECT_EQ(id, std::unexpected(*c.refusal)) << (c.name ? c.name : "");
      continue;
    }
    ASSERT_TRUE(id);
    EXPECT_EQ(book_.text("SELECT display_name FROM local_contacts WHERE contact_id = '" + *id + "'"), c.name);
    EXPECT_TRUE(is_active_supplier_contact(db(), "t1", *id));
    ASSERT_TRUE(tx->commit());
  }
  const std::string created = book_.text("SELECT contact_id FROM local_contacts WHERE display_name = 'Neu GmbH'");
  EXPECT_TRUE(is_uuid_v4_hyphenated(created));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contact_roles WHERE contact_id = '" + created + "' AND role_key = 'supplier'"), 1);
  EXPECT_EQ(book_.text("SELECT event_type || ' ' || IFNULL(document_id, '-') || ' ' || IFNULL(details, '-') || ' ' || "
                       "occurred_at FROM local_creditor_document_audit_events"),
            "creditor.supplier_fast_created - - 1767225600");

  // A failure later in the caller's transaction leaves no contact behind.
  {
    auto tx = sql::Transaction::begin(db());
    ASSERT_TRUE(fast_create_supplier_contact(db(), access_, NewSupplier{"Verloren AG"}, "1767225600"));
    EXPECT_FALSE(sql::execute(db(), "INSERT INTO local_contact_roles (tenant_id, contact_id, role_key, created_by, "
                                    "created_at) VALUES ('t1', 's-muster', 'vendor', 'u', '0')"));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contacts WHERE display_name = 'Verloren AG'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_contact_roles"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 1);
}

TEST_F(CreditorServices, AnotherTenantsSupplierIsNotActive) {
  book_.add_tenant("t2");
  book_.add_supplier("s-t2", "Fremd AG", "t2");
  EXPECT_EQ(is_active_supplier_contact(db(), "t1", "s-t2"), std::unexpected(AccountingError::CrossTenantReference));
  EXPECT_TRUE(is_active_supplier_contact(db(), "t2", "s-t2"));
}

TEST_F(CreditorServices, DocumentsLoadWithKnownTypesOnly) {
  book_.add_document({.document_id = "d1", .status = "posted"});
  book_.add_document({.document_id = "d-odd", .document_type = "voucher"});
  auto loaded = load_creditor_document(db(), "t1", "d1");
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->document_type, CreditorDocumentType::SupplierInvoice);
  EXPECT_EQ((*loaded)->supplier_id, "s-muster");
  auto foreign = load_creditor_document(db(), "t2", "d1");
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(*foreign);
  auto odd = load_creditor_document(db(), "t1", "d-odd");
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().text, "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_EQ(load_creditor_document_tx(db(), "t1", "d1"), **loaded);
  EXPECT_EQ(load_creditor_document_tx(db(), "t1", "d-odd"), std::unexpected(AccountingError::CrossTenantReference));
  EXPECT_EQ(load_creditor_document_tx(db(), "t2", "d1"), std::unexpected(AccountingError::CrossTenantReference));

  AccessContext no_read{"t1", "user-1", {"book"}};
  EXPECT_EQ(require_creditor_document_access(db(), no_read, "d1"),
            std::unexpected(AccountingError::PermissionReadRequired));
  auto missing = require_creditor_document_access(db(), access_, "missing");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  for (auto type : {CreditorDocumentType::DirectExpense, CreditorDocumentType::SupplierInvoice,
                    CreditorDocumentType::SupplierCredit, CreditorDocumentType::PrivateExpense,
                    CreditorDocumentType::Reimbursement}) {
    EXPECT_EQ(creditor_document_type_from_text(creditor_document_type_text(type)), type);
  }
  EXPECT_EQ(creditor_document_type_from_text("Supplier_invoice"), std::nullopt);
}

TEST_F(CreditorServices, PostingHeaderAndLinesAsThePostingCasesReadThem) {
  book_.add_document({.document_id = "d1", .due_date = std::nullopt, .total_minor = 3000,
                      .lines = {{"a6000", 1000}, {"a1020", 2000}}});
  book_.add_document({.document_id = "d-private", .document_type = "private_expense", .supplier_id = std::nullopt,
                      .lines = {}, .clearing_account_id = "a2000"});
  auto header = load_creditor_posting_header(db(), "t1", "d1");
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, (CreditorPostingHeader{.fiscal_year_id = "fy2026", .supplier_id = "s-muster",
                                            .invoice_date = "2026-03-01", .due_date = std::nullopt,
                                            .total_minor = 3000, .document_status = "draft",
                                            .document_type = "supplier_invoice", .clearing_account_id = std::nullopt,
                                            .reversal_reason = std::nullopt,
                                            .reversal_of_document_id = std::nullopt}));
  auto private_header = load_creditor_posting_header(db(), "t1", "d-private");
  ASSERT_TRUE(private_header);
  EXPECT_EQ(private_header->supplier_id, "");
  EXPECT_EQ(private_header->clearing_account_id, "a2000");
  EXPECT_EQ(load_creditor_posting_header(db(), "t2", "d1"), std::unexpected(AccountingError::CrossTenantReference));

  EXPECT_EQ(load_creditor_document_lines(db(), "t1", "d1"),
            (std::vector<CreditorDocumentLine>{{"a6000", 1000}, {"a1020", 2000}}));
  EXPECT_EQ(load_creditor_document_lines(db(), "t1", "d-private"), std::vector<CreditorDocumentLine>{});
  EXPECT_EQ(load_creditor_document_lines(db(), "t2", "d1"), std::vector<CreditorDocumentLine>{});

  auto st = db().prepare(
      "SELECT supplier_id, document_type, document_status, fiscal_year_id FROM local_creditor_documents "
      "WHERE tenant_id = ?1 AND document_id = ?2 AND currency = 'CHF'");
  ASSERT_TRUE(st);
  auto row = check_cash_credit_origin_row(*st, "t1", "d1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->supplier_id + " " + row->document_type + " " + row->document_status + " " + row->fiscal_year_id,
            "s-muster supplier_invoice draft fy2026");
  EXPECT_FALSE(check_cash_credit_origin_row(*st, "t1", "d-private"));  // NULL supplier
  EXPECT_FALSE(check_cash_credit_origin_row(*st, "t1", "missing"));
  EXPECT_TRUE(check_cash_credit_origin_row(*st, "t1", "d1"));  // the statement is reused
}

TEST_F(CreditorServices, FiscalYearStatusAndAuditEvents) {
  book_.add_year("t1", "fy2025", "2025-01-01", "2025-12-31", "closing", false);
  book_.add_document({.document_id = "d1"});
  book_.add_document({.document_id = "d-old", .invoice_date = "2025-03-01", .fiscal_year_id = "fy2025"});
  EXPECT_TRUE(load_creditor_document_fiscal_year_status(db(), "t1", "d1"));
  EXPECT_EQ(load_creditor_document_fiscal_year_status(db(), "t1", "d-old"),
            std::unexpected(AccountingError::AccountingPeriodClosed));
  EXPECT_EQ(load_creditor_document_fiscal_year_status(db(), "t1", "missing"),
            std::unexpected(AccountingError::AccountingPeriodClosed));

  ASSERT_TRUE(insert_creditor_audit_event(db(), "t1", "d1", "user-1", "creditor.test", "x", "2026-03-01T10:00:00.000Z"));
  ASSERT_TRUE(insert_creditor_audit_event(db(), "t1", std::nullopt, "user-1", "creditor.test", std::nullopt, "17"));
  EXPECT_EQ(book_.text("SELECT group_concat(IFNULL(document_id, '-') || ' ' || IFNULL(details, '-') || ' ' || "
                       "occurred_at, '|') FROM (SELECT * FROM local_creditor_document_audit_events ORDER BY occurred_at)"),
            "- - 17|d1 x 2026-03-01T10:00:00.000Z");
  EXPECT_TRUE(is_uuid_v4_hyphenated(book_.text("SELECT audit_id FROM local_creditor_document_audit_events LIMIT 1")));
}

TEST_F(CreditorServices, DeletingADraftTakesOverAReceiptRemovalThatStoppedHalfWay) {
  book_.add_document({.document_id = "d1"});
  const auto kept = book_.add_receipt("d1");
  const auto removing = book_.add_receipt("d1");
  // The removal queued the receipt, then stopped before its files went.
  ASSERT_TRUE(sql::execute(db(),
                           "INSERT INTO local_creditor_attachment_cleanup_pending (cleanup_id, tenant_id, document_id, "
                           "requested_by, requested_at, reason) VALUES ('c-old', 't1', 'd1', 'user-1', 'now', "
                           "'draft_attachment_removed')"));
  ASSERT_TRUE(sql::execute(db(),
                           "INSERT INTO local_creditor_attachment_cleanup_items (cleanup_id, tenant_id, document_id, "
                           "attachment_id, blob_id) VALUES ('c-old', 't1', 'd1', ?1, ?2)",
                           removing.attachment_id, removing.blob_id));
  ASSERT_TRUE(sql::execute(db(),
                           "UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending' "
                           "WHERE attachment_id = ?1",
                           removing.attachment_id));
  ASSERT_TRUE(delete_creditor_draft(db(), access_, "d1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_items i JOIN "
                  "local_creditor_attachment_cleanup_pending p ON p.cleanup_id = i.cleanup_id "
                  "WHERE p.reason = 'draft_deleted'"),
            2);
  ASSERT_TRUE(attachments::check_creditor_attachment_owner(book_.attachment_config(), db(), access_, "d1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  const auto& root = book_.attachment_config().root;
  EXPECT_FALSE(std::filesystem::exists(*attachments::attachment_blob_path(root, kept.blob_id)));
  EXPECT_FALSE(std::filesystem::exists(*attachments::attachment_blob_path(root, removing.blob_id)));
}

TEST(SupplierReferenceReading, ObjectAndArrayFormsAsTheInterfaceSendsThem) {
  struct Case {
    const char* json;
    std::string expected;  // "existing <id>", "create <name>" or the refusal
  };
  const Case cases[] = {
      {R"({"kind":"existing","contact_id":"c1"})", "existing c1"},
      {R"({"kind":"create","display_name":" Neu AG "})", "create  Neu AG "},
      {R"(["existing","c1"])", "existing c1"},
      {R"({"kind":"existing","contact_id":"c1","display_name":"x"})",
       "unknown field `display_name`, expected `contact_id`"},
      {R"({"kind":"supplier"})", "unknown variant `supplier`, expected `existing` or `create`"},
      {R"({"contact_id":"c1"})", "missing field `kind`"},
      {R"(["create"])", "invalid length 0, expected struct NewSupplier with 1 element"},
      {R"(null)", "invalid type: unit value, expected internally tagged enum SupplierReference"},
  };
  for (const auto& c : cases) {
    auto read = decode::decode_text<SupplierReference>(c.json);
    std::string got;
    if (!read) got = read.error();
    else if (const auto* e = std::get_if<ExistingSupplier>(&*read)) got = "existing " + e->contact_id;
    else got = "create " + std::get<NewSupplier>(*read).display_name;
    EXPECT_EQ(got, c.expected) << c.json;
  }
}

}  // namespace
}  // namespace vt
