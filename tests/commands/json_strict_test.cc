#include <gtest/gtest.h>

#include <string>

#include "shared/json_strict.h"

namespace vt::json {
namespace {

TEST(StrictJson, NumbersKeepTheirKind) {
  struct Case { const char* text; const char* described; };
  const Case cases[] = {
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"5.0", "floating point `5.0`"},
      {"12.5", "floating point `12.5`"},
      {"1e2", "floating point `100.0`"},
      {"-0", "floating point `-0.0`"},
      {"0.000125", "floating point `0.000125`"},
      {"9223372036854775807", "integer `9223372036854775807`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"true", "boolean `true`"},
      {"null", "unit value"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u{1}")"},
      {"[1,2]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(describe(*v), c.described) << c.text;
  }
}

TEST(StrictJson, RefusesMalformedText) {
  const char* bad[] = {"", "[1,]", "{\"a\":1,}", "{'a':1}", "01", "1.", "[1 2]", "\"\x01\"", "\"\xff\"",
                       "1e999", "nul", "{\"a\" 1}", "[1] x", "\"\\ud800\"", "\"\\q\""};
  for (const char* text : bad) EXPECT_FALSE(parse(text)) << text;
}

TEST(StrictJson, NestingIsCapped) {
  std::string ok(kMaxNesting, '[');
  ok += std::string(kMaxNesting, ']');
  EXPECT_TRUE(parse(ok));
  std::string deep(kMaxNesting + 1, '[');
  deep += std::string(kMaxNesting + 1, ']');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
}

TEST(StrictJson, IntegersBeyondSixtyFourBitsAreRefusedAsOutOfRange) {
  for (const char* text : {"18446744073709551616", "-9223372036854775809", "[1,123456789012345678901234567890]",
                           "{\"a\":-99999999999999999999}"}) {
    auto r = parse(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, "integer out of range") << text;
  }
  // Written as floating-point numbers they stay floats.
  EXPECT_TRUE(parse("1.8446744073709552e19"));
}

TEST(StrictJson, ElementsOtherThanBytesAreCapped) {
  auto many = [](std::size_t n, std::string_view element) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) text += ',';
      text += element;
    }
    return text + "]";
  };
  EXPECT_TRUE(parse(many(kMaxValues, "[]")));
  // The cap counts across nesting: two arrays of half the cap each are one too many.
  const std::string half = many(kMaxValues / 2, "[]");
  auto nested = parse("[" + half + "," + half + "]");
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().message, "too many elements");
  auto members = parse("[" + many(kMaxValues, "{}") + "]");
  ASSERT_FALSE(members);
  EXPECT_EQ(members.error().message, "too many elements");
  // A byte array of a whole receipt costs no elements.
  auto bytes = parse(many(kMaxValues * 3, "255"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->array()->leading.size(), kMaxValues * 3);
}

TEST(StrictJson, ErrorsCarryTheirPosition) {
  auto r = parse("{\n  \"a\": tru\n}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_EQ(json_error_text(r.error()), "expected value at line 2 column 8");
}

TEST(StrictJson, ObjectsKeepRepeatedKeysForTheDecoder) {
  auto v = parse(R"({"a": 1, "b": {"c": 1, "c": 2}, "a": 3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->object()->members.size(), 3u);
  EXPECT_EQ(first_duplicate_key(*v), "a");
  EXPECT_EQ(first_duplicate_key(*v->object()->find("b")), "c");
  EXPECT_EQ(std::get<std::int64_t>(v->object()->find("a")->v), 3);
}

TEST(StrictJson, ByteRunsThenOtherElements) {
  auto v = parse("[1, 255, 256, \"x\", 7]");
  ASSERT_TRUE(v);
  const auto* a = v->array();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->leading, (Bytes{1, 255}));
  EXPECT_EQ(a->size(), 5u);
  EXPECT_EQ(describe(array_element(*a, 2)), "integer `256`");
  EXPECT_EQ(describe(array_element(*a, 4)), "integer `7`");
  EXPECT_EQ(to_nlohmann(*v).dump(), R"([1,255,256,"x",7])");
}

TEST(StrictJson, Utf8AndEscapes) {
  auto v = parse(R"("Gr\u00fcezi \ud83d\ude00 Zürich")");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v->string(), "Grüezi 😀 Zürich");
}

}  // namespace
}  // namespace vt::json
