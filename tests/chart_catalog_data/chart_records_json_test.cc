#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"

namespace vt::chart {
namespace {

const std::string kSoleProprietorshipSelection =
    R"({"templateId":"ch_sole_proprietorship_v1","templateVersion":"2026-09-22.1",)"
    R"("organizationForm":"sole_proprietorship","accountingMethod":"accrual","vatMethod":"none",)"
    R"("vatTiming":null,"partnerAccounts":[]})";

// A resolved chart written in full, to which a case adds or changes parts.
std::string small_chart(const std::string& selection = kSoleProprietorshipSelection,
                        const std::string& account = R"({"number":"1000","name":"Kasse","kind":"asset",)"
                                                     R"("group":"Aktiven","directlyBookable":true})",
                        const std::string& extra = "") {
  return R"({"selection":)" + selection + R"(,"label":"Einzelfirma","accounts":[)" + account +
         R"(],"defaults":[{"accountNumber":"1000","roleKey":"cash","defaultKey":"cash"}],)"
         R"("notices":["n"],"activationBlockers":[],"sources":["s"])" + extra + "}";
}

std::string error_of(std::string_view text) {
  auto chart = parse_resolved_chart(text);
  return chart ? std::string("(read)") : chart.error().message;
}

std::string selection_error_of(std::string_view text) {
  auto selection = parse_chart_selection(text);
  return selection ? std::string("(read)") : selection.error().message;
}

TEST(ChartRecordsJson, SelectionIsWrittenCompactInDeclarationOrder) {
  const ChartSelection selection{"ch_sole_proprietorship_v1", "2026-09-22.1", "sole_proprietorship",
                                 "accrual", "none", std::nullopt, {}};
  EXPECT_EQ(write_json(selection), kSoleProprietorshipSelection);

  const ChartSelection with_partner{"ch_partnership_v1", "2026-09-22.1", "partnership", "cash", "net_rate",
                                    "agreed", {{"Anna", "capital", "2800"}}};
  EXPECT_EQ(write_json(with_partner),
            R"({"templateId":"ch_partnership_v1","templateVersion":"2026-09-22.1","organizationForm":"partnership",)"
            R"("accountingMethod":"cash","vatMethod":"net_rate","vatTiming":"agreed",)"
            R"("partnerAccounts":[{"partnerName":"Anna","role":"capital","accountNumber":"2800"}]})");
}

TEST(ChartRecordsJson, TextsAreEscapedOnlyWhereJsonRequires) {
  const ChartAccount account{"1\"\\", std::string("a\b\t\n\f\r\x01\x1f\x7f\0z", 11), "ä–’", "/", false};
  EXPECT_EQ(write_json(to_json(account)),
            R"({"number":"1\"\\","name":"a\b\t\n\f\r\u0001\u001f)"
            "\x7f"
            R"(\u0000z","kind":"ä–’","group":"/","directlyBookable":false})");
}

TEST(ChartRecordsJson, TemplateSummariesAreWrittenAsAnArray) {
  const std::string text = write_json(to_json(chart_template_summaries()));
  EXPECT_EQ(text.rfind(R"([{"id":"ch_household_v1","version":"2026-09-22.1","label":"Privatperson / Haushalt",)"
                       R"("organizationForm":"household"},{"id":"ch_association_v1",)",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find(R"({"id":"ch_ag_v1","version":"2026-09-22.1","label":"AG","organizationForm":"ag"}])"),
            std::string::npos);
}

TEST(ChartRecordsJson, SelectionReadsOptionalFieldsAsAbsent) {
  auto selection = parse_chart_selection(
      R"({"templateId":"ch_ag_v1","templateVersion":"2026-09-22.1","organizationForm":"ag",)"
      R"("accountingMethod":"accrual","vatMethod":"none"})");
  ASSERT_TRUE(selection.has_value()) << selection.error().message;
  EXPECT_FALSE(selection->vat_timing.has_value());
  EXPECT_TRUE(selection->partner_accounts.empty());
  EXPECT_EQ(write_json(*selection),
            R"({"templateId":"ch_ag_v1","templateVersion":"2026-09-22.1","organizationForm":"ag",)"
            R"("accountingMethod":"accrual","vatMethod":"none","vatTiming":null,"partnerAccounts":[]})");
}

TEST(ChartRecordsJson, SelectionReadingRules) {
  const std::string head =
      R"("templateId":"ch_ag_v1","templateVersion":"2026-09-22.1","organizationForm":"ag",)"
      R"("accountingMethod":"accrual","vatMethod":"none")";
  struct Case {
    const char* name;
    std::string text;
    std::string outcome;  // "(read)" or the reader's detail
  };
  const std::vector<Case> cases{
      {"timing null", "{" + head + R"(,"vatTiming":null})", "(read)"},
      {"timing text", "{" + head + R"(,"vatTiming":"agreed"})", "(read)"},
      {"partners null", "{" + head + R"(,"partnerAccounts":null})",
       "invalid type: unit value, expected a sequence"},
      {"extra key", "{" + head + R"(,"uiOnly":true})",
       "unknown field `uiOnly`, expected one of `templateId`, `templateVersion`, `organizationForm`, "
       "`accountingMethod`, `vatMethod`, `vatTiming`, `partnerAccounts`"},
      {"key in other case", "{" + head + R"(,"VatTiming":null})",
       "unknown field `VatTiming`, expected one of `templateId`, `templateVersion`, `organizationForm`, "
       "`accountingMethod`, `vatMethod`, `vatTiming`, `partnerAccounts`"},
      {"repeated key", "{" + head + R"(,"vatMethod":"none"})", "duplicate field `vatMethod`"},
      {"missing method",
       R"({"templateId":"ch_ag_v1","templateVersion":"2026-09-22.1","organizationForm":"ag","vatMethod":"none"})",
       "missing field `accountingMethod`"},
      {"number for a text", R"({"templateId":1})", "invalid type: integer `1`, expected a string"},
      {"partner with extra key",
       "{" + head + R"(,"partnerAccounts":[{"partnerName":"A","role":"capital","accountNumber":"2800","x":1}]})",
       "unknown field `x`, expected one of `partnerName`, `role`, `accountNumber`"},
      {"partner without number", "{" + head + R"(,"partnerAccounts":[{"partnerName":"A","role":"capital"}]})",
       "missing field `accountNumber`"},
      {"partner as array", "{" + head + R"(,"partnerAccounts":[["A","capital","2800"]]})", "(read)"},
      {"partner array too short", "{" + head + R"(,"partnerAccounts":[["A","capital"]]})",
       "invalid length 2, expected struct PartnerAccount with 3 elements"},
      {"partner as text", "{" + head + R"(,"partnerAccounts":["A"]})",
       "invalid type: string \"A\", expected struct PartnerAccount"},
      {"array of six", R"(["ch_ag_v1","2026-09-22.1","ag","accrual","none",null])", "(read)"},
      {"array of seven", R"(["ch_ag_v1","2026-09-22.1","ag","accrual","none",null,[]])", "(read)"},
      {"array of five", R"(["ch_ag_v1","2026-09-22.1","ag","accrual","none"])",
       "invalid length 5, expected struct ChartSelection with 7 elements"},
      {"array of eight", R"(["ch_ag_v1","2026-09-22.1","ag","accrual","none",null,[],1])",
       "invalid length 8, expected fewer elements in array"},
      {"array with null partners", R"(["ch_ag_v1","2026-09-22.1","ag","accrual","none",null,null])",
       "invalid type: unit value, expected a sequence"},
      {"not a record", R"("ch_ag_v1")", "invalid type: string \"ch_ag_v1\", expected struct ChartSelection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selection_error_of(c.text), c.outcome);
  }
}

TEST(ChartRecordsJson, ResolvedChartReadingRules) {
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  struct Case {
    const char* name;
    std::string text;
    std::string outcome;
  };
  const std::vector<Case> cases{
      {"as written", small_chart(), "(read)"},
      {"followed by white space", small_chart() + " \t\r\n", "(read)"},
      {"followed by a second value", small_chart() + "\n{}", "trailing characters"},
      {"unknown key skipped", small_chart(kSoleProprietorshipSelection,
                                          R"({"number":"1000","name":"Kasse","kind":"asset","group":"Aktiven",)"
                                          R"("directlyBookable":true,"future":{"a":[1,2.5]}})",
                                          R"(,"later":{"x":null})"),
       "(read)"},
      {"repeated key inside a skipped value", small_chart(kSoleProprietorshipSelection,
                                                          R"({"number":"1000","name":"Kasse","kind":"asset",)"
                                                          R"("group":"Aktiven","directlyBookable":true})",
                                                          R"(,"later":{"x":1,"x":2})"),
       "duplicate field `x`"},
      {"repeated account key", small_chart(kSoleProprietorshipSelection,
                                           R"({"number":"1000","number":"1001","name":"Kasse","kind":"asset",)"
                                           R"("group":"Aktiven","directlyBookable":true})"),
       "duplicate field `number`"},
      {"selection keeps refusing unknown keys",
       small_chart(R"({"templateId":"a","templateVersion":"b","organizationForm":"c","accountingMethod":"d",)"
                   R"("vatMethod":"e","extra":1})"),
       "unknown field `extra`, expected one of `templateId`, `templateVersion`, `organizationForm`, "
       "`accountingMethod`, `vatMethod`, `vatTiming`, `partnerAccounts`"},
      {"bookable as a text", small_chart(kSoleProprietorshipSelection,
                                         R"({"number":"1000","name":"Kasse","kind":"asset","group":"Aktiven",)"
                                         R"("directlyBookable":"true"})"),
       "invalid type: string \"true\", expected a boolean"},
      {"account as array", small_chart(kSoleProprietorshipSelection, R"(["1000","Kasse","asset","Aktiven",true])"),
       "(read)"},
      {"account array of four", small_chart(kSoleProprietorshipSelection, R"(["1000","Kasse","asset","Aktiven"])"),
       "invalid length 4, expected struct ChartAccount with 5 elements"},
      {"account as text", small_chart(kSoleProprietorshipSelection, R"("1000")"),
       "invalid type: string \"1000\", expected struct ChartAccount"},
      {"default array too short",
       R"({"selection":)" + kSoleProprietorshipSelection +
           R"(,"label":"x","accounts":[],"defaults":[["1000","cash"]],"notices":[],"activationBlockers":[],"sources":[]})",
       "invalid length 2, expected struct ChartDefault with 3 elements"},
      {"notices null", R"({"selection":)" + kSoleProprietorshipSelection +
                           R"(,"label":"x","accounts":[],"defaults":[],"notices":null,"activationBlockers":[],"sources":[]})",
       "invalid type: unit value, expected a sequence"},
      {"blockers missing", R"({"selection":)" + kSoleProprietorshipSelection +
                               R"(,"label":"x","accounts":[],"defaults":[],"notices":[],"sources":[]})",
       "missing field `activationBlockers`"},
      {"whole array form", "[" + kSoleProprietorshipSelection + R"(,"x",[],[],[],[],[]])", "(read)"},
      {"array form of six", "[" + kSoleProprietorshipSelection + R"(,"x",[],[],[],[]])",
       "invalid length 6, expected struct ResolvedChart with 7 elements"},
      {"not a record", "5", "invalid type: integer `5`, expected struct ResolvedChart"},
      {"nesting of 128 levels in a skipped value", small_chart(kSoleProprietorshipSelection,
                                                               R"({"number":"1000","name":"Kasse","kind":"asset",)"
                                                               R"("group":"Aktiven","directlyBookable":true})",
                                                               R"(,"later":)" + deep.substr(1, deep.size() - 2)),
       "(read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.text), c.outcome);
  }
  auto nested = parse_resolved_chart(small_chart(kSoleProprietorshipSelection,
                                                 R"({"number":"1000","name":"Kasse","kind":"asset",)"
                                                 R"("group":"Aktiven","directlyBookable":true})",
                                                 R"(,"later":)" + too_deep.substr(1, too_deep.size() - 2)));
  ASSERT_FALSE(nested.has_value());
  EXPECT_NE(nested.error().message.find("recursion limit"), std::string::npos) << nested.error().message;
}

TEST(ChartRecordsJson, SkippedKeysAreDroppedWhenWrittenAgain) {
  auto chart = parse_resolved_chart(small_chart(
      kSoleProprietorshipSelection,
      R"({"number":"1000","name":"Kasse","kind":"asset","group":"Aktiven","directlyBookable":true,"old":1})",
      R"(,"later":[1])"));
  ASSERT_TRUE(chart.has_value()) << chart.error().message;
  EXPECT_EQ(write_json(*chart), small_chart());
}

TEST(ChartRecordsJson, ResolvedChartsSurviveWritingAndReading) {
  const std::vector<ChartSelection> selections{
      {"ch_partnership_v1", "2026-09-22.1", "partnership", "cash", "effective", "received",
       {{"Anna \"Änni\" Muster", "capital", "2800"}, {"Anna \"Änni\" Muster", "contribution", "2801"}}},
      {"ch_household_v1", "2026-09-22.1", "household", "cash_book", "none", std::nullopt, {}},
      {"ch_association_v1", "2026-09-22.1", "association", "income_expense", "flat_rate", "agreed", {}},
  };
  for (const auto& selection : selections) {
    SCOPED_TRACE(selection.template_id);
    auto chart = resolve_chart_template(selection);
    ASSERT_TRUE(chart.has_value()) << chart.error().text;
    const std::string text = write_json(*chart);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto back = parse_resolved_chart(text);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, *chart);
    EXPECT_EQ(write_json(*back), text);
  }
}

}  // namespace
}  // namespace vt::chart

namespace vt::chart {
namespace {

// A request record of another subsystem that carries a selection and an
// edited account list reads them with the same rules.
struct SetupRequest {
  std::optional<ChartSelection> chart_selection;
  std::vector<ChartAccount> chart_accounts;
  static constexpr auto decoding() {
    return decode::record<SetupRequest>("SetupRequest", decode::UnknownKeys::Ignore,
                                        decode::field("chartSelection", &SetupRequest::chart_selection),
                                        decode::field("chartAccounts", &SetupRequest::chart_accounts));
  }
};

TEST(ChartRecordsJson, RecordsNestInOtherRequests) {
  auto value = json::parse(R"({"chartSelection":["ch_ag_v1","2026-09-22.1","ag","accrual","none",null],)"
                           R"("chartAccounts":[{"number":"1000","name":"Kasse","kind":"asset","group":"",)"
                           R"("directlyBookable":true,"isNew":true}]})");
  ASSERT_TRUE(value.has_value());
  auto request = decode::decode_value<SetupRequest>(*value);
  ASSERT_TRUE(request.has_value()) << request.error();
  ASSERT_TRUE(request->chart_selection.has_value());
  EXPECT_EQ(request->chart_selection->template_id, "ch_ag_v1");
  EXPECT_EQ(request->chart_accounts, (std::vector<ChartAccount>{{"1000", "Kasse", "asset", "", true}}));

  auto no_selection = json::parse(R"({"chartSelection":null,"chartAccounts":[]})");
  ASSERT_TRUE(no_selection.has_value());
  auto empty = decode::decode_value<SetupRequest>(*no_selection);
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_FALSE(empty->chart_selection.has_value());

  auto refused = json::parse(R"({"chartSelection":{"templateId":"x","ui":1},"chartAccounts":[]})");
  ASSERT_TRUE(refused.has_value());
  auto result = decode::decode_value<SetupRequest>(*refused);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().rfind("unknown field `ui`", 0), 0u) << result.error();
}

}  // namespace
}  // namespace vt::chart
