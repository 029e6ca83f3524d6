// The normalisation of one WBS detail: what sanitising removes, the hash
// that ignores member order and secrets, the field rules (amount, customer,
// number, type, dates), the paid-amount parser and the types line.
#include <gtest/gtest.h>

#include <string>

#include "shared/bytes.h"
#include "shared/json_strict.h"
#include "wbs/wbs_normalize.h"

namespace vt {
namespace {

nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

std::optional<WbsNormalizedDocument> normalize(const std::string& detail, const WbsRevisionHashes& hashes = {}) {
  return normalize_wbs_document(parsed(detail), "17", hashes);
}

std::string bill(const std::string& members) {
  return R"({"bill":{"nr":"R-1","type":"D","client":{"company":"Muster AG"},"currency":"CHF","status":"OPEN")" +
         (members.empty() ? std::string() : "," + members) + "}}";
}

TEST(WbsSanitising, SensitiveNamesGoWithTheirWholeValue) {
  for (const char* name : {"token", "apiToken", "X-Authorization-Id", "Set-Cookie", "client_secret", "PASSWORD",
                           "credentials", "toKen"}) {
    EXPECT_TRUE(is_sensitive_wbs_name(name)) << name;
  }
  for (const char* name : {"Passwort", "customer", "tok", "secre", "authorisation"}) {
    EXPECT_FALSE(is_sensitive_wbs_name(name)) << name;
  }
  // The Kelvin sign lower-cases to k, the Turkish dotted I to i.
  EXPECT_TRUE(is_sensitive_wbs_name("To\xE2\x84\xAA" "en"));
  EXPECT_TRUE(is_sensitive_wbs_name("AUTHOR\xC4\xB0ZATION"));

  const auto clean = sanitize_wbs_detail(parsed(
      R"({"a":[{"apiToken":{"x":1},"keep":[{"Set-Cookie":"c","n":2}]}],"Passwort":"bleibt","user":{"secret":[1,2]}})"));
  EXPECT_EQ(canonical_wbs_json(clean), R"({"Passwort":"bleibt","a":[{"keep":[{"n":2}]}],"user":{}})");
  EXPECT_FALSE(contains_sensitive_wbs_key(clean));
  EXPECT_TRUE(contains_sensitive_wbs_key(parsed(R"([1,{"x":[{"refreshToken":0}]}])")));
  // One member on its own: dropped for a sensitive name, else kept with its value sanitised.
  EXPECT_FALSE(redact_sensitive_wbs_entry("apiToken", parsed(R"({"n":1})")));
  auto kept = redact_sensitive_wbs_entry("keep", parsed(R"([{"Set-Cookie":"c","n":2}])"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->first, "keep");
  EXPECT_EQ(canonical_wbs_json(kept->second), R"([{"n":2}])");
}

// The canonical text is the library's own, byte for byte.
TEST(WbsSanitising, TheCanonicalTextIsTheLibrarys) {
  for (const char* text :
       {R"({"b":[],"a":{},"c":"","d":[null,true,false,0,-0,-1,9223372036854775807,-9223372036854775808]})",
        R"({"f":[5.0,-0.0,0.1,1e300,2.5e-310,123456789.125,1E2,-7.25]})",
        R"(["\u0000\u001f\u007f\b\f\n\r\t\"\\\/","üé€😀","\u2028"])",
        R"({"z":{"y":{"x":[[[18446744073709551615]]]}},"Z":1,"ä":2})", R"("x")", "3", "null"}) {
    const auto value = parsed(text);
    EXPECT_EQ(canonical_wbs_json(value), value.dump()) << text;
  }
  // Text that is not UTF-8 fails as the library's writer fails.
  const nlohmann::json broken = {{"note", "a\xff"}};
  EXPECT_THROW((void)canonical_wbs_json(broken), nlohmann::json::exception);
  nlohmann::json broken_name = nlohmann::json::object();
  broken_name[std::string(1, static_cast<char>(0xc3))] = 1;
  EXPECT_THROW((void)canonical_wbs_json(broken_name), nlohmann::json::exception);
}

TEST(WbsSanitising, TheHashIgnoresMemberOrderAndSecretValues) {
  auto a = normalize(bill(R"("amount_cents":900,"apiToken":"eins","z":{"b":1,"a":2})"));
  auto b = normalize(R"({"bill":{"z":{"a":2,"b":1},"apiToken":"zwei","amount_cents":900,"status":"OPEN",)"
                     R"("currency":"CHF","client":{"company":"Muster AG"},"type":"D","nr":"R-1"}})");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->revision.content_sha256, b->revision.content_sha256);
  EXPECT_EQ(a->revision.sanitized_detail_json, b->revision.sanitized_detail_json);
  EXPECT_EQ(a->revision.content_sha256, sha256_hex(a->revision.sanitized_detail_json));
  EXPECT_EQ(a->revision.sanitized_detail_json.find("eins"), std::string::npos);
  // The canonical text: sorted, compact, escapes, numbers as the writer prints them.
  auto c = normalize(bill(R"("note":"a/b\u0001\n\"ü","rate":99.9,"big":18446744073709551615,"neg":-3,"f":5.0)"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->revision.sanitized_detail_json,
            R"({"bill":{"big":18446744073709551615,"client":{"company":"Muster AG"},"currency":"CHF","f":5.0,)"
            R"("neg":-3,"note":"a/b\u0001\n\"ü","nr":"R-1","rate":99.9,"status":"OPEN","type":"D"}})");
}

