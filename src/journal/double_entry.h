// The one road by which automatic postings become journal entries: tested,
// numbered within their fiscal year ("BE-2025-000001"), written as posted
// with their lines, their links to the business records and one audit
// event. Runs inside the caller's transaction and never opens one, so a
// failed or rolled-back posting gives its number back and the committed
// numbers of a fiscal year have no gaps.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "authorization/access.h"
#include "journal/journal_records.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// A link from an entry to the business record it was posted from. A record
// is linked to at most one entry per tenant, for good.
struct JournalSourceReference {
  std::string source_kind;       // "creditor_document", "creditor_payment", ...
  std::string source_reference;  // the record's id; not blank
};

struct DoubleEntryPosting {
  std::string booked_on;  // "%Y-%m-%d", inside the fiscal year
  std::string description;
  std::vector<JournalLineInput> lines;
  std::vector<JournalSourceReference> source_references;
};

struct PostedDoubleEntry {
  std::string entry_id;
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string document_number;
};

// `case_code` ("AC-02", "WBS-AC-01", ...) becomes the entry's reference; the
// fiscal year must be the tenant's active open year and contain the date.
Outcome<PostedDoubleEntry> post_double_entry(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id, const std::string& case_code,
                                             const DoubleEntryPosting& posting);

// Success when the record is linked to a posted entry of that fiscal year
// whose reference is the case code; AccountingReferenceInvalid otherwise
// (also when the statement fails).
Outcome<void> posted_source_reference_exists(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& fiscal_year_id, const std::string& case_code,
                                             const std::string& source_kind, const std::string& source_reference);

// Whether the record is linked to a posted or reversed entry whose reference
// is one of the codes; InvalidDoubleEntry when a statement fails.
Outcome<bool> booked_source_reference_exists(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& source_kind, const std::string& source_reference,
                                             const std::vector<std::string>& case_codes);

// "BE-" + year + "-" + the sequence with at least six digits.
std::string document_number_text(int year, std::int64_t sequence);

}  // namespace vt
