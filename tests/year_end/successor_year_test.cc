// A fiscal year that already follows the closed one when the close starts:
// drafted on the fiscal-year page (bare, confirmed, configured, activated and
// put back, or shorter than a year), it is taken as the successor and given
// what it lacks of the closed year's configuration; one that cannot be taken
// is named by the preflight, with its way on, and the start refuses it
// without writing anything. The preflight and the start never disagree.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "close_book.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "fiscal_years/fiscal_year_configuration_copy.h"
#include "fiscal_years/fiscal_year_confirmation.h"
#include "fiscal_years/fiscal_year_drafts.h"
#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "year_end/close_start.h"
#include "year_end/preflight.h"

namespace vt {
namespace {

using testing::CloseBook;
namespace rows = testing::rows;

constexpr const char* kDefault = "Die Kreditorenaktion konnte nicht ausgeführt werden.";

// The close book's year with every role and default its configuration
// check asks for, so that it can be copied into a draft and the draft
// activated.
void complete_configuration(CloseBook& book) {
  rows::insert_account(book.db(), {.id = "a1000", .tenant_id = "t1", .number = "1000", .name = "Kasse",
                                   .kind = "asset", .chart_version_id = "cv1"});
  testing::seed_role_assignment(book.db(), "a1000", "cash");
  testing::seed_employee_clearing_account(book.db());
  rows::insert_account_default(book.db(), "t1", "fy1", "cash", "a1000");
  rows::insert_account_default(book.db(), "t1", "fy1", "bank", "a1020");
  auto check = check_fiscal_year_configuration(book.db(), "t1", "fy1");
  ASSERT_TRUE(check);
  ASSERT_TRUE(check->is_complete) << ::testing::PrintToString(check->reasons);
}

void book_a_year(CloseBook& book) {
  book.post("r1", {{"a1020", 100000, 0}, {"a3400", 0, 100000}});
  book.post("x1", {{"a6000", 40000, 0}, {"a1020", 0, 40000}});
}

std::string draft(CloseBook& book, const std::string& starts_on = "2026-01-01",
                  const std::string& ends_on = "2026-12-31") {
  auto year = create_fiscal_year_draft(book.db(), "t1", {starts_on, ends_on}, "admin-1");
  EXPECT_TRUE(year) << (year ? "" : year.error().text);
  return year ? year->fiscal_year_id : "";
}

void confirm(CloseBook& book, const std::string& year, const std::string& method, const std::string& chart) {
  auto m = confirm_fiscal_year_accounting_method(book.db(), "t1", year, method, "admin-1");
  ASSERT_TRUE(m) << m.error().text;
  auto c = confirm_fiscal_year_chart_context(book.db(), "t1", year, chart, "admin-1");
  ASSERT_TRUE(c) << c.error().text;
}

const YearEndReadinessIssue* find_check(const YearEndPreflight& preflight, const std::string& code) {
  for (const auto& check : preflight.checks)
    if (check.code == code) return &check;
  return nullptr;
}

TEST(YearEndSuccessorYear, AYearDraftedBeforeTheCloseIsTakenAndCompleted) {
  struct Case {
    const char* name;
    std::function<std::string(CloseBook&)> setup;  // the drafted year's id
    const char* ends_on;
    const char* assignment_source;
  };
  const std::vector<Case> cases = {
      {"a bare draft", [](CloseBook& b) { return draft(b); }, "2026-12-31", "year_end_close"},
      {"a draft with method and chart confirmed",
       [](CloseBook& b) {
         const auto id = draft(b);
         confirm(b, id, "accrual", "cv1");
         return id;
       },
       "2026-12-31", "year_end_close"},
      {"a draft configured, activated and put back",
       [](CloseBook& b) {
         const auto id = draft(b);
         confirm(b, id, "accrual", "cv1");
         auto copied = copy_fiscal_year_configuration(b.db(), "t1", "fy1", id, "admin-1");
         EXPECT_TRUE(copied) << (copied ? "" : copied.error().text);
         auto there = activate_fiscal_year(b.db(), "t1", id, "admin-1");
         EXPECT_TRUE(there) << (there ? "" : there.error().text);
         auto back = activate_fiscal_year(b.db(), "t1", "fy1", "admin-1");
         EXPECT_TRUE(back) << (back ? "" : back.error().text);
         return id;
       },
       "2026-12-31", "fiscal_year_configuration_copy"},
      {"a draft of half a year", [](CloseBook& b) { return draft(b, "2026-01-01", "2026-06-30"); }, "2026-06-30",
       "year_end_close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseBook book;
    complete_configuration(book);
    book_a_year(book);
    const std::string drafted = c.setup(book);
    ASSERT_FALSE(drafted.empty());

    auto preflight = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
    ASSERT_TRUE(preflight) << preflight.error().text;
    EXPECT_EQ(find_check(*preflight, "successor_year_conflict"), nullptr);
    EXPECT_TRUE(preflight->can_close);

    auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->successor_fiscal_year_id, drafted);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), 2);
    EXPECT_EQ(book.text("SELECT starts_on || '..' || ends_on || ':' || status FROM local_tenant_fiscal_years "
                        "WHERE fiscal_year_id = '" + drafted + "'"),
              std::string("2026-01-01..") + c.ends_on + ":open");
    // The year holds one chart configuration, one profile and the source's
    // roles and default once, whatever it had before.
    EXPECT_EQ(book.text("SELECT group_concat(chart_version_id) FROM local_fiscal_year_chart_configurations WHERE "
                        "fiscal_year_id = '" + drafted + "'"),
              "cv1");
    EXPECT_EQ(book.text("SELECT group_concat(accounting_method) FROM local_accounting_profiles WHERE "
                        "fiscal_year_id = '" + drafted + "'"),
              "accrual");
    EXPECT_EQ(book.text("SELECT group_concat(role_id || ':' || source, ' ') FROM (SELECT * FROM "
                        "account_role_assignments WHERE fiscal_year_id = '" + drafted + "' ORDER BY role_id)"),
              book.text("SELECT group_concat(role_id || ':' || '" + std::string(c.assignment_source) +
                        "', ' ') FROM (SELECT * FROM account_role_assignments WHERE fiscal_year_id = 'fy1' ORDER BY "
                        "role_id)"));
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = '" +
                         drafted + "'"),
              book.count("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE fiscal_year_id = 'fy1'"));
    auto check = check_fiscal_year_configuration(book.db(), "t1", drafted);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->is_complete);
    EXPECT_EQ(book.text("SELECT booked_on || ':' || reference FROM local_accounting_journal_entries WHERE id = '" +
                        *run->opening_journal_entry_id + "'"),
              "2026-01-01:ERÖFFNUNG-2026-v1");
    EXPECT_EQ(book.text("SELECT action || ':' || starts_on || '..' || ends_on FROM local_fiscal_year_audit_events "
                        "WHERE fiscal_year_id = '" + drafted + "' AND action GLOB 'year_end_successor_*'"),
              std::string("year_end_successor_reused:2026-01-01..") + c.ends_on);
  }
}

