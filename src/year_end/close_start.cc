#include "year_end/close_start.h"

#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/fiscal_year_configuration_copy.h"
#include "journal/journal_store.h"
#include "journal/journal_validation.h"
#include "reporting/method_postings.h"
#include "reporting/reporting_snapshot.h"
#include "shared/accounting_error.h"
#include "shared/crash_point.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "year_end/cash_book_carry.h"
#include "year_end/preflight.h"

namespace vt {
namespace {

constexpr const char* kGeneratedNote = "Automatisch aus dem Jahresabschluss erzeugt.";

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

}  // namespace

Outcome<std::vector<JournalLineInput>> build_opening_lines(const YearEndClosePreview& preview) {
  const std::string& closing_id = preview.closing_account.account_id;
  std::int64_t closing_moves = 0;
  for (const auto& line : preview.closing_lines) {
    if (line.account_id != closing_id) continue;
    std::int64_t net = 0;
    if (__builtin_sub_overflow(line.debit_minor, line.credit_minor, &net) ||
        __builtin_add_overflow(closing_moves, net, &closing_moves))
      return std::unexpected(invalid());
  }
  std::vector<JournalLineInput> lines;
  std::int64_t debit = 0, credit = 0;
  for (const auto& account : preview.report_snapshot.accounts) {
    if (!reporting::is_balance_account_kind(account.kind)) continue;
    std::int64_t amount = account.closing_balance_minor;
    if (account.account_id == closing_id && __builtin_add_overflow(amount, closing_moves, &amount))
      return std::unexpected(invalid());
    if (amount == 0) continue;
    if (amount == INT64_MIN) return std::unexpected(invalid());
    JournalLineInput line{account.account_id, amount > 0 ? amount : 0, amount < 0 ? -amount : 0};
    if (__builtin_add_overflow(debit, line.debit_minor, &debit) ||
        __builtin_add_overflow(credit, line.credit_minor, &credit))
      return std::unexpected(invalid());
    lines.push_back(std::move(line));
  }
  if (debit != credit) return std::unexpected(invalid());
  return lines;
}

Outcome<void> post_year_end_generated_entry(sql::Connection& db, const GeneratedEntry& entry) {
  for (const auto& line : entry.lines) {
    auto bookable = sql::query_optional_int64(db,
                                              "SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
                                              "id = ?2 AND is_active = 1 AND is_directly_bookable = 1",
                                              entry.tenant_id, line.account_id);
    if (!bookable) return std::unexpected(invalid());
    if (!*bookable) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  }
  const JournalEntryRow row{.id = entry.entry_id,
                            .tenant_id = entry.tenant_id,
                            .fiscal_year_id = entry.fiscal_year_id,
                            .booked_on = entry.booked_on,
                            .description = entry.description,
                            .reference = entry.reference,
                            .note = std::string(kGeneratedNote),
                            .status = JournalEntryStatus::Posted,
                            .created_at = entry.time_stamp};
  if (!insert_journal_entry(db, row, entry.lines)) return std::unexpected(invalid());
  if (!insert_journal_audit_event(db, entry.tenant_id, entry.entry_id, entry.actor_id, "journal.posted",
                                  std::string("year_end_close"), entry.time_stamp))
    return std::unexpected(invalid());
  if (!insert_journal_audit_event(db, entry.tenant_id, entry.entry_id, entry.actor_id, entry.event_type,
                                  std::nullopt, entry.time_stamp))
    return std::unexpected(invalid());
  return {};
}

namespace {

// The generated entry's lines as a draft must pass the journal's own test.
Outcome<void> validate_generated(const GeneratedEntry& entry) {
  JournalDraftInput draft{entry.booked_on, entry.description, entry.reference, std::string(kGeneratedNote),
                          entry.lines};
  if (!validate_journal_draft_input(draft)) return std::unexpected(invalid());
  return {};
}

struct Prepared {
  TenantFiscalYear source;
  YearEndClosePreview preview;
  SuccessorPeriod successor;
  std::string source_label;
  std::string successor_label;
  std::string successor_id;
  bool successor_is_new = true;
  SuccessorSetupGaps successor_gaps;  // what a year taken as successor gets of the source's configuration
  std::string close_run_id;
  std::optional<std::string> closing_entry_id;
  std::vector<JournalLineInput> opening_lines;
  std::optional<std::string> opening_entry_id;
  std::string time_stamp;
};

Outcome<void> write_close(sql::Connection& db, const AccessContext& access, const std::string& closing_account_id,
                          const Prepared& p) {
  const auto& tenant = access.tenant_id;
  const auto& source_id = p.source.fiscal_year_id;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(invalid());

  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant,
      source_id);
  if (!status) return std::unexpected(invalid());
  if (!*status || **status != kFiscalYearOpen) return std::unexpected(AccountingError::AccountingPeriodClosed);
  auto active = sql::query_optional_int64(
      db, "SELECT 1 FROM local_active_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant, source_id);
  if (!active) return std::unexpected(invalid());
  if (!*active) return std::unexpected(AccountingError::AccountingPeriodClosed);

  if (p.successor_is_new) {
    auto overlap = sql::query_optional_int64(db,
                                             "SELECT 1 FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND "
                                             "?2 <= ends_on AND ?3 >= starts_on LIMIT 1",
                                             tenant, p.successor.starts_on, p.successor.ends_on);
    if (!overlap || *overlap) return std::unexpected(invalid());
  } else {
    auto kept = sql::query_optional_text(db,
                                         "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND "
                                         "fiscal_year_id = ?2 AND starts_on = ?3 AND ends_on = ?4",
                                         tenant, p.successor_id, p.successor.starts_on, p.successor.ends_on);
    if (!kept) return std::unexpected(invalid());
    if (!*kept || **kept != kFiscalYearOpen) return std::unexpected(AccountingError::AccountingPeriodClosed);
    auto own = count_successor_own_postings(db, tenant, p.successor_id, source_id);
    if (!own) return std::unexpected(invalid());
    if (*own != 0) return std::unexpected(AccountingError::AccountingPeriodClosed);
    // Cash movements and method records of its own are postings of the
    // successor too.
    auto records = reporting::count_method_records(db, tenant, p.successor_id);
    if (!records) return std::unexpected(invalid());
    if (*records != 0) return std::unexpected(AccountingError::AccountingPeriodClosed);
  }

  auto version = sql::query_int64(db,
                                  "SELECT COALESCE(MAX(archive_version), 0) + 1 FROM local_year_end_close_runs "
                                  "WHERE tenant_id = ?1 AND source_fiscal_year_id = ?2",
                                  tenant, source_id);
  if (!version || *version < 1) return std::unexpected(invalid());
  const std::string version_text = std::to_string(*version);

  if (p.successor_is_new) {
    if (!sql::execute(db,
                      "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, "
                      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'open', ?5, ?5)",
                      p.successor_id, tenant, p.successor.starts_on, p.successor.ends_on, p.time_stamp))
      return std::unexpected(invalid());
    if (auto copied = copy_fiscal_year_setup_to_successor(db, tenant, source_id, p.successor_id, access.user_id,
                                                          p.time_stamp);
        !copied)
      return std::unexpected(std::move(copied.error()));
  } else if (p.successor_gaps.any()) {
    if (auto copied = copy_fiscal_year_setup_gaps_to_successor(db, tenant, source_id, p.successor_id, access.user_id,
                                                               p.time_stamp, p.successor_gaps.chart,
                                                               p.successor_gaps.profile, p.successor_gaps.roles);
        !copied)
      return std::unexpected(std::move(copied.error()));
  }

