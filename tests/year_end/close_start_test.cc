// Starting a close and reopening it, on the store: every row and audit event
// the start writes, its repeat, its refusals with the store unchanged, the
// successor's dates, the eligibility of a closed year, the reopening with its
// counter-entries and a second close into the same successor.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "close_book.h"
#include "fixtures/book_rows.h"
#include "year_end/close_start.h"
#include "year_end/reopen.h"

namespace vt {
namespace {

using testing::CloseBook;
namespace rows = testing::rows;

std::string fails(const Outcome<YearEndCloseRun>& r) { return r ? "ok" : r.error().text; }

constexpr const char* kDefault = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kClosed = "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.";

// Revenue 1000.00 and expenses 400.00 over the bank account.
void book_a_year(CloseBook& book) {
  book.post("r1", {{"a1020", 100000, 0}, {"a3400", 0, 100000}});
  book.post("x1", {{"a6000", 40000, 0}, {"a1020", 0, 40000}});
}

std::string entry(CloseBook& book, const std::string& id) {
  return book.text("SELECT fiscal_year_id || '|' || booked_on || '|' || description || '|' || reference || '|' || "
                   "note || '|' || status || '|' || coalesce(document_number, '∅') || '|' || "
                   "(SELECT group_concat(account_id || ':' || debit_minor || '/' || credit_minor, ' ') FROM (SELECT * "
                   "FROM local_accounting_journal_lines WHERE entry_id = e.id ORDER BY line_index)) "
                   "FROM local_accounting_journal_entries e WHERE id = '" + id + "'");
}

TEST(YearEndSuccessorDates, TheSameEndOneCalendarYearLater) {
  const std::vector<std::array<const char*, 4>> cases = {
      {"2025-01-01", "2025-12-31", "2026-01-01", "2026-12-31"},
      {"2023-01-01", "2023-12-31", "2024-01-01", "2024-12-31"},
      {"2024-01-01", "2024-12-31", "2025-01-01", "2025-12-31"},
      {"2024-07-01", "2025-06-30", "2025-07-01", "2026-06-30"},
      {"2023-03-01", "2024-02-29", "2024-03-01", "2025-02-28"},
      {"2022-03-01", "2023-02-28", "2023-03-01", "2024-02-29"},
      {"2024-07-01", "2024-12-31", "2025-01-01", "2025-12-31"},
      {"2024-01-10", "2025-01-09", "2025-01-10", "2026-01-09"},
  };
  for (const auto& [starts, ends, next_starts, next_ends] : cases) {
    SCOPED_TRACE(std::string(starts) + ".." + ends);
    const auto dates = successor_fiscal_year_dates({"fy", "t1", starts, ends, "open", "1", "1"});
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->starts_on, next_starts);
    EXPECT_EQ(dates->ends_on, next_ends);
  }
  for (const auto& [starts, ends] : std::vector<std::pair<const char*, const char*>>{
           {"2025-12-31", "2025-01-01"}, {"2025-02-30", "2025-12-31"}, {"2025-01-01", "9999-12-31"}, {"x", "y"}})
    EXPECT_FALSE(successor_fiscal_year_dates({"fy", "t1", starts, ends, "open", "1", "1"})) << starts << ".." << ends;
}

TEST(YearEndCloseStart, WritesTheRunItsEntriesTheSuccessorAndTheirAuditOnce) {
  CloseBook book;
  book_a_year(book);
  auto run = start_year_end_close(book.db(), CloseBook::access(), " fy1 ", " a2800\t");
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->status, "archive_pending");
  EXPECT_EQ(run->archive_version, 1);
  EXPECT_EQ(run->closing_account_id, "a2800");
  EXPECT_EQ(run->started_by, "admin-1");
  ASSERT_TRUE(run->successor_fiscal_year_id && run->closing_journal_entry_id && run->opening_journal_entry_id);
  const std::string successor = *run->successor_fiscal_year_id;

