#include "fiscal_years/account_default_keys.h"

namespace vt {

std::optional<std::string_view> required_role_for_default_key(std::string_view key) {
  for (std::string_view k : {"cash", "bank", "accounts_payable", "accounts_receivable", "owner_clearing"}) {
    if (key == k) return k;
  }
  return std::nullopt;
}

}  // namespace vt
