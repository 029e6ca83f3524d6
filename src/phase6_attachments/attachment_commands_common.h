// The body every receipt command shares: the store lock, the signed-in
// user's context and the store configuration around one piece of work whose
// error kind becomes its German text.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "authorization/access.h"
#include "commands/app_state.h"
#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

// Runs `work(config, db, access)` under the store lock.
template <class Work>
auto with_attachment_store(AppState& state, Work work)
    -> std::expected<typename std::invoke_result_t<Work, const AttachmentStoreConfig&, sql::Connection&,
                                                   const AccessContext&>::value_type,
                     std::string> {
  auto store = state.store.lock();
  if (!store) return std::unexpected(store.error());
  auto access = load_access_context(**store);
  if (!access) return std::unexpected(access.error());
  const auto config = configure_attachment_store((*store)->data_dir);
  auto result = work(config, (*store)->db, *access);
  if (!result) return std::unexpected(accounting_error_text(result.error()));
  return std::move(*result);
}

}  // namespace vt::attachments
