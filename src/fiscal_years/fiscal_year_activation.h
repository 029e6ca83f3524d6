// Whether a fiscal year is completely configured, as ordered reason codes,
// and the activation that makes a complete open year the tenant's one
// working year. Within the fiscal-year functions, activation is the only
// writer of the active year.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kFiscalYearNotOfTenantText = "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.";

// Reason codes, in the order the check appends them.
inline constexpr const char* kReasonFiscalYearInvalid = "fiscal_year_invalid";
inline constexpr const char* kReasonFiscalYearNotOpen = "fiscal_year_not_open";
inline constexpr const char* kReasonFiscalYearOverlap = "fiscal_year_overlap";
inline constexpr const char* kReasonAccountingMethodMissing = "accounting_method_missing";
inline constexpr const char* kReasonAccountingMethodInvalid = "accounting_method_invalid";
inline constexpr const char* kReasonChartContextMissing = "chart_context_missing";
inline constexpr const char* kReasonAccountRolesMissing = "account_roles_missing";
inline constexpr const char* kReasonStandardAccountsMissing = "standard_accounts_missing";

struct FiscalYearConfigurationCheck {
  std::vector<std::string> reasons;
  bool is_complete = false;  // exactly when reasons is empty

  bool operator==(const FiscalYearConfigurationCheck&) const = default;
};

struct ActivateConfiguredLocalFiscalYearCommand {
  std::string fiscal_year_id;
  static constexpr auto decoding() {
    return decode::record<ActivateConfiguredLocalFiscalYearCommand>(
        "ActivateConfiguredLocalFiscalYearCommand", decode::UnknownKeys::Reject,
        decode::field("fiscalYearId", &ActivateConfiguredLocalFiscalYearCommand::fiscal_year_id));
  }
};

// Reads only and opens no transaction, so it can run inside a caller's.
// Problems of the configuration are reasons; errors are a year that is not
// the tenant's, a failing query (its SQLite text) and an unreadable stored
// template.
Outcome<FiscalYearConfigurationCheck> check_fiscal_year_configuration(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view fiscal_year_id);

// The same check with what the year's method tests beyond the chart's
// defaults: the income/expense method books only on accounts with the role
// "expense" (account_roles_missing without one) and pays through the default
// bank account; the cash book records on the default cash account. The
// management view shows it, so a year reads complete only when its method's
// commands find their accounts; activation and the configuration copy keep
// the chart's requirements alone.
Outcome<FiscalYearConfigurationCheck> check_fiscal_year_readiness(sql::Connection& db, std::string_view tenant_id,
                                                                  std::string_view fiscal_year_id);

// In one transaction: the check must find nothing missing, the year must be
// open; then the tenant's active-year row names it and an
// "active_fiscal_year_changed" audit row records the previous active year.
Outcome<void> activate_fiscal_year(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                   std::string_view actor_id);

}  // namespace vt
