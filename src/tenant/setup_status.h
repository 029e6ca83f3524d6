// How far the tenant's set-up has come, as the frame needs it to choose
// between the set-up wizard, the opening booking and the books.
// (Own namespace: the set-up writer keeps its own record of the same name.)
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::tenant {

inline constexpr std::string_view kSetupNotStarted = "not_started";
inline constexpr std::string_view kSetupInProgress = "in_progress";
inline constexpr std::string_view kSetupOpeningBookingRequired = "opening_booking_required";
inline constexpr std::string_view kSetupReady = "ready";

// JSON {setupStatus, chartTemplateId, accountingMethod, openingRoute,
// startsOn, endsOn}; absent values are null.
struct TenantSetupStatus {
  std::string setup_status;  // always one of the four states
  std::optional<std::string> chart_template_id;  // the setup row
  std::optional<std::string> accounting_method;  // the active year's profile
  std::optional<std::string> opening_route;      // the setup row
  std::optional<std::string> starts_on;          // the active year
  std::optional<std::string> ends_on;

  bool operator==(const TenantSetupStatus&) const = default;
};

void to_json(nlohmann::ordered_json& out, const TenantSetupStatus& status);

// No profile row: not_started. Otherwise the setup row's state when that row
// exists, else the profile's; a stored text outside the four states reads as
// in_progress when a setup row exists (the wizard can go on from its saved
// fields) and as not_started when not. The saved fields are given whenever
// they are stored. Reads only. Error: the database text.
Outcome<TenantSetupStatus> load_tenant_setup_status(sql::Connection& db, std::string_view tenant_id);

}  // namespace vt::tenant