  EXPECT_EQ(book.text("SELECT group_concat(fiscal_year_id || ':' || starts_on || '..' || ends_on || ':' || status, "
                      "' ') FROM (SELECT * FROM local_tenant_fiscal_years ORDER BY starts_on)"),
            "fy1:2025-01-01..2025-12-31:closing " + successor + ":2026-01-01..2026-12-31:open");
  EXPECT_EQ(book.text("SELECT fiscal_year_id FROM local_active_fiscal_years"), "fy1");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_fiscal_year_chart_configurations WHERE fiscal_year_id = '" +
                       successor + "' AND chart_version_id = 'cv1'"),
            1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM account_role_assignments WHERE fiscal_year_id = '" + successor +
                       "' AND source = 'year_end_close'"),
            3);
  EXPECT_EQ(book.text("SELECT version || ':' || status || ':' || fiscal_year_id FROM local_year_end_archive_versions "
                      "WHERE close_run_id = '" + run->close_run_id + "'"),
            "1:pending:fy1");
  EXPECT_EQ(entry(book, *run->closing_journal_entry_id),
            "fy1|2025-12-31|Jahresabschluss 2025|JAHRESABSCHLUSS-2025-v1|Automatisch aus dem Jahresabschluss "
            "erzeugt.|posted|∅|a3400:100000/0 a6000:0/40000 a2800:0/60000");
  EXPECT_EQ(entry(book, *run->opening_journal_entry_id),
            successor + "|2026-01-01|Eröffnungsbuchung 2026|ERÖFFNUNG-2026-v1|Automatisch aus dem "
                        "Jahresabschluss erzeugt.|posted|∅|a1020:60000/0 a2800:0/60000");
  EXPECT_EQ(book.text("SELECT group_concat(event_type || ':' || coalesce(details, '∅') || ':' || actor_id, ' ') FROM "
                      "(SELECT * FROM local_accounting_audit_events WHERE entry_id = '" +
                      *run->closing_journal_entry_id + "' ORDER BY rowid)"),
            "journal.posted:year_end_close:admin-1 year_end.closing_generated:∅:admin-1");
  EXPECT_EQ(book.text("SELECT group_concat(event_type, ' ') FROM (SELECT * FROM local_accounting_audit_events WHERE "
                      "entry_id = '" + *run->opening_journal_entry_id + "' ORDER BY rowid)"),
            "journal.posted year_end.opening_generated");
  EXPECT_EQ(book.text("SELECT group_concat(fiscal_year_id || ':' || action || ':' || coalesce(source_fiscal_year_id, "
                      "'∅') || ':' || coalesce(previous_active_fiscal_year_id, '∅') || ':' || coalesce(starts_on, "
                      "'∅') || ':' || coalesce(ends_on, '∅') || ':' || detail, ' ') FROM (SELECT * FROM "
                      "local_fiscal_year_audit_events WHERE action GLOB 'year_end_*' ORDER BY rowid)"),
            "fy1:year_end_closing_started:∅:∅:∅:∅:" + run->close_run_id + " " + successor +
                ":year_end_successor_created:fy1:fy1:2026-01-01:2026-12-31:" + run->close_run_id);

  // The repeat with the same account answers the waiting run and writes nothing.
  const auto before = book.snapshot();
  auto again = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800 ");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->close_run_id, run->close_run_id);
  EXPECT_EQ(again->archive_version, 1);
  EXPECT_EQ(fails(start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2850")), kDefault);
  EXPECT_EQ(fails(start_year_end_close(book.db(), CloseBook::access(), "fy1", "  ")),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(book.snapshot(), before);
}

TEST(YearEndCloseStart, RefusalsLeaveTheStoreAsItWas) {
  struct Case {
    const char* name;
    std::function<void(CloseBook&)> setup;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"another year is active",
       [](CloseBook& b) {
         rows::insert_fiscal_year(b.db(), {"fy0", "t1", "2024-01-01", "2024-12-31"});
         rows::activate_fiscal_year(b.db(), "t1", "fy0");
       },
       kClosed},
      // A year that starts the day after is taken as the successor instead.
      {"a hand-made year overlaps the successor",
       [](CloseBook& b) { rows::insert_fiscal_year(b.db(), {"fy2", "t1", "2026-02-01", "2026-12-31"}); }, kDefault},
      {"an open blocking check",
       [](CloseBook& b) { b.post("d", {{"a6000", 1, 0}, {"a1020", 0, 1}}, "fy1", "draft"); }, kDefault},
      {"a balance on a not directly bookable asset",
       [](CloseBook& b) {
         b.exec("UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'a1500'");
         b.post("m", {{"a1500", 500, 0}, {"a2800", 0, 500}});
       },
       "Das gewählte Konto ist nicht direkt buchbar."},
      {"a balance on an inactive asset",
       [](CloseBook& b) {
         b.post("m", {{"a1500", 500, 0}, {"a2800", 0, 500}});
         b.exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a1500'");
       },
       kDefault},
      {"a closing account that is no option", [](CloseBook&) {}, "Das gewählte Konto ist nicht direkt buchbar."},
      // The unbalanced entries within the year's dates are counted from its
      // snapshot, the others by the preflight: both refuse, before the
      // closing account does.
      {"an unbalanced entry within the year's dates",
       [](CloseBook& b) { b.post("u", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "posted", "2025-12-31"); },
       kDefault},
      {"an unbalanced entry of the year booked after its end",
       [](CloseBook& b) { b.post("u", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "reversed", "2026-01-02"); },
       kDefault},
      {"an unbalanced entry and a closing account that is no option",
       [](CloseBook& b) { b.post("u", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "posted", "2025-01-01"); },
       kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseBook book;
    book_a_year(book);
    c.setup(book);
    const auto before = book.snapshot();
    const std::string account = std::string(c.name).find("no option") != std::string::npos ? "a6000" : "a2800";
    EXPECT_EQ(fails(start_year_end_close(book.db(), CloseBook::access(), "fy1", account)), c.text);
    EXPECT_EQ(book.snapshot(), before);
  }
}

TEST(YearEndCloseStart, WithoutResultNoClosingEntryWithoutBalancesNoOpeningEntry) {
  {
    CloseBook book;
    book.post("m", {{"a1020", 500, 0}, {"a2800", 0, 500}});
    auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_FALSE(run->closing_journal_entry_id);
    ASSERT_TRUE(run->opening_journal_entry_id);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_lines WHERE entry_id = '" +
                         *run->opening_journal_entry_id + "'"),
              2);
  }
  {
    CloseBook book;
    book.post("m", {{"a6000", 500, 0}, {"a3400", 0, 500}});
    auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
    ASSERT_TRUE(run) << run.error().text;
    ASSERT_TRUE(run->closing_journal_entry_id);
    EXPECT_FALSE(run->opening_journal_entry_id);
    EXPECT_EQ(entry(book, *run->closing_journal_entry_id).substr(entry(book, *run->closing_journal_entry_id).rfind('|')),
              "|a3400:500/0 a6000:0/500");
  }
}

