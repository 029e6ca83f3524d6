#include "year_end/reopen.h"

#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/fiscal_year_management.h"
#include "journal/journal_reversal.h"
#include "journal/journal_store.h"
#include "reporting/method_postings.h"
#include "shared/accounting_error.h"
#include "shared/crash_point.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "year_end/cash_book_carry.h"
#include "year_end/close_runs.h"

namespace vt {
namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

YearEndReadinessIssue blocking(const char* code, const char* message, std::int64_t count = 1,
                               std::optional<std::string_view> action_key = std::nullopt) {
  return new_readiness_issue(code, count, kSeverityBlocking, message, action_key);
}

// Blank: CrossTenantReference; no such year of the tenant the same; a
// database failure InvalidDoubleEntry.
Outcome<TenantFiscalYear> load_requested_fiscal_year(sql::Connection& db, const std::string& tenant_id,
                                                     std::string_view trimmed_id) {
  if (trimmed_id.empty()) return std::unexpected(AccountingError::CrossTenantReference);
  auto year = load_fiscal_year(db, tenant_id, trimmed_id);
  if (!year) return std::unexpected(invalid());
  if (!*year) return std::unexpected(AccountingError::CrossTenantReference);
  return std::move(**year);
}

// An entry the reopening may cancel: posted, no counter-entry itself and not
// reversed yet (else AccountingPeriodClosed); nothing when it is not there.
Outcome<std::optional<LocalJournalEntry>> load_reversible_posted_entry(sql::Connection& db,
                                                                       const std::string& tenant_id,
                                                                       const std::string& entry_id) {
  auto entry = load_journal_entry(db, tenant_id, entry_id);
  if (!entry) return std::unexpected(invalid());
  if (!*entry) return std::optional<LocalJournalEntry>{};
  const auto& e = **entry;
  if (e.status != "posted" || e.reversal_of_id || e.reversed_by_id)
    return std::unexpected(AccountingError::AccountingPeriodClosed);
  return std::move(*entry);
}

}  // namespace

Outcome<YearEndReopenEligibility> check_year_end_reopen_eligibility(sql::Connection& db, const AccessContext& access,
                                                                    const std::string& fiscal_year_id) {
  if (auto rights = check_year_end_rights(access); !rights) return std::unexpected(std::move(rights.error()));
  const auto id = trim_unicode_white_space(fiscal_year_id);
  auto year = load_requested_fiscal_year(db, access.tenant_id, id);
  if (!year) return std::unexpected(std::move(year.error()));

  YearEndReopenEligibility result;
  auto& checks = result.checks;
  if (year->status != kFiscalYearClosed)
    checks.push_back(blocking("source_year_not_closed",
                              "Nur ein bereits abgeschlossenes Geschäftsjahr kann wiedereröffnet werden."));
  auto run = find_sealed_close_run(db, access.tenant_id, year->fiscal_year_id);
  if (!run) return std::unexpected(std::move(run.error()));
  const auto finish = [&]() {
    result.can_reopen = year_end_can_close(checks);
    if (result.can_reopen)
      checks.push_back(new_readiness_issue(
          "counter_entries_required", 0, kSeverityWarning,
          "Die Abschluss- und Eröffnungsbuchung werden nicht gelöscht, sondern mit automatisch verknüpften "
          "Gegenbuchungen aufgehoben. Das bestehende Archiv bleibt als ersetzte Version erhalten.",
          std::nullopt));
    result.fiscal_year = fiscal_year_period(*year);
    return std::move(result);
  };
  if (!*run) {
    checks.push_back(blocking("sealed_archive_missing", "Für dieses Geschäftsjahr fehlt ein versiegeltes Jahresarchiv."));
    return finish();
  }
  const auto& successor_id = (*run)->successor_fiscal_year_id;
  if (!successor_id || successor_id->empty()) {
    checks.push_back(blocking("successor_year_missing", "Zum Abschlusslauf fehlt das Folgegeschäftsjahr."));
    return finish();
  }
  auto successor = load_fiscal_year(db, access.tenant_id, *successor_id);
  if (!successor || !*successor) return std::unexpected(invalid());
  if ((*successor)->status != kFiscalYearOpen)
    checks.push_back(blocking("successor_year_not_open",
                              "Das Folgegeschäftsjahr ist nicht mehr offen und kann deshalb nicht sicher "
                              "zurückgesetzt werden."));
  auto version = find_sealed_archive_version_id(db, access.tenant_id, year->fiscal_year_id, (*run)->close_run_id);
  if (!version) return std::unexpected(std::move(version.error()));
  if (!*version)
    checks.push_back(blocking("sealed_archive_record_missing", "Die versiegelte Archivversion des Abschlusslaufs fehlt."));
  auto own = count_successor_own_postings(db, access.tenant_id, *successor_id, year->fiscal_year_id);
  if (!own) return std::unexpected(invalid());
  // Cash movements and method records of the successor are its own postings.
  auto kept = reporting::count_method_records(db, access.tenant_id, *successor_id);
  if (!kept || __builtin_add_overflow(*own, *kept, &*own)) return std::unexpected(invalid());
  if (*own > 0)
    checks.push_back(blocking("successor_final_postings",
                              "Im Folgegeschäftsjahr bestehen bereits definitive eigene Buchungen. Eine "
                              "Wiedereröffnung ist deshalb gesperrt.",
                              *own, "successor_journal"));
  return finish();
}

