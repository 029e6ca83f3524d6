// Payments, batch payments, refunds and credits killed between their
// transactions, through vantorine-headless: the process ends at each step's
// crash point, and the next start takes the half-made payment back as the
// command's own compensation would (the reason, the audit event) and
// removes the draft that then holds nothing, so that the full open amount
// can be paid again. A process killed after the booking
// keeps its booking.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"
#include "shared/crash_point.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

Json pay(const std::string& item, std::int64_t amount) {
  return {{"request",
           {{"openItemId", item},
            {"paymentDate", "2025-05-10"},
            {"amountMinor", amount},
            {"paymentAccountId", "a1020"},
            {"reference", nullptr}}}};
}

Json batch(const Json& allocations) {
  return {{"request",
           {{"paymentDate", "2025-05-10"}, {"paymentAccountId", "a1020"}, {"reference", nullptr},
            {"allocations", allocations}}}};
}

Json finalize(const std::string& credit, const Json& allocations) {
  return {{"request", {{"supplierCreditId", credit}, {"allocations", allocations}}}};
}

Json refund(const std::string& credit, std::int64_t amount) {
  return {{"request",
           {{"supplierCreditId", credit},
            {"paymentDate", "2025-06-10"},
            {"amountMinor", amount},
            {"paymentAccountId", "a1020"},
            {"reference", nullptr},
            {"realizedOriginDocumentId", nullptr}}}};
}

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

// Runs one call in a process that ends at `point`; the call never answers.
void kill_at(PaymentBook& book, const std::string& point, const std::string& cmd, const Json& args) {
  Headless app(book.home(), {"VANTORINE_CRASH_AT=" + point});
  const Json answer = app.call(cmd, args);
  EXPECT_TRUE(answer.is_null()) << point << ": " << answer.dump();
  EXPECT_EQ(app.finish(), kCrashPointExitStatus) << point << app.stderr_text();
}

std::int64_t open_minor(Headless& app, std::size_t row) {
  const Json list = app.call("get_local_supplier_open_items", {{"request", Json::object()}});
  if (!list.contains("ok")) return -1;
  return list["ok"]["items"][row]["openMinor"].get<std::int64_t>();
}

TEST(InterruptedPayment, EveryStepOfThePaymentCommandsIsTakenBackAtTheNextStart) {
  const struct {
    std::string point;
    std::string command;
    Json args;
    bool booked;  // killed after its booking: the payment stands
    std::string reason;
    std::string event;
  } cases[] = {
      {"supplier-payment-draft", "record_local_supplier_payment", pay("oi-d1", 100000), false, "", ""},
      {"supplier-payment-allocated", "record_local_supplier_payment", pay("oi-d1", 100000), false,
       "Definitive Zahlung konnte nicht gebucht werden", "creditor.payment_allocation_voided"},
      {"supplier-payment-booked", "record_local_supplier_payment", pay("oi-d1", 100000), true, "", ""},
      {"batch-payment-draft", "record_local_supplier_batch_payment",
       batch(Json::array({Json::array({"oi-d1", 60000}), Json::array({"oi-d2", 40000})})), false,
       "Sammelzahlung konnte nicht definitiv gebucht werden", "creditor.batch_payment_voided_before_posting"},
      {"batch-payment-booked", "record_local_supplier_batch_payment",
       batch(Json::array({Json::array({"oi-d1", 100000}), Json::array({"oi-d2", 40000})})), true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    PaymentBook book;
    book.invoice("d1", 100000);
    book.invoice("d2", 40000);
    book.sign_in();
    book.close();
    kill_at(book, c.point, c.command, c.args);
    {
      Headless app(book.home());
      if (c.booked) {
        EXPECT_EQ(open_minor(app, 0), 0);
        EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 1))),
                  "Die Zuordnung überschreitet den noch verfügbaren Betrag.");
      } else {
        // Nothing holds the item's money any more: all of it can be paid.
        const Json paid = app.call("record_local_supplier_payment", pay("oi-d1", 100000));
        ASSERT_TRUE(paid.contains("ok")) << paid.dump() << app.stderr_text();
        EXPECT_EQ(paid["ok"]["postingStatus"], "posted");
        EXPECT_EQ(open_minor(app, 0), 0);
      }
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    // The interrupted payment is gone, as after a refused booking; no draft
    // and no allocation of it remains.
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE posting_status = 'draft'"), 0);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations a LEFT JOIN local_payments p "
                         "ON p.payment_id = a.payment_id WHERE p.payment_id IS NULL OR p.posting_status = 'draft'"),
              0);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.payment_draft_discarded' AND actor_id = 'user-1'"),
              c.booked ? 0 : 1);
    if (!c.reason.empty()) {
      EXPECT_EQ(book.text("SELECT substr(details, instr(details, ':') + 1) FROM local_creditor_document_audit_events "
                          "WHERE event_type = 'creditor.payment_draft_discarded'"),
                c.reason);
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = '" +
                           c.event + "' AND actor_id = 'user-1'"),
                1);
    }
  }
}

