#include "tenant/tenant_setup_commands.h"

#include "authorization/access.h"

namespace vt {
namespace {

// Runs `work(db, access)` under the store lock with the verified access.
template <class Work>
std::expected<Json, std::string> with_verified_access(AppState& state, Work work) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = load_verified_workspace_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  return work((*store)->db, *access);
}

}  // namespace

std::expected<Json, std::string> initialize_local_tenant_setup(AppState& state,
                                                               InitializeLocalTenantSetupInput request) {
  return with_verified_access(state, [&](sql::Connection& db, const VerifiedWorkspaceAccess& access)
                                         -> std::expected<Json, std::string> {
    auto status = initialize_tenant_setup(db, access, request);
    if (!status) return std::unexpected(std::move(status.error()));
    return Json(*status);
  });
}

std::expected<Json, std::string> get_local_tenant_setup_settings(AppState& state) {
  return with_verified_access(
      state, [](sql::Connection& db, const VerifiedWorkspaceAccess& access) { return load_tenant_settings(db, access); });
}

std::expected<Json, std::string> update_local_tenant_profile(AppState& state, UpdateLocalTenantProfileInput request) {
  return with_verified_access(state, [&](sql::Connection& db, const VerifiedWorkspaceAccess& access) {
    return update_tenant_profile(db, access, request);
  });
}

std::expected<Json, std::string> update_local_tenant_accounting_setup(AppState& state,
                                                                      UpdateLocalTenantAccountingSetupInput request) {
  return with_verified_access(state, [&](sql::Connection& db, const VerifiedWorkspaceAccess& access) {
    return update_tenant_accounting_setup(db, access, request);
  });
}

std::expected<LocalJournalEntry, std::string> complete_local_opening_booking_setup(
    AppState& state, CompleteLocalOpeningBookingSetupInput request) {
  auto store = state.store.lock();
  if (!store) return std::unexpected(std::move(store.error()));
  auto access = load_workspace_access(**store);
  if (!access) return std::unexpected(std::move(access.error()));
  return complete_opening_booking(**store, *access, request);
}

void register_tenant_setup_commands(CommandRegistry& registry) {
  registry.add("initialize_local_tenant_setup",
               state_command<InitializeLocalTenantSetupInput>(
                   {"request"}, [](AppState& s, InitializeLocalTenantSetupInput r) {
                     return initialize_local_tenant_setup(s, std::move(r));
                   }));
  registry.add("get_local_tenant_setup_settings",
               state_command<>({}, [](AppState& s) { return get_local_tenant_setup_settings(s); }));
  registry.add("update_local_tenant_profile",
               state_command<UpdateLocalTenantProfileInput>({"request"}, [](AppState& s, UpdateLocalTenantProfileInput r) {
                 return update_local_tenant_profile(s, std::move(r));
               }));
  registry.add("update_local_tenant_accounting_setup",
               state_command<UpdateLocalTenantAccountingSetupInput>(
                   {"request"}, [](AppState& s, UpdateLocalTenantAccountingSetupInput r) {
                     return update_local_tenant_accounting_setup(s, std::move(r));
                   }));
  registry.add("complete_local_opening_booking_setup",
               state_command<CompleteLocalOpeningBookingSetupInput>(
                   {"request"}, [](AppState& s, CompleteLocalOpeningBookingSetupInput r) {
                     return complete_local_opening_booking_setup(s, std::move(r));
                   }));
}

}  // namespace vt
