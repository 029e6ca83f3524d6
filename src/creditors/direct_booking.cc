#include "creditors/direct_booking.h"

#include <optional>
#include <utility>

#include "creditors/creditor_drafts.h"
#include "phase6_attachments/attachment_store_config.h"
#include "phase6_attachments/creditor_attachment_cleanup.h"
#include "phase6_attachments/creditor_attachments.h"
#include "shared/accounting_error.h"
#include "shared/crash_point.h"

namespace vt {

Outcome<CreditorFinalizeResult> finish_direct_booking(const std::filesystem::path& data_dir, sql::Connection& db,
                                                      const AccessContext& access, std::string_view document_id,
                                                      const std::vector<DirectCreditorAttachmentInput>& attachments,
                                                      const CreditorFinalize& finalize) {
  crash_point("direct-booking-draft");
  const auto config = attachments::configure_attachment_store(data_dir);
  std::optional<Failure> failure;
  for (const auto& receipt : attachments) {
    auto staged = attachments::store_creditor_attachment(config, db, access, document_id, receipt.original_file_name,
                                                         receipt.bytes);
    if (staged) {
      crash_point("direct-booking-receipt-staged");
      auto ready = attachments::commit_creditor_attachment(config, db, access, staged->attachment_id);
      if (ready) {
        crash_point("direct-booking-receipt-ready");
        continue;
      }
      failure = ready.error();
    } else {
      failure = staged.error();
    }
    break;
  }
  if (!failure) {
    auto finalized = finalize();
    if (finalized) {
      crash_point("direct-booking-booked");
      return std::move(*finalized);
    }
    failure = std::move(finalized.error());
  }
  // The case left the draft unchanged: undo it with its receipts.
  auto undone = guarded_delete_creditor_draft(db, access, document_id);
  if (undone) undone = attachments::check_creditor_attachment_owner(config, db, access, document_id);
  if (!undone) return std::unexpected(direct_booking_undo_failed_text(failure->text, undone.error().text));
  return std::unexpected(std::move(*failure));
}

namespace {

struct StartedDraft {
  std::string tenant_id;
  std::string document_id;
  std::string created_by;
  static constexpr auto columns() {
    return sql::columns(&StartedDraft::tenant_id, &StartedDraft::document_id, &StartedDraft::created_by);
  }
};

// A draft whose direct booking began and that still is a plain draft: no
// open item, no journal entry and no income/expense record stands on it (a
// cash-method or income/expense invoice stays a draft once booked, but
// never without those).
constexpr std::string_view kStartedDraftsSql =
    "SELECT d.tenant_id, d.document_id, d.created_by FROM local_creditor_documents d "
    "WHERE d.document_status = 'draft' AND EXISTS(SELECT 1 FROM local_creditor_document_audit_events e "
    "WHERE e.tenant_id = d.tenant_id AND e.document_id = d.document_id AND e.event_type = ?1) "
    "AND NOT EXISTS(SELECT 1 FROM local_supplier_open_items o WHERE o.document_id = d.document_id) "
    "AND NOT EXISTS(SELECT 1 FROM local_journal_source_references s WHERE s.tenant_id = d.tenant_id "
    "AND s.source_kind = 'creditor_document' AND s.source_reference = d.document_id) "
    "AND NOT EXISTS(SELECT 1 FROM local_income_expense_method_records r WHERE r.tenant_id = d.tenant_id "
    "AND r.source_record_id = d.document_id) "
    "ORDER BY d.created_at, d.document_id";

}  // namespace

Outcome<InterruptedDirectBookingRecovery> recover_interrupted_direct_bookings(sql::Connection& db) {
  auto st = db.prepare(kStartedDraftsSql);
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(kDirectBookingStartedEvent);
  auto drafts = sql::read_rows<StartedDraft>(*st);
  if (!drafts) return std::unexpected(AccountingError::InvalidDoubleEntry);
  InterruptedDirectBookingRecovery done;
  for (const auto& draft : *drafts) {
    // As the booking's own undo, by the user who started it; the receipts it
    // queues for clean-up are removed by the attachment store's sweep.
    const AccessContext access{draft.tenant_id,
                               draft.created_by,
                               {std::string(kPermissionRead), std::string(kPermissionBook)}};
    if (delete_creditor_draft(db, access, draft.document_id)) ++done.drafts;
    else ++done.skipped;
  }
  return done;
}

}  // namespace vt
