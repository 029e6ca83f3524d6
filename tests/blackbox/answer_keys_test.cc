// The keys of the records the commands answer, exactly and in their order,
// through vantorine-headless on a book that gives every list a row: a
// posted supplier invoice with its open item and entry, a direct and a
// private expense, and, written by the commands themselves, a standalone
// supplier credit created and finalized, a journal draft and a payment. A screen that needs more than a
// record holds reads it with a command of its own; no answer grows a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

const Keys kCreditorFinalizeResult = {"referenceCaseId", "outcome", "journalEntryId"};
const Keys kLocalJournalEntry = {"id",          "fiscalYearId",  "fiscalYearAssignmentRequired",
                                 "documentNumber", "bookedOn",   "description",
                                 "displayReference", "referenceEditable", "reference",
                                 "note",        "status",        "totalMinor",
                                 "reversalOfId", "reversedById", "createdAt",
                                 "postedAt",    "attachmentCount", "metadataCorrectionAllowed",
                                 "lines"};
const Keys kLocalJournalLine = {"accountId", "accountNumber", "accountName", "debitMinor", "creditMinor"};

Keys keys_of(const Json& record) {
  Keys out;
  if (!record.is_object()) return {"<not an object: " + record.dump() + ">"};
  for (const auto& [key, value] : record.items()) out.push_back(key);
  return out;
}

struct Case {
  std::string command;
  Json args;
  std::string record;  // JSON pointer into the answer: the record whose keys count
  Keys keys;
};

