// A batch's sum enters the books as one amount and keeps the bound of every
// amount (10^15 minor units), through vantorine-headless: a supplier batch
// payment and a batch reimbursement whose sum passes the bound are refused
// before anything is written, one at the bound is booked. A book that holds
// such a sum from before (booked by the program when batches were not yet
// bounded) is still backed up and restored as it is; a sum that is not the
// program's own (not its allocations' sum) is refused.
#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/payment_book.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/snapshot_check.h"
#include "portable_backup/snapshot_export.h"
#include "shared/money.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kTooLarge = "Buchungsbetrag ist zu gross.";
constexpr std::int64_t kSix = 600'000'000'000'000;  // 6'000'000'000'000.00 CHF

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

Json request(Json value) { return {{"request", std::move(value)}}; }

Json batch(const Json& allocations, const std::string& date = "2025-05-10") {
  return request({{"paymentDate", date}, {"paymentAccountId", "a1020"}, {"reference", nullptr},
                  {"allocations", allocations}});
}

TEST(BatchAmountBound, ASupplierBatchOverTheBoundIsRefusedBeforeAnythingIsWritten) {
  PaymentBook book;
  book.invoice("d1", kSix);
  book.invoice("d2", kSix);
  book.invoice("d3", kMaxAmountMinor);
  book.invoice("d4", 1);
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    const struct {
      const char* name;
      Json allocations;
    } over[] = {
        {"two within the bound", Json::array({Json::array({"oi-d1", kSix}), Json::array({"oi-d2", kSix})})},
        {"one past the bound", Json::array({Json::array({"oi-d3", kMaxAmountMinor}), Json::array({"oi-d4", 1})})},
    };
    for (const auto& c : over) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(err(app.call("record_local_supplier_batch_payment", batch(c.allocations))), kTooLarge);
    }
    // At the bound: booked.
    const Json at = app.call("record_local_supplier_batch_payment",
                             batch(Json::array({Json::array({"oi-d1", kSix}), Json::array({"oi-d2", 400'000'000'000'000})})));
    ASSERT_TRUE(at.contains("ok")) << at.dump();
    EXPECT_EQ(at["ok"]["amountMinor"], kMaxAmountMinor);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(posting_status || ':' || amount_minor) FROM local_payments"),
            "posted:1000000000000000");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations"), 2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type LIKE "
                       "'creditor.batch_payment%'"),
            1);
  // The book backs up.
  testing::TempDir out;
  ASSERT_TRUE(backup::export_portable_snapshot(book.store(), "t1", out.path() / "s.sqlite"));
  auto checked = backup::verify_portable_snapshot_file(out.path() / "s.sqlite", "t1");
  EXPECT_TRUE(checked) << checked.error().text;
}

TEST(BatchAmountBound, ABatchReimbursementOverTheBoundIsRefusedBeforeAnythingIsWritten) {
  testing::TempHome home;
  {
    auto store = open_and_migrate_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store) << store.error().text;
    testing::seed_posting_tenant(store->db, "accrual");
    testing::seed_employee_clearing_account(store->db);
    testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
    testing::sign_in(*store, "t1", "bookkeeper", {"read", "book"}, "user-1");
  }
  std::vector<std::string> expenses;
  {
  Headless app(home);
  for (const char* reference : {"A", "B"}) {
    const Json booked = app.call(
        "book_local_private_expense_direct",
        request({{"input",
                  {{"reference", reference},
                   {"documentDate", "2025-04-02"},
                   {"totalMinor", kSix},
                   {"clearingAccountId", "a2100"},
                   {"lines", Json::array({{{"accountId", "a6000"}, {"amountMinor", kSix}}})}}},
                 {"attachments", Json::array()}}));
    ASSERT_TRUE(booked.contains("ok")) << booked.dump() << app.stderr_text();
  }
  EXPECT_EQ(app.finish(), 0);
  }
  {
    auto store = testing::written_headless_store(home);
    for (const char* reference : {"A", "B"})
      expenses.push_back(sql::query_text(store.db, "SELECT document_id FROM local_creditor_documents WHERE "
                                                   "invoice_number = ?1",
                                         std::string(reference))
                             .value_or(""));
  }
  Headless app(home);
  const Json refused = app.call("record_local_private_expense_batch_reimbursement",
                                batch(Json::array({Json::array({expenses[0], kSix}), Json::array({expenses[1], kSix})}),
                                      "2025-06-30"));
  EXPECT_EQ(err(refused), kTooLarge);
  const Json within = app.call("record_local_private_expense_batch_reimbursement",
                               batch(Json::array({Json::array({expenses[0], kSix}),
                                                  Json::array({expenses[1], 400'000'000'000'000})}),
                                     "2025-06-30"));
  ASSERT_TRUE(within.contains("ok")) << within.dump();
  EXPECT_EQ(within["ok"]["amountMinor"], kMaxAmountMinor);
  EXPECT_EQ(app.finish(), 0);
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(sql::query_text(store.db, "SELECT group_concat(posting_status || ':' || amount_minor) FROM "
                                      "local_reimbursement_payments")
                .value_or(""),
            "posted:1000000000000000");
  EXPECT_EQ(sql::query_int64(store.db, "SELECT COUNT(*) FROM local_reimbursement_allocations").value_or(-1), 2);
}