TEST(YearEndSuccessorYear, AYearThatCannotBeTakenIsNamedByTheCheckAndTheStartWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(CloseBook&)> setup;
    std::string says;
    std::optional<std::string> action_key;
  };
  const std::vector<Case> cases = {
      {"a year that starts later than the day after",
       [](CloseBook& b) { draft(b, "2026-02-01", "2026-12-31"); },
       "Das Geschäftsjahr 2026 (01.02.2026 \u2013 31.12.2026) wurde bereits angelegt und überschneidet sich mit dem "
       "Folgejahr (01.01.2026 \u2013 31.12.2026), das der Abschluss anlegt, beginnt aber nicht am Tag nach diesem Jahr",
       "open_setup"},
      {"a year with a booking of its own",
       [](CloseBook& b) {
         const auto id = draft(b);
         b.post("own", {{"a1020", 500, 0}, {"a3400", 0, 500}}, id, "posted", "2026-01-15");
       },
       "Das Geschäftsjahr 2026 (01.01.2026 \u2013 31.12.2026), das auf dieses Jahr folgt, enthält bereits eine eigene "
       "definitive Buchung.",
       "open_setup"},
      {"a year on another chart version",
       [](CloseBook& b) {
         rows::insert_chart_version(b.db(), {.chart_version_id = "cv2", .tenant_id = "t1", .source = "test:cv2"});
         const auto id = draft(b);
         confirm(b, id, "accrual", "cv2");
       },
       "Das bereits angelegte Geschäftsjahr 2026 (01.01.2026 \u2013 31.12.2026) folgt auf dieses Jahr, ist aber für "
       "eine andere Kontenplanversion bestätigt. Bestätigen Sie auf seiner Karte unter «Geschäftsjahre» die "
       "Kontenplanversion «",
       std::nullopt},
      {"a year on another method",
       [](CloseBook& b) { confirm(b, draft(b), "cash", "cv1"); },
       "Das bereits angelegte Geschäftsjahr 2026 (01.01.2026 \u2013 31.12.2026) folgt auf dieses Jahr, ist aber für "
       "die Buchhaltungsart «Zahlungsgesteuerte doppelte Buchhaltung» bestätigt, dieses Jahr für «Doppelte "
       "Buchhaltung \u2013 periodengerecht». Bestätigen Sie auf seiner Karte unter «Geschäftsjahre» die "
       "Buchhaltungsart «Doppelte Buchhaltung \u2013 periodengerecht»; danach übernimmt der Abschluss es als Folgejahr.",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseBook book;
    book_a_year(book);
    c.setup(book);
    auto preflight = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
    ASSERT_TRUE(preflight) << preflight.error().text;
    const auto* check = find_check(*preflight, "successor_year_conflict");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->severity, "blocking");
    EXPECT_EQ(check->count, 1);
    EXPECT_EQ(check->message.substr(0, c.says.size()), c.says) << check->message;
    EXPECT_EQ(check->action_key, c.action_key);
    EXPECT_FALSE(preflight->can_close);
    // It stands before the two warnings.
    ASSERT_GE(preflight->checks.size(), 3u);
    EXPECT_EQ(preflight->checks[preflight->checks.size() - 3].code, "successor_year_conflict");

    const auto before = book.snapshot();
    auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().text, kDefault);
    EXPECT_EQ(book.snapshot(), before);
  }
}

TEST(YearEndSuccessorYear, AYearWithoutASuccessorYetListsTheElevenChecks) {
  CloseBook book;
  book_a_year(book);
  auto preflight = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->checks.size(), 11u);
  EXPECT_TRUE(preflight->can_close);
}

}  // namespace
}  // namespace vt
