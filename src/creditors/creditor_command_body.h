// The body every creditor command shares: the store lock and the signed-in
// user's context around one piece of work. A refusal kind becomes its German
// text; a work that answers German text already passes it on unchanged.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "authorization/access.h"
#include "commands/accounting_error.h"
#include "database/store.h"
#include "main/app_state.h"

namespace vt {

template <class Work>
auto with_creditor_store(AppState& state, Work work)
    -> std::expected<typename std::invoke_result_t<Work, LocalStore&, const AccessContext&>::value_type, std::string> {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = load_access_context(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  auto result = work(**store, *access);
  if (!result) {
    if constexpr (std::is_same_v<typename decltype(result)::error_type, AccountingError>) {
      return std::unexpected(accounting_error_text(result.error()));
    } else {
      return std::unexpected(std::move(result.error()));
    }
  }
  return std::move(*result);
}

}  // namespace vt
