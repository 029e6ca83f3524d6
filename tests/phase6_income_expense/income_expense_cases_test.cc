// The case records as the reader builds them (what the black-box test of the
// commands cannot see: the values read), and the decoder's policies for an
// array that is too long, which the case records use.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "phase6_income_expense/income_expense_cases.h"
#include "shared/decode.h"
#include "shared/encode.h"

namespace vt {
namespace {

template <decode::LongArray Policy>
struct PairAs {
  std::string a;
  std::string b;
  static constexpr auto decoding() {
    using P = PairAs<Policy>;
    return decode::record<P>("Pair", decode::UnknownKeys::Reject, decode::field("a", &P::a), decode::field("b", &P::b))
        .long_array_expecting(Policy);
  }
};

TEST(DecoderLongArrays, EachPolicyNamesItsExpectation) {
  const char* text = R"(["x","y","z"])";
  EXPECT_EQ(decode::decode_text<PairAs<decode::LongArray::FewerElements>>(text).error(),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(decode::decode_text<PairAs<decode::LongArray::ElementsInSequence>>(text).error(),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(decode::decode_text<PairAs<decode::LongArray::StructWithElements>>(text).error(),
            "invalid length 3, expected struct Pair with 2 elements");
  // The short array and the right length are unchanged by the policy.
  EXPECT_EQ(decode::decode_text<PairAs<decode::LongArray::ElementsInSequence>>(R"(["x"])").error(),
            "invalid length 1, expected struct Pair with 2 elements");
  EXPECT_EQ(decode::decode_text<PairAs<decode::LongArray::StructWithElements>>(R"(["x","y"])")->b, "y");
  EXPECT_EQ(decode::elements_in_sequence(1), "1 element in sequence");
}

TEST(IncomeExpenseCaseReading, ValuesAreTakenAsTheyCome) {
  auto batch = decode::decode_text<IncomeExpenseReferenceCase>(
      R"(["IE-04"," p ",[["d",-5],{"amountMinor":7,"documentId":""}]])");
  ASSERT_TRUE(batch.has_value()) << batch.error();
  const auto& b = std::get<Ie04BatchPayment>(*batch);
  EXPECT_EQ(b.payment_id, " p ");
  ASSERT_EQ(b.allocations.size(), 2u);
  EXPECT_EQ(b.allocations[0].document_id, "d");
  EXPECT_EQ(b.allocations[0].amount_minor, -5);
  EXPECT_EQ(b.allocations[1].document_id, "");
  EXPECT_EQ(b.allocations[1].amount_minor, 7);

  auto standalone =
      decode::decode_text<IncomeExpenseReferenceCase>(R"({"creditId":"c","referenceCaseId":"IE-05-standalone"})");
  ASSERT_TRUE(standalone.has_value());
  EXPECT_EQ(std::get<Ie05StandaloneAdministrativeCredit>(*standalone).credit_id, "c");
  EXPECT_EQ(income_expense_case_id(*standalone), "IE-05-standalone");

  auto reclass = decode::decode_text<IncomeExpenseReferenceCase>(R"(["IE-09","r","a","  "])");
  ASSERT_TRUE(reclass.has_value());
  EXPECT_EQ(std::get<Ie09ExpenseReclassification>(*reclass).reason, "  ");
  // Written back, a case reads the same (the argument check's round trip).
  EXPECT_EQ(decode::Encoder<IncomeExpenseReferenceCase>::write(*reclass).dump(),
            R"({"referenceCaseId":"IE-09","originalRecordId":"r","correctCategoryAccountId":"a","reason":"  "})");
}

}  // namespace
}  // namespace vt
