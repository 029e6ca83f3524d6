// What the details read beside a creditor document's detail: what rests on
// it and why it cannot be reversed now, under the read permission and for
// the tenant's own documents only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creditors/creditor_lifecycle.h"
#include "fixtures/payment_book.h"
#include "payments/payment_reversals.h"
#include "shared/encode.h"

namespace vt {
namespace {

using testing::PaymentBook;

constexpr const char* kNotOurs = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";

// An invoice of 1000.00 with a posted payment of 40.00 on it.
void paid_in_part(PaymentBook& book) {
  book.invoice("d1");
  book.payment({.payment_id = "p1", .amount_minor = 4000, .status = "posted"});
  book.allocate("al1", "p1", "oi-d1", 4000);
  book.journal_payment("p1");
}

TEST(CreditorDocumentSettlements, AReaderSeesWhatRestsAndWhyItStays) {
  PaymentBook book;
  paid_in_part(book);
  struct Case {
    const char* who;
    AccessContext access;
    const char* reason;
  };
  const Case cases[] = {
      {"a reader", {"t1", "user-2", {"read"}}, "Zum Stornieren ist eine Buchungsberechtigung erforderlich."},
      {"a booker, the payment resting", {"t1", "user-1", {"read", "book"}}, "Dieser Beleg kann nicht storniert werden."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    auto resting = get_creditor_document_settlements(book.db(), c.access, "d1");
    ASSERT_TRUE(resting.has_value()) << resting.error().text;
    ASSERT_EQ(resting->settlements.size(), 1u);
    EXPECT_EQ(resting->settlements[0].kind, "supplier_payment");
    EXPECT_EQ(resting->settlements[0].id, "p1");
    EXPECT_EQ(resting->settlements[0].amount_minor, 4000);
    EXPECT_TRUE(resting->settlements[0].live);
    EXPECT_EQ(resting->reversal_block_reason, c.reason);
  }
  // The record's keys, in order.
  auto resting = get_creditor_document_settlements(book.db(), {"t1", "user-1", {"read", "book"}}, "d1");
  ASSERT_TRUE(resting.has_value());
  const auto json = decode::Encoder<CreditorDocumentSettlements>::write(*resting);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"settlements", "reversalBlockReason"}));
  EXPECT_EQ(json["settlements"][0].size(), 9u);
}

TEST(CreditorDocumentSettlements, OnlyTheTenantsOwnDocumentUnderTheReadPermission) {
  PaymentBook book;
  paid_in_part(book);
  book.add_tenant("t2");
  auto foreign = get_creditor_document_settlements(book.db(), {"t2", "user-1", {"read", "book"}}, "d1");
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error().text, kNotOurs);
  auto missing = get_creditor_document_settlements(book.db(), {"t1", "user-1", {"read"}}, "none");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, kNotOurs);
  auto unread = get_creditor_document_settlements(book.db(), {"t1", "user-1", {}}, "d1");
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error().text, "Für diese Aktion fehlt die Leseberechtigung.");
}

TEST(CreditorDocumentSettlements, AReversedDocumentHasNoReasonAndItsTakenBackPaymentsStayListed) {
  PaymentBook book;
  paid_in_part(book);
  const AccessContext booker{"t1", "user-1", {"read", "book"}};
  ASSERT_TRUE(route_supplier_payment_reversal(book.db(), booker, "p1", "Fehler").has_value());
  auto free = get_creditor_document_settlements(book.db(), booker, "d1");
  ASSERT_TRUE(free.has_value()) << free.error().text;
  EXPECT_EQ(free->reversal_block_reason, std::nullopt);
  ASSERT_TRUE(reverse_creditor_document(book.db(), booker, {"d1", "Doppelt"}).has_value());
  auto reversed = get_creditor_document_settlements(book.db(), booker, "d1");
  ASSERT_TRUE(reversed.has_value()) << reversed.error().text;
  EXPECT_EQ(reversed->reversal_block_reason, std::nullopt);
  ASSERT_EQ(reversed->settlements.size(), 1u);
  EXPECT_EQ(reversed->settlements[0].status, "reversed");
  EXPECT_FALSE(reversed->settlements[0].live);
}

}  // namespace
}  // namespace vt
