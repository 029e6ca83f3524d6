// The start page's three commands: the dashboard figures of a month, and
// the signed-in user's widget preferences, read and replaced. Each holds the
// store lock for its whole run and needs the verified workspace with read or
// review on the tenant; a save then needs the granted read permission itself.
#pragma once

#include <vector>

#include "commands/command.h"
#include "reporting/dashboard_preferences.h"
#include "shared/decode.h"

namespace vt {

// Read leniently, as the preferences it carries: an object whose required
// "preferences" is an array, or an array of exactly that one list.
struct SaveDashboardPreferencesInput {
  std::vector<LocalDashboardWidgetPreference> preferences;
  static constexpr auto decoding() {
    using R = SaveDashboardPreferencesInput;
    return decode::record<R>("SaveDashboardPreferencesInput", decode::UnknownKeys::Ignore,
                             decode::field("preferences", &R::preferences));
  }
};

void register_dashboard_commands(CommandRegistry& registry);

}  // namespace vt
