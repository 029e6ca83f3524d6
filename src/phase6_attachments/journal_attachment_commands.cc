#include "phase6_attachments/journal_attachment_commands.h"

#include "commands/store_command.h"
#include "phase6_attachments/attachment_export_dialog.h"
#include "phase6_attachments/attachment_error_text.h"
#include "phase6_attachments/journal_attachments.h"

namespace vt::attachments {
namespace {

// The receipt commands need the signed-in user alone; the receipt store
// tests the permission each operation needs.
constexpr const Requirement& kReceipts = requirement::kSignedIn;

AttachmentStoreConfig store_config(const Session& session) { return configure_attachment_store(session.store.data_dir); }

// A storage failure of a receipt body names the cause its own step noted (a
// full disk, a read-only folder, ...).
template <class T>
Outcome<T> receipt_answer(Outcome<T> result) {
  if (!result) return std::unexpected(attachment_answer(std::move(result.error())));
  return result;
}

template <class Request, class Body>
auto receipt_command(Body body) {
  return [body](Session& session, Request request) {
    begin_storage_step();
    return receipt_answer(body(session, std::move(request)));
  };
}

Outcome<Json> import_or_append(Session& session, const ImportLocalJournalAttachmentCommand& request, bool after_posting) {
  const auto config = store_config(session);
  auto stored = store_journal_attachment(config, session.db(), session.access, request.journal_entry_id,
                                         request.original_file_name, request.bytes, after_posting);
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto committed = commit_journal_attachment(config, session.db(), session.access, stored->attachment_id, after_posting);
  if (!committed) {
    // An answered error leaves no receipt behind to reappear at the next start.
    (void)take_back_journal_attachment(config.root, session.db(), session.access.tenant_id, stored->attachment_id,
                                       stored->blob_id);
    return std::unexpected(std::move(committed.error()));
  }
  return Json(attachment_summary_json(summarize_journal_attachment(*committed)));
}

Outcome<Json> import_local_journal_attachment(Session& session, ImportLocalJournalAttachmentCommand request) {
  return import_or_append(session, request, false);
}

Outcome<Json> append_local_final_journal_attachment(Session& session, ImportLocalJournalAttachmentCommand request) {
  return import_or_append(session, request, true);
}

Outcome<Json> list_local_journal_attachments(Session& session, LocalJournalAttachmentsCommand request) {
  auto list = list_journal_attachments(store_config(session), session.db(), session.access, request.journal_entry_id);
  if (!list) return std::unexpected(std::move(list.error()));
  Json out = Json::array();
  for (const auto& s : *list) out.push_back(attachment_summary_json(s));
  return out;
}

Outcome<Json> read_local_journal_attachment(Session& session, ReadLocalJournalAttachmentCommand request) {
  auto plain = read_journal_attachment(store_config(session), session.db(), session.access, request.journal_entry_id,
                                       request.attachment_id);
  if (!plain) return std::unexpected(std::move(plain.error()));
  // Written as a byte list without a node per byte.
  return Json::binary(std::move(*plain));
}

std::expected<bool, Failure> export_local_journal_attachment(AppHandle& app, AppState& state,
                                                             ReadLocalJournalAttachmentCommand request) {
  // The dialog waits for the user: never while the store lock is held.
  auto chosen = choose_attachment_export_path(app);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (!*chosen) return false;
  return with_session(state, kReceipts, [&](Session& session) -> std::expected<bool, Failure> {
    begin_storage_step();
    auto done = export_journal_attachment(store_config(session), session.db(), session.access, request.journal_entry_id,
                                          request.attachment_id, **chosen);
    if (!done) return std::unexpected(attachment_answer(std::move(done.error())));
    return true;
  });
}

Outcome<std::monostate> remove_local_journal_draft_attachment(Session& session, ReadLocalJournalAttachmentCommand request) {
  auto done = request_journal_attachment_removal(store_config(session), session.db(), session.access,
                                                 request.journal_entry_id, request.attachment_id);
  if (!done) return std::unexpected(std::move(done.error()));
  return std::monostate{};
}

}  // namespace

void register_journal_attachment_commands(CommandRegistry& r) {
  r.add("import_local_journal_attachment",
        store_command<ImportLocalJournalAttachmentCommand>(kReceipts, receipt_command<ImportLocalJournalAttachmentCommand>(import_local_journal_attachment)));
  r.add("append_local_final_journal_attachment",
        store_command<ImportLocalJournalAttachmentCommand>(kReceipts, receipt_command<ImportLocalJournalAttachmentCommand>(append_local_final_journal_attachment)));
  r.add("list_local_journal_attachments",
        store_command<LocalJournalAttachmentsCommand>(kReceipts, receipt_command<LocalJournalAttachmentsCommand>(list_local_journal_attachments)));
  r.add("read_local_journal_attachment",
        store_command<ReadLocalJournalAttachmentCommand>(kReceipts, receipt_command<ReadLocalJournalAttachmentCommand>(read_local_journal_attachment)));
  r.add("export_local_journal_attachment",
        app_state_command<ReadLocalJournalAttachmentCommand>({"request"}, export_local_journal_attachment));
  r.add("remove_local_journal_draft_attachment",
        store_command<ReadLocalJournalAttachmentCommand>(kReceipts, receipt_command<ReadLocalJournalAttachmentCommand>(remove_local_journal_draft_attachment)));
}

}  // namespace vt::attachments