TEST(WbsNormalising, TheAmountRule) {
  struct Case {
    const char* members;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
      {R"("amount_cents":1200)", 1200},
      {R"("amount_cents":0)", 0},
      {R"("amount_cents":-5,"total_amount":"12.00")", std::nullopt},
      {R"("amount_cents":5.0,"total_amount":"12.00")", std::nullopt},
      {R"("amount_cents":"12","total_amount":"12.00")", std::nullopt},
      {R"("amount_cents":9223372036854775808)", std::nullopt},
      {R"("total_amount":"12.00")", 1200},
      {R"("total_amount":"1'200.00")", std::nullopt},
      {R"("total_amount":"1.005","gross_amount":"3.00")", std::nullopt},
      {R"("gross_amount":12.5)", 1250},
      {R"("total_amount":null,"gross_amount":"3.00")", std::nullopt},
      {"", std::nullopt},
      // Beyond what the books take (10^15 minor units): no amount.
      {R"("total_amount":"92233720368547758.07")", std::nullopt},
      {R"("amount_cents":9223372036854775807)", std::nullopt},
      {R"("amount_cents":1000000000000001)", std::nullopt},
      {R"("total_amount":"10000000000000.01")", std::nullopt},
      {R"("amount_cents":1000000000000000)", 1'000'000'000'000'000},
      {R"("total_amount":"10000000000000.00")", 1'000'000'000'000'000},
  };
  for (const auto& c : cases) {
    auto d = normalize(bill(c.members));
    ASSERT_TRUE(d) << c.members;
    EXPECT_EQ(d->revision.amount_cents, c.cents) << c.members;
  }
}

TEST(WbsNormalising, ThePaidAmountParser) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
      {R"("12.5")", 1250},  {R"("12.")", 1200},  {R"("12")", 1200},     {R"("0.07")", 7},
      {"12.5", 1250},       {"12", 1200},        {"4.00", 400},         {R"(".50")", std::nullopt},
      {R"("-1")", std::nullopt}, {R"("+1")", std::nullopt}, {R"(" 1")", std::nullopt}, {R"("1e2")", std::nullopt},
      {"1e2", 10000} /* the writer prints 100.0 */, {R"("12,50")", std::nullopt}, {R"("1.005")", std::nullopt},
      {R"("1.2.3")", std::nullopt}, {R"("92233720368547758.08")", std::nullopt}, {"true", std::nullopt},
      {R"("92233720368547758.07")", std::nullopt}, {R"("10000000000000.01")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_wbs_paid_amount(parsed(c.json)), c.cents) << c.json;
}

TEST(WbsNormalising, CustomerNumberTypeAndDates) {
  struct Case {
    std::string detail;
    std::optional<std::string> customer;  // nothing: the document fails
    std::string number = "R-1";
  };
  const std::string base = R"("type":"D","currency":"CHF","status":"OPEN")";
  const Case cases[] = {
      {R"({"bill":{"nr":"R-1",)" + base + R"(,"client":{"company":"  Muster AG "},"total_amount":"1'000.00"}})",
       "  Muster AG "},
      {R"({"nr":"R-1",)" + base + R"(,"customer":{"firstname":"Anna","lastname":"Muster"}})", "Anna Muster"},
      {R"({"nr":"R-1",)" + base + R"(,"customer":{"lastname":"Muster"}})", "Muster"},
      {R"({"nr":"R-1",)" + base + R"(,"client":{"company":" "},"customer":{"company_name":"Kunde"}})", "Kunde"},
      {R"({"nr":"R-1",)" + base + R"(,"client":{"x":1},"customer":{},"customer_name":"Direkt"})", "Direkt"},
      {R"({"nr":"R-1",)" + base + R"(,"client":{"company":7}})", std::nullopt},
      {R"({"data":{"bill":{"nr":"R-1",)" + base + R"(,"company":"Daten AG"}}})", "Daten AG"},
      {R"({"document_number":1001,"nr":"x",)" + base + R"(,"company":"A"})", "A", "1001"},
      {R"({"nr":"  ",)" + base + R"(,"company":"A"})", std::nullopt},
      {R"({"nr":12.5,)" + base + R"(,"company":"A"})", "A", "12.5"},
  };
  for (const auto& c : cases) {
    auto d = normalize_wbs_document(parsed(c.detail), "17", {});
    ASSERT_EQ(d.has_value(), c.customer.has_value()) << c.detail;
    if (!d) continue;
    EXPECT_EQ(d->revision.customer_name, *c.customer) << c.detail;
    EXPECT_EQ(d->revision.document_number, c.number) << c.detail;
    EXPECT_EQ(d->revision.wbs_document_id, "17");
  }
  auto dated = normalize(bill(R"("document_date":"","date":"2025-01-01","due_date":"2025-02-01")"));
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->revision.document_date, "");
  EXPECT_EQ(dated->revision.due_date, "2025-02-01");
  auto fallback = normalize(bill(R"("document_date":7,"date":"2025-01-01","due_date":3)"));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->revision.document_date, "2025-01-01");
  EXPECT_FALSE(fallback->revision.due_date);
  // Missing currency or status, or a detail that is not an object, fails.
  EXPECT_FALSE(normalize(R"({"bill":{"nr":"R-1","type":"D","company":"A","status":"OPEN"}})"));
  EXPECT_FALSE(normalize(R"({"bill":{"nr":"R-1","type":"D","company":"A","currency":"CHF"}})"));
  EXPECT_FALSE(normalize(R"([1,2])"));
}

TEST(WbsNormalising, ClassifiedAgainstTheStoredHashes) {
  auto first = normalize(bill(""));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, WbsRevisionClass::Imported);
  EXPECT_EQ(normalize(bill(""), {{"17", first->revision.content_sha256}})->kind, WbsRevisionClass::Unchanged);
  // The status is part of the content: a change of it is an update.
  auto paid = normalize(R"({"bill":{"nr":"R-1","type":"D","client":{"company":"Muster AG"},"currency":"CHF","status":"PAID"}})",
                        {{"17", first->revision.content_sha256}});
  EXPECT_EQ(paid->kind, WbsRevisionClass::Updated);
}

