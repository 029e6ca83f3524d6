// A user's payment reference that is one of the words the store writes for
// its own payments ("direct_expense", "cash_book"), through vantorine-headless
// on a real encrypted store: a refund refused after its draft, a payment
// killed after its allocation. Whatever the reference, the refused draft goes
// at once, the killed payment is taken back at the next start, the year's
// check counts nothing of them, and the year closes. A direct expense's own
// draft payment still counts as such.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/payment_book.h"
#include "fixtures/temp_home.h"
#include "portable_backup/snapshot_check.h"
#include "portable_backup/snapshot_export.h"
#include "shared/crash_point.h"
#include "shared/text_rules.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

Json year() { return {{"request", {{"fiscalYearId", "fy2025"}}}}; }

Json pay(const std::string& item, std::int64_t amount, const std::string& reference) {
  return {{"request",
           {{"openItemId", item},
            {"paymentDate", "2025-05-10"},
            {"amountMinor", amount},
            {"paymentAccountId", "a1020"},
            {"reference", reference}}}};
}

Json refund(const std::string& credit, std::int64_t amount, const std::string& reference) {
  return {{"request",
           {{"supplierCreditId", credit},
            {"paymentDate", "2025-06-10"},
            {"amountMinor", amount},
            {"paymentAccountId", "a1020"},
            {"reference", reference},
            {"realizedOriginDocumentId", nullptr}}}};
}

void ready_for_close(PaymentBook& book) {
  testing::rows::insert_account(book.db(), {.id = "a2800", .tenant_id = "t1", .number = "2800",
                                            .name = "Eigenkapital", .kind = "equity", .chart_version_id = "cv1"});
  ASSERT_TRUE(testing::rows::insert_chart_configuration(book.db(), "t1", "fy2025", "cv1"));
  book.exec("UPDATE local_tenant_setup SET opening_route = 'no_opening_balances'");
  testing::sign_in(book.store(), "t1", "admin", {"read", "book", "review", "close"}, "admin-1");
}

void review_workpaper(Headless& app) {
  const Json saved = app.call(
      "save_local_year_end_workpaper",
      {{"request",
        {{"fiscalYearId", "fy2025"},
         {"expectedRevision", 0},
         {"input", {{"step", "workpaper"}, {"reviewed", true}, {"items", Json::array()}}}}}});
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
}

// The blocking checks that are not passed, by code.
std::map<std::string, std::int64_t> blocking(Headless& app) {
  const Json preflight = app.call("get_local_year_end_preflight", year());
  EXPECT_TRUE(preflight.contains("ok")) << preflight.dump();
  std::map<std::string, std::int64_t> open;
  if (!preflight.contains("ok")) return {{"<error>", 1}};
  for (const auto& check : preflight["ok"]["checks"])
    if (check["severity"] == "blocking" && check["count"].get<std::int64_t>() != 0)
      open[check["code"].get<std::string>()] = check["count"].get<std::int64_t>();
  EXPECT_EQ(preflight["ok"]["canClose"].get<bool>(), open.empty()) << preflight.dump();
  return open;
}

std::int64_t open_minor(Headless& app) {
  const Json list = app.call("get_local_supplier_open_items", {{"request", Json::object()}});
  if (!list.contains("ok") || list["ok"]["items"].empty()) return -1;
  return list["ok"]["items"][0]["openMinor"].get<std::int64_t>();
}

void kill_at(PaymentBook& book, const std::string& point, const std::string& cmd, const Json& args) {
  Headless app(book.home(), {"VANTORINE_CRASH_AT=" + point});
  const Json answer = app.call(cmd, args);
  EXPECT_TRUE(answer.is_null()) << point << ": " << answer.dump();
  EXPECT_EQ(app.finish(), kCrashPointExitStatus) << point << app.stderr_text();
}

