#include "year_end/close_runs.h"

#include <utility>

#include "shared/accounting_error.h"

namespace vt {
namespace {

constexpr const char* kLatestOrder = " ORDER BY archive_version DESC, started_at DESC, close_run_id ASC LIMIT 1";

// The latest run of the year in one status, loaded whole.
Outcome<std::optional<YearEndCloseRun>> find_latest_run(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view status) {
  auto id = sql::query_optional_text(db,
                                     std::string("SELECT close_run_id FROM local_year_end_close_runs WHERE "
                                                 "tenant_id = ?1 AND source_fiscal_year_id = ?2 AND status = ?3") +
                                         kLatestOrder,
                                     tenant_id, fiscal_year_id, status);
  if (!id) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!*id) return std::optional<YearEndCloseRun>{};
  auto run = load_year_end_close_run(db, tenant_id, **id);
  if (!run || !*run) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*run);
}

}  // namespace

Outcome<std::optional<YearEndCloseRun>> load_year_end_close_run(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view close_run_id) {
  auto st = db.prepare(
      "SELECT close_run_id, tenant_id, source_fiscal_year_id, successor_fiscal_year_id, closing_account_id, "
      "closing_journal_entry_id, opening_journal_entry_id, status, archive_version, archive_path, "
      "archive_manifest_sha256, started_by, started_at, sealed_at, superseded_at "
      "FROM local_year_end_close_runs WHERE tenant_id = ?1 AND close_run_id = ?2");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, close_run_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<YearEndCloseRun>{};
  auto run = sql::read_row<YearEndCloseRun>(*st);
  if (!run) return std::unexpected(run.error());
  return std::optional<YearEndCloseRun>{std::move(*run)};
}

Outcome<std::optional<YearEndCloseRun>> find_archive_pending_close_run(sql::Connection& db,
                                                                       std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id) {
  return find_latest_run(db, tenant_id, fiscal_year_id, kCloseRunArchivePending);
}

Outcome<std::optional<YearEndCloseRun>> find_sealed_close_run(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view fiscal_year_id) {
  return find_latest_run(db, tenant_id, fiscal_year_id, kCloseRunSealed);
}

Outcome<std::optional<std::string>> find_sealed_archive_version_id(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view fiscal_year_id,
                                                                   std::string_view close_run_id) {
  auto id = sql::query_optional_text(db,
                                     "SELECT archive_version_id FROM local_year_end_archive_versions WHERE "
                                     "tenant_id = ?1 AND fiscal_year_id = ?2 AND close_run_id = ?3 AND "
                                     "status = 'sealed' LIMIT 1",
                                     tenant_id, fiscal_year_id, close_run_id);
  if (!id) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*id);
}

Outcome<std::int64_t> count_successor_own_postings(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view successor_fiscal_year_id,
                                                   std::string_view source_fiscal_year_id) {
  auto count = sql::query_int64(
      db,
      "SELECT COUNT(*) FROM local_accounting_journal_entries entry "
      "WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed') "
      "AND entry.id NOT IN ("
      "SELECT opening_journal_entry_id FROM local_year_end_close_runs WHERE tenant_id = ?1 AND "
      "source_fiscal_year_id = ?3 AND successor_fiscal_year_id = ?2 AND opening_journal_entry_id IS NOT NULL "
      "UNION "
      "SELECT opening_reversal_journal_entry_id FROM local_year_end_reopen_events WHERE tenant_id = ?1 AND "
      "source_fiscal_year_id = ?3 AND successor_fiscal_year_id = ?2 AND opening_reversal_journal_entry_id IS NOT "
      "NULL)",
      tenant_id, successor_fiscal_year_id, source_fiscal_year_id);
  if (!count) return std::unexpected(count.error());
  return *count;
}

YearEndCloseRunSummary close_run_summary(const YearEndCloseRun& run, std::optional<std::string> archive_status) {
  return {run.close_run_id, run.status, run.archive_version, std::move(archive_status)};
}

std::optional<std::string> year_label(std::string_view date) {
  if (date.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i)
    if (date[i] < '0' || date[i] > '9') return std::nullopt;
  if (date.size() > 4 && (static_cast<unsigned char>(date[4]) & 0xC0) == 0x80) return std::nullopt;
  return std::string(date.substr(0, 4));
}

}  // namespace vt
