#include "shared/time.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace vt {
namespace {

std::mutex& clock_mutex() {
  static std::mutex m;
  return m;
}

std::function<SystemTime()>& clock_override() {
  static std::function<SystemTime()> f;
  return f;
}

std::string format_civil(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

}  // namespace

SystemTime now() {
  std::lock_guard lock(clock_mutex());
  if (clock_override()) return clock_override()();
  return std::chrono::system_clock::now();
}

void set_clock_for_tests(std::function<SystemTime()> clock) {
  std::lock_guard lock(clock_mutex());
  clock_override() = std::move(clock);
}

std::string unix_seconds_text() { return unix_seconds_text(now()); }

std::string unix_seconds_text(SystemTime t) {
  const auto since = t.time_since_epoch();
  if (since.count() < 0) return "0";
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return std::to_string(secs);
}

std::string rfc3339_millis_utc() { return rfc3339_millis_utc(now()); }

std::string rfc3339_millis_utc(SystemTime t) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(t);
  const auto day = floor<days>(ms);
  const hh_mm_ss hms{ms - day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d.%03dZ", format_civil(day).c_str(),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()),
                static_cast<int>(hms.subseconds().count()));
  return buf;
}

std::string utc_date_text(SystemTime t) {
  return format_civil(std::chrono::floor<std::chrono::days>(t));
}

std::string local_date_text() {
  const std::time_t tt = std::chrono::system_clock::to_time_t(now());
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string reversal_date(const std::string& today, const std::string& original_date,
                          const std::string& year_end_date) {
  // ISO dates order as their text does.
  const std::string& later = today < original_date ? original_date : today;
  return year_end_date < later ? year_end_date : later;
}

}  // namespace vt