TEST(ReservedReferences, NoReferenceChangesHowARefusedOrKilledPaymentIsTreated) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  for (const char* reference : {"direct_expense", "cash_book", "  direct_expense ", "Z-77"}) {
    SCOPED_TRACE(reference);
    PaymentBook book;
    book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
    ready_for_close(book);
    book.close();
    // Killed after its allocation: 100.00 of the invoice held by a draft.
    kill_at(book, "supplier-payment-allocated", "record_local_supplier_payment", pay("oi-d1", 10000, reference));
    {
      Headless app(book.home());
      review_workpaper(app);
      // Taken back at this start: all 500.00 is open and paid at once.
      EXPECT_EQ(open_minor(app), 50000);
      const Json paid = app.call("record_local_supplier_payment", pay("oi-d1", 50000, reference));
      ASSERT_TRUE(paid.contains("ok")) << paid.dump() << app.stderr_text();
      // A refund over what the credit holds is refused after its draft: the
      // draft goes with the refusal.
      const Json draft = app.call("create_local_supplier_credit_draft",
                                  {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01", 9000, "a6000"})}});
      ASSERT_TRUE(draft.contains("ok")) << draft.dump();
      const std::string credit = draft["ok"]["supplierCreditId"];
      ASSERT_TRUE(app.call("finalize_local_supplier_credit",
                           {{"request", {{"supplierCreditId", credit}, {"allocations", Json::array()}}}})
                      .contains("ok"));
      EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 9001, reference))), kExceeds);
      EXPECT_EQ(blocking(app), (std::map<std::string, std::int64_t>{}));
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE posting_status = 'draft'"), 0);
    EXPECT_EQ(book.text("SELECT group_concat(posting_status || ':' || amount_minor || ':' || source) FROM "
                        "local_payments"),
              "posted:50000:" + std::string(trim_unicode_white_space(reference)));
    {
      // The book backs up.
      testing::TempDir out;
      ASSERT_TRUE(backup::export_portable_snapshot(book.store(), "t1", out.path() / "s.sqlite"));
      auto checked = backup::verify_portable_snapshot_file(out.path() / "s.sqlite", "t1");
      EXPECT_TRUE(checked) << checked.error().text;
    }
    book.close();
    // Another start keeps it so, and the year closes.
    Headless app(book.home());
    EXPECT_EQ(blocking(app), (std::map<std::string, std::int64_t>{}));
    const Json started = app.call("start_local_year_end_close",
                                  {{"request", {{"fiscalYearId", "fy2025"}, {"closingAccountId", "a2800"}}}});
    EXPECT_TRUE(started.contains("ok")) << started.dump();
    EXPECT_EQ(app.finish(), 0);
  }
}

// A store written before the change: a posted payment whose reference is
// "direct_expense", an interrupted one with the same reference holding part
// of an invoice, and a direct expense's own draft payment. The first is an
// ordinary payment, the second is taken back at the start, the third still
// belongs to its draft (kept, and counted by the check).
TEST(ReservedReferences, AnExistingStoreIsReadByWhatEachPaymentPays) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
  book.add_invoice({.document_id = "dx", .total_minor = 2500, .status = "draft", .number = "X-1",
                    .document_type = "direct_expense", .open_item = false});
  book.payment({.payment_id = "p-user", .amount_minor = 50000, .status = "posted",
                .external_source_id = std::string("d1"), .source = "direct_expense"});
  book.allocate("al-user", "p-user", "oi-d1", 50000);
  book.journal_payment("p-user");
  book.exec("UPDATE local_payments SET allocation_status = 'fully_allocated' WHERE payment_id = 'p-user'");
  book.payment({.payment_id = "p-dx", .amount_minor = 2500, .external_source_id = std::string("dx"),
                .source = "direct_expense"});
  book.invoice("d2", 20000);
  book.payment({.payment_id = "p-cut", .amount_minor = 10000, .external_source_id = std::string("d2"),
                .source = "direct_expense"});
  book.allocate("al-cut", "p-cut", "oi-d2", 10000);
  ready_for_close(book);
  book.close();
  {
    Headless app(book.home());
    review_workpaper(app);
    const auto open = blocking(app);
    EXPECT_EQ(open.count("payment_drafts") ? open.at("payment_drafts") : 0, 1);  // the direct expense's own
    const Json cases = app.call("get_local_year_end_preflight_cases", year());
    ASSERT_TRUE(cases.contains("ok")) << cases.dump();
    std::string drafts;
    for (const auto& c : cases["ok"])
      if (c["code"] == "payment_drafts") drafts += c["sourceId"].get<std::string>() + "/" + c["reference"].dump();
    EXPECT_EQ(drafts, "p-dx/\"X-1\"");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(payment_id, ',') FROM (SELECT payment_id FROM local_payments "
                      "ORDER BY payment_id)"),
            "p-dx,p-user");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = 'p-cut'"), 0);
}

}  // namespace
}  // namespace vt
