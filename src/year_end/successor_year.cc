#include "year_end/successor_year.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "chart_catalog_data/chart_version_label.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "reporting/method_postings.h"
#include "shared/accounting_error.h"
#include "year_end/close_runs.h"

namespace vt {
namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

std::string date_text(std::chrono::year_month_day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// "2027-01-01" as "01.01.2027"; another text as it is.
std::string swiss_date(const std::string& date) {
  if (!parse_calendar_date(date)) return date;
  return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4);
}

std::string year_name(const TenantFiscalYear& year) {
  const auto label = year_label(year.starts_on);
  return "Geschäftsjahr " + (label ? *label : year.starts_on);
}

std::string period_text(const std::string& starts_on, const std::string& ends_on) {
  return swiss_date(starts_on) + " \u2013 " + swiss_date(ends_on);
}

// The year as the fiscal-year page shows it: its label and its dates.
std::string named(const TenantFiscalYear& year) {
  return year_name(year) + " (" + period_text(year.starts_on, year.ends_on) + ")";
}

// The method as the year's card offers it for confirmation.
std::string method_label(const std::optional<std::string>& method) {
  if (!method) return "nicht bestätigt";
  if (*method == "accrual") return "Doppelte Buchhaltung – periodengerecht";
  if (*method == "cash") return "Zahlungsgesteuerte doppelte Buchhaltung";
  if (*method == "income_expense") return "Einnahmen-Ausgaben-Rechnung";
  if (*method == "cash_book") return "Kassenbuch";
  return *method;
}

// A year that stands in the way for good: only a backup from before it
// takes the close back to a state it accepts.
constexpr const char* kBackupRoad =
    " Für den Abschluss muss eine Datensicherung von davor wiederhergestellt werden (Einstellungen › Unternehmen › "
    "Daten & Sicherung); spätere Änderungen gehen dabei verloren.";
constexpr const char* kBackupActionKey = "open_setup";

SuccessorChoice conflict(std::string text, std::optional<std::string> action_key) {
  SuccessorChoice choice;
  choice.kind = SuccessorChoice::Kind::Conflict;
  choice.conflict = std::move(text);
  choice.conflict_action_key = std::move(action_key);
  return choice;
}

struct ProfileRow {
  bool present = false;
  std::optional<std::string> method;
};

Outcome<ProfileRow> load_profile(sql::Connection& db, const std::string& tenant_id, const std::string& year_id) {
  auto st = db.prepare("SELECT accounting_method FROM local_accounting_profiles WHERE tenant_id = ?1 AND "
                       "fiscal_year_id = ?2");
  if (!st) return std::unexpected(invalid());
  st->bind_all(tenant_id, year_id);
  auto has = st->step();
  if (!has) return std::unexpected(invalid());
  if (!*has) return ProfileRow{};
  auto method = sql::nullable_text_column(*st, 0);
  if (!method) return std::unexpected(invalid());
  return ProfileRow{true, std::move(*method)};
}

Outcome<std::optional<std::string>> load_chart_version(sql::Connection& db, const std::string& tenant_id,
                                                       const std::string& year_id) {
  auto version = sql::query_optional_text(db,
                                          "SELECT chart_version_id FROM local_fiscal_year_chart_configurations "
                                          "WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
                                          tenant_id, year_id);
  if (!version) return std::unexpected(invalid());
  return std::move(*version);
}

Outcome<std::string> chart_label(sql::Connection& db, const std::string& tenant_id, const std::string& version_id) {
  auto st = db.prepare("SELECT variant_id, source, source_version FROM local_chart_versions WHERE tenant_id = ?1 AND "
                       "chart_version_id = ?2");
  if (!st) return std::unexpected(invalid());
  st->bind_all(tenant_id, version_id);
  auto has = st->step();
  if (!has) return std::unexpected(invalid());
  if (!*has) return std::string("des abgeschlossenen Jahres");
  auto variant = sql::nullable_text_column(*st, 0);
  auto source = sql::nullable_text_column(*st, 1);
  auto source_version = sql::nullable_text_column(*st, 2);
  if (!variant || !source || !source_version) return std::unexpected(invalid());
  return chart::chart_version_label(variant->value_or(""), source->value_or(""), source_version->value_or(""));
}

// The year's own bookings: posted or reversed entries other than the
// openings of this source's closes (and their counter-entries), and the
// records of a method that keeps its own.
Outcome<std::int64_t> own_bookings(sql::Connection& db, const std::string& tenant_id, const std::string& year_id,
                                   const std::string& source_id) {
  auto own = count_successor_own_postings(db, tenant_id, year_id, source_id);
  if (!own) return std::unexpected(invalid());
  auto records = reporting::count_method_records(db, tenant_id, year_id);
  if (!records) return std::unexpected(invalid());
  std::int64_t total = 0;
  if (__builtin_add_overflow(*own, *records, &total)) return std::unexpected(invalid());
  return total;
}

std::string bookings_text(std::int64_t count) {
  return count == 1 ? std::string("eine eigene definitive Buchung")
                    : std::to_string(count) + " eigene definitive Buchungen";
}

// A year that is there already, open or not, with what holds it back.
Outcome<std::optional<SuccessorChoice>> stands_against(sql::Connection& db, const std::string& tenant_id,
                                                       const TenantFiscalYear& year, const TenantFiscalYear& source) {
  if (year.status != kFiscalYearOpen)
    return std::optional<SuccessorChoice>(conflict(
        "Das " + named(year) + ", das auf dieses Jahr folgt, ist nicht mehr offen; der Abschluss kann seine " +
            "Eröffnung nicht mehr dort buchen." + kBackupRoad,
        kBackupActionKey));
  auto own = own_bookings(db, tenant_id, year.fiscal_year_id, source.fiscal_year_id);
  if (!own) return std::unexpected(own.error());
  if (*own > 0)
    return std::optional<SuccessorChoice>(conflict(
        "Das " + named(year) + ", das auf dieses Jahr folgt, enthält bereits " + bookings_text(*own) +
            ". Der Abschluss bucht die Eröffnung nur in ein Folgejahr ohne eigene Buchungen, und ein Storno ist " +
            "eine weitere Buchung." + kBackupRoad,
        kBackupActionKey));
  return std::optional<SuccessorChoice>{};
}

// A year the user drafted that starts the day after the source: what it
// holds must fit the source's configuration; what it lacks is copied.
Outcome<SuccessorChoice> take_drafted(sql::Connection& db, const std::string& tenant_id, const TenantFiscalYear& year,
                                      const TenantFiscalYear& source) {
  auto against = stands_against(db, tenant_id, year, source);
  if (!against) return std::unexpected(against.error());
  if (*against) return std::move(**against);

  auto source_chart = load_chart_version(db, tenant_id, source.fiscal_year_id);
  auto own_chart = load_chart_version(db, tenant_id, year.fiscal_year_id);
  if (!source_chart || !own_chart) return std::unexpected(invalid());
  if (*own_chart && *source_chart && **own_chart != **source_chart) {
    auto label = chart_label(db, tenant_id, **source_chart);
    if (!label) return std::unexpected(label.error());
    return conflict("Das bereits angelegte " + named(year) +
                        " folgt auf dieses Jahr, ist aber für eine andere Kontenplanversion bestätigt. Bestätigen " +
                        "Sie auf seiner Karte unter «Geschäftsjahre» die Kontenplanversion «" + *label +
                        "» dieses Jahres; danach übernimmt der Abschluss es als Folgejahr.",
                    std::nullopt);
  }
  auto source_profile = load_profile(db, tenant_id, source.fiscal_year_id);
  auto own_profile = load_profile(db, tenant_id, year.fiscal_year_id);
  if (!source_profile || !own_profile) return std::unexpected(invalid());
  if (own_profile->present && source_profile->present && own_profile->method != source_profile->method)
    return conflict("Das bereits angelegte " + named(year) + " folgt auf dieses Jahr, ist aber für die " +
                        "Buchhaltungsart «" + method_label(own_profile->method) + "» bestätigt, dieses Jahr für «" +
                        method_label(source_profile->method) + "». Bestätigen Sie auf seiner Karte unter " +
                        "«Geschäftsjahre» die Buchhaltungsart «" + method_label(source_profile->method) +
                        "»; danach übernimmt der Abschluss es als Folgejahr.",
                    std::nullopt);

  auto configured = sql::query_int64(db,
                                     "SELECT (SELECT COUNT(*) FROM account_role_assignments WHERE tenant_id = ?1 AND "
                                     "fiscal_year_id = ?2) + (SELECT COUNT(*) FROM "
                                     "local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND "
                                     "fiscal_year_id = ?2)",
                                     tenant_id, year.fiscal_year_id);
  if (!configured) return std::unexpected(invalid());

  SuccessorChoice choice;
  choice.kind = SuccessorChoice::Kind::Reuse;
  choice.fiscal_year_id = year.fiscal_year_id;
  choice.period = {year.starts_on, year.ends_on};
  choice.gaps.chart = !*own_chart;
  choice.gaps.profile = !own_profile->present && source_profile->present;
  choice.gaps.roles = *configured == 0;
  if (!choice.gaps.roles) {
    // Roles of its own (a configuration copied or completed on its card)
    // stand as they are: the year must then be complete by itself.
    auto check = check_fiscal_year_configuration(db, tenant_id, year.fiscal_year_id);
    if (!check) return std::unexpected(invalid());
    if (choice.gaps.chart || choice.gaps.profile || !check->is_complete)
      return conflict("Das bereits angelegte " + named(year) + " folgt auf dieses Jahr, ist aber nur teilweise " +
                          "eingerichtet: Es hat eigene Kontorollen oder Standardkonten, aber noch keine vollständige " +
                          "Konfiguration. Der Abschluss übernimmt es erst als Folgejahr, wenn seine Einrichtung " +
                          "unter «Geschäftsjahre» vollständig ist." + kBackupRoad,
                      kBackupActionKey);
  }
  return choice;
}

}  // namespace

