#include "phase6_attachments/creditor_attachment_commands.h"

#include "creditors/creditor_documents.h"
#include "phase6_attachments/attachment_commands_common.h"
#include "phase6_attachments/attachment_export_dialog.h"
#include "phase6_attachments/creditor_attachment_read.h"
#include "phase6_attachments/creditor_attachments.h"

namespace vt::attachments {

std::expected<Json, std::string> import_local_creditor_attachment(AppState& state,
                                                                  ImportLocalCreditorAttachmentCommand request) {
  return with_attachment_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                                          const AccessContext& access) -> Result<Json> {
    auto stored = store_creditor_attachment(config, db, access, request.document_id, request.original_file_name,
                                            request.bytes);
    if (!stored) return std::unexpected(stored.error());
    auto committed = commit_creditor_attachment(config, db, access, stored->attachment_id);
    if (!committed) return std::unexpected(committed.error());
    return Json(attachment_summary_json(summarize_creditor_attachment(*committed)));
  });
}

std::expected<Json, std::string> list_local_creditor_attachments(AppState& state, std::string document_id) {
  return with_attachment_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                                          const AccessContext& access) -> Result<Json> {
    auto list = list_creditor_attachments(config, db, access, document_id);
    if (!list) return std::unexpected(list.error());
    Json out = Json::array();
    for (const auto& s : *list) out.push_back(attachment_summary_json(s));
    return out;
  });
}

std::expected<Json, std::string> read_local_creditor_attachment(AppState& state,
                                                                ReadLocalCreditorAttachmentCommand request) {
  return with_attachment_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                                          const AccessContext& access) -> Result<Json> {
    auto plain = read_creditor_attachment(config, db, access, request.document_id, request.attachment_id);
    if (!plain) return std::unexpected(plain.error());
    // Written as a byte list without a node per byte.
    return Json::binary(std::move(*plain));
  });
}

std::expected<std::monostate, std::string> remove_local_creditor_draft_attachment(
    AppState& state, ReadLocalCreditorAttachmentCommand request) {
  return with_attachment_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                                          const AccessContext& access) -> Result<std::monostate> {
    auto done = request_creditor_attachment_removal(config, db, access, request.document_id, request.attachment_id);
    if (!done) return std::unexpected(done.error());
    return std::monostate{};
  });
}

std::expected<bool, std::string> export_local_creditor_attachment(AppHandle& app, AppState& state,
                                                                  ExportLocalCreditorAttachmentCommand request) {
  // The dialog waits for the user: never while the store lock is held.
  auto chosen = choose_attachment_export_path(app);
  if (!chosen) return std::unexpected(chosen.error());
  if (!*chosen) return false;
  return with_attachment_store(state, [&](const AttachmentStoreConfig& config, sql::Connection& db,
                                          const AccessContext& access) -> Result<bool> {
    auto done = export_creditor_attachment(config, db, access, request.document_id, request.attachment_id, **chosen);
    if (!done) return std::unexpected(done.error());
    return true;
  });
}

void register_creditor_attachment_commands(CommandRegistry& registry) {
  registry.add("import_local_creditor_attachment",
               state_command<ImportLocalCreditorAttachmentCommand>({"request"}, import_local_creditor_attachment));
  registry.add("list_local_creditor_attachments",
               state_command<LocalCreditorDocumentActionCommand>(
                   {"request"}, [](AppState& state, LocalCreditorDocumentActionCommand request) {
                     return list_local_creditor_attachments(state, std::move(request.document_id));
                   }));
  registry.add("read_local_creditor_attachment",
               state_command<ReadLocalCreditorAttachmentCommand>({"request"}, read_local_creditor_attachment));
  registry.add("remove_local_creditor_draft_attachment",
               state_command<ReadLocalCreditorAttachmentCommand>({"request"}, remove_local_creditor_draft_attachment));
  registry.add("export_local_creditor_attachment",
               app_state_command<ExportLocalCreditorAttachmentCommand>({"request"}, export_local_creditor_attachment));
}

}  // namespace vt::attachments
