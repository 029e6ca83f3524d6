// The accrual posting of supplier credits (AC-05) through the engine: lines
// and source references in order for a standalone credit and for credits
// against an invoice with and without remainder, and the refusals; the cash
// record (CA-05) with its marker and its refusals.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/payment_book.h"
#include "posting/posting_cases.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};

Outcome<std::string> post(PaymentBook& book, const std::string& credit = "c1") {
  auto r = posting::run_accrual_posting_case(
      book.db(), kAccess, {"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::Accrual},
      {posting::SupplierCreditCase{credit}});
  if (!r) return std::unexpected(r.error());
  return r->entry_id;
}

void coding_line(PaymentBook& book, const std::string& credit, std::int64_t amount) {
  book.exec("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, "
            "line_index, account_id, amount_minor, created_at, updated_at) VALUES ('line-" + credit + "', '" + credit +
            "-doc', 't1', 0, 'a6000', " + std::to_string(amount) + ", '1', '1')");
}

TEST(SupplierCreditPosting, LinesAndReferencesByKindOfCredit) {
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> setup;
    const char* description;
    const char* lines;
    const char* references;
  };
  const Case cases[] = {
      {"against an invoice with remainder",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.credit_allocation("ca1", "c1", "oi-d1", 400);
       },
       "AC-05 Lieferantengutschrift mit Rechnungsbezug", "a2000:1000:0|a6000:0:400|a6000:0:600",
       "supplier_credit:c1|creditor_document:c1-doc|credit_origin_document:d1|credit_allocation:ca1|"
       "credit_allocation_document:d1"},
      {"against an invoice without remainder",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.credit_allocation("ca1", "c1", "oi-d1", 300);
         b.credit_allocation("ca2", "c1", "oi-d2", 700);
       },
       "AC-05 Lieferantengutschrift mit Rechnungsbezug", "a2000:1000:0|a6000:0:300|a6000:0:700",
       "supplier_credit:c1|creditor_document:c1-doc|credit_origin_document:d1|credit_allocation:ca1|"
       "credit_allocation:ca2|credit_allocation_document:d1|credit_allocation_document:d2"},
      {"standalone",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft");
         coding_line(b, "c1", 1000);
         b.credit_allocation("ca1", "c1", "oi-d2", 250);
       },
       "AC-05 Eigenständige Lieferantengutschrift", "a2000:1000:0|a6000:0:1000",
       "supplier_credit:c1|creditor_document:c1-doc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    book.invoice("d2");
    c.setup(book);
    auto entry = post(book);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_EQ(book.text("SELECT reference || '|' || description || '|' || booked_on FROM "
                        "local_accounting_journal_entries WHERE id = '" + *entry + "'"),
              std::string("AC-05|") + c.description + "|2025-04-15");
    EXPECT_EQ(book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, '|') FROM "
                        "(SELECT * FROM local_accounting_journal_lines WHERE entry_id = '" + *entry +
                        "' ORDER BY line_index)"),
              c.lines);
    EXPECT_EQ(book.text("SELECT group_concat(source_kind || ':' || source_reference, '|') FROM (SELECT * FROM "
                        "local_journal_source_references WHERE entry_id = '" + *entry + "' ORDER BY rowid)"),
              c.references);
    EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'c1-doc'"), "posted");
    EXPECT_EQ(post(book).error(), AccountingError::AccountingReferenceInvalid);
  }
}

TEST(SupplierCreditPosting, RefusalsMakeNoEntry) {
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> setup;
    AccountingError kind;
  };
  const Case cases[] = {
      {"allocations above the credit",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.credit_allocation("ca1", "c1", "oi-d1", 1001);
       },
       AccountingError::AllocationExceedsAvailableAmount},
      {"a refund allocation", [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.payment({.payment_id = "r1", .amount_minor = 10, .direction = "supplier_refund"});
         b.exec("INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, "
                "supplier_credit_id, refund_payment_id, amount_minor, created_by, created_at) VALUES ('ra1', 't1', "
                "'c1', 'r1', 10, 'user-1', '1')");
       },
       AccountingError::AllocationExceedsAvailableAmount},
      {"credited invoice without its AC-02 entry", [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.exec("UPDATE local_accounting_journal_entries SET reference = 'AC-01' WHERE id = 'e-d1'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"standalone allocation on another supplier's item", [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .supplier = "s2"});
         b.credit("c1", 1000, "draft");
         coding_line(b, "c1", 1000);
         b.credit_allocation("ca1", "c1", "oi-x1", 100);
       },
       AccountingError::AccountingReferenceInvalid},
      {"standalone without a coding line", [](PaymentBook& b) { b.credit("c1", 1000, "draft"); },
       AccountingError::AccountingReferenceInvalid},
      {"unknown credit", [](PaymentBook&) {}, AccountingError::CrossTenantReference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    c.setup(book);
    const std::int64_t entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
    auto r = post(book);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
  }
}

