// The six fiscal-year commands of the web interface. Each body takes the
// store lock first and holds it through its guard and its domain call.
#pragma once

#include <expected>
#include <string>
#include <variant>

#include "commands/command.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "fiscal_years/fiscal_year_configuration_copy.h"
#include "fiscal_years/fiscal_year_confirmation.h"
#include "fiscal_years/fiscal_year_drafts.h"
#include "commands/app_state.h"

namespace vt {

inline constexpr const char* kFiscalYearManagementFailedText = "Die lokalen Geschäftsjahre konnten nicht geladen werden.";

// Read guard; the array of management items. Any failure of the view is
// answered with kFiscalYearManagementFailedText.
std::expected<Json, std::string> get_local_fiscal_year_management(AppState& state);
// Review guard on each of the following; they answer JSON null.
std::expected<std::monostate, std::string> create_local_fiscal_year_draft(AppState& state,
                                                                          CreateLocalFiscalYearDraftCommand request);
std::expected<std::monostate, std::string> confirm_local_fiscal_year_accounting_method(
    AppState& state, FiscalYearMethodConfirmationCommand request);
std::expected<std::monostate, std::string> confirm_local_fiscal_year_chart_context(
    AppState& state, FiscalYearChartConfirmationCommand request);
std::expected<std::monostate, std::string> activate_configured_local_fiscal_year(
    AppState& state, ActivateConfiguredLocalFiscalYearCommand request);
std::expected<std::monostate, std::string> copy_local_fiscal_year_configuration(
    AppState& state, CopyLocalFiscalYearConfigurationCommand request);

void register_fiscal_year_commands(CommandRegistry& registry);

}  // namespace vt