TEST(WbsNormalising, TheTypesLine) {
  std::vector<WbsDocumentRevision> docs(3);
  docs[0].document_type = " D";
  docs[1].document_type = "D";
  docs[2].document_type = "INVOICE";
  EXPECT_EQ(summarize_wbs_document_types(docs), "D=2 INVOICE=1");
  EXPECT_EQ(summarize_wbs_document_types({}), "");
}

// The check on the tree answers as reading its written text back would,
// at the reader's caps too.
TEST(WbsNormalising, TheTreeCheckAnswersAsReadingItsTextBack) {
  const auto nested = [](std::size_t depth, bool arrays) {
    nlohmann::json value = 1;
    for (std::size_t i = 0; i < depth; ++i) value = arrays ? nlohmann::json::array({value}) : nlohmann::json{{"a", value}};
    return value;
  };
  const auto elements = [](std::size_t leading, std::size_t rest, nlohmann::json head = nullptr) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < leading; ++i) list.push_back(i % 256);
    for (std::size_t i = 0; i < rest; ++i) list.push_back(i == 0 ? head : nlohmann::json(nullptr));
    return list;
  };
  const std::size_t cap = json::kMaxValues;
  struct Case {
    const char* what;
    nlohmann::json value;
    bool readable;
  } cases[] = {
      {"a plain detail", parsed(R"({"bill":{"nr":"R-1","amount":-0.0,"big":18446744073709551615,"n":[1,2.5,"x"]}})"), true},
      {"objects nested to the cap", nested(json::kMaxNesting, false), true},
      {"objects nested past the cap", nested(json::kMaxNesting + 1, false), false},
      {"arrays nested to the cap", nested(json::kMaxNesting, true), true},
      {"arrays nested past the cap", nested(json::kMaxNesting + 1, true), false},
      {"values up to the cap", elements(0, cap), true},
      {"one value past the cap", elements(0, cap + 1), false},
      {"leading bytes are not counted", elements(300, cap), true},
      {"a 256 ends the bytes", elements(10, cap, 256), true},
      {"and counts", elements(10, cap + 1, 256), false},
      {"a negative number ends the bytes", elements(5, cap + 1, -1), false},
      {"a float ends the bytes", elements(5, cap + 1, 1.0), false},
      {"members count", nlohmann::json{{"list", elements(0, cap - 1)}}, true},
      {"members count past the cap", nlohmann::json{{"list", elements(0, cap)}}, false},
      {"a sensitive name deep inside", parsed(R"({"a":[1,{"b":{"sessionToken":null}}]})"), false},
  };
  for (const auto& c : cases) {
    auto read = json::parse(c.value.dump());
    const bool read_back = read && !contains_sensitive_wbs_key(c.value);
    EXPECT_EQ(read_back, c.readable) << c.what;
    EXPECT_EQ(wbs_detail_reads_back(c.value), c.readable) << c.what;
  }
}

TEST(WbsNormalising, ValidationOfARevision) {
  auto d = normalize(bill(R"("amount_cents":5)"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(validate_wbs_document_revision(d->revision));
  auto negative = d->revision;
  negative.amount_cents = -1;
  EXPECT_FALSE(validate_wbs_document_revision(negative));
  auto beyond = d->revision;
  beyond.amount_cents = std::int64_t{1'000'000'000'000'001};
  EXPECT_FALSE(validate_wbs_document_revision(beyond));
  auto secret = d->revision;
  secret.sanitized_detail_json = R"({"accessToken":"x"})";
  EXPECT_FALSE(validate_wbs_document_revision(secret));
  auto broken = d->revision;
  broken.sanitized_detail_json = "{";
  EXPECT_FALSE(validate_wbs_document_revision(broken));
  auto blank = d->revision;
  blank.currency = " ";
  EXPECT_FALSE(validate_wbs_document_revision(blank));
}

}  // namespace
}  // namespace vt