namespace {

// The entries count_successor_own_postings counts, and the records that
// count_method_records counts, each as one booking (?1 tenant, ?2 successor,
// ?3 source). Entry amounts are their debit totals.
constexpr const char* kSuccessorBookings =
    "SELECT * FROM ("
    "SELECT 'journal_entry' AS kind, entry.id AS id, entry.booked_on AS day, entry.description AS text, "
    "COALESCE(entry.document_number, entry.reference) AS reference, (SELECT SUM(line.debit_minor) FROM "
    "local_accounting_journal_lines line WHERE line.entry_id = entry.id) AS amount, 0 AS rank "
    "FROM local_accounting_journal_entries entry WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND "
    "entry.status IN ('posted', 'reversed') AND entry.id NOT IN ("
    "SELECT opening_journal_entry_id FROM local_year_end_close_runs WHERE tenant_id = ?1 AND "
    "source_fiscal_year_id = ?3 AND successor_fiscal_year_id = ?2 AND opening_journal_entry_id IS NOT NULL "
    "UNION SELECT opening_reversal_journal_entry_id FROM local_year_end_reopen_events WHERE tenant_id = ?1 AND "
    "source_fiscal_year_id = ?3 AND successor_fiscal_year_id = ?2 AND opening_reversal_journal_entry_id IS NOT NULL) "
    "UNION ALL SELECT 'cash_book_movement', movement.movement_id, movement.occurred_on, "
    "CASE WHEN movement.reversal_of_movement_id IS NOT NULL THEN 'Storno Kassenbewegung' WHEN movement.direction = "
    "'in' THEN 'Kasseneingang' ELSE 'Kassenausgang' END, movement.receipt_reference, movement.amount_minor, 1 "
    "FROM local_cash_book_method_records movement WHERE movement.tenant_id = ?1 AND movement.fiscal_year_id = ?2 "
    "UNION ALL SELECT 'income_expense_record', record.record_id, record.occurred_on, "
    "CASE WHEN record.reversal_of_record_id IS NOT NULL THEN 'Storno Einnahmen-Ausgaben-Eintrag' ELSE "
    "'Einnahmen-Ausgaben-Eintrag' END, record.reference_case_id, record.amount_minor, 1 "
    "FROM local_income_expense_method_records record WHERE record.tenant_id = ?1 AND record.fiscal_year_id = ?2 "
    "UNION ALL SELECT 'wbs_revenue_record', revenue.record_id, revenue.occurred_on, 'WBS-Zahlung', "
    "(SELECT document.document_number FROM local_wbs_sales_documents document WHERE document.tenant_id = "
    "revenue.tenant_id AND document.sales_document_id = revenue.sales_document_id), revenue.amount_cents, 1 "
    "FROM local_wbs_income_expense_revenue_records revenue WHERE revenue.tenant_id = ?1 AND "
    "revenue.fiscal_year_id = ?2) ORDER BY day, rank, id";

}  // namespace

