// The opening booking of a tenant set up with opening balances: one posted
// journal entry on the first day of the active year, named after the year,
// after which the tenant is ready for work.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/session.h"
#include "database/store.h"
#include "journal/journal_records.h"
#include "shared/decode.h"
#include "shared/failure.h"

namespace vt {

inline constexpr const char* kNoOpeningBookingPendingText = "Für diesen Mandanten ist keine Eröffnungsbuchung offen.";

struct CompleteLocalOpeningBookingSetupInput {
  std::vector<JournalLineInput> lines;

  static constexpr auto decoding() {
    return decode::record<CompleteLocalOpeningBookingSetupInput>(
        "CompleteLocalOpeningBookingSetupInput", decode::UnknownKeys::Reject,
        decode::field("lines", &CompleteLocalOpeningBookingSetupInput::lines));
  }
};

// "2026" for a year starting "2026-01-01"; the whole start date when its
// first four characters are not ASCII digits.
std::string opening_booking_label(std::string_view starts_on);

// The access must grant book. The tenant must await its opening booking; the
// starter chart is ensured (its own transaction) before the booking's, which
// writes the entry as posted with its lines and audit row and marks the
// setup ready. Answers the entry as loaded.
// The command's requirement has tested the book code.
Outcome<LocalJournalEntry> complete_opening_booking(Session& session,
                                                    const CompleteLocalOpeningBookingSetupInput& input);

// A cash-book tenant opens its year with the cash book's opening balance, not
// with a journal entry: when that balance is stored, inside the caller's
// transaction, a tenant still awaiting its opening is marked ready (both
// set-up rows, as the opening booking does). Answers whether it was.
// Error: the database text.
Outcome<bool> complete_cash_book_opening_setup(sql::Connection& db, std::string_view tenant_id);

}  // namespace vt
