// The six journal receipt commands of the web interface, their requests and
// their registration. Each holds the store lock for its whole run; the export
// shows its save dialog before taking it.
#pragma once

#include <string>

#include "commands/command.h"
#include "shared/decode.h"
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

void register_journal_attachment_commands(CommandRegistry& registry);

}  // namespace vt::attachments
