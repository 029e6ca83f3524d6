#include "fiscal_years/fiscal_year_commands.h"

#include "commands/app_state.h"
#include "commands/store_command.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "fiscal_years/fiscal_year_configuration_copy.h"
#include "fiscal_years/fiscal_year_confirmation.h"
#include "fiscal_years/fiscal_year_drafts.h"
#include "fiscal_years/fiscal_year_management.h"

namespace vt {
namespace {

using Done = Outcome<void>;

// Any failure of the view is answered with kFiscalYearManagementFailedText.
Outcome<Json> get_local_fiscal_year_management(Session& session) {
  auto items = load_fiscal_year_management(session.db(), session.tenant_id());
  if (!items) return std::unexpected(std::string(kFiscalYearManagementFailedText));
  Json out = Json::array();
  for (const auto& item : *items) out.push_back(to_json(item));
  return out;
}

Done create_local_fiscal_year_draft(Session& session, CreateLocalFiscalYearDraftCommand request) {
  auto year = create_fiscal_year_draft(session.db(), session.tenant_id(), request, session.user_id());
  if (!year) return std::unexpected(std::move(year.error()));
  return {};
}

Done confirm_local_fiscal_year_accounting_method(Session& session, FiscalYearMethodConfirmationCommand request) {
  return confirm_fiscal_year_accounting_method(session.db(), session.tenant_id(), request.fiscal_year_id,
                                               request.accounting_method, session.user_id());
}

Done confirm_local_fiscal_year_chart_context(Session& session, FiscalYearChartConfirmationCommand request) {
  return confirm_fiscal_year_chart_context(session.db(), session.tenant_id(), request.fiscal_year_id,
                                           request.chart_version_id, session.user_id());
}

Done activate_configured_local_fiscal_year(Session& session, ActivateConfiguredLocalFiscalYearCommand request) {
  return activate_fiscal_year(session.db(), session.tenant_id(), request.fiscal_year_id, session.user_id());
}

Done copy_local_fiscal_year_configuration(Session& session, CopyLocalFiscalYearConfigurationCommand request) {
  return copy_fiscal_year_configuration(session.db(), session.tenant_id(), request.source_fiscal_year_id,
                                        request.target_fiscal_year_id, session.user_id());
}

}  // namespace

void register_fiscal_year_commands(CommandRegistry& r) {
  using requirement::kAccountingRead;
  using requirement::kAccountingReview;
  r.add("get_local_fiscal_year_management", store_command<>(kAccountingRead, get_local_fiscal_year_management));
  r.add("create_local_fiscal_year_draft",
        store_command<CreateLocalFiscalYearDraftCommand>(kAccountingReview, create_local_fiscal_year_draft));
  r.add("confirm_local_fiscal_year_accounting_method",
        store_command<FiscalYearMethodConfirmationCommand>(kAccountingReview, confirm_local_fiscal_year_accounting_method));
  r.add("confirm_local_fiscal_year_chart_context",
        store_command<FiscalYearChartConfirmationCommand>(kAccountingReview, confirm_local_fiscal_year_chart_context));
  r.add("activate_configured_local_fiscal_year",
        store_command<ActivateConfiguredLocalFiscalYearCommand>(kAccountingReview, activate_configured_local_fiscal_year));
  r.add("copy_local_fiscal_year_configuration",
        store_command<CopyLocalFiscalYearConfigurationCommand>(kAccountingReview, copy_local_fiscal_year_configuration));
}

}  // namespace vt
