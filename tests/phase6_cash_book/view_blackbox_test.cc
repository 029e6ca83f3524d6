// The cash-book movement view through vantorine-headless: the empty model,
// the refusals, the rows' descriptions and block reasons by who asks and
// when, and the refund candidates.
#include <gtest/gtest.h>

#include "cash_book_calls.h"
#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"

namespace vt {
namespace {

using testing::CashBook;
using testing::Headless;
using namespace testing::cash_calls;

constexpr const char* kView = "get_local_cash_book_movement_view_model";
constexpr const char* kAlreadyReversed = "Die Kassenbewegung wurde bereits storniert.";
constexpr const char* kNotAgain = "Die Kassenbewegung kann nicht erneut storniert werden.";
constexpr const char* kNotNow = "Diese Kassenbewegung ist aktuell nicht stornierbar.";
constexpr const char* kNeedsBook = "Zum Stornieren ist eine Buchungsberechtigung erforderlich.";

Json view(Headless& app) {
  const Json answer = app.call(kView);
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", Json::object());
}

void document(CashBook& book, const std::string& id, const std::string& number, std::optional<std::string> description,
              const std::string& type = "direct_expense") {
  testing::rows::insert_creditor_document(book.db(), {.document_id = id,
                                                     .tenant_id = "t1",
                                                     .fiscal_year_id = "fy2025",
                                                     .supplier_id = "s1",
                                                     .invoice_number = number,
                                                     .invoice_date = "2025-02-01",
                                                     .due_date = std::nullopt,
                                                     .total_minor = 1000,
                                                     .status = "posted",
                                                     .document_type = type,
                                                     .created_by = "user-1",
                                                     .stamp = "1",
                                                     .description = std::move(description)});
}

void wbs_document(CashBook& book, const std::string& id, const std::string& number, const std::string& customer) {
  auto r = sql::execute(book.db(),
                        "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, "
                        "wbs_document_id, content_sha256, document_number, document_type, customer_name, document_date, "
                        "amount_cents, currency, wbs_status, lifecycle_status, created_by, created_at, updated_by, "
                        "updated_at) VALUES (?1, 't1', 'fy2025', ?1, 'x', ?2, 'invoice', ?3, '2025-01-10', 100, 'CHF', "
                        "'OPEN', 'posted', 'u', '1', 'u', '1')",
                        id, number, customer);
  ASSERT_TRUE(r) << r.error().message;
}

TEST(CashBookView, EmptyWithoutOpeningBalanceAndRefusedWithoutCashAccount) {
  CashBook book;
  book.movement({.movement_id = "m1", .source_record_id = "d1"});
  book.sign_in({"read"});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(view(app).dump(),
              R"({"cashAccountLabel":"1000 – Kasse","balanceMinor":0,"openingBalanceConfigured":false,"movements":[],"refundCandidates":[]})");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.exec("DELETE FROM local_tenant_fiscal_year_account_defaults WHERE default_key = 'cash'");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kView)), kNotConfigured);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.sign_in({});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kView)), "Für diese Aktion fehlt die Leseberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(CashBookView, DescriptionsOfEveryCaseAndAMissingDocument) {
  CashBook book;
  book.opening_balance(100000);
  document(book, "r5", "R-5", "");
  document(book, "blank", "", std::nullopt);
  document(book, "miete", "M-1", "Miete", "supplier_invoice");
  document(book, "pe", "P-1", "Zugbillett", "private_expense");
  wbs_document(book, "w-full", "F-12", "Muster AG");
  wbs_document(book, "w-number", "F-13", "   ");
  wbs_document(book, "w-name", " ", "Kunde GmbH");
  wbs_document(book, "w-blank", "", "");
  struct Row {
    const char* id;
    const char* case_id;
    const char* direction;
    const char* source_kind;
    const char* source;
    const char* reversal_of;
  };
  const Row rows[] = {
      {"a1", "CB-01", "out", "payment", "r5", nullptr},
      {"a2", "CB-02", "in", "payment", "r5", nullptr},
      {"a3", "CB-01", "out", "payment", "blank", nullptr},
      {"a4", "CB-05", "out", "payment", "miete", nullptr},
      {"a5", "CB-09", "in", "cash_book", "miete", "a4"},
      {"a6", "CB-07", "out", "reimbursement", "pe", nullptr},
      {"a7", "WBS-CB-01", "in", "wbs_sales_payment", "w-full", nullptr},
      {"a8", "WBS-CB-01", "in", "wbs_sales_payment", "w-number", nullptr},
      {"a9", "WBS-CB-01", "in", "wbs_sales_payment", "w-name", nullptr},
      {"b1", "WBS-CB-01", "in", "wbs_sales_payment", "w-blank", nullptr},
      {"b2", "WBS-CB-01", "in", "wbs_sales_payment", "w-missing", nullptr},
  };
  int n = 0;
  for (const Row& r : rows) {
    book.movement({.movement_id = r.id,
                   .case_id = r.case_id,
                   .direction = r.direction,
                   .source_kind = r.source_kind,
                   .source_record_id = r.source,
                   .origin = r.reversal_of ? std::optional<std::string>(r.reversal_of) : std::nullopt,
                   .reversal_of = r.reversal_of ? std::optional<std::string>(r.reversal_of) : std::nullopt,
                   // Recorded in the listed order whatever their ids.
                   .created_at = "2025-05-01T00:00:00." + std::string(n < 10 ? "00" : "0") + std::to_string(n) + "Z"});
    ++n;
  }
  book.sign_in({"read", "book", "review"});
  book.close();
  {
    Headless app(book.home());
    const Json model = view(app);
    std::vector<std::string> descriptions;
    for (const Json& row : model["movements"]) descriptions.push_back(row["description"]);
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"R-5", "Bar-Rückerstattung zu R-5", "Kassenausgabe", "Barzahlung zu Miete",
                                        "Storno zu Miete", "Bar zurückerstattet zu Zugbillett",
                                        "WBS Zahlung F-12 – Muster AG", "WBS Zahlung F-13", "WBS Zahlung – Kunde GmbH",
                                        "WBS-Barzahlung", "WBS-Barzahlung"}));
    // The WBS receipts are never reversible here.
    for (std::size_t i = 6; i < 11; ++i) {
      EXPECT_EQ(model["movements"][i]["canReverse"], false);
      EXPECT_EQ(model["movements"][i]["reversalBlockReason"], kNotNow);
      EXPECT_EQ(model["movements"][i]["documentId"], rows[i].source);
    }
    EXPECT_EQ(model["movements"][3]["status"], "storniert");
    EXPECT_EQ(model["movements"][3]["reversalBlockReason"], kAlreadyReversed);
    EXPECT_EQ(model["movements"][4]["reversalBlockReason"], kNotAgain);
    EXPECT_EQ(app.finish(), 0);
  }
  // A row whose creditor document is gone fails the whole view.
  book.reopen();
  book.movement({.movement_id = "b3", .source_record_id = "gone", .created_at = "2025-05-02T00:00:00.000Z"});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kView)), kStorage);
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(CashBookView, ReversalStatesByWhoAsksAndWhen) {
  CashBook book;
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  book.opening_balance(10000);
  book.sign_in({"read", "book"});
  book.close();
  std::string expense, other;
  {
    Headless app(book.home());
    const Json created = app.call("create_local_cash_book_expense_draft", draft(3000, "Q-1"));
    expense = app.call("finalize_local_cash_book_expense", finalize(created["ok"]["documentId"]))["ok"]["movementId"];
    const Json second = app.call("create_local_cash_book_expense_draft", draft(500, "Q-2"));
    other = app.call("finalize_local_cash_book_expense", finalize(second["ok"]["documentId"]))["ok"]["movementId"];
    ASSERT_TRUE(app.call("reverse_local_cash_book_movement", reverse(expense, "Fehler")).contains("ok"));
    const Json model = view(app);
    EXPECT_EQ(model["balanceMinor"], 9500);
    ASSERT_EQ(model["movements"].size(), 3u);
    const Json& first = model["movements"][0];
    EXPECT_EQ(first["movementId"], expense);
    EXPECT_EQ(first["status"], "storniert");
    EXPECT_EQ(first["canReverse"], false);
    EXPECT_EQ(first["reversalBlockReason"], kAlreadyReversed);
    EXPECT_EQ(model["movements"][1]["canReverse"], true);
    EXPECT_EQ(model["movements"][1]["reversalBlockReason"], nullptr);
    EXPECT_EQ(model["movements"][2]["status"], "erfasst");
    EXPECT_EQ(model["movements"][2]["reversalBlockReason"], kNotAgain);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.sign_in({"read"});
  book.close();
  {
    Headless app(book.home());
    const Json model = view(app);
    EXPECT_EQ(model["movements"][0]["reversalBlockReason"], kAlreadyReversed);
    EXPECT_EQ(model["movements"][1]["reversalBlockReason"], kNeedsBook);
    EXPECT_EQ(model["movements"][2]["reversalBlockReason"], kNeedsBook);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.sign_in({"read", "book"});
  // A year still open after its end: its movements are reversed on its last
  // day, so they stay reversible.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-12-31'");
  book.close();
  {
    Headless app(book.home());
    const Json model = view(app);
    EXPECT_EQ(model["movements"][1]["canReverse"], true);
    EXPECT_EQ(model["movements"][1]["reversalBlockReason"], nullptr);
    EXPECT_EQ(model["movements"][2]["reversalBlockReason"], kNotAgain);
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(CashBookView, RefundCandidatesInTheirOrderUntilNothingRemains) {
  CashBook book;
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  book.opening_balance(100000);
  // A row recorded after the expense below but dated before it: the
  // candidates and the rows go by date.
  document(book, "d-porto", "P-1", "Porto");
  book.movement({.movement_id = "early", .amount_minor = 1000, .balance_after_minor = 91000,
                 .source_record_id = "d-porto", .created_at = "2099-01-01T00:00:00.000Z", .occurred_on = "2025-02-01"});
  book.sign_in({"read", "book"});
  book.close();
  Headless app(book.home());
  auto spend = [&](std::int64_t amount, const std::string& date, const std::string& text) {
    const Json created = app.call("create_local_cash_book_expense_draft", draft(amount, nullptr, date, text));
    return app.call("finalize_local_cash_book_expense", finalize(created["ok"]["documentId"]))["ok"]["movementId"]
        .get<std::string>();
  };
  const std::string late = spend(8000, "2025-03-10", "Drucker");
  const std::string early = "early";
  Json model = view(app);
  ASSERT_EQ(model["refundCandidates"].size(), 2u);
  EXPECT_EQ(model["refundCandidates"][0].dump(),
            Json({{"movementId", early}, {"label", "2025-02-01 · Porto"}, {"remainingRefundableMinor", 1000}}).dump());
  EXPECT_EQ(model["refundCandidates"][1]["movementId"], late);
  EXPECT_EQ(model["movements"][0]["movementId"], early);
  EXPECT_EQ(model["movements"][1]["movementId"], late);

  ASSERT_TRUE(app.call("record_local_cash_book_refund", refund(late, 3000)).contains("ok"));
  model = view(app);
  EXPECT_EQ(model["refundCandidates"][1]["remainingRefundableMinor"], 5000);
  ASSERT_TRUE(app.call("record_local_cash_book_refund", refund(late, 5000)).contains("ok"));
  model = view(app);
  ASSERT_EQ(model["refundCandidates"].size(), 1u);
  EXPECT_EQ(model["refundCandidates"][0]["movementId"], early);
  ASSERT_TRUE(app.call("reverse_local_cash_book_movement", reverse(early, "Fehler")).contains("ok"));
  EXPECT_TRUE(view(app)["refundCandidates"].empty());
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
