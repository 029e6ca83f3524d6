#include "accounts/chart_commands.h"

#include "accounts/account_editing.h"
#include "accounts/account_roles.h"
#include "accounts/account_usage.h"
#include "accounts/posting_account_tests.h"
#include "accounts/starter_chart.h"
#include "authorization/requirements.h"
#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "chart_catalog_persistence/chart_adoption.h"
#include "chart_catalog_persistence/chart_options.h"
#include "commands/store_command.h"

namespace vt {
namespace {

using Answer = Outcome<Json>;

template <class T>
Json list_json(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(Json(item));
  return out;
}

// The store, the signed-in user's access and the open year of a chart
// configuration command.
struct ChartWork {
  LocalStore& store;
  const AccessContext& actor;
  const std::string& year;
};

ChartWork chart_work(Session& session) { return {session.store, session.access, session.year().fiscal_year_id}; }

Answer get_local_chart_accounts(Session& session) {
  auto accounts = list_chart_accounts(session.store, session.tenant_id());
  if (!accounts) return std::unexpected(std::move(accounts.error()));
  return list_json(*accounts);
}

Answer create_local_account(Session& session, CreateLocalAccountCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto id = create_account(session, year, r.number, r.name, r.kind);
  if (!id) return std::unexpected(std::move(id.error()));
  return Json(*id);
}

Answer update_local_account(Session& session, UpdateLocalAccountCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto done = update_account(session, year, r.account_id, r.number, r.name, r.kind, r.is_directly_bookable);
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

Answer get_local_account_usage(Session& session, AccountReferenceCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto usage = get_account_usage(session, year, r.account_id);
  if (!usage) return std::unexpected(std::move(usage.error()));
  return Json(*usage);
}

Answer delete_or_replace_local_account(Session& session, ReplaceLocalAccountCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto done = delete_or_replace_account(session, year, r.account_id, r.replacement_account_id,
                                        r.default_keys_to_replace, r.role_keys_to_remove);
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

Answer set_account_directly_bookable(Session& session, SetAccountDirectlyBookableCommand r) {
  auto [store, actor, year] = chart_work(session);
  if (!r.is_directly_bookable) {
    auto key = first_default_key_of_account(store.db, actor.tenant_id, year, r.account_id);
    if (!key) return std::unexpected(std::move(key.error()));
    if (*key) return Json(AccountChangeResult{false, *key});
  }
  auto done = set_account_direct_bookability(store.db, actor.tenant_id, year, r.account_id,
                                             r.is_directly_bookable, actor.user_id);
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(AccountChangeResult{true, std::nullopt});
}

Answer get_local_account_configuration(Session& session) {
  auto [store, actor, year] = chart_work(session);
  auto items = load_account_configuration(store.db, actor.tenant_id, year);
  if (!items) return std::unexpected(std::string(kChartLoadFailedText));
  return list_json(*items);
}

Answer assign_account_role(Session& session, AccountRoleConfigurationCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto accounts = list_chart_accounts(store, actor.tenant_id);
  if (!accounts) return std::unexpected(std::string(kChartLoadFailedText));
  const LocalAccount* account = nullptr;
  for (const auto& a : *accounts) {
    if (a.id == r.account_id) account = &a;
  }
  if (account == nullptr) return std::unexpected(Failure(AccountingError::CrossTenantReference));
  auto row = assign_role_to_account(store.db, actor.tenant_id, year, account->chart_version_id, r.account_id,
                                    r.role_key, "desktop_native_configuration", actor.user_id);
  if (!row) return std::unexpected(std::move(row.error()));
  return Json(*row);
}

Answer remove_account_role(Session& session, AccountRoleConfigurationCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto key = default_key_requiring_role(store.db, actor.tenant_id, year, r.account_id, r.role_key);
  if (!key) return std::unexpected(std::move(key.error()));
  if (*key) return Json(AccountChangeResult{false, *key});
  auto done = remove_role_from_account(store.db, actor.tenant_id, year, r.account_id, r.role_key, actor.user_id);
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(AccountChangeResult{true, std::nullopt});
}

Answer set_tenant_fiscal_year_account_default(Session& session, SetTenantFiscalYearAccountDefaultCommand r) {
  auto [store, actor, year] = chart_work(session);
  auto row = set_fiscal_year_account_default(store.db, actor.tenant_id, year, r.default_key, r.account_id,
                                             actor.user_id);
  if (!row) return std::unexpected(std::move(row.error()));
  return Json(*row);
}

Answer get_local_supplier_invoice_coding_accounts(Session& session) {
  auto accounts = list_supplier_invoice_coding_accounts(session.db(), session.tenant_id(),
                                                        session.year().fiscal_year_id);
  if (!accounts) return std::unexpected(std::move(accounts.error()));
  return list_json(*accounts);
}

Answer get_local_chart_templates(Session&) {
  return chart::to_json(chart::chart_template_summaries());
}

Answer preview_local_chart_template(Session&, chart::ChartSelection selection) {
  auto resolved = chart::resolve_chart_template(selection);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  return chart::to_json(*resolved);
}

Answer get_local_chart_provenance(Session& session) {
  auto provenance = load_chart_provenance(session.store, session.tenant_id());
  if (!provenance) return std::unexpected(std::move(provenance.error()));
  if (!*provenance) return Json(nullptr);
  return Json(**provenance);
}

Answer compare_local_chart_template(Session& session, chart::ChartSelection selection) {
  auto comparison = compare_chart_template(session.store, session.tenant_id(), selection);
  if (!comparison) return std::unexpected(std::move(comparison.error()));
  return Json(*comparison);
}

Answer adopt_local_chart_template(Session& session, chart::ChartSelection selection) {
  auto [store, actor, year] = chart_work(session);
  auto done = adopt_chart_template(session, year, selection);
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

Answer get_local_fiscal_year_chart_options(Session& session) {
  auto options = list_fiscal_year_chart_options(session.db(), session.tenant_id());
  if (!options) return std::unexpected(std::string(kChartOptionsFailedText));
  Json out = Json::array();
  for (const auto& option : *options) out.push_back(chart::to_json(option));
  return out;
}

}  // namespace

void register_chart_commands(CommandRegistry& registry) {
  registry.add("get_local_chart_accounts", store_command<>(requirement::kAccountingRead, get_local_chart_accounts));
  registry.add("create_local_account", store_command<CreateLocalAccountCommand>(requirement::kChartConfiguration, create_local_account));
  registry.add("update_local_account", store_command<UpdateLocalAccountCommand>(requirement::kChartConfiguration, update_local_account));
  registry.add("get_local_account_usage", store_command<AccountReferenceCommand>(requirement::kChartConfiguration, get_local_account_usage));
  registry.add("delete_or_replace_local_account", store_command<ReplaceLocalAccountCommand>(requirement::kChartConfiguration, delete_or_replace_local_account));
  registry.add("set_account_directly_bookable", store_command<SetAccountDirectlyBookableCommand>(requirement::kChartConfiguration, set_account_directly_bookable));
  registry.add("get_local_account_configuration", store_command<>(requirement::kChartConfiguration, get_local_account_configuration));
  registry.add("assign_account_role", store_command<AccountRoleConfigurationCommand>(requirement::kChartConfiguration, assign_account_role));
  registry.add("remove_account_role", store_command<AccountRoleConfigurationCommand>(requirement::kChartConfiguration, remove_account_role));
  registry.add("set_tenant_fiscal_year_account_default", store_command<SetTenantFiscalYearAccountDefaultCommand>(requirement::kChartConfiguration, set_tenant_fiscal_year_account_default));
  registry.add("get_local_supplier_invoice_coding_accounts", store_command<>(requirement::kReceiptsRead, get_local_supplier_invoice_coding_accounts));
  registry.add("get_local_chart_templates", store_command<>(requirement::kAccountingRead, get_local_chart_templates));
  registry.add("preview_local_chart_template", store_command<chart::ChartSelection>(requirement::kAccountingRead, preview_local_chart_template));
  registry.add("get_local_chart_provenance", store_command<>(requirement::kAccountingRead, get_local_chart_provenance));
  registry.add("compare_local_chart_template", store_command<chart::ChartSelection>(requirement::kAccountingRead, compare_local_chart_template));
  registry.add("adopt_local_chart_template", store_command<chart::ChartSelection>(requirement::kChartConfiguration, adopt_local_chart_template));
  registry.add("get_local_fiscal_year_chart_options", store_command<>(requirement::kAccountingReview, get_local_fiscal_year_chart_options));
}

}  // namespace vt
