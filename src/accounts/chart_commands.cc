#include "accounts/chart_commands.h"

#include "accounts/account_editing.h"
#include "accounts/account_roles.h"
#include "accounts/account_usage.h"
#include "accounts/posting_account_tests.h"
#include "accounts/starter_chart.h"
#include "authorization/guards.h"
#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "chart_catalog_persistence/chart_adoption.h"
#include "chart_catalog_persistence/chart_options.h"
#include "commands/app_state.h"

namespace vt {
namespace {

using Answer = std::expected<Json, std::string>;

template <class T>
Json list_json(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(Json(item));
  return out;
}

std::unexpected<std::string> kind_text(AccountingError kind) { return std::unexpected(accounting_error_text(kind)); }

// Runs `work(store, access)` under the store lock behind `guard`.
template <class Guard, class Work>
Answer guarded(AppState& state, Guard guard, Work work) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = guard(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  return work(**store, *access);
}

template <class Work>
Answer with_chart_configuration(AppState& state, Work work) {
  return guarded(state, require_chart_configuration_access,
                 [&](LocalStore& store, const AccessWithFiscalYear& access) {
                   const AccountingActor actor = reviewing_actor(access.context.user_id, access.context.tenant_id);
                   return work(store, actor, access.fiscal_year.fiscal_year_id);
                 });
}

template <class Work>
Answer with_read(AppState& state, Work work) {
  return guarded(state, require_accounting_read_access, work);
}

Answer get_local_chart_accounts(AppState& state) {
  return with_read(state, [](LocalStore& store, const AccessContext& access) -> Answer {
    auto accounts = list_chart_accounts(store, access.tenant_id);
    if (!accounts) return std::unexpected(std::move(accounts.error()));
    return list_json(*accounts);
  });
}

Answer create_local_account(AppState& state, CreateLocalAccountCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto id = create_account(store, actor, year, r.number, r.name, r.kind);
    if (!id) return std::unexpected(std::move(id.error()));
    return Json(*id);
  });
}

Answer update_local_account(AppState& state, UpdateLocalAccountCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto done = update_account(store, actor, year, r.account_id, r.number, r.name, r.kind, r.is_directly_bookable);
    if (!done) return std::unexpected(std::move(done.error()));
    return Json(nullptr);
  });
}

Answer get_local_account_usage(AppState& state, AccountReferenceCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto usage = get_account_usage(store.db, actor, year, r.account_id);
    if (!usage) return std::unexpected(std::move(usage.error()));
    return Json(*usage);
  });
}

Answer delete_or_replace_local_account(AppState& state, ReplaceLocalAccountCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto done = delete_or_replace_account(store.db, actor, year, r.account_id, r.replacement_account_id,
                                          r.default_keys_to_replace, r.role_keys_to_remove);
    if (!done) return std::unexpected(std::move(done.error()));
    return Json(nullptr);
  });
}

Answer set_account_directly_bookable(AppState& state, SetAccountDirectlyBookableCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    if (!r.is_directly_bookable) {
      auto key = first_default_key_of_account(store.db, actor.tenant_id, year, r.account_id);
      if (!key) return kind_text(key.error());
      if (*key) return Json(AccountChangeResult{false, *key});
    }
    auto done = set_account_direct_bookability(store.db, actor.tenant_id, year, r.account_id,
                                               r.is_directly_bookable, actor.user_id);
    if (!done) return kind_text(done.error());
    return Json(AccountChangeResult{true, std::nullopt});
  });
}

Answer get_local_account_configuration(AppState& state) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto items = load_account_configuration(store.db, actor.tenant_id, year);
    if (!items) return std::unexpected(std::string(kChartLoadFailedText));
    return list_json(*items);
  });
}

Answer assign_account_role(AppState& state, AccountRoleConfigurationCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto accounts = list_chart_accounts(store, actor.tenant_id);
    if (!accounts) return std::unexpected(std::string(kChartLoadFailedText));
    const LocalAccount* account = nullptr;
    for (const auto& a : *accounts) {
      if (a.id == r.account_id) account = &a;
    }
    if (account == nullptr) return kind_text(AccountingError::CrossTenantReference);
    auto row = assign_role_to_account(store.db, actor.tenant_id, year, account->chart_version_id, r.account_id,
                                      r.role_key, "desktop_native_configuration", actor.user_id);
    if (!row) return kind_text(row.error());
    return Json(*row);
  });
}

Answer remove_account_role(AppState& state, AccountRoleConfigurationCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto key = default_key_requiring_role(store.db, actor.tenant_id, year, r.account_id, r.role_key);
    if (!key) return kind_text(key.error());
    if (*key) return Json(AccountChangeResult{false, *key});
    auto done = remove_role_from_account(store.db, actor.tenant_id, year, r.account_id, r.role_key, actor.user_id);
    if (!done) return kind_text(done.error());
    return Json(AccountChangeResult{true, std::nullopt});
  });
}

