#include "chart_catalog_data/chart_account_validation.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "shared/text_rules.h"

namespace vt::chart {
namespace {

constexpr std::size_t kMaxNumberLength = 32;
constexpr std::size_t kMaxNameLength = 200;
constexpr std::array<std::string_view, 5> kKinds{"asset", "liability", "equity", "revenue", "expense"};

constexpr std::string_view kEmptyChart = "Der Kontenplan muss mindestens ein Konto enthalten.";
constexpr std::string_view kInvalidNumber = "Kontonummer muss 1 bis 32 Zeichen ohne Leerzeichen enthalten.";
constexpr std::string_view kInvalidName = "Kontobezeichnung muss 1 bis 200 Zeichen enthalten.";
constexpr std::string_view kInvalidKind = "Bitte eine gültige Kontenart auswählen.";

bool is_valid_number(std::string_view number) {
  const std::size_t length = unicode_length(number);
  return length >= 1 && length <= kMaxNumberLength && !contains_unicode_white_space(number) &&
         !contains_control_character(number);
}

bool is_valid_name(std::string_view name) {
  const std::size_t length = unicode_length(name);
  return length >= 1 && length <= kMaxNameLength && !contains_control_character(name);
}

}  // namespace

Outcome<std::vector<ChartAccount>> validate_chart_accounts(const std::vector<ChartAccount>& accounts) {
  if (accounts.empty()) return std::unexpected(std::string(kEmptyChart));
  std::vector<ChartAccount> result;
  result.reserve(accounts.size());
  std::set<std::string, std::less<>> numbers;
  for (const ChartAccount& account : accounts) {
    const std::string_view number = trim_unicode_white_space(account.number);
    if (!is_valid_number(number)) return std::unexpected(std::string(kInvalidNumber));
    const std::string_view name = trim_unicode_white_space(account.name);
    if (!is_valid_name(name)) return std::unexpected(std::string(kInvalidName));
    if (std::find(kKinds.begin(), kKinds.end(), account.kind) == kKinds.end()) {
      return std::unexpected(std::string(kInvalidKind));
    }
    if (!numbers.emplace(number).second) {
      return std::unexpected("Kontonummer " + std::string(number) + " ist mehrfach vergeben.");
    }
    const std::string_view group = trim_unicode_white_space(account.group);
    result.push_back({
        .number = std::string(number),
        .name = std::string(name),
        .kind = account.kind,
        .group = std::string(group.empty() ? kOwnAccountsGroup : group),
        .directly_bookable = account.directly_bookable,
    });
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const ChartAccount& a, const ChartAccount& b) { return a.number < b.number; });
  return result;
}

}  // namespace vt::chart
