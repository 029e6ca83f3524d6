// Clock seam and the store's time-stamp forms.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vt {

using SystemTime = std::chrono::system_clock::time_point;

// Current time through the process clock. Tests replace the clock with
// set_clock_for_tests(); production code never calls system_clock directly.
SystemTime now();
void set_clock_for_tests(std::function<SystemTime()> clock);  // empty function restores the real clock

// Whole seconds since 1970-01-01T00:00:00Z in decimal, fraction dropped; "0"
// for any time before the epoch.
std::string unix_seconds_text();
std::string unix_seconds_text(SystemTime t);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC (milliseconds truncated).
std::string rfc3339_millis_utc();
std::string rfc3339_millis_utc(SystemTime t);

// The UTC calendar date of t as "YYYY-MM-DD".
std::string utc_date_text(SystemTime t);
// The current local calendar date as "YYYY-MM-DD" (what the user sees as today).
std::string local_date_text();

// The date a counter-booking takes ("YYYY-MM-DD" throughout): today, but never
// before the booking it reverses and never after the last day of that
// booking's fiscal year. So a year still open after its end (the usual time
// of its close) is corrected on its last day, and a booking of a year opened
// before it began is reversed on its own date.
std::string reversal_date(const std::string& today, const std::string& original_date,
                          const std::string& year_end_date);

}  // namespace vt