// The rows an unbounded batch of 2 x 6'000'000'000'000.00 left under accrual:
// the payment of 12'000'000'000'000.00 with its two allocations, and its
// entry (the bank line carries the sum, each payable line an allocation).
void book_unbounded_batch(PaymentBook& book, std::int64_t second_allocation = kSix) {
  book.invoice("d1", kSix);
  book.invoice("d2", kSix);
  book.payment({.payment_id = "p-b", .amount_minor = 2 * kSix, .status = "posted", .source = "batch"});
  book.allocate("al-1", "p-b", "oi-d1", kSix);
  book.allocate("al-2", "p-b", "oi-d2", second_allocation);
  book.journal_payment("p-b", "AC-04");
  book.exec("UPDATE local_payments SET allocation_status = 'fully_allocated' WHERE payment_id = 'p-b'");
  for (const auto& [line, index, account, debit, credit] :
       {std::tuple{"l-1", 0, "a2000", kSix, std::int64_t{0}}, std::tuple{"l-2", 1, "a2000", kSix, std::int64_t{0}},
        std::tuple{"l-3", 2, "a1020", std::int64_t{0}, 2 * kSix}}) {
    auto r = sql::execute(book.db(),
                          "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                          "debit_minor, credit_minor) VALUES (?1, 'e-p-b', ?2, ?3, ?4, ?5)",
                          std::string(line), index, std::string(account), debit, credit);
    ASSERT_TRUE(r) << r.error().message;
  }
}

TEST(BatchAmountBound, ABookHoldingAnEarlierUnboundedBatchIsStillBackedUp) {
  {
    PaymentBook book;
    book_unbounded_batch(book);
    testing::TempDir out;
    ASSERT_TRUE(backup::export_portable_snapshot(book.store(), "t1", out.path() / "s.sqlite"));
    auto checked = backup::verify_portable_snapshot_file(out.path() / "s.sqlite", "t1");
    EXPECT_TRUE(checked) << checked.error().text;
    // Its reversal (the same lines the other way round) too.
    book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
              "reference, status, created_at, posted_at) VALUES ('e-rev', 't1', 'fy2025', '2025-05-11', 'Storno', "
              "'AC-04', 'posted', '1', '1');"
              "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, "
              "credit_minor) SELECT 'r' || id, 'e-rev', line_index, account_id, credit_minor, debit_minor FROM "
              "local_accounting_journal_lines WHERE entry_id = 'e-p-b';"
              "UPDATE local_payment_allocations SET voided_at = '2', voided_by = 'user-1', void_reason = 'Storno';"
              "UPDATE local_payments SET posting_status = 'reversed'");
    ASSERT_TRUE(backup::export_portable_snapshot(book.store(), "t1", out.path() / "r.sqlite"));
    checked = backup::verify_portable_snapshot_file(out.path() / "r.sqlite", "t1");
    EXPECT_TRUE(checked) << checked.error().text;
  }
  // Not the program's own: the payment is more than its allocations, or its
  // entry carries a second line past the bound.
  const struct {
    const char* name;
    std::int64_t second_allocation;
    const char* change;
  } foreign[] = {
      {"payment above its allocations", kSix - 1, ""},
      {"two lines past the bound", kSix,
       "UPDATE local_accounting_journal_lines SET debit_minor = 2 * debit_minor WHERE id = 'l-1';"
       "UPDATE local_accounting_journal_lines SET credit_minor = credit_minor + 600000000000000 WHERE id = 'l-3'"},
      {"an unbalanced entry", kSix, "UPDATE local_accounting_journal_lines SET credit_minor = credit_minor + 1 "
                                    "WHERE id = 'l-3'"},
  };
  for (const auto& c : foreign) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book_unbounded_batch(book, c.second_allocation);
    if (*c.change) book.exec(c.change);
    // The snapshot's own check refuses it as it is taken.
    testing::TempDir out;
    auto exported = backup::export_portable_snapshot(book.store(), "t1", out.path() / "s.sqlite");
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().text, "Die Sicherung enthält einen Betrag ausserhalb des zulässigen Bereichs.");
  }
}

}  // namespace
}  // namespace vt
