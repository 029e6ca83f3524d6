// Small rules shared by the journal's manual operations.
#pragma once

#include <optional>
#include <string>

#include "shared/text_rules.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"

namespace vt::journal {

inline std::string trimmed(const std::string& text) { return std::string(trim_unicode_white_space(text)); }

// Optional texts are stored trimmed, and as NULL when nothing remains.
inline std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto t = trim_unicode_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The row of a manual entry written from the user's draft, its texts trimmed.
inline JournalEntryRow manual_entry_row(const std::string& entry_id, const std::string& tenant_id,
                                        const std::string& fiscal_year_id, const JournalDraftInput& input,
                                        JournalEntryStatus status, const std::string& created_at) {
  return {.id = entry_id,
          .tenant_id = tenant_id,
          .fiscal_year_id = fiscal_year_id,
          .booked_on = input.booked_on,
          .description = trimmed(input.description),
          .reference = trimmed_or_null(input.reference),
          .note = trimmed_or_null(input.note),
          .status = status,
          .created_at = created_at};
}

}  // namespace vt::journal
