// The chart-of-accounts commands of the web interface: accounts, usage and
// replacement, roles and default accounts, coding accounts, templates with
// preview, comparison, adoption and provenance, and the chart options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "shared/decode.h"

namespace vt {

struct CreateLocalAccountCommand {
  std::string number;
  std::string name;
  std::string kind;
  static constexpr auto decoding() {
    using decode::field;
    return decode::record<CreateLocalAccountCommand>(
        "CreateLocalAccountCommand", decode::UnknownKeys::Reject, field("number", &CreateLocalAccountCommand::number),
        field("name", &CreateLocalAccountCommand::name), field("kind", &CreateLocalAccountCommand::kind));
  }
};

struct UpdateLocalAccountCommand {
  std::string account_id;
  std::string number;
  std::string name;
  std::string kind;
  bool is_directly_bookable = false;
  static constexpr auto decoding() {
    using decode::field;
    using C = UpdateLocalAccountCommand;
    return decode::record<C>("UpdateLocalAccountCommand", decode::UnknownKeys::Reject,
                             field("accountId", &C::account_id), field("number", &C::number),
                             field("name", &C::name), field("kind", &C::kind),
                             field("isDirectlyBookable", &C::is_directly_bookable));
  }
};

struct AccountReferenceCommand {
  std::string account_id;
  static constexpr auto decoding() {
    return decode::record<AccountReferenceCommand>("AccountReferenceCommand", decode::UnknownKeys::Reject,
                                                   decode::field("accountId", &AccountReferenceCommand::account_id));
  }
};

struct ReplaceLocalAccountCommand {
  std::string account_id;
  std::optional<std::string> replacement_account_id;  // a missing key reads as null
  std::vector<std::string> default_keys_to_replace;
  std::vector<std::string> role_keys_to_remove;
  static constexpr auto decoding() {
    using decode::field;
    using C = ReplaceLocalAccountCommand;
    return decode::record<C>("ReplaceLocalAccountCommand", decode::UnknownKeys::Reject,
                             field("accountId", &C::account_id),
                             field("replacementAccountId", &C::replacement_account_id),
                             field("defaultKeysToReplace", &C::default_keys_to_replace),
                             field("roleKeysToRemove", &C::role_keys_to_remove));
  }
};

struct SetAccountDirectlyBookableCommand {
  std::string account_id;
  bool is_directly_bookable = false;
  static constexpr auto decoding() {
    using decode::field;
    using C = SetAccountDirectlyBookableCommand;
    return decode::record<C>("SetAccountDirectlyBookableCommand", decode::UnknownKeys::Reject,
                             field("accountId", &C::account_id),
                             field("isDirectlyBookable", &C::is_directly_bookable));
  }
};

struct AccountRoleConfigurationCommand {
  std::string account_id;
  std::string role_key;
  static constexpr auto decoding() {
    using decode::field;
    using C = AccountRoleConfigurationCommand;
    return decode::record<C>("AccountRoleConfigurationCommand", decode::UnknownKeys::Reject,
                             field("accountId", &C::account_id), field("roleKey", &C::role_key));
  }
};

struct SetTenantFiscalYearAccountDefaultCommand {
  std::string default_key;
  std::string account_id;
  static constexpr auto decoding() {
    using decode::field;
    using C = SetTenantFiscalYearAccountDefaultCommand;
    return decode::record<C>("SetTenantFiscalYearAccountDefaultCommand", decode::UnknownKeys::Reject,
                             field("defaultKey", &C::default_key), field("accountId", &C::account_id));
  }
};

inline constexpr const char* kChartOptionsFailedText =
    "Die verfügbaren Kontenplanversionen konnten nicht geladen werden.";

void register_chart_commands(CommandRegistry& registry);

}  // namespace vt