Outcome<posting::CashPostingOutcome> record_cash(PaymentBook& book, const std::string& credit = "c1") {
  return posting::run_cash_posting_case(book.db(), kAccess,
                                        {"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::Cash},
                                        {posting::SupplierCreditCase{credit}});
}

// A draft cash-method invoice with its open item and the CA-02 marker.
void administrative_invoice(PaymentBook& book, const std::string& document, const std::string& supplier = "s1") {
  book.add_invoice({.document_id = document, .total_minor = 1000, .supplier = supplier, .status = "draft"});
  book.exec("INSERT INTO local_creditor_document_audit_events (audit_id, tenant_id, document_id, actor_id, event_type, "
            "details, occurred_at) VALUES ('au-" + document + "', 't1', '" + document + "', 'user-1', "
            "'creditor.cash_administrative_invoice_recorded', 'CA-02', '1')");
}

TEST(SupplierCreditPosting, CashCreditsAreRecordedWithTheirMarker) {
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> setup;
  };
  const Case cases[] = {
      {"standalone with an allocation",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft");
         coding_line(b, "c1", 1000);
         b.credit_allocation("ca1", "c1", "oi-d2", 400);
       }},
      {"against an invoice with allocations up to the total",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.credit_allocation("ca1", "c1", "oi-d1", 600);
         b.credit_allocation("ca2", "c1", "oi-d2", 400);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book("cash");
    administrative_invoice(book, "d1");
    administrative_invoice(book, "d2");
    c.setup(book);
    auto r = record_cash(book);
    ASSERT_TRUE(r) << r.error().text;
    ASSERT_TRUE(std::holds_alternative<posting::RecordedWithoutEntry>(*r));
    EXPECT_EQ(std::get<posting::RecordedWithoutEntry>(*r).case_code, "CA-05");
    EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'c1-doc'"), "posted");
    EXPECT_EQ(book.text("SELECT details FROM local_creditor_document_audit_events WHERE document_id = 'c1-doc' AND "
                        "event_type = 'creditor.cash_administrative_credit_recorded'"),
              "CA-05");
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
    // The invoices stay administrative drafts.
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_type = 'supplier_invoice' AND "
                         "document_status = 'draft'"),
              2);
    EXPECT_EQ(record_cash(book).error(), AccountingError::AccountingReferenceInvalid);
  }
}

TEST(SupplierCreditPosting, CashRefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> setup;
    AccountingError kind;
  };
  const Case cases[] = {
      {"credited invoice posted, not administrative",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .status = "posted"});
         b.credit("c1", 1000, "draft", std::string("x1"));
       },
       AccountingError::AccountingReferenceInvalid},
      {"credited invoice without the CA-02 marker",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .status = "draft"});
         b.credit("c1", 1000, "draft", std::string("x1"));
       },
       AccountingError::AccountingReferenceInvalid},
      {"credited document without supplier",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .status = "draft", .document_type = "private_expense"});
         b.exec("UPDATE local_creditor_documents SET supplier_id = NULL WHERE document_id = 'x1'");
         b.credit("c1", 1000, "draft", std::string("x1"));
       },
       AccountingError::CrossTenantReference},
      {"a live refund allocation",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.payment({.payment_id = "r1", .amount_minor = 10, .direction = "supplier_refund"});
         b.refund_allocation("ra1", "c1", "r1", 10);
       },
       AccountingError::AccountingReferenceInvalid},
      {"allocations above the credit",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft", std::string("d1"));
         b.credit_allocation("ca1", "c1", "oi-d1", 1001);
       },
       AccountingError::AccountingReferenceInvalid},
      {"standalone allocation on an invoice of another supplier",
       [](PaymentBook& b) {
         administrative_invoice(b, "x1", "s2");
         b.credit("c1", 1000, "draft");
         coding_line(b, "c1", 1000);
         b.credit_allocation("ca1", "c1", "oi-x1", 100);
       },
       AccountingError::AccountingReferenceInvalid},
      {"standalone allocation on an invoice without the marker",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .status = "draft"});
         b.credit("c1", 1000, "draft");
         coding_line(b, "c1", 1000);
         b.credit_allocation("ca1", "c1", "oi-x1", 100);
       },
       AccountingError::AccountingReferenceInvalid},
      {"standalone without a coding line", [](PaymentBook& b) { b.credit("c1", 1000, "draft"); },
       AccountingError::AccountingReferenceInvalid},
      {"already posted",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "posted");
         coding_line(b, "c1", 1000);
       },
       AccountingError::AccountingReferenceInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book("cash");
    administrative_invoice(book, "d1");
    c.setup(book);
    const std::int64_t events = book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events");
    auto r = record_cash(book);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), events);
    EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'c1-doc'"),
              std::string(c.name) == "already posted" ? "posted" : "draft");
  }
}

}  // namespace
}  // namespace vt
