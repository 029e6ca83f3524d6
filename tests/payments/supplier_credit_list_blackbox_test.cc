// The supplier credit list through vantorine-headless: keys in order, the
// rows a reader and a cash-book tenant see, and the list's refusals.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

Json credits(PaymentBook& book) {
  book.close();
  Json answer;
  {
    Headless app(book.home());
    answer = app.call("get_local_supplier_credits", Json::object());
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  return answer;
}

TEST(SupplierCreditList, ReaderAndCashBookTenantSeeBlockedRows) {
  struct Case {
    const char* name;
    const char* method;
    std::vector<std::string> permissions;
    Json reason;
  };
  const Case cases[] = {
      {"booker under accrual", "accrual", {"read", "book"}, nullptr},
      {"reader", "accrual", {"read"}, "PermissionBookRequired"},
      {"reader of a cash-book tenant", "cash_book", {"read"}, "PermissionBookRequired"},
      {"booker of a cash-book tenant", "cash_book", {"read", "book"}, "UnsupportedAccountingOperation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book(c.method);
    book.credit("c1", 5000);
    book.credit_booked_ac05("c1");
    book.credit("c2", 5000, "draft");
    book.sign_in(c.permissions);
    const Json answer = credits(book);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    ASSERT_EQ(answer["ok"].size(), 1u);
    const Json& row = answer["ok"][0];
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"supplierCreditId", "documentId", "supplierName", "creditNumber",
                                              "creditDate", "totalMinor", "remainingSupplierCreditMinor",
                                              "isStandalone", "canRefund", "refundBlockReason", "refundOrigins",
                                              "archivedAt"}));
    EXPECT_EQ(row["supplierCreditId"], "c1");
    EXPECT_EQ(row["supplierName"], "Alpha AG");
    EXPECT_EQ(row["remainingSupplierCreditMinor"], 5000);
    EXPECT_EQ(row["isStandalone"], true);
    EXPECT_EQ(row["canRefund"], c.reason.is_null());
    EXPECT_EQ(row["refundBlockReason"], c.reason);
    EXPECT_EQ(row["refundOrigins"], Json::array());
    EXPECT_EQ(row["archivedAt"], nullptr);
  }
}

TEST(SupplierCreditList, RefusedWithoutReadRightOrOpenYear) {
  PaymentBook book;
  book.credit("c1", 5000);
  book.sign_in({});
  EXPECT_EQ(credits(book)["err"], "Für diese Aktion fehlt die Leseberechtigung.");
  book.sign_in();
  book.set_year_status("closed");
  EXPECT_EQ(credits(book)["err"], "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.");
}

}  // namespace
}  // namespace vt
