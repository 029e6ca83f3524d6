#include "journal/journal_posting.h"

#include "shared/accounting_error.h"
#include "journal/journal_common.h"
#include "journal/journal_loader.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "journal/journal_validation.h"
#include "accounts/starter_chart.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

constexpr std::int64_t kMaxReceiptBytes = 26'214'400;

bool receipt_is_sound(const attachments::PreparedJournalAttachment& r) {
  return !journal::trimmed(r.attachment_id).empty() && !journal::trimmed(r.blob_id).empty() &&
         !journal::trimmed(r.original_file_name).empty() &&
         (r.media_type == "image/png" || r.media_type == "image/jpeg" || r.media_type == "application/pdf") &&
         r.plaintext_size >= 1 && r.plaintext_size <= kMaxReceiptBytes && r.crypto_version == 1 &&
         r.key_version >= 1 && r.nonce.size() == 24 && r.plaintext_sha256.size() == 32;
}

// The entry just committed by post_new_journal_entry, as loading it again
// gives it. Its own rows were written in this call under the store lock, and
// nothing can refer to an id that did not exist before it: the tables that
// point at entries (source links, receipts, reversals) do so by foreign keys
// the store enforces, so the new entry has no links of its own, no reversing
// entry and exactly the receipts written with it; its year was found open
// just before the transaction. What other subsystems show for an entry is
// theirs to say: their source displays are asked for it, told that nothing
// refers to it yet.
Outcome<LocalJournalEntry> posted_as_written(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& entry_id, const JournalDraftInput& input,
                                             const TenantFiscalYear& year, const std::string& now,
                                             std::vector<LocalJournalLine> lines, std::size_t receipts) {
  LocalJournalEntry e;
  e.id = entry_id;
  e.fiscal_year_id = year.fiscal_year_id;
  e.booked_on = input.booked_on;
  e.description = journal::trimmed(input.description);
  e.reference = journal::trimmed_or_null(input.reference);
  e.note = journal::trimmed_or_null(input.note);
  e.status = "posted";
  e.created_at = now;
  e.posted_at = now;
  e.lines = std::move(lines);
  if (auto r = journal::finish_new_entry(db, tenant_id, e, static_cast<std::int64_t>(receipts)); !r)
    return std::unexpected(std::move(r.error()));
  e.metadata_correction_allowed = true;
  return e;
}

}  // namespace

std::vector<JournalLineInput> journal_line_inputs_from_entry(const std::vector<LocalJournalLine>& lines) {
  std::vector<JournalLineInput> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back({line.account_id, line.debit_minor, line.credit_minor});
  return out;
}

Outcome<LocalJournalEntry> post_journal_entry(const Session& session, const std::string& entry_id) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  auto current = load_stored_journal_entry(db, access.tenant_id, entry_id);
  if (!current) return fail(std::move(current.error()));
  if (!*current) return fail(journal_text::kEntryNotFound);
  const LocalJournalEntry& entry = **current;
  if (entry.status != "draft") return fail(journal_text::kOnlyDraftsPostable);
  // The stored draft is tested again as if it were new input: accounts and
  // years may have changed since it was saved. Its stored description is
  // blank exactly when the displayed one is.
  const JournalDraftInput stored{entry.booked_on, entry.description, entry.reference, entry.note,
                                 journal_line_inputs_from_entry(entry.lines)};
  if (auto r = validate_journal_draft_input(stored); !r) return fail(std::move(r.error()));
  if (auto r = check_journal_accounts_bookable(db, access.tenant_id, stored.lines); !r)
    return fail(std::move(r.error()));
  if (auto r = resolve_booking_fiscal_year(db, access.tenant_id, entry.booked_on, entry.fiscal_year_id); !r)
    return fail(std::move(r.error()));

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  auto changed = sql::execute(db,
                              "UPDATE local_accounting_journal_entries SET status = 'posted', posted_at = ?1 "
                              "WHERE id = ?2 AND tenant_id = ?3 AND status = 'draft'",
                              now, entry_id, access.tenant_id);
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return fail(journal_text::kPostStatusChanged);
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.posted",
                                          std::nullopt, now);
      !r)
    return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());

  auto loaded = load_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(journal_text::kPostedNotLoaded);
  return std::move(**loaded);
}

Outcome<LocalJournalEntry> post_new_journal_entry(const Session& session, const std::string& entry_id,
                                                  const JournalDraftInput& input,
                                                  const std::vector<attachments::PreparedJournalAttachment>& receipts,
                                                  const std::function<void()>& on_committed) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  if (auto r = validate_journal_draft_input(input); !r) return fail(std::move(r.error()));
  // The starter chart and the checks are read inside the transaction that
  // writes the entry: one reading of the store for all of them and the rows
  // after them. A refused posting rolls all of it back, the starter accounts
  // it added too (the next reading of the chart adds them again).
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = ensure_starter_chart_in_transaction(db, access.tenant_id); !r) return fail(std::move(r.error()));
  auto named_lines = check_journal_accounts_bookable_named(db, access.tenant_id, input.lines);
  if (!named_lines) return fail(std::move(named_lines.error()));
  auto year = resolve_booking_fiscal_year(db, access.tenant_id, input.booked_on, std::nullopt);
  if (!year) return fail(std::move(year.error()));
  if (journal::trimmed(entry_id).empty()) return fail(journal_text::kEntryIdInvalid);
  for (const auto& receipt : receipts)
    if (!receipt_is_sound(receipt)) return fail(journal_text::kPreparedAttachmentInvalid);

  const std::string now = unix_seconds_text();
  const auto row = journal::manual_entry_row(entry_id, access.tenant_id, year->fiscal_year_id, input,
                                             JournalEntryStatus::Posted, now);
  if (auto r = insert_journal_entry(db, row, input.lines); !r) return fail(std::move(r.error()));
  for (const auto& receipt : receipts) {
    if (auto r = sql::execute(
            db,
            "INSERT INTO local_journal_entry_attachments "
            "(attachment_id, tenant_id, journal_entry_id, blob_id, original_file_name, media_type, plaintext_size, "
            "crypto_version, key_version, nonce, plaintext_sha256, storage_status, created_by, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'ready', ?12, ?13, ?13)",
            receipt.attachment_id, access.tenant_id, entry_id, receipt.blob_id, receipt.original_file_name,
            receipt.media_type, receipt.plaintext_size, receipt.crypto_version, receipt.key_version,
            sql::Blob{receipt.nonce}, sql::Blob{receipt.plaintext_sha256}, access.user_id, now);
        !r)
      return std::unexpected(r.error());
    if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal_attachment.ready",
                                            receipt.attachment_id, now);
        !r)
      return fail(std::move(r.error()));
  }
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.posted",
                                          std::nullopt, now);
      !r)
    return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  if (on_committed) on_committed();

  if (!named_lines->empty())
    return posted_as_written(db, access.tenant_id, entry_id, input, *year, now, std::move(*named_lines),
                             receipts.size());
  auto loaded = load_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(journal_text::kDirectPostedNotLoaded);
  return std::move(**loaded);
}

Outcome<LocalJournalEntry> post_new_journal_entry_with_new_id(const Session& session, const JournalDraftInput& input) {
  return post_new_journal_entry(session, new_uuid_v4(), input, {});
}

}  // namespace vt
