#include "phase6_attachments/creditor_attachment_commands.h"

#include "commands/store_command.h"
#include "creditor_records/creditor_documents.h"
#include "phase6_attachments/attachment_export_dialog.h"
#include "phase6_attachments/creditor_attachment_read.h"
#include "phase6_attachments/creditor_attachments.h"

namespace vt::attachments {
namespace {

// The receipt commands need the signed-in user alone; the receipt store
// tests the permission each operation needs.
constexpr const Requirement& kReceipts = requirement::kSignedIn;

AttachmentStoreConfig store_config(const Session& session) { return configure_attachment_store(session.store.data_dir); }

Outcome<Json> import_local_creditor_attachment(Session& session, ImportLocalCreditorAttachmentCommand request) {
  const auto config = store_config(session);
  auto stored = store_creditor_attachment(config, session.db(), session.access, request.document_id,
                                          request.original_file_name, request.bytes);
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto committed = commit_creditor_attachment(config, session.db(), session.access, stored->attachment_id);
  if (!committed) return std::unexpected(std::move(committed.error()));
  return Json(attachment_summary_json(summarize_creditor_attachment(*committed)));
}

Outcome<Json> list_local_creditor_attachments(Session& session, LocalCreditorDocumentActionCommand request) {
  auto list = list_creditor_attachments(store_config(session), session.db(), session.access, request.document_id);
  if (!list) return std::unexpected(std::move(list.error()));
  Json out = Json::array();
  for (const auto& s : *list) out.push_back(attachment_summary_json(s));
  return out;
}

Outcome<Json> read_local_creditor_attachment(Session& session, ReadLocalCreditorAttachmentCommand request) {
  auto plain = read_creditor_attachment(store_config(session), session.db(), session.access, request.document_id,
                                        request.attachment_id);
  if (!plain) return std::unexpected(std::move(plain.error()));
  // Written as a byte list without a node per byte.
  return Json::binary(std::move(*plain));
}

Outcome<std::monostate> remove_local_creditor_draft_attachment(Session& session,
                                                              ReadLocalCreditorAttachmentCommand request) {
  auto done = request_creditor_attachment_removal(store_config(session), session.db(), session.access,
                                                  request.document_id, request.attachment_id);
  if (!done) return std::unexpected(std::move(done.error()));
  return std::monostate{};
}

std::expected<bool, Failure> export_local_creditor_attachment(AppHandle& app, AppState& state,
                                                              ExportLocalCreditorAttachmentCommand request) {
  // The dialog waits for the user: never while the store lock is held.
  auto chosen = choose_attachment_export_path(app);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (!*chosen) return false;
  return with_session(state, kReceipts, [&](Session& session) -> Outcome<bool> {
    auto done = export_creditor_attachment(store_config(session), session.db(), session.access, request.document_id,
                                           request.attachment_id, **chosen);
    if (!done) return std::unexpected(std::move(done.error()));
    return true;
  });
}

}  // namespace

void register_creditor_attachment_commands(CommandRegistry& r) {
  r.add("import_local_creditor_attachment",
        store_command<ImportLocalCreditorAttachmentCommand>(kReceipts, import_local_creditor_attachment));
  r.add("list_local_creditor_attachments",
        store_command<LocalCreditorDocumentActionCommand>(kReceipts, list_local_creditor_attachments));
  r.add("read_local_creditor_attachment",
        store_command<ReadLocalCreditorAttachmentCommand>(kReceipts, read_local_creditor_attachment));
  r.add("remove_local_creditor_draft_attachment",
        store_command<ReadLocalCreditorAttachmentCommand>(kReceipts, remove_local_creditor_draft_attachment));
  r.add("export_local_creditor_attachment",
        app_state_command<ExportLocalCreditorAttachmentCommand>({"request"}, export_local_creditor_attachment));
}

}  // namespace vt::attachments
