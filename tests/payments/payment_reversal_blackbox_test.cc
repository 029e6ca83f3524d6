// Reversing supplier payments through vantorine-headless: the creator of a
// single payment without review, a batch needing review, a blank reason, a
// second reversal, a blocking credit allocation, and a day after the year's
// end.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kNotReversible = "Dieser Beleg kann nicht storniert werden.";

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

Json reverse(const std::string& payment, const std::string& reason) {
  return {{"request", {{"paymentId", payment}, {"reason", reason}}}};
}

Json pay(const std::string& item, std::int64_t amount) {
  return {{"request",
           {{"openItemId", item},
            {"paymentDate", "2025-05-10"},
            {"amountMinor", amount},
            {"paymentAccountId", "a1020"},
            {"reference", nullptr}}}};
}

TEST(SupplierPaymentReversal, RightsReasonsAndWhatTheReversalLeaves) {
  PaymentBook book;
  // The year reaches past today, so that reversals dated today fall into it.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  for (const char* d : {"d1", "d2", "d3", "d4"}) book.invoice(d, 10000);
  book.sign_in();
  book.close();
  std::string single, batch, blocked;
  {
    Headless app(book.home());
    Json r = app.call("record_local_supplier_payment", pay("oi-d1", 4000));
    ASSERT_TRUE(r.contains("ok")) << r.dump() << app.stderr_text();
    single = r["ok"]["paymentId"];
    r = app.call("record_local_supplier_batch_payment",
                 {{"request",
                   {{"paymentDate", "2025-05-10"},
                    {"paymentAccountId", "a1020"},
                    {"reference", nullptr},
                    {"allocations", Json::array({Json::array({"oi-d2", 100}), Json::array({"oi-d3", 200})})}}}});
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    batch = r["ok"]["paymentId"];
    r = app.call("record_local_supplier_payment", pay("oi-d4", 500));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    blocked = r["ok"]["paymentId"];

    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(batch, "Fehler"))),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(single, "   "))), kNotReversible);
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse("none", "Fehler"))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
    r = app.call("reverse_local_supplier_payment", reverse(single, "  Falscher Betrag "));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    EXPECT_EQ(r["ok"], nullptr);
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(single, "Nochmals"))), kNotReversible);
    const Json list = app.call("get_local_supplier_open_items", {{"request", Json::object()}});
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    for (const auto& item : list["ok"]["items"]) {
      if (item["documentId"] == "d1") {
        EXPECT_EQ(item["openMinor"], 10000);
      }
    }
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = '" + single + "'"), "reversed");
  const std::string counter = book.text("SELECT id FROM local_accounting_journal_entries WHERE description = "
                                        "'Storno: Falscher Betrag' AND status = 'posted'");
  EXPECT_FALSE(counter.empty());
  EXPECT_EQ(book.text("SELECT void_reason || ':' || voided_by_journal_entry_id FROM local_payment_allocations WHERE "
                      "payment_id = '" + single + "'"),
            "Falscher Betrag:" + counter);
  EXPECT_EQ(book.text("SELECT e.status FROM local_accounting_journal_entries e JOIN local_payments p ON "
                      "p.journal_entry_id = e.id WHERE p.payment_id = '" + single + "'"),
            "reversed");
  EXPECT_EQ(book.text("SELECT details FROM local_creditor_document_audit_events WHERE event_type = "
                      "'creditor.supplier_payment_reversed'"),
            single + ":" + counter + ":Falscher Betrag");

  // A live credit allocation on a paid invoice blocks; a reviewer reverses
  // the batch.
  book.credit("c1", 1000);
  book.credit_allocation("ca1", "c1", "oi-d4", 100);
  book.sign_in({"read", "book", "review"}, "user-2");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(blocked, "Fehler"))), kNotReversible);
    const Json r = app.call("reverse_local_supplier_payment", reverse(batch, "Doppelt"));
    EXPECT_TRUE(r.contains("ok")) << r.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = '" + batch +
                       "' AND void_reason = 'Doppelt'"),
            2);

  // Today after the end of the payment's year, still open: the reversal
  // takes the year's last day (once the credit allocation is gone).
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-12-31';"
            "UPDATE local_credit_allocations SET voided_at = '1', voided_by = 'user-2', void_reason = 'Test'");
  book.close();
  {
    Headless app(book.home());
    const Json r = app.call("reverse_local_supplier_payment", reverse(blocked, "Nachtrag"));
    EXPECT_TRUE(r.contains("ok")) << r.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT booked_on || ' ' || fiscal_year_id FROM local_accounting_journal_entries WHERE "
                      "description = 'Storno: Nachtrag'"),
            "2025-12-31 fy2025");
}

TEST(SupplierPaymentReversal, CashBookYearsAreRefused) {
  for (const char* method : {"cash_book"}) {
    SCOPED_TRACE(method);
    PaymentBook book(method);
    book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
    book.payment({.payment_id = "p1", .amount_minor = 100, .status = "posted"});
    book.sign_in();
    book.close();
    Headless app(book.home());
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse("p1", "Fehler"))),
              "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.");
    EXPECT_EQ(app.finish(), 0);
  }
}

}  // namespace
}  // namespace vt
