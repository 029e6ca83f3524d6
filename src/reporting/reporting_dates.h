// The calendar dates of reports and budgets: the period texts a caller
// passes, the stored bounds of a fiscal year and the month keys "YYYY-MM"
// of the budget rows.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "shared/failure.h"

namespace vt::reporting {

using Date = std::chrono::year_month_day;

// A year of one to four digits, "-", a month of one or two digits, "-", a
// day of one or two digits, naming a day that exists; nothing for any other
// text (blanks, signs, other separators, 30 February).
std::optional<Date> read_date(std::string_view text);

// "YYYY-MM-DD", zero-padded.
std::string date_text(Date date);
// "YYYY-MM" of the date's month, zero-padded.
std::string month_key(Date date);

// A period text: the canonical text of a day that exists. A text that reads
// as a day but is written otherwise gets "{label} muss als YYYY-MM-DD
// angegeben werden.", every other text "{label} ist kein gültiges ISO-Datum.".
Outcome<Date> parse_report_date(std::string_view text, std::string_view label);

// A stored start or end of a fiscal year, read as read_date does (no test of
// the written form); "Das aktive Geschäftsjahr ist ungültig konfiguriert."
// when it does not read.
Outcome<Date> parse_fiscal_year_date(std::string_view text);

// The first and the last day of the month a key names: exactly seven bytes,
// four ASCII digits, "-", two ASCII digits, the month 01 to 12; else
// "Der Budgetmonat ist ungültig.".
struct MonthSpan {
  Date first;
  Date last;
};
Outcome<MonthSpan> parse_budget_month_key(std::string_view key);

}  // namespace vt::reporting
