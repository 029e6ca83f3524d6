#include "portable_backup/restore_tokens.h"

namespace vt {

void drop_expired_chosen_backups(ChosenPortableBackups& backups, SystemTime at) {
  std::erase_if(backups, [at](const auto& entry) { return entry.second.expires_at <= at; });
}

}  // namespace vt
