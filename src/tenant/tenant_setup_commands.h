// The commands of the tenant set-up, the tenant settings and the opening
// booking. Each body takes the store lock first and holds it to the end.
#pragma once

#include <expected>
#include <string>

#include "commands/command.h"
#include "journal/journal_records.h"
#include "commands/app_state.h"
#include "tenant/opening_booking.h"
#include "tenant/tenant_settings.h"
#include "tenant/tenant_setup.h"

namespace vt {

// Review; answers the setup status record.
std::expected<Json, std::string> initialize_local_tenant_setup(AppState& state,
                                                               InitializeLocalTenantSetupInput request);
// Read; the settings record.
std::expected<Json, std::string> get_local_tenant_setup_settings(AppState& state);
// Review; the settings record.
std::expected<Json, std::string> update_local_tenant_profile(AppState& state, UpdateLocalTenantProfileInput request);
std::expected<Json, std::string> update_local_tenant_accounting_setup(AppState& state,
                                                                      UpdateLocalTenantAccountingSetupInput request);
// Book; the posted opening entry.
std::expected<LocalJournalEntry, std::string> complete_local_opening_booking_setup(
    AppState& state, CompleteLocalOpeningBookingSetupInput request);

void register_tenant_setup_commands(CommandRegistry& registry);

}  // namespace vt