std::vector<std::string> codes(const YearEndReopenEligibility& e) {
  std::vector<std::string> shown;
  for (const auto& c : e.checks) shown.push_back(c.code + ":" + std::to_string(c.count));
  return shown;
}

TEST(YearEndReopen, EligibilityOfOpenClosingAndSealedYears) {
  CloseBook book;
  book_a_year(book);
  const auto check = [&]() {
    auto e = check_year_end_reopen_eligibility(book.db(), CloseBook::access(), " fy1 ");
    EXPECT_TRUE(e) << (e ? "" : e.error().text);
    return e ? codes(*e) : std::vector<std::string>{};
  };
  EXPECT_EQ(check(), (std::vector<std::string>{"source_year_not_closed:1", "sealed_archive_missing:1"}));
  EXPECT_EQ(list_year_end_successor_bookings(book.db(), CloseBook::access(), "fy1").value_or(
                std::vector<YearEndSuccessorBooking>{{}}).size(),
            0u);
  auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_TRUE(run);
  EXPECT_EQ(check(), (std::vector<std::string>{"source_year_not_closed:1", "sealed_archive_missing:1"}));
  ASSERT_TRUE(rows::seal_year_end_close(book.db(), "t1", run->close_run_id));
  EXPECT_EQ(check(), (std::vector<std::string>{"counter_entries_required:0"}));
  const std::string successor = *run->successor_fiscal_year_id;
  // A draft in the successor changes nothing; a booking and its reversal count 2.
  book.post("sd", {{"a6000", 100, 0}, {"a1020", 0, 100}}, successor, "draft", "2026-02-01");
  EXPECT_EQ(check(), (std::vector<std::string>{"counter_entries_required:0"}));
  book.post("s1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, successor, "reversed", "2026-02-01");
  book.post("s2", {{"a1020", 100, 0}, {"a6000", 0, 100}}, successor, "posted", "2026-02-01");
  auto blocked = check_year_end_reopen_eligibility(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(blocked);
  EXPECT_EQ(codes(*blocked), (std::vector<std::string>{"successor_final_postings:2"}));
  EXPECT_EQ(blocked->checks[0].action_key, std::optional<std::string>("successor_journal"));
  EXPECT_FALSE(blocked->can_reopen);
  // The bookings it counts, as the close screen lists them: neither the
  // draft nor the close's opening entry.
  const auto bookings = [&]() {
    auto listed = list_year_end_successor_bookings(book.db(), CloseBook::access(), " fy1 ");
    EXPECT_TRUE(listed) << (listed ? "" : listed.error().text);
    std::vector<std::string> shown;
    for (const auto& b : listed.value_or(std::vector<YearEndSuccessorBooking>{}))
      shown.push_back(b.source_kind + ":" + b.source_id + ":" + (b.fiscal_year_id == successor ? "successor" : "?") +
                      ":" + b.date + ":" + b.text + ":" + std::to_string(b.amount_minor.value_or(-1)));
    return shown;
  };
  EXPECT_EQ(bookings(), (std::vector<std::string>{"journal_entry:s1:successor:2026-02-01:Buchung s1:100",
                                                  "journal_entry:s2:successor:2026-02-01:Buchung s2:100"}));
  EXPECT_FALSE(list_year_end_successor_bookings(book.db(), CloseBook::access({"read"}), "fy1"));
  book.exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = '" + successor + "'");
  EXPECT_EQ(check(), (std::vector<std::string>{"successor_year_not_open:1", "successor_final_postings:2"}));
  // Refusals.
  const auto text = [&](const AccessContext& a, const std::string& id) {
    auto e = check_year_end_reopen_eligibility(book.db(), a, id);
    return e ? std::string("ok") : e.error().text;
  };
  EXPECT_EQ(text(CloseBook::access({"read"}), "fy1"), "Für diese Aktion fehlt die Abschlussberechtigung.");
  EXPECT_EQ(text(CloseBook::access(), "  "), "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(text(CloseBook::access(), "fy9"), "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
}

TEST(YearEndReopen, CounterEntriesThenASecondCloseIntoTheSameSuccessor) {
  CloseBook book;
  book_a_year(book);
  auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_TRUE(run);
  ASSERT_TRUE(rows::seal_year_end_close(book.db(), "t1", run->close_run_id));
  const std::string successor = *run->successor_fiscal_year_id;

  const auto before = book.snapshot();
  for (const char* blank : {"", " \t "}) {
    auto r = reopen_year_end(book.db(), CloseBook::access(), "fy1", blank);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, kDefault);
  }
  EXPECT_EQ(book.snapshot(), before);

  auto reopened = reopen_year_end(book.db(), CloseBook::access(), " fy1 ", "  Nachbuchung Abschreibung  ");
  ASSERT_TRUE(reopened) << reopened.error().text;
  EXPECT_EQ(reopened->fiscal_year_id, "fy1");
  EXPECT_EQ(reopened->successor_fiscal_year_id, successor);
  EXPECT_EQ(reopened->archive_version, 1);
  ASSERT_TRUE(reopened->closing_reversal_journal_entry_id && reopened->opening_reversal_journal_entry_id);
  EXPECT_EQ(entry(book, *reopened->closing_reversal_journal_entry_id),
            "fy1|2025-12-31|Wiedereröffnung Jahresabschluss 2025|WIEDERERÖFFNUNG-2025-v1|Nachbuchung "
            "Abschreibung|posted|∅|a3400:0/100000 a6000:40000/0 a2800:60000/0");
  EXPECT_EQ(entry(book, *reopened->opening_reversal_journal_entry_id),
            successor + "|2026-01-01|Aufhebung Eröffnungsbuchung 2026|AUFHEBUNG-ERÖFFNUNG-2026-v1|Nachbuchung "
                        "Abschreibung|posted|∅|a1020:0/60000 a2800:60000/0");
  EXPECT_EQ(book.text("SELECT group_concat(status, ' ') FROM (SELECT status FROM local_accounting_journal_entries "
                      "WHERE id IN ('" + *run->closing_journal_entry_id + "', '" + *run->opening_journal_entry_id +
                      "'))"),
            "reversed reversed");
  EXPECT_EQ(book.text("SELECT group_concat(event_type, ' ') FROM (SELECT * FROM local_accounting_audit_events WHERE "
                      "entry_id = '" + *reopened->opening_reversal_journal_entry_id + "' ORDER BY rowid)"),
            "journal.reversal_created year_end.opening_reversed");
  EXPECT_EQ(book.text("SELECT status || ':' || (superseded_at IS NOT NULL) FROM local_year_end_close_runs"),
            "superseded:1");
  EXPECT_EQ(book.text("SELECT status FROM local_year_end_archive_versions"), "superseded");
  EXPECT_EQ(book.text("SELECT status || ':' || reason || ':' || (requested_at = completed_at) || ':' || requested_by "
                      "FROM local_year_end_reopen_events"),
            "completed:Nachbuchung Abschreibung:1:admin-1");
  EXPECT_EQ(book.text("SELECT group_concat(fiscal_year_id || ':' || status, ' ') FROM (SELECT * FROM "
                      "local_tenant_fiscal_years ORDER BY starts_on)"),
            "fy1:open " + successor + ":open");
  EXPECT_EQ(book.text("SELECT fiscal_year_id FROM local_active_fiscal_years"), "fy1");
  EXPECT_EQ(book.text("SELECT source_fiscal_year_id || ':' || previous_active_fiscal_year_id || ':' || detail FROM "
                      "local_fiscal_year_audit_events WHERE action = 'year_end_reopened'"),
            successor + ":" + run->close_run_id + ":Nachbuchung Abschreibung");
  auto after = check_year_end_reopen_eligibility(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(after);
  EXPECT_EQ(codes(*after), (std::vector<std::string>{"source_year_not_closed:1", "sealed_archive_missing:1"}));

  // The next close takes version 2 and the same successor, without a second copy of its setup.
  auto second = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(second->archive_version, 2);
  EXPECT_EQ(second->successor_fiscal_year_id, std::optional<std::string>(successor));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM account_role_assignments WHERE fiscal_year_id = '" + successor + "'"), 3);
  EXPECT_EQ(book.text("SELECT reference FROM local_accounting_journal_entries WHERE id = '" +
                      *second->opening_journal_entry_id + "'"),
            "ERÖFFNUNG-2026-v2");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE action = "
                       "'year_end_successor_reused' AND detail = '" + second->close_run_id + "'"),
            1);
  // Sealed and reopened again: the first close's opening entry and its counter-entry never count.
  ASSERT_TRUE(rows::seal_year_end_close(book.db(), "t1", second->close_run_id));
  auto again = reopen_year_end(book.db(), CloseBook::access(), "fy1", "Noch einmal");
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(again->archive_version, 2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_year_end_reopen_events"), 2);
}

TEST(YearEndReopen, AFailingOpeningCounterEntryTakesTheClosingOneBack) {
  CloseBook book;
  book_a_year(book);
  auto run = start_year_end_close(book.db(), CloseBook::access(), "fy1", "a2800");
  ASSERT_TRUE(run);
  ASSERT_TRUE(rows::seal_year_end_close(book.db(), "t1", run->close_run_id));
  book.exec("CREATE TRIGGER refuse_opening_reversal BEFORE INSERT ON local_accounting_journal_entries "
            "WHEN NEW.reference LIKE 'AUFHEBUNG-%' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto before = book.snapshot();
  auto r = reopen_year_end(book.db(), CloseBook::access(), "fy1", "Grund");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kDefault);
  EXPECT_EQ(book.snapshot(), before);
  EXPECT_EQ(book.text("SELECT status FROM local_accounting_journal_entries WHERE id = '" +
                      *run->closing_journal_entry_id + "'"),
            "posted");
  // An entry to cancel that is no longer posted refuses before anything is written.
  book.exec("DROP TRIGGER refuse_opening_reversal");
  book.exec("UPDATE local_accounting_journal_entries SET status = 'reversed' WHERE id = '" +
            *run->opening_journal_entry_id + "'");
  const auto changed = book.snapshot();
  auto stale = reopen_year_end(book.db(), CloseBook::access(), "fy1", "Grund");
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().text, kClosed);
  EXPECT_EQ(book.snapshot(), changed);
}

}  // namespace
}  // namespace vt