Outcome<std::vector<YearEndSuccessorBooking>> list_year_end_successor_bookings(sql::Connection& db,
                                                                               const AccessContext& access,
                                                                               const std::string& fiscal_year_id) {
  if (auto rights = check_year_end_rights(access); !rights) return std::unexpected(std::move(rights.error()));
  const auto id = trim_unicode_white_space(fiscal_year_id);
  auto year = load_requested_fiscal_year(db, access.tenant_id, id);
  if (!year) return std::unexpected(std::move(year.error()));
  auto run = find_sealed_close_run(db, access.tenant_id, year->fiscal_year_id);
  if (!run) return std::unexpected(std::move(run.error()));
  std::vector<YearEndSuccessorBooking> bookings;
  if (!*run || !(*run)->successor_fiscal_year_id) return bookings;
  const std::string& successor = *(*run)->successor_fiscal_year_id;
  auto st = db.prepare(kSuccessorBookings);
  if (!st) return std::unexpected(invalid());
  st->bind_all(access.tenant_id, successor, year->fiscal_year_id);
  struct Row {
    std::string kind, id, day, text;
    std::optional<std::string> reference;
    std::optional<std::int64_t> amount;
    std::int64_t rank = 0;
    static constexpr auto columns() {
      return sql::columns(&Row::kind, &Row::id, &Row::day, &Row::text, &Row::reference, &Row::amount, &Row::rank);
    }
  };
  auto done = sql::for_each_row<Row>(*st, [&](Row row) {
    bookings.push_back({std::move(row.kind), std::move(row.id), successor, std::move(row.day), std::move(row.text),
                        std::move(row.reference), row.amount});
  });
  if (!done) return std::unexpected(invalid());
  return bookings;
}