std::optional<SuccessorPeriod> successor_fiscal_year_dates(const TenantFiscalYear& year) {
  using namespace std::chrono;
  const auto starts = parse_calendar_date(year.starts_on);
  const auto ends = parse_calendar_date(year.ends_on);
  if (!starts || !ends) return std::nullopt;
  if (sys_days(*starts) > sys_days(*ends)) return std::nullopt;
  const year_month_day next_start{sys_days(*ends) + days(1)};
  const auto next_year = ends->year() + years(1);
  const bool month_end = ends->day() == year_month_day_last(ends->year(), month_day_last(ends->month())).day();
  const year_month_day next_end =
      month_end ? year_month_day(year_month_day_last(next_year, month_day_last(ends->month())))
                : year_month_day(next_year, ends->month(), ends->day());
  // Dates are written with four-digit years.
  if (!next_start.ok() || !next_end.ok() || static_cast<int>(next_end.year()) > 9999) return std::nullopt;
  return SuccessorPeriod{date_text(next_start), date_text(next_end)};
}

Outcome<SuccessorChoice> choose_successor_year(sql::Connection& db, const std::string& tenant_id,
                                               const TenantFiscalYear& source) {
  const auto period = successor_fiscal_year_dates(source);
  if (!period)
    return conflict("Zu diesem Geschäftsjahr lässt sich kein Folgejahr bilden: Sein Zeitraum liegt ausserhalb des "
                    "Kalenders, den das Programm führt.",
                    std::nullopt);

  // After a reopening the close takes its earlier successor again.
  auto reused = sql::query_optional_text(db,
                                         "SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE "
                                         "tenant_id = ?1 AND source_fiscal_year_id = ?2 AND status = 'superseded' "
                                         "AND successor_fiscal_year_id IS NOT NULL "
                                         "ORDER BY archive_version DESC, started_at DESC, close_run_id ASC LIMIT 1",
                                         tenant_id, source.fiscal_year_id);
  if (!reused) return std::unexpected(invalid());
  if (*reused) {
    auto year = load_fiscal_year(db, tenant_id, **reused);
    if (!year || !*year) return std::unexpected(invalid());
    auto against = stands_against(db, tenant_id, **year, source);
    if (!against) return std::unexpected(against.error());
    if (*against) return std::move(**against);
    SuccessorChoice choice;
    choice.kind = SuccessorChoice::Kind::Reuse;
    choice.fiscal_year_id = (*year)->fiscal_year_id;
    choice.period = {(*year)->starts_on, (*year)->ends_on};
    choice.after_reopening = true;
    return choice;
  }

  auto years = list_fiscal_years(db, tenant_id);
  if (!years) return std::unexpected(invalid());
  // Dates compare as their texts, as the overlap tests of the fiscal years
  // do. Every year that overlaps the period starts on or after its start
  // (an earlier start would overlap the source), so the first overlapping
  // year by start is the one that stands in the way.
  const TenantFiscalYear* first = nullptr;
  for (const auto& year : *years) {
    if (year.fiscal_year_id == source.fiscal_year_id) continue;
    if (!(period->starts_on <= year.ends_on && period->ends_on >= year.starts_on)) continue;
    if (!first || year.starts_on < first->starts_on) first = &year;
  }
  if (!first) {
    SuccessorChoice choice;
    choice.period = *period;
    choice.gaps = {true, true, true};
    return choice;
  }
  if (first->starts_on == period->starts_on) return take_drafted(db, tenant_id, *first, source);
  return conflict("Das " + named(*first) + " wurde bereits angelegt und überschneidet sich mit dem Folgejahr (" +
                      period_text(period->starts_on, period->ends_on) +
                      "), das der Abschluss anlegt, beginnt aber nicht am Tag nach diesem Jahr; solange es besteht, " +
                      "kann dieses Jahr nicht abgeschlossen werden. Ein angelegtes Geschäftsjahr lässt sich nicht " +
                      "löschen." + kBackupRoad,
                  kBackupActionKey);
}

}  // namespace vt