  if (!sql::execute(db,
                    "INSERT INTO local_year_end_close_runs (close_run_id, tenant_id, source_fiscal_year_id, "
                    "successor_fiscal_year_id, closing_account_id, closing_journal_entry_id, "
                    "opening_journal_entry_id, status, archive_version, archive_path, archive_manifest_sha256, "
                    "started_by, started_at, sealed_at, superseded_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, NULL, NULL, 'prepared', ?6, NULL, NULL, ?7, ?8, NULL, NULL)",
                    p.close_run_id, tenant, source_id, p.successor_id, closing_account_id, *version, access.user_id,
                    p.time_stamp))
    return std::unexpected(invalid());

  if (p.closing_entry_id) {
    GeneratedEntry closing{*p.closing_entry_id,
                           tenant,
                           source_id,
                           p.source.ends_on,
                           "Jahresabschluss " + p.source_label,
                           "JAHRESABSCHLUSS-" + p.source_label + "-v" + version_text,
                           {},
                           access.user_id,
                           "year_end.closing_generated",
                           p.time_stamp};
    for (const auto& line : p.preview.closing_lines)
      closing.lines.push_back({line.account_id, line.debit_minor, line.credit_minor});
    if (auto valid = validate_generated(closing); !valid) return valid;
    if (auto posted = post_year_end_generated_entry(db, closing); !posted) return posted;
  }
  if (p.opening_entry_id) {
    GeneratedEntry opening{*p.opening_entry_id,
                           tenant,
                           p.successor_id,
                           p.successor.starts_on,
                           "Eröffnungsbuchung " + p.successor_label,
                           "ERÖFFNUNG-" + p.successor_label + "-v" + version_text,
                           p.opening_lines,
                           access.user_id,
                           "year_end.opening_generated",
                           p.time_stamp};
    if (auto valid = validate_generated(opening); !valid) return valid;
    if (auto posted = post_year_end_generated_entry(db, opening); !posted) return posted;
  }
  // A cash book opens the successor with the closing cash.
  if (auto carried = carry_cash_book_opening(db, tenant, access.user_id, source_id, p.successor_id,
                                             p.successor.starts_on, p.preview.report_snapshot.accounts);
      !carried)
    return carried;