Outcome<YearEndReopenResult> reopen_year_end(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id, const std::string& reason) {
  if (auto rights = check_year_end_rights(access); !rights) return std::unexpected(std::move(rights.error()));
  const std::string id(trim_unicode_white_space(fiscal_year_id));
  const std::string why(trim_unicode_white_space(reason));
  if (id.empty() || why.empty()) return std::unexpected(invalid());
  auto eligibility = check_year_end_reopen_eligibility(db, access, id);
  if (!eligibility) return std::unexpected(std::move(eligibility.error()));
  if (!eligibility->can_reopen) return std::unexpected(AccountingError::AccountingPeriodClosed);
  auto year = load_requested_fiscal_year(db, access.tenant_id, id);
  if (!year) return std::unexpected(std::move(year.error()));
  auto found = find_sealed_close_run(db, access.tenant_id, id);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::unexpected(AccountingError::AccountingPeriodClosed);
  const YearEndCloseRun run = std::move(**found);
  if (!run.successor_fiscal_year_id) return std::unexpected(invalid());
  auto successor = load_fiscal_year(db, access.tenant_id, *run.successor_fiscal_year_id);
  if (!successor || !*successor) return std::unexpected(invalid());
  auto version_id = find_sealed_archive_version_id(db, access.tenant_id, id, run.close_run_id);
  if (!version_id) return std::unexpected(std::move(version_id.error()));
  if (!*version_id) return std::unexpected(invalid());

  std::optional<LocalJournalEntry> closing, opening;
  if (run.closing_journal_entry_id) {
    auto entry = load_reversible_posted_entry(db, access.tenant_id, *run.closing_journal_entry_id);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (!*entry) return std::unexpected(invalid());
    closing = std::move(*entry);
  }
  if (run.opening_journal_entry_id) {
    auto entry = load_reversible_posted_entry(db, access.tenant_id, *run.opening_journal_entry_id);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (!*entry) return std::unexpected(invalid());
    opening = std::move(*entry);
  }
  const auto year_text = year_label(year->starts_on);
  const auto successor_text = year_label((*successor)->starts_on);
  if (!year_text || !successor_text) return std::unexpected(invalid());
  const std::string version_text = std::to_string(run.archive_version);

  YearEndReopenResult result{new_uuid_v4(), id, *run.successor_fiscal_year_id, run.archive_version,
                             std::nullopt, std::nullopt};
  const std::string stamp = unix_seconds_text();
  if (closing) result.closing_reversal_journal_entry_id = new_uuid_v4();
  if (opening) result.opening_reversal_journal_entry_id = new_uuid_v4();

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(invalid());
  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
      access.tenant_id, id);
  if (!status) return std::unexpected(invalid());
  if (!*status || **status != kFiscalYearClosed) return std::unexpected(AccountingError::AccountingPeriodClosed);
  auto own = count_successor_own_postings(db, access.tenant_id, *run.successor_fiscal_year_id, id);
  if (!own) return std::unexpected(invalid());
  if (*own != 0) return std::unexpected(AccountingError::AccountingPeriodClosed);
  auto kept = reporting::count_method_records(db, access.tenant_id, *run.successor_fiscal_year_id);
  if (!kept) return std::unexpected(invalid());
  if (*kept != 0) return std::unexpected(AccountingError::AccountingPeriodClosed);

  if (closing) {
    ReversalWithEvent values{*result.closing_reversal_journal_entry_id,
                             access.tenant_id,
                             id,
                             year->ends_on,
                             "Wiedereröffnung Jahresabschluss " + *year_text,
                             "WIEDERERÖFFNUNG-" + *year_text + "-v" + version_text,
                             why,
                             access.user_id,
                             "year_end.closing_reversed",
                             stamp};
    if (auto reversed = reverse_journal_entry_with_event(db, *closing, values); !reversed)
      return std::unexpected(std::move(reversed.error()));
  }
  if (opening) {
    ReversalWithEvent values{*result.opening_reversal_journal_entry_id,
                             access.tenant_id,
                             *run.successor_fiscal_year_id,
                             (*successor)->starts_on,
                             "Aufhebung Eröffnungsbuchung " + *successor_text,
                             "AUFHEBUNG-ERÖFFNUNG-" + *successor_text + "-v" + version_text,
                             why,
                             access.user_id,
                             "year_end.opening_reversed",
                             stamp};
    if (auto reversed = reverse_journal_entry_with_event(db, *opening, values); !reversed)
      return std::unexpected(std::move(reversed.error()));
  }
  // The successor's cash book loses the opening the close gave it.
  if (auto taken = take_back_cash_book_opening(db, access.tenant_id, access.user_id, *run.successor_fiscal_year_id);
      !taken)
    return std::unexpected(std::move(taken.error()));
  if (!sql::execute(db,
                    "UPDATE local_year_end_close_runs SET status = 'superseded', superseded_at = ?1 "
                    "WHERE tenant_id = ?2 AND close_run_id = ?3 AND status = 'sealed'",
                    stamp, access.tenant_id, run.close_run_id))
    return std::unexpected(invalid());
  if (!sql::execute(db,
                    "UPDATE local_year_end_archive_versions SET status = 'superseded', superseded_at = ?1 "
                    "WHERE tenant_id = ?2 AND archive_version_id = ?3 AND status = 'sealed'",
                    stamp, access.tenant_id, **version_id))
    return std::unexpected(invalid());
  if (!sql::execute(db,
                    "INSERT INTO local_year_end_reopen_events (reopen_event_id, tenant_id, source_fiscal_year_id, "
                    "successor_fiscal_year_id, close_run_id, archive_version_id, reason, status, "
                    "closing_reversal_journal_entry_id, opening_reversal_journal_entry_id, requested_by, "
                    "requested_at, completed_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'completed', ?8, ?9, ?10, ?11, ?11)",
                    result.reopen_event_id, access.tenant_id, id, *run.successor_fiscal_year_id, run.close_run_id,
                    **version_id, why, result.closing_reversal_journal_entry_id,
                    result.opening_reversal_journal_entry_id, access.user_id, stamp))
    return std::unexpected(invalid());
  if (auto reopened = move_fiscal_year_status(db, access.tenant_id, id, kFiscalYearClosed, kFiscalYearOpen, stamp);
      !reopened)
    return std::unexpected(reopened.error().accounting ? reopened.error() : invalid());
  if (!set_active_fiscal_year(db, access.tenant_id, id, stamp)) return std::unexpected(invalid());
  // As recorded: the successor stands as source, the superseded run as the
  // previous active year.
  if (!insert_fiscal_year_audit_event(db, {access.tenant_id, id, access.user_id, "year_end_reopened",
                                           *run.successor_fiscal_year_id, run.close_run_id, std::nullopt,
                                           std::nullopt, why}))
    return std::unexpected(invalid());
  crash_point("year-end-reopen-before-commit");
  if (!tx->commit()) return std::unexpected(invalid());
  crash_point("year-end-reopen-committed");
  return result;
}

}  // namespace vt
