// The year a close opens. The successor runs from the day after the closed
// year's end to the same end a calendar year later, and the close creates
// it, unless a year of the tenant already starts on that day: the one an
// earlier, reopened close created, or one the user drafted (and perhaps
// activated and put back) before the close. Such a year is taken as the
// successor when nothing in it stands against the opening: it is open,
// holds no bookings of its own, and its chart version and method, where it
// has them, are the closed year's; whatever of the closed year's
// configuration it lacks the close copies into it. Anything else is a
// conflict, which the preflight names with what to do, so that the check and
// the close never disagree.
#pragma once

#include <optional>
#include <string>

#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct SuccessorPeriod {
  std::string starts_on;
  std::string ends_on;
  bool operator==(const SuccessorPeriod&) const = default;
};

// The day after the year's end to the same end date one calendar year
// later, a month's last day staying its last day (2024-02-29 gives
// 2025-02-28, 2023-02-28 gives 2024-02-29). Nothing when a date does not
// read, the start lies after the end or a date leaves the calendar.
//
// Counting the source's days instead would put 31 December of the year
// after a 365-day year into a second year that no command can correct and
// let a short first year repeat for ever.
std::optional<SuccessorPeriod> successor_fiscal_year_dates(const TenantFiscalYear& year);

// What of the closed year's configuration the close copies into a year it
// takes as successor: each part only where the year has none of it.
struct SuccessorSetupGaps {
  bool chart = false;    // the chart configuration
  bool profile = false;  // the accounting profile (method)
  bool roles = false;    // role assignments and default accounts
  bool any() const { return chart || profile || roles; }
};

struct SuccessorChoice {
  enum class Kind { Create, Reuse, Conflict };
  Kind kind = Kind::Create;
  // Reuse: the year taken; Create: empty (the close makes a new id).
  std::string fiscal_year_id;
  // The successor's dates: computed for Create, the year's own for Reuse.
  SuccessorPeriod period;
  // Reuse of the successor of a close that was reopened (it was the
  // successor before and holds the copied configuration).
  bool after_reopening = false;
  SuccessorSetupGaps gaps;
  // Conflict: the German sentence that names the year and the way on, and
  // the screen that way starts on (none: the year's card on the fiscal-year
  // page, where the check stands).
  std::string conflict;
  std::optional<std::string> conflict_action_key;
};

// Read-only, inside the caller's store lock (and its transaction, if any).
// Statement failures: InvalidDoubleEntry.
Outcome<SuccessorChoice> choose_successor_year(sql::Connection& db, const std::string& tenant_id,
                                               const TenantFiscalYear& source);

}  // namespace vt
