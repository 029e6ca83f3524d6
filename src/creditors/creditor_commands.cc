#include "creditors/creditor_commands.h"

#include <utility>

#include "authorization/guards.h"
#include "commands/app_state.h"
#include "phase6_attachments/creditor_attachment_cleanup.h"

namespace vt {
namespace {

// Runs `work(store, access)` under the store lock with the signed-in user's
// context; a refusal kind becomes its German text.
template <class Work>
auto with_access(AppState& state, Work work)
    -> std::expected<typename std::invoke_result_t<Work, LocalStore&, const AccessContext&>::value_type, std::string> {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = load_access_context(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  auto result = work(**store, *access);
  if (!result) return std::unexpected(accounting_error_text(result.error()));
  return std::move(*result);
}

}  // namespace

std::expected<std::vector<FinalizedAttachmentOwner>, std::string> get_local_finalized_creditor_attachment_owners(
    AppState& state) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = require_receipts_read_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  auto owners = list_finalized_creditor_attachment_owners((*store)->db, access->context.tenant_id,
                                                          access->fiscal_year.fiscal_year_id);
  if (!owners) return std::unexpected(accounting_error_text(AccountingError::InvalidDoubleEntry));
  return std::move(*owners);
}

std::expected<std::vector<SupplierContact>, std::string> get_local_supplier_contacts(AppState& state) {
  return with_access(state, [](LocalStore& store, const AccessContext& access) {
    return list_active_supplier_contacts(store.db, access);
  });
}

std::expected<std::vector<SupplierManagementRow>, std::string> get_local_supplier_management(AppState& state) {
  return with_access(state, [](LocalStore& store, const AccessContext& access) {
    return list_supplier_management(store.db, access);
  });
}

std::expected<SupplierManagementRow, std::string> update_local_supplier_contact(AppState& state,
                                                                                UpdateLocalSupplierContactCommand request) {
  return with_access(state, [&](LocalStore& store, const AccessContext& access) {
    return rename_supplier_contact(store.db, access, request.contact_id, request.display_name);
  });
}

std::expected<SupplierManagementRow, std::string> archive_local_supplier_contact(AppState& state,
                                                                                 SupplierContactIdCommand request) {
  return with_access(state, [&](LocalStore& store, const AccessContext& access) {
    return archive_supplier_contact(store.db, access, request.contact_id);
  });
}

std::expected<std::monostate, std::string> delete_unused_local_supplier_contact(AppState& state,
                                                                                SupplierContactIdCommand request) {
  return with_access(state, [&](LocalStore& store,
                                const AccessContext& access) -> std::expected<std::monostate, AccountingError> {
    if (auto ok = delete_unused_supplier_contact(store.db, access, request.contact_id); !ok)
      return std::unexpected(ok.error());
    return std::monostate{};
  });
}

std::expected<std::vector<CreditorDraftSummary>, std::string> get_local_creditor_drafts(AppState& state) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = require_receipts_read_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  auto drafts = list_creditor_drafts((*store)->db, access->context.tenant_id, access->fiscal_year.fiscal_year_id);
  if (!drafts) return std::unexpected(accounting_error_text(drafts.error()));
  return std::move(*drafts);
}

std::expected<std::monostate, std::string> delete_local_creditor_draft(AppState& state,
                                                                       LocalCreditorDocumentActionCommand request) {
  return with_access(state, [&](LocalStore& store,
                                const AccessContext& access) -> std::expected<std::monostate, AccountingError> {
    if (auto ok = guarded_delete_creditor_draft(store.db, access, request.document_id); !ok)
      return std::unexpected(ok.error());
    // The draft is gone; its receipts' files and rows follow. What is left
    // after a failure here the next start's sweep finishes.
    const auto config = attachments::configure_attachment_store(store.data_dir);
    if (auto ok = attachments::check_creditor_attachment_owner(config, store.db, access, request.document_id); !ok)
      return std::unexpected(ok.error());
    return std::monostate{};
  });
}

std::expected<CreditorDocument, std::string> get_local_creditor_document(AppState& state,
                                                                         LocalCreditorDocumentActionCommand request) {
  return with_access(state, [&](LocalStore& store,
                                const AccessContext& access) -> std::expected<CreditorDocument, AccountingError> {
    auto document = require_creditor_document_access(store.db, access, request.document_id);
    if (!document) return std::unexpected(document.error());
    if (!*document) return std::unexpected(AccountingError::CrossTenantReference);
    return std::move(**document);
  });
}

std::expected<CreatedContact, std::string> create_local_creditor_contact(AppState& state,
                                                                         CreateLocalCreditorContactCommand request) {
  return with_access(state, [&](LocalStore& store, const AccessContext& access) {
    return create_creditor_contact(store.db, access, request.request.display_name, request.request.roles);
  });
}

void register_creditor_document_commands(CommandRegistry& registry) {
  registry.add("get_local_finalized_creditor_attachment_owners",
               state_command<>({}, get_local_finalized_creditor_attachment_owners));
  registry.add("get_local_supplier_contacts", state_command<>({}, get_local_supplier_contacts));
  registry.add("get_local_supplier_management", state_command<>({}, get_local_supplier_management));
  registry.add("update_local_supplier_contact",
               state_command<UpdateLocalSupplierContactCommand>({"request"}, update_local_supplier_contact));
  registry.add("archive_local_supplier_contact",
               state_command<SupplierContactIdCommand>({"request"}, archive_local_supplier_contact));
  registry.add("delete_unused_local_supplier_contact",
               state_command<SupplierContactIdCommand>({"request"}, delete_unused_local_supplier_contact));
  registry.add("get_local_creditor_drafts", state_command<>({}, get_local_creditor_drafts));
  registry.add("delete_local_creditor_draft",
               state_command<LocalCreditorDocumentActionCommand>({"request"}, delete_local_creditor_draft));
  registry.add("get_local_creditor_document",
               state_command<LocalCreditorDocumentActionCommand>({"request"}, get_local_creditor_document));
  registry.add("create_local_creditor_contact",
               state_command<CreateLocalCreditorContactCommand>({"request"}, create_local_creditor_contact));
}

}  // namespace vt
