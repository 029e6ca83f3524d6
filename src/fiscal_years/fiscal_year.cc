#include "fiscal_years/fiscal_year.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

namespace {

std::expected<std::optional<TenantFiscalYear>, sql::Error> single_year(sql::Connection& db, const std::string& sql,
                                                                      std::string_view a, std::string_view b = {},
                                                                      bool two = false) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind(1, a);
  if (two) st->bind(2, b);
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<TenantFiscalYear>{};
  auto year = read_fiscal_year_row(*st);
  if (!year) return std::unexpected(year.error());
  return std::optional<TenantFiscalYear>{std::move(*year)};
}

bool read_digits(std::string_view text, std::size_t& pos, std::size_t min, std::size_t max, int& out) {
  std::size_t n = 0;
  long value = 0;
  while (pos < text.size() && n < max && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (n < min) return false;
  out = static_cast<int>(value);
  return true;
}

// Removes Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text) {
  auto is_space_at = [&](std::int32_t& i, bool forward) {
    UChar32 c = 0;
    std::int32_t j = i;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto len = static_cast<std::int32_t>(text.size());
    if (forward) U8_NEXT(s, j, len, c);
    else U8_PREV(s, 0, j, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
    i = j;
    return true;
  };
  std::int32_t start = 0;
  while (start < static_cast<std::int32_t>(text.size()) && is_space_at(start, true)) {
  }
  std::int32_t end = static_cast<std::int32_t>(text.size());
  while (end > start && is_space_at(end, false)) {
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text) {
  // Exactly "YYYY-MM-DD": stored dates are compared as text (ordering,
  // overlap tests, CHECK rules), which agrees with calendar order only for
  // this zero-padded form, so nothing looser may pass as a date.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::size_t pos = 0;
  int y = 0, m = 0, d = 0;
  if (!read_digits(text, pos, 4, 4, y) || pos != 4) return std::nullopt;
  pos = 5;
  if (!read_digits(text, pos, 2, 2, m) || pos != 7) return std::nullopt;
  pos = 8;
  if (!read_digits(text, pos, 2, 2, d) || pos != 10) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                         std::chrono::day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

Outcome<std::optional<TenantFiscalYear>> load_fiscal_year(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id) {
  static const std::string sql = std::string("SELECT ") + kFiscalYearColumns +
                                 " FROM local_tenant_fiscal_years fiscal WHERE tenant_id = ?1 AND fiscal_year_id = ?2";
  auto year = single_year(db, sql, tenant_id, fiscal_year_id, true);
  if (!year) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*year);
}

Outcome<std::vector<TenantFiscalYear>> list_fiscal_years(sql::Connection& db, std::string_view tenant_id) {
  static const std::string sql = std::string("SELECT ") + kFiscalYearColumns +
                                 " FROM local_tenant_fiscal_years fiscal WHERE tenant_id = ?1 "
                                 "ORDER BY starts_on DESC, fiscal_year_id ASC";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id);
  std::vector<TenantFiscalYear> years;
  while (true) {
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto year = read_fiscal_year_row(*st);
    if (!year) return std::unexpected(year.error());
    years.push_back(std::move(*year));
  }
  return years;
}

Outcome<bool> fiscal_year_exists(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id) {
  auto exists = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2)",
      tenant_id, fiscal_year_id);
  if (!exists) return std::unexpected(AccountingError::CrossTenantReference);
  return *exists != 0;
}

Outcome<void> validate_fiscal_year_dates(std::string_view starts_on, std::string_view ends_on,
                                         std::string_view status) {
  const auto start = parse_calendar_date(starts_on);
  const auto end = parse_calendar_date(ends_on);
  if (!start || !end || !(*start < *end)) return std::unexpected(std::string(kFiscalYearPeriodInvalidText));
  if (status != kFiscalYearOpen && status != kFiscalYearClosing && status != kFiscalYearClosed &&
      status != kFiscalYearReopening) {
    return std::unexpected(std::string(kFiscalYearStatusInvalidText));
  }
  return {};
}

bool fiscal_year_contains_date(const TenantFiscalYear& year, std::string_view date) {
  const auto start = parse_calendar_date(year.starts_on);
  const auto end = parse_calendar_date(year.ends_on);
  const auto day = parse_calendar_date(date);
  if (!start || !end || !day || *start > *end) return false;
  return *start <= *day && *day <= *end;
}

Outcome<void> move_fiscal_year_status(sql::Connection& db, std::string_view tenant_id,
                                      std::string_view fiscal_year_id, std::string_view from, std::string_view to,
                                      std::string_view stamp) {
  auto moved = sql::execute(db,
                            "UPDATE local_tenant_fiscal_years SET status = ?1, updated_at = ?2 "
                            "WHERE tenant_id = ?3 AND fiscal_year_id = ?4 AND status = ?5",
                            to, stamp, tenant_id, fiscal_year_id, from);
  if (!moved) return std::unexpected(moved.error());
  if (*moved != 1) return std::unexpected(AccountingError::AccountingPeriodClosed);
  return {};
}

Outcome<void> set_active_fiscal_year(sql::Connection& db, std::string_view tenant_id,
                                     std::string_view fiscal_year_id, std::string_view stamp) {
  auto r = sql::execute(db,
                        "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) "
                        "VALUES (?1, ?2, ?3) ON CONFLICT(tenant_id) DO UPDATE SET "
                        "fiscal_year_id = excluded.fiscal_year_id, updated_at = excluded.updated_at",
                        tenant_id, fiscal_year_id, stamp);
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> insert_fiscal_year_audit_event(sql::Connection& db, const FiscalYearAuditEvent& e) {
  auto r = sql::execute(db,
                        "INSERT INTO local_fiscal_year_audit_events (fiscal_year_audit_event_id, tenant_id, "
                        "fiscal_year_id, actor_id, action, source_fiscal_year_id, previous_active_fiscal_year_id, "
                        "starts_on, ends_on, detail, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                        new_uuid_v4(), e.tenant_id, e.fiscal_year_id, e.actor_id, e.action, e.source_fiscal_year_id,
                        e.previous_active_fiscal_year_id, e.starts_on, e.ends_on, e.detail, unix_seconds_text());
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> insert_configuration_audit_event(sql::Connection& db, std::string_view tenant_id,
                                               std::string_view fiscal_year_id, std::string_view actor_id,
                                               std::string_view action, std::optional<std::string_view> account_id,
                                               std::optional<std::string_view> subject_key) {
  auto r = sql::execute(db,
                        "INSERT INTO local_phase6_configuration_audit_events (configuration_audit_event_id, tenant_id, "
                        "fiscal_year_id, actor_id, action, account_id, subject_key, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                        new_uuid_v4(), tenant_id, fiscal_year_id, trim_white_space(actor_id), action, account_id,
                        subject_key, unix_seconds_text());
  if (!r) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return {};
}

}  // namespace vt
