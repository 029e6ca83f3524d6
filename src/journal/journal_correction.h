// Correction of a posted entry's three texts while its fiscal year is open,
// with the old and the new texts kept in the audit trail. Amounts, date,
// accounts and links never change. The reference of an automatic posting
// (one with a document number or source links) is its case code and stays.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "authorization/session.h"
#include "database/store.h"
#include "journal/journal_records.h"
#include "shared/failure.h"

namespace vt {

Outcome<LocalJournalEntry> correct_posted_journal_metadata(const Session& session, const std::string& entry_id,
                                                           const std::string& description,
                                                           const std::optional<std::string>& reference,
                                                           const std::optional<std::string>& note);

// The compact audit details: {"after":{description,note,reference},"before":{...}}.
std::string metadata_correction_details(const std::string& after_description,
                                        const std::optional<std::string>& after_reference,
                                        const std::optional<std::string>& after_note,
                                        const std::string& before_description,
                                        const std::optional<std::string>& before_reference,
                                        const std::optional<std::string>& before_note);

}  // namespace vt
