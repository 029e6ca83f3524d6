// The five creditor receipt commands of the web interface, their requests and
// their registration. Each holds the store lock for its whole run; the export
// shows its save dialog before taking it.
#pragma once

#include <string>

#include "commands/command.h"
#include "shared/decode.h"
#include "commands/app_state.h"
#include "shared/bytes.h"

namespace vt::attachments {

struct ImportLocalCreditorAttachmentCommand {
  std::string document_id;
  std::string original_file_name;
  Bytes bytes;
  static constexpr auto decoding() {
    return decode::record<ImportLocalCreditorAttachmentCommand>(
        "ImportLocalCreditorAttachmentCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &ImportLocalCreditorAttachmentCommand::document_id),
        decode::field("originalFileName", &ImportLocalCreditorAttachmentCommand::original_file_name),
        decode::field("bytes", &ImportLocalCreditorAttachmentCommand::bytes));
  }
};

struct ReadLocalCreditorAttachmentCommand {
  std::string document_id;
  std::string attachment_id;
  static constexpr auto decoding() {
    return decode::record<ReadLocalCreditorAttachmentCommand>(
        "ReadLocalCreditorAttachmentCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &ReadLocalCreditorAttachmentCommand::document_id),
        decode::field("attachmentId", &ReadLocalCreditorAttachmentCommand::attachment_id));
  }
};

struct ExportLocalCreditorAttachmentCommand {
  std::string document_id;
  std::string attachment_id;
  static constexpr auto decoding() {
    return decode::record<ExportLocalCreditorAttachmentCommand>(
        "ExportLocalCreditorAttachmentCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &ExportLocalCreditorAttachmentCommand::document_id),
        decode::field("attachmentId", &ExportLocalCreditorAttachmentCommand::attachment_id));
  }
};

void register_creditor_attachment_commands(CommandRegistry& registry);

}  // namespace vt::attachments