TEST(AnswerKeys, EveryRecordCarriesExactlyItsKeysInOrder) {
  PaymentBook book;
  book.invoice("d1", 50000);
  book.add_invoice({.document_id = "dx1", .total_minor = 4200, .number = "Q-7", .document_type = "direct_expense",
                    .open_item = false});
  book.add_invoice({.document_id = "pe1", .total_minor = 3100, .number = "Taxi", .document_type = "private_expense",
                    .clearing_account_id = std::string("a2000"), .open_item = false});
  // A supplier name captured with the direct expense changes nothing in its row.
  book.exec("UPDATE local_creditor_documents SET supplier_display_name = 'Papeterie AG' WHERE document_id = 'dx1'");
  book.sign_in({"read", "book", "review"});
  book.close();
  Headless app(book.home());

  const Json credit = app.call("create_local_supplier_credit_draft",
                               {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01", 1000, "a6000"})}});
  ASSERT_TRUE(credit.contains("ok")) << credit.dump() << app.stderr_text();
  EXPECT_EQ(keys_of(credit["ok"]),
            (Keys{"supplierCreditId", "tenantId", "documentId", "supplierId", "totalMinor", "documentType"}));
  const Json finalized = app.call(
      "finalize_local_supplier_credit",
      {{"request", {{"supplierCreditId", credit["ok"]["supplierCreditId"]}, {"allocations", Json::array()}}}});
  ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
  EXPECT_EQ(keys_of(finalized["ok"]), kCreditorFinalizeResult);

  const Json draft = app.call(
      "create_local_journal_draft",
      {{"request",
        {{"input",
          {{"bookedOn", "2025-03-07"},
           {"description", "Barbezug"},
           {"lines", Json::array({{{"accountId", "a1020"}, {"debitMinor", 2500}, {"creditMinor", 0}},
                                  {{"accountId", "a6000"}, {"debitMinor", 0}, {"creditMinor", 2500}}})}}}}}});
  ASSERT_TRUE(draft.contains("ok")) << draft.dump();
  EXPECT_EQ(keys_of(draft["ok"]), kLocalJournalEntry);

  const Json payment = app.call("record_local_supplier_payment",
                                {{"request",
                                  {{"openItemId", "oi-d1"},
                                   {"paymentDate", "2025-05-10"},
                                   {"amountMinor", 1000},
                                   {"paymentAccountId", "a1020"}}}});
  ASSERT_TRUE(payment.contains("ok")) << payment.dump();
  EXPECT_EQ(keys_of(payment["ok"]),
            (Keys{"paymentId", "tenantId", "direction", "paymentDate", "amountMinor", "currency", "paymentAccountId",
                  "supplierContactId", "postingStatus", "allocationStatus", "unallocatedAmountMinor"}));

  const Json direct_draft = app.call(
      "create_local_direct_expense_draft",
      {{"request",
        {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
         {"documentDate", "2025-03-23"},
         {"description", "Toner"},
         {"reference", "DX-1"},
         {"note", ""},
         {"totalMinor", 4200},
         {"paymentAccountId", "a1020"},
         {"lines", Json::array({{{"accountId", "a6000"}, {"amountMinor", 4200}}})}}}});
  ASSERT_TRUE(direct_draft.contains("ok")) << direct_draft.dump();
  EXPECT_EQ(keys_of(direct_draft["ok"]),
            (Keys{"documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType",
                  "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt",
                  "archivedBy"}));

  const std::vector<Case> cases = {
      {"get_local_fiscal_year_management", Json::object(), "/0",
       {"fiscalYearId", "startsOn", "endsOn", "status", "isActiveWorkingYear", "accountingMethod", "chartVersionId",
        "chartLabel", "configurationComplete", "configurationReasons", "closeRunSummary"}},
      {"get_local_portable_backup_export_summary", Json::object(), "",
       {"tenantDisplayName", "fiscalYears", "journalEntryCount", "draftCount", "creditorDocumentCount",
        "wbsDocumentCount", "attachmentCount", "estimatedPlaintextBytes"}},
      {"get_local_direct_expense_worklist", Json::object(), "/0",
       {"documentId", "description", "documentDate", "totalMinor", "status", "archivedAt"}},
      {"get_local_direct_expense_suppliers", Json::object(), "/0", {"documentId", "supplierDisplayName", "reference"}},
      {"get_local_private_expense_worklist", Json::object(), "/0",
       {"documentId", "reference", "documentDate", "totalMinor", "outstandingMinor", "clearingAccountId",
        "archivedAt"}},
      {"get_local_supplier_open_items", {{"request", Json::object()}}, "", {"items", "summary"}},
      {"get_local_supplier_open_items", {{"request", Json::object()}}, "/items/0",
       {"openItemId", "documentId", "supplierContactId", "supplierName", "internalNumber", "invoiceNumber",
        "archivedAt", "status", "dueDate", "plannedPaymentDate", "dueIndicator", "totalMinor", "paidMinor",
        "openMinor"}},
      {"get_local_supplier_open_items", {{"request", Json::object()}}, "/summary",
       {"openMinor", "overdueMinor", "dueWithin7DaysMinor", "dueWithin30DaysMinor"}},
      {"get_local_supplier_credits", Json::object(), "/0",
       {"supplierCreditId", "documentId", "supplierName", "creditNumber", "creditDate", "totalMinor",
        "remainingSupplierCreditMinor", "isStandalone", "canRefund", "refundBlockReason", "refundOrigins",
        "archivedAt"}},
      {"get_local_journal", {{"filter", Json::object()}}, "/0", kLocalJournalEntry},
      {"get_local_journal", {{"filter", Json::object()}}, "/0/lines/0", kLocalJournalLine},
      {"get_local_chart_accounts", Json::object(), "/0",
       {"id", "chartVersionId", "number", "name", "kind", "isActive", "isDirectlyBookable", "isStandard"}},
  };
  for (const Case& c : cases) {
    const Json answer = app.call(c.command, c.args);
    ASSERT_TRUE(answer.contains("ok")) << c.command << ": " << answer.dump();
    const Json::json_pointer at(c.record);
    ASSERT_TRUE(answer["ok"].contains(at)) << c.command << c.record << " missing in " << answer["ok"].dump();
    EXPECT_EQ(keys_of(answer["ok"][at]), c.keys) << c.command << c.record;
  }
  EXPECT_EQ(app.finish(), 0) << app.stderr_text();
}

}  // namespace
}  // namespace vt