Answer set_tenant_fiscal_year_account_default(AppState& state, SetTenantFiscalYearAccountDefaultCommand r) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto row = set_fiscal_year_account_default(store.db, actor.tenant_id, year, r.default_key, r.account_id,
                                               actor.user_id);
    if (!row) return kind_text(row.error());
    return Json(*row);
  });
}

Answer get_local_supplier_invoice_coding_accounts(AppState& state) {
  return guarded(state, require_receipts_read_access, [](LocalStore& store, const AccessWithFiscalYear& access) -> Answer {
    auto accounts = list_supplier_invoice_coding_accounts(store.db, access.context.tenant_id,
                                                          access.fiscal_year.fiscal_year_id);
    if (!accounts) return std::unexpected(std::move(accounts.error()));
    return list_json(*accounts);
  });
}

Answer get_local_chart_templates(AppState& state) {
  return with_read(state, [](LocalStore&, const AccessContext&) -> Answer {
    return chart::to_json(chart::chart_template_summaries());
  });
}

Answer preview_local_chart_template(AppState& state, chart::ChartSelection selection) {
  return with_read(state, [&](LocalStore&, const AccessContext&) -> Answer {
    auto resolved = chart::resolve_chart_template(selection);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    return chart::to_json(*resolved);
  });
}

Answer get_local_chart_provenance(AppState& state) {
  return with_read(state, [](LocalStore& store, const AccessContext& access) -> Answer {
    auto provenance = load_chart_provenance(store, access.tenant_id);
    if (!provenance) return std::unexpected(std::move(provenance.error()));
    if (!*provenance) return Json(nullptr);
    return Json(**provenance);
  });
}

Answer compare_local_chart_template(AppState& state, chart::ChartSelection selection) {
  return with_read(state, [&](LocalStore& store, const AccessContext& access) -> Answer {
    auto comparison = compare_chart_template(store, access.tenant_id, selection);
    if (!comparison) return std::unexpected(std::move(comparison.error()));
    return Json(*comparison);
  });
}

Answer adopt_local_chart_template(AppState& state, chart::ChartSelection selection) {
  return with_chart_configuration(state, [&](LocalStore& store, const AccountingActor& actor,
                                             const std::string& year) -> Answer {
    auto done = adopt_chart_template(store, actor, year, selection);
    if (!done) return std::unexpected(std::move(done.error()));
    return Json(nullptr);
  });
}

Answer get_local_fiscal_year_chart_options(AppState& state) {
  return guarded(state, require_accounting_review_access, [](LocalStore& store, const AccessContext& access) -> Answer {
    auto options = list_fiscal_year_chart_options(store.db, access.tenant_id);
    if (!options) return std::unexpected(std::string(kChartOptionsFailedText));
    Json out = Json::array();
    for (const auto& option : *options) out.push_back(chart::to_json(option));
    return out;
  });
}

template <class Request>
CommandHandler request_command(Answer (*body)(AppState&, Request)) {
  return state_command<Request>({"request"}, [body](AppState& s, Request r) { return body(s, std::move(r)); });
}

CommandHandler plain_command(Answer (*body)(AppState&)) {
  return state_command<>({}, [body](AppState& s) { return body(s); });
}

}  // namespace

void register_chart_commands(CommandRegistry& registry) {
  registry.add("get_local_chart_accounts", plain_command(get_local_chart_accounts));
  registry.add("create_local_account", request_command(create_local_account));
  registry.add("update_local_account", request_command(update_local_account));
  registry.add("get_local_account_usage", request_command(get_local_account_usage));
  registry.add("delete_or_replace_local_account", request_command(delete_or_replace_local_account));
  registry.add("set_account_directly_bookable", request_command(set_account_directly_bookable));
  registry.add("get_local_account_configuration", plain_command(get_local_account_configuration));
  registry.add("assign_account_role", request_command(assign_account_role));
  registry.add("remove_account_role", request_command(remove_account_role));
  registry.add("set_tenant_fiscal_year_account_default", request_command(set_tenant_fiscal_year_account_default));
  registry.add("get_local_supplier_invoice_coding_accounts", plain_command(get_local_supplier_invoice_coding_accounts));
  registry.add("get_local_chart_templates", plain_command(get_local_chart_templates));
  registry.add("preview_local_chart_template", request_command(preview_local_chart_template));
  registry.add("get_local_chart_provenance", plain_command(get_local_chart_provenance));
  registry.add("compare_local_chart_template", request_command(compare_local_chart_template));
  registry.add("adopt_local_chart_template", request_command(adopt_local_chart_template));
  registry.add("get_local_fiscal_year_chart_options", plain_command(get_local_fiscal_year_chart_options));
}

}  // namespace vt
