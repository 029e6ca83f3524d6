// How much the active fiscal year uses an account, its removal according to
// that use (delete when unused, otherwise move its open work to a named
// replacement and retire it) and the direct-bookability switch.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/local_account.h"
#include "authorization/session.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct LocalAccountUsage {
  std::int64_t posted_entry_count = 0;
  std::int64_t draft_entry_count = 0;
  std::int64_t open_document_count = 0;
  std::vector<std::string> default_keys;
  std::vector<std::string> assigned_role_keys;

  bool used() const {
    return posted_entry_count > 0 || draft_entry_count > 0 || open_document_count > 0 || !default_keys.empty() ||
           !assigned_role_keys.empty();
  }
};

void to_json(nlohmann::ordered_json& out, const LocalAccountUsage& usage);

// True as soon as one key equals no entry of the list (exact bytes).
bool find_key_not_in_list(const std::vector<std::string>& keys, const std::vector<std::string>& list);

Outcome<LocalAccountUsage> get_account_usage(const Session& session, std::string_view fiscal_year_id,
                                             std::string_view account_id);

// An account the year does not use is deleted; a used one needs a
// replacement that is active and directly bookable in the year's chart
// version, and the caller names every default key to move and every role
// key to drop. One transaction.
Outcome<void> delete_or_replace_account(const Session& session, std::string_view fiscal_year_id,
                                        std::string_view account_id,
                                        const std::optional<std::string>& replacement_account_id,
                                        const std::vector<std::string>& default_keys_to_replace,
                                        const std::vector<std::string>& role_keys_to_remove);

// The account's first default key of the year in ascending order.
Outcome<std::optional<std::string>> first_default_key_of_account(sql::Connection& db, std::string_view tenant_id,
                                                                 std::string_view fiscal_year_id,
                                                                 std::string_view account_id);

// Sets the flag (an inactive account cannot be switched on, a default
// account of the year cannot be switched off). Gives the stored account.
Outcome<LocalAccount> set_account_direct_bookability(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id, std::string_view account_id,
                                                     bool directly_bookable, std::string_view actor_id);

}  // namespace vt
