// The supplier open-item worklist: statuses, due indicators against today,
// order, search, summary, and the command's filter and guards.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/command_harness.h"
#include "fixtures/payment_book.h"
#include "payments/open_item_worklist.h"
#include "payments/payment_commands.h"
#include "shared/json_strict.h"

namespace vt {
namespace {

using testing::PaymentBook;

constexpr const char* kToday = "2025-06-01";

SupplierOpenItemWorklist list(PaymentBook& book, SupplierOpenItemWorklistFilter filter = {}) {
  auto r = list_supplier_open_items(book.db(), "t1", "fy2025", filter, kToday);
  EXPECT_TRUE(r) << r.error().text;
  return r ? *r : SupplierOpenItemWorklist{};
}

std::string ids(const SupplierOpenItemWorklist& w) {
  std::string out;
  for (const auto& row : w.items) out += (out.empty() ? "" : ",") + row.document_id;
  return out;
}

void pay(PaymentBook& book, const std::string& document, std::int64_t amount) {
  const std::string payment = "p-" + document + std::to_string(amount);
  book.payment({.payment_id = payment, .amount_minor = amount, .status = "posted"});
  book.allocate("al-" + payment, payment, "oi-" + document, amount);
  book.journal_payment(payment);
}

TEST(OpenItemWorklist, DueIndicatorsCountFromToday) {
  PaymentBook book;
  const struct {
    const char* document;
    std::optional<std::string> due;
    const char* indicator;
  } cases[] = {
      {"yesterday", "2025-05-31", "overdue"},       {"today", "2025-06-01", "within_7_days"},
      {"plus7", "2025-06-08", "within_7_days"},     {"plus8", "2025-06-09", "within_30_days"},
      {"plus30", "2025-07-01", "within_30_days"},   {"plus31", "2025-07-02", "later"},
      {"none", std::nullopt, "none"},               {"unparsable", "2025-02-30", "none"},
  };
  for (const auto& c : cases) book.add_invoice({.document_id = c.document, .total_minor = 1000, .due_date = c.due});
  const auto w = list(book);
  ASSERT_EQ(w.items.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    bool found = false;
    for (const auto& row : w.items) {
      if (row.document_id != c.document) continue;
      found = true;
      EXPECT_EQ(open_item_due_indicator_text(row.due_indicator), c.indicator);
    }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(w.summary.open_minor, 8000);
  EXPECT_EQ(w.summary.overdue_minor, 1000);
  EXPECT_EQ(w.summary.due_within_7_days_minor, 2000);
  EXPECT_EQ(w.summary.due_within_30_days_minor, 2000);
}

TEST(OpenItemWorklist, OrderIsDueDateWithMissingLastThenSupplierNameThenId) {
  PaymentBook book;
  book.add_invoice({.document_id = "n1", .due_date = std::nullopt});
  book.add_invoice({.document_id = "b2", .supplier = "s2", .due_date = "2025-06-10"});
  book.add_invoice({.document_id = "a2", .due_date = "2025-06-10"});
  book.add_invoice({.document_id = "a1", .due_date = "2025-06-10"});
  book.add_invoice({.document_id = "e1", .supplier = "s2", .due_date = "2025-06-01"});
  // The open item's own name snapshot wins over the contact's.
  book.add_invoice({.document_id = "z1", .due_date = "2025-06-10", .item_supplier_name = std::string("Aaron & Co")});
  EXPECT_EQ(ids(list(book)), "e1,z1,a1,a2,b2,n1");
}

TEST(OpenItemWorklist, StatusesAmountsAndTheStatusFilter) {
  PaymentBook book;
  book.invoice("open");
  book.invoice("partial");
  pay(book, "partial", 30000);
  book.invoice("settled");
  pay(book, "settled", 100000);
  book.invoice("over");
  pay(book, "over", 90000);
  pay(book, "over", 20000);
  book.add_invoice({.document_id = "gone", .status = "reversed"});
  pay(book, "gone", 10000);
  // A draft payment does not count.
  book.payment({.payment_id = "draft", .amount_minor = 5000});
  book.allocate("al-draft", "draft", "oi-open", 5000);

  auto w = list(book);
  EXPECT_EQ(ids(w), "open,over,partial,settled");
  const struct {
    const char* status;
    std::int64_t paid, open;
    const char* indicator;
  } expected[] = {{"open", 0, 100000, "within_30_days"},
                  {"settled", 110000, -10000, "none"},
                  {"partial", 30000, 70000, "within_30_days"},
                  {"settled", 100000, 0, "none"}};
  for (std::size_t i = 0; i < w.items.size(); ++i) {
    SCOPED_TRACE(w.items[i].document_id);
    EXPECT_EQ(supplier_open_item_status_text(w.items[i].status), expected[i].status);
    EXPECT_EQ(w.items[i].total_minor, 100000);
    EXPECT_EQ(w.items[i].paid_minor, expected[i].paid);
    EXPECT_EQ(w.items[i].open_minor, expected[i].open);
    EXPECT_EQ(open_item_due_indicator_text(w.items[i].due_indicator), expected[i].indicator);
    EXPECT_FALSE(w.items[i].internal_number);
  }
  EXPECT_EQ(w.summary.open_minor, 170000);
  EXPECT_EQ(w.summary.due_within_30_days_minor, 170000);

  // An empty list of statuses is the default; reversed rows only on request.
  EXPECT_EQ(ids(list(book, {std::nullopt, std::vector<SupplierOpenItemStatus>{}})), "open,over,partial,settled");
  w = list(book, {std::nullopt, std::vector{SupplierOpenItemStatus::Reversed, SupplierOpenItemStatus::Partial}});
  EXPECT_EQ(ids(w), "gone,partial");
  EXPECT_EQ(w.items[0].open_minor, 0);
  EXPECT_EQ(w.items[0].paid_minor, 100000);
  EXPECT_EQ(open_item_due_indicator_text(w.items[0].due_indicator), "none");
  EXPECT_EQ(w.summary.open_minor, 70000);
}

TEST(OpenItemWorklist, SearchIsTrimmedAndLowerCasedByUnicodeRules) {
  PaymentBook book;
  book.exec("UPDATE local_contacts SET display_name = 'Ökobau Zürich AG' WHERE contact_id = 's2'");
  book.add_invoice({.document_id = "d1", .number = "INV-77"});
  book.add_invoice({.document_id = "d2", .supplier = "s2"});
  pay(book, "d2", 100);
  const struct {
    const char* query;
    const char* documents;
  } cases[] = {{"  PARTIAL ", "d2"}, {"   ", "d1,d2"}, {"ÖKOBAU", "d2"}, {"zürich", "d2"},
               {"alpha", "d1"},      {"inv-7", "d1"},  {"oi-d", "d1,d2"}, {"open", "d1"},
               {"nothing", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(list(book, {std::string(c.query), std::nullopt})), c.documents);
  }
  EXPECT_EQ(unicode_lower("ÄÖÜ SS ẞ İ"), "äöü ss ß i̇");
}

TEST(OpenItemWorklist, PartialRowDueLaterAddsToTheOpenSumOnly) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .due_date = "2025-07-11"});
  pay(book, "d1", 40000);
  const auto w = list(book);
  ASSERT_EQ(w.items.size(), 1u);
  EXPECT_EQ(open_item_due_indicator_text(w.items[0].due_indicator), "later");
  EXPECT_EQ(w.summary.open_minor, 60000);
  EXPECT_EQ(w.summary.overdue_minor + w.summary.due_within_7_days_minor + w.summary.due_within_30_days_minor, 0);
}

