#include "year_end_archive/year_archive_versions.h"

#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/accounting_error.h"

namespace vt::year_archive {
namespace {

}  // namespace

nlohmann::ordered_json year_end_archive_version_json(const YearEndArchiveVersion& v) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["archiveVersionId"] = v.archive_version_id;
  j["version"] = v.version;
  j["status"] = v.status;
  j["createdAt"] = v.created_at;
  j["sealedAt"] = v.sealed_at ? nlohmann::ordered_json(*v.sealed_at) : nlohmann::ordered_json(nullptr);
  j["supersededAt"] = v.superseded_at ? nlohmann::ordered_json(*v.superseded_at) : nlohmann::ordered_json(nullptr);
  return j;
}

std::string archive_year_label(std::string_view starts_on) {
  if (starts_on.size() >= 4) {
    bool digits = true;
    for (std::size_t i = 0; i < 4; ++i) digits = digits && starts_on[i] >= '0' && starts_on[i] <= '9';
    if (digits) return std::string(starts_on.substr(0, 4));
  }
  return std::string(starts_on);
}

Outcome<YearEndCloseRun> check_year_archive_prerequisites(sql::Connection& db, const AccessContext& access,
                                                          std::string_view fiscal_year_id,
                                                          std::string_view close_run_id) {
  if (auto read = check_accounting_permission(access, "read"); !read) return fail(read.error());
  if (!has_accounting_permission(access, "close")) return fail(AccountingError::PermissionCloseRequired);
  const auto year_id = trim_unicode_white_space(fiscal_year_id);
  const auto run_id = trim_unicode_white_space(close_run_id);
  auto loaded = load_year_end_close_run(db, access.tenant_id, run_id);
  if (!loaded) return fail(AccountingError::InvalidDoubleEntry);
  if (!*loaded) return fail(AccountingError::CrossTenantReference);
  YearEndCloseRun run = std::move(**loaded);
  if (run.source_fiscal_year_id != year_id || run.status != kCloseRunArchivePending ||
      !run.successor_fiscal_year_id)
    return fail(AccountingError::AccountingPeriodClosed);
  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
      access.tenant_id, year_id);
  if (!status) return fail(AccountingError::InvalidDoubleEntry);
  if (!*status || **status != kFiscalYearClosing) return fail(AccountingError::AccountingPeriodClosed);
  auto pending = sql::query_int64(db,
                                  "SELECT EXISTS(SELECT 1 FROM local_year_end_archive_versions "
                                  "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND close_run_id = ?3 "
                                  "AND version = ?4 AND status = 'pending')",
                                  access.tenant_id, year_id, run.close_run_id, run.archive_version);
  if (!pending || *pending == 0) return fail(AccountingError::InvalidDoubleEntry);
  return run;
}

Outcome<YearArchiveContext> load_year_archive_context(sql::Connection& db, const AccessContext& access,
                                                      std::string_view fiscal_year_id,
                                                      std::string_view close_run_id) {
  auto run = check_year_archive_prerequisites(db, access, fiscal_year_id, close_run_id);
  if (!run) return fail(std::move(run.error()));
  const auto year_id = trim_unicode_white_space(fiscal_year_id);
  if (year_id.empty()) return fail(AccountingError::CrossTenantReference);
  auto year = load_fiscal_year(db, access.tenant_id, year_id);
  if (!year) return fail(std::move(year.error()));
  if (!*year) return fail(AccountingError::CrossTenantReference);
  auto name = sql::query_optional_text(db, "SELECT display_name FROM local_tenant_profiles WHERE tenant_id = ?1",
                                       access.tenant_id);
  if (!name || !*name) return fail(AccountingError::CrossTenantReference);
  return YearArchiveContext{std::move(**name), archive_year_label((*year)->starts_on), run->archive_version};
}

Outcome<std::vector<YearEndArchiveVersion>> list_year_archive_versions(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       std::string_view fiscal_year_id) {
  if (auto read = check_accounting_permission(access, "read"); !read) return fail(read.error());
  const auto year_id = trim_unicode_white_space(fiscal_year_id);
  if (year_id.empty()) return fail(AccountingError::CrossTenantReference);
  auto year = load_fiscal_year(db, access.tenant_id, year_id);
  if (!year) return fail(std::move(year.error()));
  if (!*year) return fail(AccountingError::CrossTenantReference);
  auto st = db.prepare(
      "SELECT archive_version_id, version, status, created_at, sealed_at, superseded_at "
      "FROM local_year_end_archive_versions WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
      "AND status IN ('sealed', 'superseded') "
      "ORDER BY version DESC, created_at DESC, archive_version_id ASC");
  if (!st) return fail(AccountingError::InvalidDoubleEntry);
  st->bind_all(access.tenant_id, year_id);
  std::vector<YearEndArchiveVersion> versions;
  while (true) {
    auto has = st->step();
    if (!has) return fail(AccountingError::InvalidDoubleEntry);
    if (!*has) break;
    auto row = sql::read_row<YearEndArchiveVersion>(*st);
    if (!row) return fail(AccountingError::InvalidDoubleEntry);
    versions.push_back(std::move(*row));
  }
  return versions;
}

}  // namespace vt::year_archive
