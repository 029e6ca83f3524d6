// The creditor commands of the supplier management, the drafts list, the
// document read, the draft deletion and the receipt owners list. Each body
// holds the store lock for its whole run and answers its record or the
// German text of its refusal.
#pragma once

#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "commands/command.h"
#include "shared/decode.h"
#include "creditors/creditor_documents.h"
#include "creditors/creditor_drafts.h"
#include "creditors/supplier_contacts.h"

namespace vt {

struct AppState;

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

std::expected<std::vector<FinalizedAttachmentOwner>, std::string> get_local_finalized_creditor_attachment_owners(
    AppState& state);
std::expected<std::vector<SupplierContact>, std::string> get_local_supplier_contacts(AppState& state);
std::expected<std::vector<SupplierManagementRow>, std::string> get_local_supplier_management(AppState& state);
std::expected<SupplierManagementRow, std::string> update_local_supplier_contact(AppState& state,
                                                                                UpdateLocalSupplierContactCommand request);
std::expected<SupplierManagementRow, std::string> archive_local_supplier_contact(AppState& state,
                                                                                 SupplierContactIdCommand request);
std::expected<std::monostate, std::string> delete_unused_local_supplier_contact(AppState& state,
                                                                                SupplierContactIdCommand request);
std::expected<std::vector<CreditorDraftSummary>, std::string> get_local_creditor_drafts(AppState& state);
std::expected<std::monostate, std::string> delete_local_creditor_draft(AppState& state,
                                                                       LocalCreditorDocumentActionCommand request);
std::expected<CreditorDocument, std::string> get_local_creditor_document(AppState& state,
                                                                         LocalCreditorDocumentActionCommand request);
std::expected<CreatedContact, std::string> create_local_creditor_contact(AppState& state,
                                                                         CreateLocalCreditorContactCommand request);

// Registers the commands above.
void register_creditor_document_commands(CommandRegistry& registry);

}  // namespace vt
