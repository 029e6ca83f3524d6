// Confirmation of a configuration draft's accounting method and chart
// context (the chart version whose accounts the year uses). Both work only
// on an open year that is not the tenant's active year; each confirmation
// overwrites the stored value and adds one audit row.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kNotOpenDraftText = "Das Geschäftsjahr ist nicht als offener Konfigurationsentwurf verfügbar.";

struct FiscalYearMethodConfirmationCommand {
  std::string fiscal_year_id;
  std::string accounting_method;
  static constexpr auto decoding() {
    return decode::record<FiscalYearMethodConfirmationCommand>(
        "FiscalYearMethodConfirmationCommand", decode::UnknownKeys::Reject,
        decode::field("fiscalYearId", &FiscalYearMethodConfirmationCommand::fiscal_year_id),
        decode::field("accountingMethod", &FiscalYearMethodConfirmationCommand::accounting_method));
  }
};

struct FiscalYearChartConfirmationCommand {
  std::string fiscal_year_id;
  std::string chart_version_id;
  static constexpr auto decoding() {
    return decode::record<FiscalYearChartConfirmationCommand>(
        "FiscalYearChartConfirmationCommand", decode::UnknownKeys::Reject,
        decode::field("fiscalYearId", &FiscalYearChartConfirmationCommand::fiscal_year_id),
        decode::field("chartVersionId", &FiscalYearChartConfirmationCommand::chart_version_id));
  }
};

// The method must be one of the four texts and fit a template bound to the
// year's confirmed chart version (both tested before any transaction). A new
// profile row gets version 1 and "approved"; an existing one keeps its
// version, approval state and creation time.
Outcome<void> confirm_fiscal_year_accounting_method(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view fiscal_year_id, std::string_view accounting_method,
                                                    std::string_view actor_id);

// The version must be one of the tenant's; when it carries a template, a
// method already confirmed for the year must be the template's. The actor is
// stored trimmed in the chart context and as given in the audit row.
Outcome<void> confirm_fiscal_year_chart_context(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view fiscal_year_id, std::string_view chart_version_id,
                                                std::string_view actor_id);

}  // namespace vt
