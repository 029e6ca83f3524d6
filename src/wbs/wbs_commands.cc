#include "wbs/wbs_commands.h"

#include "commands/store_command.h"
#include "journal/journal_arguments.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_connection.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_invoice_reversal.h"

namespace vt {

namespace {

constexpr Requirement kReversal =
    requirement::kTenantRead.permission(PermissionRule::Book, kReversalNotAllowedText).named("reversal");

// The WBS access guard: the accounting read rule (read or review).
constexpr const Requirement& kWbsAccess = requirement::kAccountingRead;
// Saving a connection: the guard, then review itself.
constexpr const Requirement& kWbsConnectionSave = requirement::kAccountingReview;

Outcome<WbsInvoiceReversalDependencies> get_local_wbs_invoice_reversal_dependencies(Session& session,
                                                                                    LocalJournalActionInput request) {
  auto ids = list_wbs_invoice_payment_entries(session.db(), session.tenant_id(), request.entry_id);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return WbsInvoiceReversalDependencies{std::move(*ids)};
}

Outcome<WbsConnectionStatus> save_local_wbs_connection(Session& session, SaveLocalWbsConnectionCommand request) {
  // The decoded texts go into wiped buffers at once; blanks are refused
  // before any request.
  auto credentials = build_wbs_credentials(request.company_id, request.app_key, request.app_secret, request.username,
                                           request.password);
  for (std::string* field :
       {&request.company_id, &request.app_key, &request.app_secret, &request.username, &request.password}) {
    wipe_string(*field);
  }
  if (!credentials) return std::unexpected(Failure::refused(kWbsFieldsIncompleteText));
  auto client = build_wbs_client();
  if (!client) return std::unexpected(Failure::refused(kWbsLocalStorageFailedText));
  auto saved = save_wbs_credentials(session.db(), session.tenant_id(), session.user_id(), *client,
                                    std::move(*credentials));
  if (!saved) return std::unexpected(Failure::refused(wbs_error_user_text(saved.error())));
  auto status = load_wbs_connection_status(session.db(), session.tenant_id());
  if (!status) return std::unexpected(Failure::refused(kWbsStatusUnavailableText));
  return std::move(*status);
}

Outcome<WbsConnectionStatus> get_local_wbs_connection_status(Session& session) {
  auto status = load_wbs_connection_status(session.db(), session.tenant_id());
  if (!status) return std::unexpected(Failure::refused(kWbsStatusUnavailableText));
  return std::move(*status);
}

}  // namespace

void register_wbs_commands(CommandRegistry& registry) {
  registry.add("get_local_wbs_invoice_reversal_dependencies",
               store_command<LocalJournalActionInput>(kReversal, get_local_wbs_invoice_reversal_dependencies));
  registry.add("save_local_wbs_connection",
               store_command<SaveLocalWbsConnectionCommand>(kWbsConnectionSave, save_local_wbs_connection));
  registry.add("get_local_wbs_connection_status", store_command<>(kWbsAccess, get_local_wbs_connection_status));
}

}  // namespace vt
