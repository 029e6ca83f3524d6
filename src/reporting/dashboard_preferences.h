// Each user's layout of the start page, per tenant: which optional widgets
// show, in which order, size and period. The store keeps one row per widget
// id and knows no catalogue of widgets (the screen has it, with the
// defaults); a save replaces the user's whole set in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Read leniently: keys it does not list are passed over. The array form has
// exactly five elements.
struct LocalDashboardWidgetPreference {
  std::string widget_id;  // any id, stored as received
  bool visible = true;
  std::int64_t position = 0;  // sort key, 0 or greater
  std::string size;  // "small", "medium" or "wide"
  std::optional<std::string> period;  // stored and answered unchanged

  bool operator==(const LocalDashboardWidgetPreference&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using P = LocalDashboardWidgetPreference;
    return decode::record<P>("LocalDashboardWidgetPreference", decode::UnknownKeys::Ignore,
                             field("widgetId", &P::widget_id), field("visible", &P::visible),
                             field("position", &P::position), field("size", &P::size), field("period", &P::period));
  }
};

namespace reporting {

// The user's set in the tenant, by position and then widget id; empty when
// nothing was saved. A failed read answers the engine's text.
Outcome<std::vector<LocalDashboardWidgetPreference>> load_dashboard_preferences(sql::Connection& db,
                                                                                std::string_view tenant_id,
                                                                                std::string_view user_id);

// Replaces the set of the access's user in the access's tenant. Needs the
// read permission itself (review does not stand in for it); every
// preference is checked before anything is written ("Dashboard-Konfiguration
// ist ungültig."). A widget id named twice fails on the table's key and
// changes nothing.
Outcome<void> replace_dashboard_preferences(sql::Connection& db, const AccessContext& access,
                                            const std::vector<LocalDashboardWidgetPreference>& preferences);

}  // namespace reporting
}  // namespace vt
