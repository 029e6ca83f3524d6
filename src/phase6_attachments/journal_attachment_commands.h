// The six journal receipt commands of the web interface, their requests and
// their bodies. Each body holds the store lock for its whole run; the export
// shows its save dialog before taking it.
#pragma once

#include <expected>
#include <string>
#include <variant>

#include "commands/command.h"
#include "shared/decode.h"
#include "commands/app_state.h"
#include "shared/bytes.h"

namespace vt::attachments {

struct ImportLocalJournalAttachmentCommand {
  std::string journal_entry_id;
  std::string original_file_name;
  Bytes bytes;
  static constexpr auto decoding() {
    return decode::record<ImportLocalJournalAttachmentCommand>(
        "ImportLocalJournalAttachmentCommand", decode::UnknownKeys::Reject,
        decode::field("journalEntryId", &ImportLocalJournalAttachmentCommand::journal_entry_id),
        decode::field("originalFileName", &ImportLocalJournalAttachmentCommand::original_file_name),
        decode::field("bytes", &ImportLocalJournalAttachmentCommand::bytes));
  }
};

struct LocalJournalAttachmentsCommand {
  std::string journal_entry_id;
  static constexpr auto decoding() {
    return decode::record<LocalJournalAttachmentsCommand>(
        "LocalJournalAttachmentsCommand", decode::UnknownKeys::Reject,
        decode::field("journalEntryId", &LocalJournalAttachmentsCommand::journal_entry_id));
  }
};

struct ReadLocalJournalAttachmentCommand {
  std::string journal_entry_id;
  std::string attachment_id;
  static constexpr auto decoding() {
    return decode::record<ReadLocalJournalAttachmentCommand>(
        "ReadLocalJournalAttachmentCommand", decode::UnknownKeys::Reject,
        decode::field("journalEntryId", &ReadLocalJournalAttachmentCommand::journal_entry_id),
        decode::field("attachmentId", &ReadLocalJournalAttachmentCommand::attachment_id));
  }
};

std::expected<Json, std::string> import_local_journal_attachment(AppState& state,
                                                                 ImportLocalJournalAttachmentCommand request);
std::expected<Json, std::string> append_local_final_journal_attachment(AppState& state,
                                                                       ImportLocalJournalAttachmentCommand request);
std::expected<Json, std::string> list_local_journal_attachments(AppState& state, LocalJournalAttachmentsCommand request);
std::expected<Json, std::string> read_local_journal_attachment(AppState& state,
                                                               ReadLocalJournalAttachmentCommand request);
std::expected<bool, std::string> export_local_journal_attachment(AppHandle& app, AppState& state,
                                                                 ReadLocalJournalAttachmentCommand request);
std::expected<std::monostate, std::string> remove_local_journal_draft_attachment(
    AppState& state, ReadLocalJournalAttachmentCommand request);

void register_journal_attachment_commands(CommandRegistry& registry);

}  // namespace vt::attachments
