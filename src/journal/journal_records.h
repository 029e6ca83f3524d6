// The journal's records: an entry with its lines as the loader builds it, the
// line and draft inputs of manual bookings, and the JSON form of an entry
// that every journal command answers with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/encode_text.h"

namespace vt {

struct LocalJournalLine {
  std::string account_id;
  std::string account_number;
  std::string account_name;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;

  static constexpr auto decoding() {
    using decode::field;
    using L = LocalJournalLine;
    return decode::record<L>("LocalJournalLine", decode::UnknownKeys::Reject, field("accountId", &L::account_id),
                             field("accountNumber", &L::account_number), field("accountName", &L::account_name),
                             field("debitMinor", &L::debit_minor), field("creditMinor", &L::credit_minor));
  }
};

// One entry as loaded. `description`, `display_reference` and
// `reference_editable` are display values derived for automatic postings;
// every other field mirrors a stored column or a count over stored rows.
struct LocalJournalEntry {
  std::string id;
  std::optional<std::string> fiscal_year_id;
  bool fiscal_year_assignment_required = false;
  std::optional<std::string> document_number;
  std::string booked_on;
  std::string description;
  std::optional<std::string> display_reference;
  bool reference_editable = true;
  std::optional<std::string> reference;
  std::optional<std::string> note;
  std::string status;
  std::int64_t total_minor = 0;
  std::optional<std::string> reversal_of_id;
  std::optional<std::string> reversed_by_id;
  std::string created_at;
  std::optional<std::string> posted_at;
  std::int64_t attachment_count = 0;
  bool metadata_correction_allowed = false;
  std::vector<LocalJournalLine> lines;

  static constexpr auto decoding() {
    using decode::field;
    using E = LocalJournalEntry;
    return decode::record<E>(
        "LocalJournalEntry", decode::UnknownKeys::Reject, field("id", &E::id), field("fiscalYearId", &E::fiscal_year_id),
        field("fiscalYearAssignmentRequired", &E::fiscal_year_assignment_required),
        field("documentNumber", &E::document_number), field("bookedOn", &E::booked_on),
        field("description", &E::description), field("displayReference", &E::display_reference),
        field("referenceEditable", &E::reference_editable), field("reference", &E::reference),
        field("note", &E::note), field("status", &E::status), field("totalMinor", &E::total_minor),
        field("reversalOfId", &E::reversal_of_id), field("reversedById", &E::reversed_by_id),
        field("createdAt", &E::created_at), field("postedAt", &E::posted_at),
        field("attachmentCount", &E::attachment_count),
        field("metadataCorrectionAllowed", &E::metadata_correction_allowed), field("lines", &E::lines));
  }
};

// A line to be written. Amounts are Rappen; exactly one side is above zero
// once validated.
struct JournalLineInput {
  std::string account_id;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;

  static constexpr auto decoding() {
    return decode::record<JournalLineInput>("JournalLineInput", decode::UnknownKeys::Ignore,
                                            decode::field("accountId", &JournalLineInput::account_id),
                                            decode::field("debitMinor", &JournalLineInput::debit_minor),
                                            decode::field("creditMinor", &JournalLineInput::credit_minor));
  }
};

// A manual booking as the user enters it.
struct JournalDraftInput {
  std::string booked_on;
  std::string description;
  std::optional<std::string> reference;
  std::optional<std::string> note;
  std::vector<JournalLineInput> lines;

  static constexpr auto decoding() {
    return decode::record<JournalDraftInput>("JournalDraftInput", decode::UnknownKeys::Ignore,
                                             decode::field("bookedOn", &JournalDraftInput::booked_on),
                                             decode::field("description", &JournalDraftInput::description),
                                             decode::field("reference", &JournalDraftInput::reference),
                                             decode::field("note", &JournalDraftInput::note),
                                             decode::field("lines", &JournalDraftInput::lines));
  }
};

// camelCase keys in field order; absent optionals are written as null. An
// entry and the journal list are answered in one pass, without a value tree.
template <>
inline constexpr bool decode::answer_written_in_one_pass<LocalJournalEntry> = true;

}  // namespace vt
