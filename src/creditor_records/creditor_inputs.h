// Records that recur inside the creditor and expense commands' arguments: a
// document line, a receipt file sent with a direct booking, and the result of
// every command that finalizes or directly books a creditor document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/decode.h"
#include "shared/bytes.h"

namespace vt {

// One line of a creditor document. The reader tests the JSON form only;
// amounts and accounts are the commands' to test.
struct CreditorDocumentLineInput {
  std::string account_id;
  std::int64_t amount_minor = 0;
  static constexpr auto decoding() {
    return decode::record<CreditorDocumentLineInput>(
        "CreditorDocumentLineInput", decode::UnknownKeys::Reject,
        decode::field("accountId", &CreditorDocumentLineInput::account_id),
        decode::field("amountMinor", &CreditorDocumentLineInput::amount_minor));
  }
};

// One receipt file of a direct booking, one JSON number per byte.
struct DirectCreditorAttachmentInput {
  std::string original_file_name;
  Bytes bytes;
  static constexpr auto decoding() {
    return decode::record<DirectCreditorAttachmentInput>(
        "DirectCreditorAttachmentInput", decode::UnknownKeys::Reject,
        decode::field("originalFileName", &DirectCreditorAttachmentInput::original_file_name),
        decode::field("bytes", &DirectCreditorAttachmentInput::bytes));
  }
};

// What a finalizing or direct-booking command answers.
inline constexpr std::string_view kOutcomeJournal = "journal";
inline constexpr std::string_view kOutcomeJournalAndOpenItem = "journal_and_open_item";
inline constexpr std::string_view kOutcomeAdministrative = "administrative";
inline constexpr std::string_view kOutcomeMethodRecord = "method_record";

// {referenceCaseId, outcome, journalEntryId}; an absent entry id is null,
// never left out.
struct CreditorFinalizeResult {
  std::string reference_case_id;  // "AC-02", "CA-02", ...
  std::string outcome;
  std::optional<std::string> journal_entry_id;

  bool operator==(const CreditorFinalizeResult&) const = default;
  static constexpr auto decoding() {
    using R = CreditorFinalizeResult;
    return decode::record<R>("CreditorFinalizeResult", decode::UnknownKeys::Reject,
                             decode::field("referenceCaseId", &R::reference_case_id),
                             decode::field("outcome", &R::outcome),
                             decode::field("journalEntryId", &R::journal_entry_id));
  }
};

// The text of a direct booking whose undo failed as well.
inline constexpr std::string_view kDirectBookingUndoFailedText =
    "Die Bereinigung des nicht gebuchten lokalen Vorgangs konnte nicht abgeschlossen werden: ";

// The first failure's text, one blank, the undo text and the undo's text.
inline std::string direct_booking_undo_failed_text(std::string_view failure, std::string_view undo_failure) {
  return std::string(failure) + " " + std::string(kDirectBookingUndoFailedText) + std::string(undo_failure);
}

}  // namespace vt
