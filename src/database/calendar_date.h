// Calendar dates as stored ("%Y-%m-%d") for the steps that compare them.
#pragma once

#include <optional>
#include <string_view>
#include <tuple>

namespace vt::migrations {

struct CalendarDate {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const CalendarDate&) const = default;
};

// A valid Gregorian date in the form year-month-day; nullopt otherwise.
std::optional<CalendarDate> parse_calendar_date(std::string_view text);

}  // namespace vt::migrations
