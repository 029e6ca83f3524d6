#include "journal/journal_correction.h"

#include <nlohmann/json.hpp>

#include "shared/accounting_error.h"
#include "journal/journal_common.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "shared/time.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<std::string>& value) {
  if (!value) return nullptr;
  return *value;
}

// Keys in ascending byte order at every level.
Json texts(const std::string& description, const std::optional<std::string>& reference,
           const std::optional<std::string>& note) {
  Json out = Json::object();
  out["description"] = description;
  out["note"] = optional_text(note);
  out["reference"] = optional_text(reference);
  return out;
}

// An automatic posting keeps its reference (its case code): one with a
// document number or with links of its own.
Outcome<bool> is_automatic_posting(sql::Connection& db, const std::string& tenant_id, const LocalJournalEntry& stored) {
  if (stored.document_number) return true;
  auto linked = sql::query_int64(db,
                                 "SELECT EXISTS(SELECT 1 FROM local_journal_source_references link "
                                 "WHERE link.tenant_id = ?1 AND link.entry_id = ?2)",
                                 tenant_id, stored.id);
  if (!linked) return std::unexpected(linked.error());
  return *linked != 0;
}

}  // namespace

std::string metadata_correction_details(const std::string& after_description,
                                        const std::optional<std::string>& after_reference,
                                        const std::optional<std::string>& after_note,
                                        const std::string& before_description,
                                        const std::optional<std::string>& before_reference,
                                        const std::optional<std::string>& before_note) {
  Json details = Json::object();
  details["after"] = texts(after_description, after_reference, after_note);
  details["before"] = texts(before_description, before_reference, before_note);
  return details.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Outcome<LocalJournalEntry> correct_posted_journal_metadata(const Session& session, const std::string& entry_id,
                                                           const std::string& description,
                                                           const std::optional<std::string>& reference,
                                                           const std::optional<std::string>& note) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  // The stored columns themselves: the loaded entry would carry a display text.
  auto loaded = load_stored_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(journal_text::kEntryNotFound);
  const LocalJournalEntry& entry = **loaded;
  if (entry.status != "posted") return fail(journal_text::kOnlyPostedCorrectable);
  if (entry.reversal_of_id || entry.reversed_by_id) return fail(journal_text::kReversalNotCorrectable);
  auto allowed = metadata_correction_allowed(db, access.tenant_id, entry.fiscal_year_id, entry.status, std::nullopt,
                                             std::nullopt);
  if (!allowed) return fail(std::move(allowed.error()));
  if (!*allowed) return fail(journal_text::kCorrectionNeedsOpenYear);
  const std::string new_description = journal::trimmed(description);
  if (new_description.empty()) return fail(journal_text::kDescriptionMissing);

  auto automatic = is_automatic_posting(db, access.tenant_id, entry);
  if (!automatic) return fail(std::move(automatic.error()));
  const std::optional<std::string> new_note = journal::trimmed_or_null(note);
  const std::optional<std::string> new_reference = *automatic ? entry.reference : journal::trimmed_or_null(reference);
  const std::string details = metadata_correction_details(new_description, new_reference, new_note,
                                                          entry.description, entry.reference, entry.note);

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  // The conditions repeat the tests above inside the transaction; the CASE
  // keeps an automatic posting's case code whatever was sent.
  auto changed = sql::execute(
      db,
      "UPDATE local_accounting_journal_entries SET description = ?1, "
      "reference = CASE WHEN document_number IS NOT NULL OR EXISTS(SELECT 1 FROM local_journal_source_references link "
      "WHERE link.tenant_id = ?5 AND link.entry_id = local_accounting_journal_entries.id) THEN reference ELSE ?2 END, "
      "note = ?3 "
      "WHERE id = ?4 AND tenant_id = ?5 AND status = 'posted' AND reversal_of_id IS NULL "
      "AND fiscal_year_id IS NOT NULL "
      "AND EXISTS(SELECT 1 FROM local_tenant_fiscal_years fiscal WHERE fiscal.tenant_id = ?5 "
      "AND fiscal.fiscal_year_id = local_accounting_journal_entries.fiscal_year_id AND fiscal.status = 'open') "
      "AND NOT EXISTS(SELECT 1 FROM local_accounting_journal_entries counter WHERE counter.tenant_id = ?5 "
      "AND counter.reversal_of_id = local_accounting_journal_entries.id)",
      new_description, new_reference, new_note, entry_id, access.tenant_id);
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return fail(journal_text::kCorrectionStatusChanged);
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.metadata_corrected",
                                          details, now);
      !r)
    return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());

  auto reloaded = load_journal_entry(db, access.tenant_id, entry_id);
  if (!reloaded) return fail(std::move(reloaded.error()));
  if (!*reloaded) return fail(journal_text::kCorrectedNotLoaded);
  return std::move(**reloaded);
}

}  // namespace vt
