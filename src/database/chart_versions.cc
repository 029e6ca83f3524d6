#include "database/chart_versions.h"

#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

Outcome<std::string> ensure_chart_version(sql::Connection& db, const std::string& tenant_id, const std::string& source,
                                          const std::string& actor) {
  auto first = sql::query_optional_text(db,
                                        "SELECT chart_version_id FROM local_chart_versions WHERE tenant_id = ?1 "
                                        "ORDER BY created_at ASC, chart_version_id ASC LIMIT 1",
                                        tenant_id);
  if (!first) return std::unexpected(std::move(first.error()));
  if (*first) return **first;
  const std::string id = new_uuid_v4();
  auto inserted = sql::execute(db,
                               "INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, "
                               "created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?4, ?5)",
                               id, tenant_id, source, actor, unix_seconds_text());
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  return id;
}

}  // namespace vt
