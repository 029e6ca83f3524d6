#include "creditors/creditors_profile.h"

#include "commands/store_command.h"
#include "fiscal_years/fiscal_year.h"
#include "tenant/accounting_method.h"

namespace vt {

void to_json(Json& j, const LocalCreditorsProfile& profile) {
  j = Json::object();
  j["tenantId"] = profile.tenant_id;
  j["fiscalYearId"] = profile.fiscal_year_id;
  j["method"] = profile.method ? Json(*profile.method) : Json(nullptr);
}

namespace {

std::expected<LocalCreditorsProfile, Failure> get_local_creditors_profile(Session& session) {
  auto year = load_active_fiscal_year(session.db(), session.tenant_id());
  if (!year) return std::unexpected(std::move(year.error()));
  if (!*year) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  auto method = read_fiscal_year_accounting_method(session.db(), session.tenant_id(), (*year)->fiscal_year_id);
  if (!method) return std::unexpected(std::move(method.error()));
  return LocalCreditorsProfile{session.tenant_id(), (*year)->fiscal_year_id, method->text()};
}

}  // namespace

void register_creditor_commands(CommandRegistry& registry) {
  registry.add("get_local_creditors_profile", store_command<>(requirement::kAccountingRead, get_local_creditors_profile));
}

}  // namespace vt
