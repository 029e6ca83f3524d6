// The three tests a manual booking passes before it is written, run in this
// order by every writer: the shape of the input, the bookability of its
// accounts, and the fiscal year that takes it. Each gives the first failing
// rule's German sentence (or a store error's text); none writes.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal_years/fiscal_year.h"
#include "journal/journal_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Date form, text, line count, line sides, overflow and balance; reads nothing.
Outcome<void> validate_journal_draft_input(const JournalDraftInput& input);

// Every line's account (id as received, untrimmed) exists for the tenant, is
// active and directly bookable: the chart's own check_account_bookable, line
// by line, its refusals told as the journal's one account sentence and a
// failed read as the store's text. An empty list passes.
Outcome<void> check_journal_accounts_bookable(sql::Connection& db, const std::string& tenant_id,
                                              const std::vector<JournalLineInput>& lines);

// The same check, giving the lines as an entry shows them (account number
// and name as read by the check), or an empty list when an account's number
// or name is not stored as text.
Outcome<std::vector<LocalJournalLine>> check_journal_accounts_bookable_named(
    sql::Connection& db, const std::string& tenant_id, const std::vector<JournalLineInput>& lines);

// The tenant's active fiscal year, which must be open, be the one the entry
// already belongs to (when given) and contain the booking date.
Outcome<TenantFiscalYear> resolve_booking_fiscal_year(sql::Connection& db, const std::string& tenant_id,
                                                      const std::string& booked_on,
                                                      const std::optional<std::string>& existing_fiscal_year_id);

// The shape of `booked_on` alone: four digits, hyphen, two digits, hyphen, two digits.
bool has_booking_date_form(std::string_view text);

}  // namespace vt
