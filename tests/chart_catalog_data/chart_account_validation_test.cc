#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_catalog_data/chart_account_validation.h"

namespace vt::chart {
namespace {

const std::string kNumber = "Kontonummer muss 1 bis 32 Zeichen ohne Leerzeichen enthalten.";
const std::string kName = "Kontobezeichnung muss 1 bis 200 Zeichen enthalten.";
const std::string kKind = "Bitte eine gültige Kontenart auswählen.";

ChartAccount account(std::string number, std::string name = "Kasse", std::string kind = "asset",
                     std::string group = "Aktiven") {
  return {std::move(number), std::move(name), std::move(kind), std::move(group), true};
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ChartAccountValidation, RefusalsOfTheFirstFailingEntry) {
  struct Case {
    const char* name;
    std::vector<ChartAccount> accounts;
    std::string error;
  };
  const std::vector<Case> cases{
      {"empty list", {}, "Der Kontenplan muss mindestens ein Konto enthalten."},
      {"blank number", {account(" \t")}, kNumber},
      {"blank inside number", {account("10 00")}, kNumber},
      {"no-break space inside number", {account("10\u00A000")}, kNumber},
      {"control character in number", {account("10\x01" "0")}, kNumber},
      {"C1 control in number", {account("10\xC2\x85" "0")}, kNumber},
      {"number of 33 characters", {account(std::string(33, '1'))}, kNumber},
      {"blank name", {account("1000", "   ")}, kName},
      {"name of 201 characters", {account("1000", repeat("ä", 201))}, kName},
      {"line break inside name", {account("1000", "Kas\nse")}, kName},
      {"DEL inside name", {account("1000", "Kas\x7Fse")}, kName},
      {"kind in other case", {account("1000", "Kasse", "Asset")}, kKind},
      {"kind with a blank", {account("1000", "Kasse", "asset ")}, kKind},
      {"unknown kind", {account("1000", "Kasse", "")}, kKind},
      {"numbers differing only by blanks", {account("1000"), account("  1000 ")},
       "Kontonummer 1000 ist mehrfach vergeben."},
      {"first failure decides", {account("1000", ""), account("x y")}, kName},
      {"number checked before name and kind", {account("1 0", "", "bad")}, kNumber},
      {"later entries are not examined", {account("1000"), account("1000"), account("", "")},
       "Kontonummer 1000 ist mehrfach vergeben."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = validate_chart_accounts(c.accounts);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, c.error);
  }
}

TEST(ChartAccountValidation, NormalisesAndSortsAsText) {
  std::vector<ChartAccount> input{
      {" 1001 ", "  Post  ", "asset", "  Aktiven ", false},
      {"10000", "Grosse Nummer", "liability", "", true},
      {"\u3000" "1000", "Kasse", "asset", " \t ", true},
      {"2000", repeat("ö", 200), "liability", "Fremdkapital", true},
      {std::string(32, '9'), "Lang", "expense", "Aufwand", true},
  };
  auto result = validate_chart_accounts(input);
  ASSERT_TRUE(result.has_value()) << result.error().text;
  const std::vector<ChartAccount> expected{
      {"1000", "Kasse", "asset", "Eigene Konten", true},
      {"10000", "Grosse Nummer", "liability", "Eigene Konten", true},
      {"1001", "Post", "asset", "Aktiven", false},
      {"2000", repeat("ö", 200), "liability", "Fremdkapital", true},
      {std::string(32, '9'), "Lang", "expense", "Aufwand", true},
  };
  EXPECT_EQ(*result, expected);
}

}  // namespace
}  // namespace vt::chart