  if (auto closing = move_fiscal_year_status(db, tenant, source_id, kFiscalYearOpen, kFiscalYearClosing, p.time_stamp);
      !closing)
    return std::unexpected(closing.error().accounting ? closing.error() : invalid());

  if (!sql::execute(db,
                    "INSERT INTO local_year_end_archive_versions (archive_version_id, tenant_id, fiscal_year_id, "
                    "close_run_id, version, status, archive_path, manifest_sha256, created_at, sealed_at, "
                    "superseded_at) VALUES (?1, ?2, ?3, ?4, ?5, 'pending', NULL, NULL, ?6, NULL, NULL)",
                    new_uuid_v4(), tenant, source_id, p.close_run_id, *version, p.time_stamp))
    return std::unexpected(invalid());

  auto completed = sql::execute(db,
                                "UPDATE local_year_end_close_runs SET closing_journal_entry_id = ?1, "
                                "opening_journal_entry_id = ?2, status = 'archive_pending' "
                                "WHERE close_run_id = ?3 AND status = 'prepared'",
                                p.closing_entry_id, p.opening_entry_id, p.close_run_id);
  if (!completed || *completed != 1) return std::unexpected(invalid());

  if (!insert_fiscal_year_audit_event(db, {tenant, source_id, access.user_id, "year_end_closing_started",
                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, p.close_run_id}))
    return std::unexpected(invalid());
  if (!insert_fiscal_year_audit_event(
          db, {tenant, p.successor_id, access.user_id,
               p.successor_is_new ? "year_end_successor_created" : "year_end_successor_reused", source_id, source_id,
               p.successor.starts_on, p.successor.ends_on, p.close_run_id}))
    return std::unexpected(invalid());

