// The read model of all fiscal years of a tenant: period, status, whether it
// is the working year, method and chart version, readiness and the latest
// year-end close. Computed afresh on every call; changes nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal_years/fiscal_year.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The latest close run of a year and the state of its archive version.
struct YearEndCloseRunSummary {
  std::string close_run_id;
  std::string status;  // "prepared", "archive_pending", "sealed", "superseded"
  std::int64_t archive_version = 1;
  std::optional<std::string> archive_status;  // nothing while the run has no archive version

  bool operator==(const YearEndCloseRunSummary&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using S = YearEndCloseRunSummary;
    return decode::record<S>("YearEndCloseRunSummary", decode::UnknownKeys::Reject,
                             field("closeRunId", &S::close_run_id), field("status", &S::status),
                             field("archiveVersion", &S::archive_version), field("archiveStatus", &S::archive_status));
  }
};

struct FiscalYearManagementItem {
  std::string fiscal_year_id;
  std::string starts_on;
  std::string ends_on;
  std::string status;
  bool is_active_working_year = false;
  std::optional<std::string> accounting_method;
  std::optional<std::string> chart_version_id;  // only a version of the same tenant
  std::optional<std::string> chart_label;
  bool configuration_complete = false;
  std::vector<std::string> configuration_reasons;
  std::optional<YearEndCloseRunSummary> close_run_summary;

  bool operator==(const FiscalYearManagementItem&) const = default;
};

// The short form of a year in the year-end results.
struct FiscalYearPeriod {
  std::string fiscal_year_id;
  std::string starts_on;
  std::string ends_on;

  static constexpr auto decoding() {
    using decode::field;
    using P = FiscalYearPeriod;
    return decode::record<P>("FiscalYearPeriod", decode::UnknownKeys::Reject,
                             field("fiscalYearId", &P::fiscal_year_id), field("startsOn", &P::starts_on),
                             field("endsOn", &P::ends_on));
  }
};
FiscalYearPeriod fiscal_year_period(const TenantFiscalYear& year);

nlohmann::ordered_json to_json(const FiscalYearManagementItem& item);

// One item per year in list order (newest start first). The first failure
// (a database text or the configuration check's error) ends the whole view;
// no partial list.
Outcome<std::vector<FiscalYearManagementItem>> load_fiscal_year_management(sql::Connection& db,
                                                                           std::string_view tenant_id);

}  // namespace vt
