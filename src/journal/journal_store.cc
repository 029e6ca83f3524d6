#include "journal/journal_store.h"

#include "shared/accounting_error.h"
#include "journal/journal_loader.h"
#include "journal/journal_texts.h"
#include "shared/money.h"
#include "shared/uuid.h"

namespace vt {

namespace {

// The one loaded entry, or nothing.
Outcome<std::optional<LocalJournalEntry>> the_one(Outcome<std::vector<LocalJournalEntry>> loaded) {
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (loaded->empty()) return std::optional<LocalJournalEntry>{};
  return std::optional<LocalJournalEntry>{std::move(loaded->front())};
}

}  // namespace

Outcome<std::optional<LocalJournalEntry>> load_journal_entry(sql::Connection& db, const std::string& tenant_id,
                                                             const std::string& entry_id) {
  return the_one(journal::load_one_entry(db, tenant_id, entry_id));
}

Outcome<std::optional<LocalJournalEntry>> load_stored_journal_entry(sql::Connection& db, const std::string& tenant_id,
                                                                    const std::string& entry_id) {
  return the_one(journal::load_one_stored_entry(db, tenant_id, entry_id));
}

Outcome<void> insert_journal_line(sql::Connection& db, const std::string& entry_id,
                                  const std::vector<JournalLineInput>& lines) {
  if (lines.empty()) return {};
  auto st = db.prepare(
      "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, credit_minor) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return std::unexpected(st.error());
  std::int64_t index = 0;
  for (const auto& line : lines) {
    if (auto r = st->reset(); !r) return std::unexpected(r.error());
    st->bind_all(new_uuid_v4(), entry_id, index, line.account_id, line.debit_minor, line.credit_minor);
    if (auto r = st->run(); !r) return std::unexpected(r.error());
    ++index;
  }
  return {};
}

Outcome<void> insert_journal_audit_event(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id,
                                         const std::string& actor_id, const std::string& event_type,
                                         const std::optional<std::string>& details, const std::string& occurred_at) {
  auto r = sql::execute(db,
                        "INSERT INTO local_accounting_audit_events "
                        "(id, tenant_id, entry_id, actor_id, event_type, details, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                        new_uuid_v4(), tenant_id, entry_id, actor_id, event_type, details, occurred_at);
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> insert_journal_entry(sql::Connection& db, const JournalEntryRow& row,
                                   const std::vector<JournalLineInput>& lines) {
  const bool posted = row.status == JournalEntryStatus::Posted;
  auto r = sql::execute(db,
                        "INSERT INTO local_accounting_journal_entries "
                        "(id, tenant_id, fiscal_year_id, fiscal_year_assignment_required, document_number, "
                        "booked_on, description, reference, note, status, reversal_of_id, created_at, posted_at) "
                        "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                        row.id, row.tenant_id, row.fiscal_year_id, row.document_number, row.booked_on,
                        row.description, row.reference, row.note, posted ? "posted" : "draft", row.reversal_of_id,
                        row.created_at, posted ? std::optional<std::string>(row.created_at) : std::nullopt);
  if (!r) return std::unexpected(r.error());
  return insert_journal_line(db, row.id, lines);
}

Outcome<std::int64_t> journal_entry_total_minor(const std::vector<LocalJournalLine>& lines) {
  std::int64_t total = 0;
  for (const auto& line : lines) {
    auto next = checked_add(total, line.debit_minor);
    if (!next) return std::unexpected(std::string(journal_text::kAmountTooLarge));
    total = *next;
  }
  return total;
}

Outcome<bool> metadata_correction_allowed(sql::Connection& db, const std::string& tenant_id,
                                          const std::optional<std::string>& fiscal_year_id, const std::string& status,
                                          const std::optional<std::string>& reversal_of_id,
                                          const std::optional<std::string>& reversed_by_id) {
  if (status != "posted" || reversal_of_id || reversed_by_id || !fiscal_year_id) return false;
  auto r = sql::query_int64(db,
                            "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_years "
                            "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND status = 'open')",
                            tenant_id, *fiscal_year_id);
  if (!r) return std::unexpected(r.error());
  return *r != 0;
}

}  // namespace vt
