#include "reporting/reporting_dates.h"

#include <cstdio>

#include "reporting/reporting_texts.h"

namespace vt::reporting {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads between `min` and `max` ASCII digits at `pos`, up to the next "-" or
// the end.
bool read_number(std::string_view text, std::size_t& pos, std::size_t min, std::size_t max, int& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && is_digit(text[pos]) && pos - start < max) value = value * 10 + (text[pos++] - '0');
  return pos - start >= min && (pos == text.size() || text[pos] == '-');
}

Date make_date(int year, unsigned month, unsigned day) {
  return Date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

}  // namespace

std::optional<Date> read_date(std::string_view text) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0;
  if (!read_number(text, pos, 1, 4, year) || pos >= text.size()) return std::nullopt;
  ++pos;
  if (!read_number(text, pos, 1, 2, month) || pos >= text.size()) return std::nullopt;
  ++pos;
  if (!read_number(text, pos, 1, 2, day) || pos != text.size()) return std::nullopt;
  const Date date = make_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string date_text(Date date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buffer;
}

std::string month_key(Date date) { return date_text(date).substr(0, 7); }

Outcome<Date> parse_report_date(std::string_view text, std::string_view label) {
  const auto date = read_date(text);
  if (!date) return std::unexpected(Failure(std::string(label) + std::string(reporting_text::kNotAnIsoDate)));
  if (date_text(*date) != text)
    return std::unexpected(Failure(std::string(label) + std::string(reporting_text::kNotCanonical)));
  return *date;
}

Outcome<Date> parse_fiscal_year_date(std::string_view text) {
  const auto date = read_date(text);
  if (!date) return std::unexpected(Failure(reporting_text::kYearMisconfigured));
  return *date;
}

Outcome<MonthSpan> parse_budget_month_key(std::string_view key) {
  const auto refused = [] { return std::unexpected(Failure(reporting_text::kMonthKeyInvalid)); };
  if (key.size() != 7 || key[4] != '-') return refused();
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (!is_digit(key[i])) return refused();
  const int year = (key[0] - '0') * 1000 + (key[1] - '0') * 100 + (key[2] - '0') * 10 + (key[3] - '0');
  const unsigned month = static_cast<unsigned>((key[5] - '0') * 10 + (key[6] - '0'));
  if (month < 1 || month > 12) return refused();
  const auto first_of_month = std::chrono::year_month{std::chrono::year{year}, std::chrono::month{month}};
  const Date first{first_of_month / std::chrono::day{1}};
  const Date last{std::chrono::year_month_day_last{first_of_month.year(), std::chrono::month_day_last{first_of_month.month()}}};
  return MonthSpan{first, last};
}

}  // namespace vt::reporting
