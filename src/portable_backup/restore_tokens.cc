#include "portable_backup/restore_tokens.h"

#include <mutex>

namespace vt {
namespace {

std::mutex& steady_clock_mutex() {
  static std::mutex m;
  return m;
}

std::function<SteadyTime()>& steady_clock_override() {
  static std::function<SteadyTime()> f;
  return f;
}

}  // namespace

SteadyTime steady_now() {
  std::lock_guard lock(steady_clock_mutex());
  if (steady_clock_override()) return steady_clock_override()();
  return std::chrono::steady_clock::now();
}

void set_steady_clock_for_tests(std::function<SteadyTime()> clock) {
  std::lock_guard lock(steady_clock_mutex());
  steady_clock_override() = std::move(clock);
}

void drop_expired_chosen_backups(ChosenPortableBackups& backups, SteadyTime at) {
  std::erase_if(backups, [at](const auto& entry) { return entry.second.expires_at <= at; });
}

void remember_chosen_portable_backup(ChosenPortableBackups& backups, const std::string& token,
                                     const std::filesystem::path& path, const std::string& tenant_id,
                                     SteadyTime at) {
  drop_expired_chosen_backups(backups, at);
  backups.insert_or_assign(token, ChosenPortableBackup{path, tenant_id, at + kChosenBackupLifetime});
}

Outcome<std::filesystem::path> lookup_chosen_portable_backup(ChosenPortableBackups& backups, std::string_view token,
                                                             std::string_view tenant_id, SteadyTime at) {
  drop_expired_chosen_backups(backups, at);
  const auto found = backups.find(std::string(token));
  if (found == backups.end()) return std::unexpected(kChosenBackupUnavailableText);
  if (found->second.tenant_id != tenant_id) return std::unexpected(kChosenBackupOtherTenantText);
  return found->second.path;
}

}  // namespace vt
