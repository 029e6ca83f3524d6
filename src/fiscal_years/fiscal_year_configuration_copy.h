// Taking over account roles and default accounts from another year of the
// tenant: into an empty configuration draft on the same confirmed chart
// version (strictly validated, audited), and, for the year-end close, the
// whole chart configuration and profile into a freshly made successor.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct CopyLocalFiscalYearConfigurationCommand {
  std::string source_fiscal_year_id;
  std::string target_fiscal_year_id;
  static constexpr auto decoding() {
    return decode::record<CopyLocalFiscalYearConfigurationCommand>(
        "CopyLocalFiscalYearConfigurationCommand", decode::UnknownKeys::Reject,
        decode::field("sourceFiscalYearId", &CopyLocalFiscalYearConfigurationCommand::source_fiscal_year_id),
        decode::field("targetFiscalYearId", &CopyLocalFiscalYearConfigurationCommand::target_fiscal_year_id));
  }
};

// One transaction: the target must be an open, inactive year of the tenant
// with the source's confirmed chart version and no roles or defaults yet;
// the source's own roles and default accounts must be complete (its
// configuration check finds none missing), so that the copy completes them;
// every source assignment must lie in that version with an active role on an
// active, directly bookable account, and every source default must satisfy
// its key. Copies get new ids, the marker "fiscal_year_configuration_copy"
// and one time stamp; one "fiscal_year_configuration_copied" audit row.
// The source's status is not examined.
Outcome<void> copy_fiscal_year_configuration(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view source_fiscal_year_id,
                                             std::string_view target_fiscal_year_id, std::string_view actor_id);

// For the year-end close, inside its transaction (opens none): chart
// configuration, profile (when the source has one), all assignments (marker
// "year_end_close") and defaults of the source, into the successor.
// A source without chart configuration, or an assignment whose account is
// not an active, directly bookable account of that version:
// AccountingProfileConfigurationRequired, before anything is written. Any
// other database failure (a target that already holds rows included):
// InvalidDoubleEntry; the caller rolls back.
Outcome<void> copy_fiscal_year_setup_to_successor(sql::Connection& db, std::string_view tenant_id,
                                                  std::string_view source_fiscal_year_id,
                                                  std::string_view target_fiscal_year_id, std::string_view actor_id,
                                                  std::string_view time_stamp);

// The same for a year the user created before the close, which the close
// takes as its successor: only the parts named are written (the chart
// configuration, the profile, the assignments with the defaults), each into
// a year that holds none of it; the source's assignments are tested as above
// whether or not they are written.
Outcome<void> copy_fiscal_year_setup_gaps_to_successor(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view source_fiscal_year_id,
                                                       std::string_view target_fiscal_year_id,
                                                       std::string_view actor_id, std::string_view time_stamp,
                                                       bool chart, bool profile, bool roles);

}  // namespace vt
