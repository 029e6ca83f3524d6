#include "creditors/creditor_commands.h"

#include <utility>

#include "authorization/requirements.h"
#include "commands/app_state.h"
#include "commands/store_command.h"
#include "phase6_attachments/creditor_attachment_cleanup.h"
#include "shared/storage_cause_answer.h"

namespace vt {
namespace {

// The changes test "book" (met by book or review) in their domain code,
// after this read rule.
constexpr Requirement kCreditorChange = requirement::kAccountingRead.named("creditor change");

Outcome<std::monostate> done(Outcome<void> result) {
  if (!result) return std::unexpected(result.error());
  return std::monostate{};
}

Outcome<std::vector<FinalizedAttachmentOwner>> get_local_finalized_creditor_attachment_owners(Session& session) {
  auto owners = list_finalized_creditor_attachment_owners(session.db(), session.tenant_id(),
                                                          session.year().fiscal_year_id);
  if (!owners) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*owners);
}

Outcome<std::vector<SupplierContact>> get_local_supplier_contacts(Session& session) {
  return list_active_supplier_contacts(session.db(), session.access);
}

Outcome<std::vector<SupplierManagementRow>> get_local_supplier_management(Session& session) {
  return list_supplier_management(session.db(), session.access);
}

Outcome<SupplierManagementRow> update_local_supplier_contact(Session& session,
                                                             UpdateLocalSupplierContactCommand request) {
  return rename_supplier_contact(session.db(), session.access, request.contact_id, request.display_name);
}

Outcome<SupplierManagementRow> archive_local_supplier_contact(Session& session, SupplierContactIdCommand request) {
  return archive_supplier_contact(session.db(), session.access, request.contact_id);
}

Outcome<std::monostate> delete_unused_local_supplier_contact(Session& session, SupplierContactIdCommand request) {
  return done(delete_unused_supplier_contact(session.db(), session.access, request.contact_id));
}

Outcome<std::vector<CreditorDraftSummary>> get_local_creditor_drafts(Session& session) {
  return list_creditor_drafts(session.db(), session.tenant_id(), session.year().fiscal_year_id);
}

Outcome<std::monostate> delete_local_creditor_draft(Session& session, LocalCreditorDocumentActionCommand request) {
  if (auto ok = guarded_delete_creditor_draft(session.db(), session.access, request.document_id); !ok)
    return std::unexpected(ok.error());
  // The draft is gone; its receipts' files and rows follow. What a failure
  // here leaves queued the next start's sweep finishes.
  const auto config = attachments::configure_attachment_store(session.store.data_dir);
  return done(attachments::check_creditor_attachment_owner(config, session.db(), session.access, request.document_id));
}

Outcome<CreditorDocument> get_local_creditor_document(Session& session, LocalCreditorDocumentActionCommand request) {
  auto document = require_creditor_document_access(session.db(), session.access, request.document_id);
  if (!document) return std::unexpected(document.error());
  if (!*document) return std::unexpected(AccountingError::CrossTenantReference);
  return std::move(**document);
}

Outcome<CreatedContact> create_local_creditor_contact(Session& session, CreateLocalCreditorContactCommand request) {
  return create_creditor_contact(session.db(), session.access, request.request.display_name, request.request.roles);
}

}  // namespace

Outcome<LocalCreditorDocumentActionCommand> read_creditor_document_action_request(const Invocation& call) {
  return read_argument<LocalCreditorDocumentActionCommand>(call, "request");
}

void register_creditor_document_commands(CommandRegistry& registry) {
  using requirement::kAccountingRead;
  using requirement::kReceiptsRead;
  registry.add("get_local_finalized_creditor_attachment_owners",
               store_command<>(kReceiptsRead, naming_storage_cause(get_local_finalized_creditor_attachment_owners)));
  registry.add("get_local_supplier_contacts", store_command<>(kAccountingRead, naming_storage_cause(get_local_supplier_contacts)));
  registry.add("get_local_supplier_management", store_command<>(kAccountingRead, naming_storage_cause(get_local_supplier_management)));
  registry.add("update_local_supplier_contact",
               store_command<UpdateLocalSupplierContactCommand>(kCreditorChange, naming_storage_cause(update_local_supplier_contact)));
  registry.add("archive_local_supplier_contact",
               store_command<SupplierContactIdCommand>(kCreditorChange, naming_storage_cause(archive_local_supplier_contact)));
  registry.add("delete_unused_local_supplier_contact",
               store_command<SupplierContactIdCommand>(kCreditorChange, naming_storage_cause(delete_unused_local_supplier_contact)));
  registry.add("get_local_creditor_drafts", store_command<>(kReceiptsRead, naming_storage_cause(get_local_creditor_drafts)));
  registry.add("delete_local_creditor_draft",
               store_command<LocalCreditorDocumentActionCommand>(kCreditorChange, naming_storage_cause(delete_local_creditor_draft)));
  registry.add("get_local_creditor_document",
               store_command<LocalCreditorDocumentActionCommand>(kAccountingRead, naming_storage_cause(get_local_creditor_document)));
  registry.add("create_local_creditor_contact",
               store_command<CreateLocalCreditorContactCommand>(kCreditorChange, naming_storage_cause(create_local_creditor_contact)));
}

}  // namespace vt