TEST(OpenItemWorklist, ListsOnlyTheYearsItemsWithTheirDocumentAndSupplier) {
  PaymentBook book;
  testing::rows::insert_fiscal_year(book.db(), {"fy2024", "t1", "2024-01-01", "2024-12-31", "closed"});
  book.invoice("d1");
  book.add_invoice({.document_id = "old", .fiscal_year = "fy2024"});
  EXPECT_EQ(ids(list(book)), "d1");
  EXPECT_FALSE(list_supplier_open_items(book.db(), "t1", "fy2025", {}, "2025-6-1"));
}

// The worklist command on the book, run through the command harness once the
// book is prepared: its answer JSON, or "err <rejection JSON>".
struct Commands {
  PaymentBook book;
  std::optional<testing::CommandHarness> app;

  explicit Commands(const std::vector<std::string>& permissions = {"read"}) {
    book.invoice("d1");
    book.sign_in(permissions);
  }
  std::string call(const std::string& args) {
    if (!app) app.emplace(std::move(book.store()));
    const std::string answer = app->run("get_local_supplier_open_items", args);
    return answer.starts_with("ok ") ? answer.substr(3) : answer;
  }
};

TEST(OpenItemWorklistCommand, AnswersTheWorklistAndRefusesBadFilters) {
  Commands c;
  const std::string answer = c.call(R"({"request":{}})");
  EXPECT_EQ(answer.rfind(R"({"items":[{"openItemId":"oi-d1","documentId":"d1","supplierContactId":"s1",)", 0), 0u);
  EXPECT_NE(answer.find(R"("supplierName":"Alpha AG","internalNumber":null,"invoiceNumber":"R-d1","archivedAt":null,"status":"open","dueDate":"2025-06-30","plannedPaymentDate":null,"dueIndicator":)"),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find(R"("totalMinor":100000,"paidMinor":0,"openMinor":100000}],"summary":{"openMinor":100000,)"),
            std::string::npos)
      << answer;
  EXPECT_EQ(c.call(R"({"request":[null,["open"]]})"), answer);
  EXPECT_EQ(c.call(R"({"request":{"statuses":["closed"]}})"),
            R"(err "invalid args `request` for command `get_local_supplier_open_items`: unknown variant `closed`, expected one of `open`, `partial`, `settled`, `reversed`")");
  EXPECT_EQ(c.call(R"({"request":{"query":"x","sort":"due"}})"),
            R"(err "invalid args `request` for command `get_local_supplier_open_items`: unknown field `sort`, expected `query` or `statuses`")");
  EXPECT_EQ(c.call(R"({"request":{"query":"a","query":"b"}})"),
            R"(err "invalid args `request` for command `get_local_supplier_open_items`: duplicate field `query`")");
  EXPECT_EQ(c.call(R"({"request":[null]})").rfind(
                R"(err "invalid args `request` for command `get_local_supplier_open_items`: invalid length 1)", 0),
            0u);
  EXPECT_EQ(c.call(R"({})"),
            R"(err "invalid args `request` for command `get_local_supplier_open_items`: command get_local_supplier_open_items missing required key request")");
}