TEST(InterruptedPayment, RefundsAndCreditsAreTakenBackAtTheNextStart) {
  const struct {
    std::string point;
    bool refund;  // else the credit's finalizing
    bool booked;
  } cases[] = {
      {"supplier-refund-draft", true, false},     {"supplier-refund-allocated", true, false},
      {"supplier-refund-booked", true, true},     {"supplier-credit-allocated", false, false},
      {"supplier-credit-booked", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    PaymentBook book;
    book.invoice("d1", 100000);
    book.sign_in({"read", "book", "review"});
    book.close();
    std::string credit;
    {
      Headless app(book.home());
      const Json draft = app.call("create_local_supplier_credit_draft",
                                  {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01", 30000, "a6000"})}});
      ASSERT_TRUE(draft.contains("ok")) << draft.dump() << app.stderr_text();
      credit = draft["ok"]["supplierCreditId"];
      if (c.refund) {
        ASSERT_TRUE(app.call("finalize_local_supplier_credit", finalize(credit, Json::array())).contains("ok"));
      }
      EXPECT_EQ(app.finish(), 0);
    }
    if (c.refund) kill_at(book, c.point, "record_local_supplier_refund", refund(credit, 30000));
    else kill_at(book, c.point, "finalize_local_supplier_credit", finalize(credit, Json::array({Json::array({"oi-d1", 30000})})));
    {
      Headless app(book.home());
      if (c.refund) {
        // The whole credit can be refunded again, or stays refunded.
        const Json again = app.call("record_local_supplier_refund", refund(credit, 30000));
        if (c.booked) EXPECT_EQ(err(again), "Die Zuordnung überschreitet den noch verfügbaren Betrag.");
        else EXPECT_TRUE(again.contains("ok")) << again.dump() << app.stderr_text();
      } else if (c.booked) {
        EXPECT_EQ(open_minor(app, 0), 70000);
      } else {
        // The credit is a draft again with nothing reserved: the invoice can
        // be paid wholly, or the credit finalized anew.
        const Json again = app.call("finalize_local_supplier_credit",
                                    finalize(credit, Json::array({Json::array({"oi-d1", 30000})})));
        EXPECT_TRUE(again.contains("ok")) << again.dump() << app.stderr_text();
        EXPECT_EQ(open_minor(app, 0), 70000);
      }
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    if (c.refund && !c.booked) {
      // The interrupted refund is gone; its voiding (when it had an
      // allocation) and its removal stay in the audit trail.
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE posting_status = 'draft'"), 0);
      EXPECT_EQ(book.text("SELECT COALESCE(group_concat(details || '/' || actor_id), '<none>') FROM "
                          "local_creditor_document_audit_events WHERE event_type = "
                          "'creditor.supplier_credit_refund_allocation_voided'"),
                c.point == "supplier-refund-draft" ? "<none>"
                                                   : "Lieferantenrückerstattung konnte nicht gebucht werden/user-1");
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                           "'creditor.payment_draft_discarded' AND actor_id = 'user-1' AND details LIKE "
                           "'%:Lieferantenrückerstattung konnte nicht gebucht werden'"),
                1);
    }
    if (!c.refund && !c.booked) {
      EXPECT_EQ(book.text("SELECT group_concat(void_reason || '/' || voided_by) FROM local_credit_allocations "
                          "WHERE voided_at IS NOT NULL"),
                "Definitive Gutschrift konnte nicht gebucht werden/user-1");
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events "
                           "WHERE event_type = 'creditor.supplier_credit_allocation_voided'"),
                1);
    }
  }
}

}  // namespace
}  // namespace vt
