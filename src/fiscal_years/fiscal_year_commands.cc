#include "fiscal_years/fiscal_year_commands.h"

#include "authorization/guards.h"
#include "fiscal_years/fiscal_year_management.h"

namespace vt {

namespace {

// Runs `work(db, access)` under the store lock after the review guard.
template <class Work>
std::expected<std::monostate, std::string> with_review_access(AppState& state, Work work) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = require_accounting_review_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  if (auto done = work((*store)->db, *access); !done) return std::unexpected(std::move(done.error()));
  return std::monostate{};
}

}  // namespace

std::expected<Json, std::string> get_local_fiscal_year_management(AppState& state) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = require_accounting_read_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  auto items = load_fiscal_year_management((*store)->db, access->tenant_id);
  if (!items) return std::unexpected(std::string(kFiscalYearManagementFailedText));
  Json out = Json::array();
  for (const auto& item : *items) out.push_back(to_json(item));
  return out;
}

std::expected<std::monostate, std::string> create_local_fiscal_year_draft(AppState& state,
                                                                          CreateLocalFiscalYearDraftCommand request) {
  return with_review_access(state, [&](sql::Connection& db, const AccessContext& access) {
    auto year = create_fiscal_year_draft(db, access.tenant_id, request, access.user_id);
    if (!year) return std::expected<void, std::string>(std::unexpect, std::move(year.error()));
    return std::expected<void, std::string>{};
  });
}

std::expected<std::monostate, std::string> confirm_local_fiscal_year_accounting_method(
    AppState& state, FiscalYearMethodConfirmationCommand request) {
  return with_review_access(state, [&](sql::Connection& db, const AccessContext& access) {
    return confirm_fiscal_year_accounting_method(db, access.tenant_id, request.fiscal_year_id,
                                                 request.accounting_method, access.user_id);
  });
}

std::expected<std::monostate, std::string> confirm_local_fiscal_year_chart_context(
    AppState& state, FiscalYearChartConfirmationCommand request) {
  return with_review_access(state, [&](sql::Connection& db, const AccessContext& access) {
    return confirm_fiscal_year_chart_context(db, access.tenant_id, request.fiscal_year_id, request.chart_version_id,
                                             access.user_id);
  });
}

std::expected<std::monostate, std::string> activate_configured_local_fiscal_year(
    AppState& state, ActivateConfiguredLocalFiscalYearCommand request) {
  return with_review_access(state, [&](sql::Connection& db, const AccessContext& access) {
    return activate_fiscal_year(db, access.tenant_id, request.fiscal_year_id, access.user_id);
  });
}

std::expected<std::monostate, std::string> copy_local_fiscal_year_configuration(
    AppState& state, CopyLocalFiscalYearConfigurationCommand request) {
  return with_review_access(state, [&](sql::Connection& db, const AccessContext& access) {
    return copy_fiscal_year_configuration(db, access.tenant_id, request.source_fiscal_year_id,
                                          request.target_fiscal_year_id, access.user_id);
  });
}

void register_fiscal_year_commands(CommandRegistry& registry) {
  registry.add("get_local_fiscal_year_management",
               state_command<>({}, [](AppState& s) { return get_local_fiscal_year_management(s); }));
  registry.add("create_local_fiscal_year_draft",
               state_command<CreateLocalFiscalYearDraftCommand>(
                   {"request"}, [](AppState& s, CreateLocalFiscalYearDraftCommand r) {
                     return create_local_fiscal_year_draft(s, std::move(r));
                   }));
  registry.add("confirm_local_fiscal_year_accounting_method",
               state_command<FiscalYearMethodConfirmationCommand>(
                   {"request"}, [](AppState& s, FiscalYearMethodConfirmationCommand r) {
                     return confirm_local_fiscal_year_accounting_method(s, std::move(r));
                   }));
  registry.add("confirm_local_fiscal_year_chart_context",
               state_command<FiscalYearChartConfirmationCommand>(
                   {"request"}, [](AppState& s, FiscalYearChartConfirmationCommand r) {
                     return confirm_local_fiscal_year_chart_context(s, std::move(r));
                   }));
  registry.add("activate_configured_local_fiscal_year",
               state_command<ActivateConfiguredLocalFiscalYearCommand>(
                   {"request"}, [](AppState& s, ActivateConfiguredLocalFiscalYearCommand r) {
                     return activate_configured_local_fiscal_year(s, std::move(r));
                   }));
  registry.add("copy_local_fiscal_year_configuration",
               state_command<CopyLocalFiscalYearConfigurationCommand>(
                   {"request"}, [](AppState& s, CopyLocalFiscalYearConfigurationCommand r) {
                     return copy_local_fiscal_year_configuration(s, std::move(r));
                   }));
}

}  // namespace vt
