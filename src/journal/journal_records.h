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

namespace vt {

struct LocalJournalLine {
  std::string account_id;
  std::string account_number;
  std::string account_name;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;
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

// camelCase keys in field order; absent optionals are written as null.
void to_json(nlohmann::ordered_json& out, const LocalJournalLine& line);
void to_json(nlohmann::ordered_json& out, const LocalJournalEntry& entry);

}  // namespace vt
