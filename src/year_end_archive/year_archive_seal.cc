#include "year_end_archive/year_archive_seal.h"

#include <string>
#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/accounting_error.h"
#include "shared/crash_point.h"
#include "shared/time.h"
#include "year_end_archive/year_archive_versions.h"

namespace vt::year_archive {
namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

// The year's status must be exactly `expected`.
Outcome<void> require_year_status(sql::Connection& db, const std::string& tenant_id, std::string_view year_id,
                                  std::string_view expected) {
  auto st = db.prepare("SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2");
  if (!st) return fail(invalid());
  st->bind_all(tenant_id, year_id);
  auto has = st->step();
  if (!has) return fail(invalid());
  if (!*has || st->column_type(0) != SQLITE_TEXT || st->text(0) != expected)
    return fail(AccountingError::AccountingPeriodClosed);
  return {};
}

}  // namespace

Outcome<YearEndCloseRun> seal_year_archive(sql::Connection& db, const AccessContext& access,
                                           std::string_view fiscal_year_id, std::string_view close_run_id,
                                           std::string_view archive_path, std::string_view manifest_sha256,
                                           bool* committed) {
  if (committed) *committed = false;
  auto run = check_year_archive_prerequisites(db, access, fiscal_year_id, close_run_id);
  if (!run) return fail(std::move(run.error()));
  const auto year_id = trim_unicode_white_space(fiscal_year_id);
  const auto path = trim_unicode_white_space(archive_path);
  const auto digest = trim_unicode_white_space(manifest_sha256);
  if (path.empty() || digest.size() != 64 || !run->successor_fiscal_year_id) return fail(invalid());
  const std::string& successor = *run->successor_fiscal_year_id;
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail(invalid());
  if (auto ok = require_year_status(db, access.tenant_id, year_id, "closing"); !ok) return fail(std::move(ok.error()));
  if (auto ok = require_year_status(db, access.tenant_id, successor, "open"); !ok) return fail(std::move(ok.error()));
  auto own = count_successor_own_postings(db, access.tenant_id, successor, year_id);
  if (!own) return fail(invalid());
  if (*own != 0) return fail(AccountingError::AccountingPeriodClosed);

  auto version = sql::execute(db,
                              "UPDATE local_year_end_archive_versions SET status = 'sealed', archive_path = ?1, "
                              "manifest_sha256 = ?2, sealed_at = ?3 WHERE tenant_id = ?4 AND fiscal_year_id = ?5 "
                              "AND close_run_id = ?6 AND version = ?7 AND status = 'pending'",
                              path, digest, now, access.tenant_id, year_id, run->close_run_id, run->archive_version);
  if (!version || *version != 1) return fail(invalid());
  auto sealed = sql::execute(db,
                             "UPDATE local_year_end_close_runs SET status = 'sealed', archive_path = ?1, "
                             "archive_manifest_sha256 = ?2, sealed_at = ?3 WHERE tenant_id = ?4 AND close_run_id = ?5 "
                             "AND status = 'archive_pending'",
                             path, digest, now, access.tenant_id, run->close_run_id);
  if (!sealed || *sealed != 1) return fail(invalid());
  if (auto closed = move_fiscal_year_status(db, access.tenant_id, year_id, kFiscalYearClosing, kFiscalYearClosed, now);
      !closed)
    return fail(closed.error().accounting ? closed.error() : invalid());
  if (!set_active_fiscal_year(db, access.tenant_id, successor, now)) return fail(invalid());
  FiscalYearAuditEvent closed_event{access.tenant_id, std::string(year_id), access.user_id, "year_end_closed",
                                    std::nullopt,     std::string(year_id), std::nullopt,   std::nullopt,
                                    run->close_run_id};
  FiscalYearAuditEvent activated{access.tenant_id, successor,    access.user_id, "year_end_successor_activated",
                                 std::string(year_id), std::string(year_id), std::nullopt, std::nullopt,
                                 run->close_run_id};
  if (!insert_fiscal_year_audit_event(db, closed_event) || !insert_fiscal_year_audit_event(db, activated))
    return fail(invalid());
  crash_point("year-archive-seal-before-commit");
  if (injected_failure("year-archive-seal-commit") || !tx->commit()) return fail(invalid());
  if (committed) *committed = true;
  crash_point("year-archive-sealed");

  auto back = load_year_end_close_run(db, access.tenant_id, run->close_run_id);
  if (injected_failure("year-archive-seal-read-back") || !back || !*back) return fail(invalid());
  return std::move(**back);
}

}  // namespace vt::year_archive
