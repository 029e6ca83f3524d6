#include "creditors/direct_booking.h"

#include <optional>
#include <utility>

#include "creditors/creditor_drafts.h"
#include "phase6_attachments/attachment_store_config.h"
#include "phase6_attachments/creditor_attachment_cleanup.h"
#include "phase6_attachments/creditor_attachments.h"
#include "shared/accounting_error.h"

namespace vt {

Outcome<CreditorFinalizeResult> finish_direct_booking(const std::filesystem::path& data_dir, sql::Connection& db,
                                                      const AccessContext& access, std::string_view document_id,
                                                      const std::vector<DirectCreditorAttachmentInput>& attachments,
                                                      const CreditorFinalize& finalize) {
  const auto config = attachments::configure_attachment_store(data_dir);
  std::optional<Failure> failure;
  for (const auto& receipt : attachments) {
    auto staged = attachments::store_creditor_attachment(config, db, access, document_id, receipt.original_file_name,
                                                         receipt.bytes);
    if (staged) {
      auto ready = attachments::commit_creditor_attachment(config, db, access, staged->attachment_id);
      if (ready) continue;
      failure = ready.error();
    } else {
      failure = staged.error();
    }
    break;
  }
  if (!failure) {
    auto finalized = finalize();
    if (finalized) return std::move(*finalized);
    failure = std::move(finalized.error());
  }
  // The case left the draft unchanged: undo it with its receipts.
  auto undone = guarded_delete_creditor_draft(db, access, document_id);
  if (undone) undone = attachments::check_creditor_attachment_owner(config, db, access, document_id);
  if (!undone) return std::unexpected(direct_booking_undo_failed_text(failure->text, undone.error().text));
  return std::unexpected(std::move(*failure));
}

}  // namespace vt
