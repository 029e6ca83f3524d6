// The five creditor receipt commands of the web interface, their requests and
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

std::expected<Json, std::string> import_local_creditor_attachment(AppState& state,
                                                                  ImportLocalCreditorAttachmentCommand request);
std::expected<Json, std::string> list_local_creditor_attachments(AppState& state, std::string document_id);
std::expected<Json, std::string> read_local_creditor_attachment(AppState& state,
                                                                ReadLocalCreditorAttachmentCommand request);
std::expected<std::monostate, std::string> remove_local_creditor_draft_attachment(
    AppState& state, ReadLocalCreditorAttachmentCommand request);
std::expected<bool, std::string> export_local_creditor_attachment(AppHandle& app, AppState& state,
                                                                  ExportLocalCreditorAttachmentCommand request);

void register_creditor_attachment_commands(CommandRegistry& registry);

}  // namespace vt::attachments
