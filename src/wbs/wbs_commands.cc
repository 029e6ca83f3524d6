#include "wbs/wbs_commands.h"

#include "commands/store_command.h"
#include "journal/journal_arguments.h"
#include "wbs/wbs_invoice_reversal.h"

namespace vt {

namespace {

constexpr Requirement kReversal =
    requirement::kTenantRead.permission(PermissionRule::Book, kReversalNotAllowedText).named("reversal");

Outcome<WbsInvoiceReversalDependencies> get_local_wbs_invoice_reversal_dependencies(Session& session,
                                                                                    LocalJournalActionInput request) {
  auto ids = list_wbs_invoice_payment_entries(session.db(), session.tenant_id(), request.entry_id);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return WbsInvoiceReversalDependencies{std::move(*ids)};
}

}  // namespace

void register_wbs_commands(CommandRegistry& registry) {
  registry.add("get_local_wbs_invoice_reversal_dependencies",
               store_command<LocalJournalActionInput>(kReversal, get_local_wbs_invoice_reversal_dependencies));
}

}  // namespace vt
