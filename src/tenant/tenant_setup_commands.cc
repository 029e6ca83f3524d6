#include "tenant/tenant_setup_commands.h"

#include "commands/store_command.h"
#include "journal/journal_texts.h"
#include "tenant/opening_booking.h"
#include "tenant/tenant_settings.h"
#include "tenant/tenant_setup.h"

namespace vt {
namespace {

using Answer = Outcome<Json>;

constexpr Requirement kOpeningBooking =
    requirement::kTenantRead.permission(PermissionRule::Book, journal_text::kManualBookingNotAllowed)
        .named("opening booking");

Answer initialize_local_tenant_setup(Session& session, InitializeLocalTenantSetupInput request) {
  auto status = initialize_tenant_setup(session, request);
  if (!status) return std::unexpected(std::move(status.error()));
  return Json(*status);
}

Answer get_local_tenant_setup_settings(Session& session) {
  return load_tenant_settings(session);
}

Answer update_local_tenant_profile(Session& session, UpdateLocalTenantProfileInput request) {
  return update_tenant_profile(session, request);
}

Answer update_local_tenant_accounting_setup(Session& session, UpdateLocalTenantAccountingSetupInput request) {
  return update_tenant_accounting_setup(session, request);
}

Outcome<LocalJournalEntry> complete_local_opening_booking_setup(Session& session,
                                                                CompleteLocalOpeningBookingSetupInput request) {
  return complete_opening_booking(session, request);
}

}  // namespace

void register_tenant_setup_commands(CommandRegistry& r) {
  using requirement::kTenantRead;
  r.add("initialize_local_tenant_setup",
        store_command<InitializeLocalTenantSetupInput>(kTenantRead, initialize_local_tenant_setup));
  r.add("get_local_tenant_setup_settings", store_command<>(kTenantRead, get_local_tenant_setup_settings));
  r.add("update_local_tenant_profile", store_command<UpdateLocalTenantProfileInput>(kTenantRead, update_local_tenant_profile));
  r.add("update_local_tenant_accounting_setup",
        store_command<UpdateLocalTenantAccountingSetupInput>(kTenantRead, update_local_tenant_accounting_setup));
  r.add("complete_local_opening_booking_setup",
        store_command<CompleteLocalOpeningBookingSetupInput>(kOpeningBooking, complete_local_opening_booking_setup));
}

}  // namespace vt
