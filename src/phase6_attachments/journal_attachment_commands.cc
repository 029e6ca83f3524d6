#include "phase6_attachments/journal_attachment_commands.h"

#include "authorization/access.h"
#include "phase6_attachments/attachment_export_dialog.h"
#include "phase6_attachments/journal_attachments.h"

namespace vt::attachments {
namespace {

// Runs `work(config, db, access)` under the store lock with the signed-in
// user's context; error kinds become their German texts.
template <class Work>
auto with_store(AppState& state, Work work)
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

std::expected<Json, std::string> import_or_append(AppState& state, const ImportLocalJournalAttachmentCommand& request,
                                                  bool after_posting) {
  return with_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                               const AccessContext& access) -> Result<Json> {
    auto stored = store_journal_attachment(config, db, access, request.journal_entry_id, request.original_file_name,
                                           request.bytes, after_posting);
    if (!stored) return std::unexpected(stored.error());
    auto committed = commit_journal_attachment(config, db, access, stored->attachment_id, after_posting);
    if (!committed) {
      // An answered error leaves no receipt behind to reappear at the next start.
      (void)take_back_journal_attachment(config.root, db, access.tenant_id, stored->attachment_id, stored->blob_id);
      return std::unexpected(committed.error());
    }
    return Json(attachment_summary_json(summarize_journal_attachment(*committed)));
  });
}

}  // namespace

std::expected<Json, std::string> import_local_journal_attachment(AppState& state,
                                                                 ImportLocalJournalAttachmentCommand request) {
  return import_or_append(state, request, false);
}

std::expected<Json, std::string> append_local_final_journal_attachment(AppState& state,
                                                                       ImportLocalJournalAttachmentCommand request) {
  return import_or_append(state, request, true);
}

std::expected<Json, std::string> list_local_journal_attachments(AppState& state, LocalJournalAttachmentsCommand request) {
  return with_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                               const AccessContext& access) -> Result<Json> {
    auto list = list_journal_attachments(config, db, access, request.journal_entry_id);
    if (!list) return std::unexpected(list.error());
    Json out = Json::array();
    for (const auto& s : *list) out.push_back(attachment_summary_json(s));
    return out;
  });
}

std::expected<Json, std::string> read_local_journal_attachment(AppState& state,
                                                               ReadLocalJournalAttachmentCommand request) {
  return with_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                               const AccessContext& access) -> Result<Json> {
    auto plain = read_journal_attachment(config, db, access, request.journal_entry_id, request.attachment_id);
    if (!plain) return std::unexpected(plain.error());
    // Written as a byte list without a node per byte.
    return Json::binary(std::move(*plain));
  });
}

std::expected<bool, std::string> export_local_journal_attachment(AppHandle& app, AppState& state,
                                                                 ReadLocalJournalAttachmentCommand request) {
  // The dialog waits for the user: never while the store lock is held.
  auto chosen = choose_attachment_export_path(app);
  if (!chosen) return std::unexpected(chosen.error());
  if (!*chosen) return false;
  return with_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                               const AccessContext& access) -> Result<bool> {
    auto done = export_journal_attachment(config, db, access, request.journal_entry_id, request.attachment_id, **chosen);
    if (!done) return std::unexpected(done.error());
    return true;
  });
}

std::expected<std::monostate, std::string> remove_local_journal_draft_attachment(
    AppState& state, ReadLocalJournalAttachmentCommand request) {
  return with_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                               const AccessContext& access) -> Result<std::monostate> {
    auto done = request_journal_attachment_removal(config, db, access, request.journal_entry_id, request.attachment_id);
    if (!done) return std::unexpected(done.error());
    return std::monostate{};
  });
}

void register_journal_attachment_commands(CommandRegistry& registry) {
  registry.add("import_local_journal_attachment",
               state_command<ImportLocalJournalAttachmentCommand>({"request"}, import_local_journal_attachment));
  registry.add("append_local_final_journal_attachment",
               state_command<ImportLocalJournalAttachmentCommand>({"request"}, append_local_final_journal_attachment));
  registry.add("list_local_journal_attachments",
               state_command<LocalJournalAttachmentsCommand>({"request"}, list_local_journal_attachments));
  registry.add("read_local_journal_attachment",
               state_command<ReadLocalJournalAttachmentCommand>({"request"}, read_local_journal_attachment));
  registry.add("export_local_journal_attachment",
               app_state_command<ReadLocalJournalAttachmentCommand>({"request"}, export_local_journal_attachment));
  registry.add("remove_local_journal_draft_attachment",
               state_command<ReadLocalJournalAttachmentCommand>({"request"}, remove_local_journal_draft_attachment));
}

}  // namespace vt::attachments
