// The gate of every attempt to archive and seal a close, the facts the create
// command needs before it asks for a target file, and the finished archive
// versions of a year. All three only read, on the calling command's one
// connection under its store lock.
//
// The gate holds exactly between the start of a close and the sealing of its
// archive: the run is "archive_pending" with a successor, its year is
// "closing" and the run's "pending" version of the same number exists. Once
// sealed, neither holds, so a second archive of one run is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end/close_runs.h"

namespace vt::year_archive {

struct YearArchiveContext {
  std::string tenant_display_name;
  std::string year_label;
  std::int64_t archive_version = 0;
};

// One sealed or superseded archive version as the close screen lists it.
struct YearEndArchiveVersion {
  std::string archive_version_id;
  std::int64_t version = 0;
  std::string status;
  std::string created_at;
  std::optional<std::string> sealed_at;
  std::optional<std::string> superseded_at;
  bool operator==(const YearEndArchiveVersion&) const = default;

  static constexpr auto columns() {
    using V = YearEndArchiveVersion;
    return sql::columns(&V::archive_version_id, &V::version, &V::status, &V::created_at, &V::sealed_at,
                        &V::superseded_at);
  }
};

// `archiveVersionId`, `version`, `status`, `createdAt`, `sealedAt`,
// `supersededAt`; absent times as null.
nlohmann::ordered_json year_end_archive_version_json(const YearEndArchiveVersion& version);

// The year label of an archive's file name: the first four characters of
// `starts_on` when they are four ASCII digits, else the whole text.
std::string archive_year_label(std::string_view starts_on);

// Both ids trimmed. Read, then close, then the run (a failed read
// InvalidDoubleEntry, none CrossTenantReference), its year, status and
// successor (AccountingPeriodClosed), the year "closing" (the same), and its
// "pending" version (InvalidDoubleEntry when missing).
Outcome<YearEndCloseRun> check_year_archive_prerequisites(sql::Connection& db, const AccessContext& access,
                                                          std::string_view fiscal_year_id,
                                                          std::string_view close_run_id);

// The gate, then the year and the tenant's display name.
Outcome<YearArchiveContext> load_year_archive_context(sql::Connection& db, const AccessContext& access,
                                                      std::string_view fiscal_year_id,
                                                      std::string_view close_run_id);

// Newest version first; a pending version is never listed.
Outcome<std::vector<YearEndArchiveVersion>> list_year_archive_versions(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       std::string_view fiscal_year_id);

}  // namespace vt::year_archive