TEST(OpenItemWorklistCommand, NeedsTheReadRightAndAnOpenYear) {
  {
    Commands c(std::vector<std::string>{});
    EXPECT_EQ(c.call(R"({"request":{}})"), R"(err "Für diese Aktion fehlt die Leseberechtigung.")");
  }
  Commands c;
  c.book.set_year_status("closed");
  EXPECT_EQ(c.call(R"({"request":{}})"),
            R"(err "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.")");
}

// A store written before amounts were bounded where they enter can hold an
// invoice of INT64_MAX minor units: the worklist then refuses naming the
// cause, both as a function and as the command, and the list without such a
// row answers as before.
TEST(OpenItemWorklistCommand, AnOldStoresAmountTooLargeToSumIsRefusedNamingTheCause) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kHalf = std::int64_t{1} << 62;
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> write;
    bool settled_list_refused;  // whether the list of settled items meets the sum too
  };
  const Case cases[] = {
      {"the summary of two open items", [](PaymentBook& b) { b.invoice("d2", kMax); }, false},
      {"the payments of one item (the engine's SUM)",
       [](PaymentBook& b) {
         b.invoice("d2", kMax);
         pay(b, "d2", kHalf);
         pay(b, "d2", kHalf + 1);
       },
       true},
  };
  const std::string refusal = R"(err "Ein gespeicherter Betrag ist zu gross, um summiert zu werden.")";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Commands commands;
    c.write(commands.book);
    auto direct = list_supplier_open_items(commands.book.db(), "t1", "fy2025", {}, kToday);
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text, kStoredAmountTooLargeToSum);
    EXPECT_EQ(commands.call(R"({"request":{}})"), refusal);
    const std::string settled = commands.call(R"({"request":{"statuses":["settled","reversed"]}})");
    if (c.settled_list_refused) EXPECT_EQ(settled, refusal);
    else EXPECT_EQ(settled.rfind(R"({"items":[],"summary":{"openMinor":0,)", 0), 0u) << settled;
    EXPECT_EQ(commands.call(R"({"request":{}})"), refusal);
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// What the argument decoders accept they write back unchanged (as the
// argument fuzzer checks it).
TEST(PaymentCommandArguments, AcceptedArgumentsReadBackUnchanged) {
  CommandRegistry registry;
  register_payment_commands(registry);
  const std::pair<const char*, const char*> calls[] = {
      {"get_local_supplier_open_items", R"({"request":{"query":" Ö ","statuses":["open","reversed"]}})"},
      {"get_local_supplier_open_items", R"({"request":[null,null]})"},
      {"record_local_supplier_payment",
       R"({"request":{"openItemId":"oi","paymentDate":"2025-05-10","amountMinor":-9223372036854775808,"paymentAccountId":"a","reference":"R"}})"},
      {"record_local_supplier_payment", R"({"request":["oi","2025-05-10",1,"a",null]})"},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(args);
    auto first = testing::decode_arguments(registry, command, args);
    ASSERT_TRUE(first && first->is_object()) << (first ? first->dump() : first.error().dump());
    auto second = testing::decode_arguments(registry, command, first->dump());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->dump(), first->dump());
  }
}

}  // namespace
}  // namespace vt