  crash_point("year-end-close-before-commit");
  if (!tx->commit()) return std::unexpected(invalid());
  crash_point("year-end-close-committed");
  return {};
}

}  // namespace

Outcome<YearEndCloseRun> start_year_end_close(sql::Connection& db, const AccessContext& access,
                                              const std::string& fiscal_year_id,
                                              const std::string& closing_account_id) {
  if (auto rights = check_year_end_rights(access); !rights) return std::unexpected(std::move(rights.error()));
  const std::string year_id(trim_unicode_white_space(fiscal_year_id));
  const std::string account_id(trim_unicode_white_space(closing_account_id));
  if (year_id.empty() || account_id.empty()) return std::unexpected(AccountingError::CrossTenantReference);

  auto waiting = find_archive_pending_close_run(db, access.tenant_id, year_id);
  if (!waiting) return std::unexpected(std::move(waiting.error()));
  if (*waiting) {
    if ((*waiting)->closing_account_id == account_id) return std::move(**waiting);
    return std::unexpected(invalid());
  }

  Prepared p;
  auto source = load_open_fiscal_year_of_tenant(db, access.tenant_id, year_id);
  if (!source) return std::unexpected(std::move(source.error()));
  p.source = std::move(*source);
  auto active = load_active_fiscal_year(db, access.tenant_id);
  if (!active) return std::unexpected(invalid());
  if (!*active || (*active)->fiscal_year_id != p.source.fiscal_year_id)
    return std::unexpected(AccountingError::AccountingPeriodClosed);
  auto preflight = get_year_end_preflight(db, access, year_id, YearEndImbalanceScope::OutsideTheYearsDates);
  if (!preflight) return std::unexpected(std::move(preflight.error()));
  if (!preflight->can_close) return std::unexpected(invalid());
  // The preview on this preflight: the year's figures are read once.
  auto preview = build_year_end_close_preview_after(db, access, std::move(*preflight), account_id);
  if (!preview) return std::unexpected(std::move(preview.error()));
  p.preview = std::move(*preview);
  // Only the snapshot's accounts are carried on (the opening lines).
  std::vector<LocalJournalEntry>().swap(p.preview.report_snapshot.journal_entries);
  std::vector<AccountLedger>().swap(p.preview.report_snapshot.ledgers);
  // The preflight found no conflict in the successor, which is chosen again
  // under the same lock.
  auto successor = choose_successor_year(db, access.tenant_id, p.source);
  if (!successor) return std::unexpected(std::move(successor.error()));
  if (successor->kind == SuccessorChoice::Kind::Conflict) return std::unexpected(invalid());
  p.successor = std::move(successor->period);
  p.successor_is_new = successor->kind == SuccessorChoice::Kind::Create;
  p.successor_id = p.successor_is_new ? new_uuid_v4() : std::move(successor->fiscal_year_id);
  p.successor_gaps = successor->gaps;
  auto source_label = year_label(p.source.starts_on);
  auto successor_label = year_label(p.successor.starts_on);
  if (!source_label || !successor_label) return std::unexpected(invalid());
  p.source_label = std::move(*source_label);
  p.successor_label = std::move(*successor_label);

  p.close_run_id = new_uuid_v4();
  if (!p.preview.closing_lines.empty()) p.closing_entry_id = new_uuid_v4();
  auto opening = build_opening_lines(p.preview);
  if (!opening) return std::unexpected(std::move(opening.error()));
  p.opening_lines = std::move(*opening);
  if (!p.opening_lines.empty()) p.opening_entry_id = new_uuid_v4();
  p.time_stamp = unix_seconds_text();

  if (auto written = write_close(db, access, account_id, p); !written) return std::unexpected(std::move(written.error()));

  auto run = load_year_end_close_run(db, access.tenant_id, p.close_run_id);
  if (!run || !*run) return std::unexpected(invalid());
  return std::move(**run);
}

}  // namespace vt
