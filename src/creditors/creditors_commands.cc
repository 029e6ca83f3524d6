#include "creditors/creditors_commands.h"

#include "creditors/creditors_profile.h"
#include "commands/store_command.h"
#include "creditors/creditor_commands.h"
#include "creditors/creditor_lifecycle_commands.h"
#include "creditors/supplier_invoice_commands.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/accounting_method.h"
#include "shared/storage_cause_answer.h"

namespace vt {

namespace {

Outcome<LocalCreditorsProfile> get_local_creditors_profile(Session& session) {
  auto year = load_active_fiscal_year(session.db(), session.tenant_id());
  if (!year) return std::unexpected(std::move(year.error()));
  if (!*year) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  auto method = read_fiscal_year_accounting_method(session.db(), session.tenant_id(), (*year)->fiscal_year_id);
  if (!method) return std::unexpected(std::move(method.error()));
  return LocalCreditorsProfile{session.tenant_id(), (*year)->fiscal_year_id, method->text()};
}

}  // namespace

void register_creditor_commands(CommandRegistry& registry) {
  registry.add("get_local_creditors_profile", store_command<>(requirement::kAccountingRead, naming_storage_cause(get_local_creditors_profile)));
  register_creditor_document_commands(registry);
  register_supplier_invoice_commands(registry);
  register_creditor_lifecycle_commands(registry);
}

}  // namespace vt
