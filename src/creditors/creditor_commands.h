// The creditor commands of the supplier management, the drafts list, the
// document read, the draft deletion and the receipt owners list, with their
// argument records. Each runs as a guarded store command.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "commands/command.h"
#include "shared/decode.h"
#include "creditor_records/creditor_documents.h"
#include "creditors/creditor_drafts.h"
#include "creditor_records/supplier_contacts.h"
#include "shared/failure.h"

namespace vt {

struct UpdateLocalSupplierContactCommand {
  std::string contact_id;
  std::string display_name;
  static constexpr auto decoding() {
    return decode::record<UpdateLocalSupplierContactCommand>(
        "UpdateLocalSupplierContactCommand", decode::UnknownKeys::Reject,
        decode::field("contactId", &UpdateLocalSupplierContactCommand::contact_id),
        decode::field("displayName", &UpdateLocalSupplierContactCommand::display_name));
  }
};

struct SupplierContactIdCommand {
  std::string contact_id;
  static constexpr auto decoding() {
    return decode::record<SupplierContactIdCommand>("SupplierContactIdCommand", decode::UnknownKeys::Reject,
                                                    decode::field("contactId", &SupplierContactIdCommand::contact_id));
  }
};

struct CreateLocalContactRequest {
  std::string display_name;
  std::vector<std::string> roles;
  static constexpr auto decoding() {
    return decode::record<CreateLocalContactRequest>(
        "CreateLocalContactRequest", decode::UnknownKeys::Reject,
        decode::field("displayName", &CreateLocalContactRequest::display_name),
        decode::field("roles", &CreateLocalContactRequest::roles));
  }
};

// The interface nests the contact under a second key `request`.
struct CreateLocalCreditorContactCommand {
  CreateLocalContactRequest request;
  static constexpr auto decoding() {
    return decode::record<CreateLocalCreditorContactCommand>(
        "CreateLocalCreditorContactCommand", decode::UnknownKeys::Reject,
        decode::field("request", &CreateLocalCreditorContactCommand::request));
  }
};

// The argument `request` of a call read as LocalCreditorDocumentActionCommand,
// or the command layer's invalid-arguments text.
Outcome<LocalCreditorDocumentActionCommand> read_creditor_document_action_request(const Invocation& call);

// Registers the ten commands.
void register_creditor_document_commands(CommandRegistry& registry);

}  // namespace vt
