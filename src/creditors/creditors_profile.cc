#include "creditors/creditors_profile.h"

#include "authorization/access.h"
#include "creditors/creditor_commands.h"
#include "commands/accounting_error.h"
#include "fiscal_years/fiscal_year.h"
#include "main/app_state.h"
#include "tenant/accounting_method.h"

namespace vt {

void to_json(Json& j, const LocalCreditorsProfile& profile) {
  j = Json::object();
  j["tenantId"] = profile.tenant_id;
  j["fiscalYearId"] = profile.fiscal_year_id;
  j["method"] = profile.method ? Json(*profile.method) : Json(nullptr);
}

std::expected<LocalCreditorsProfile, std::string> get_local_creditors_profile(AppState& state) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto& db = (*store)->db;
  auto access = load_access_context(db);
  if (!access) return std::unexpected(std::move(access.error()));
  if (auto allowed = check_accounting_permission(*access, "read"); !allowed)
    return std::unexpected(accounting_error_text(allowed.error()));
  auto year = load_active_fiscal_year(db, access->tenant_id);
  if (!year) return std::unexpected(std::move(year.error()));
  if (!*year) return std::unexpected(accounting_error_text(AccountingError::FiscalYearAssignmentRequired));
  auto method = read_fiscal_year_accounting_method(db, access->tenant_id, (*year)->fiscal_year_id);
  if (!method) return std::unexpected(std::move(method.error()));
  return LocalCreditorsProfile{access->tenant_id, (*year)->fiscal_year_id, method->text()};
}

void register_creditor_commands(CommandRegistry& registry) {
  registry.add("get_local_creditors_profile", state_command<>({}, get_local_creditors_profile));
  register_creditor_document_commands(registry);
}

}  // namespace vt
