// The normalisation of one WBS detail: what sanitising removes, the hash
// that ignores member order and secrets, the field rules (amount, customer,
// number, type, dates), the paid-amount parser and the types line.
#include <gtest/gtest.h>

#include <string>

#include "shared/bytes.h"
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
