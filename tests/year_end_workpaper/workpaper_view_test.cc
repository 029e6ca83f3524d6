// The workpaper view's rules on a real store: statuses from decisions,
// acceptance and links, completeness, the accounts offered, and the
// failures that end the whole view.
#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "journal/entry_providers.h"
#include "workpaper_book.h"
#include "year_end_workpaper/workpaper_calculation.h"
#include "year_end_workpaper/workpaper_save.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

using testing::WorkpaperBook;

WorkItemInput item(const std::string& id, const std::string& decision = "open") {
  WorkItemInput i;
  i.id = id;
  i.description = "Fahrzeug";
  i.kind = "scheduled";
  i.calculation.method = "fixed";
  i.calculation.book_value_minor = 50000;
  i.calculation.residual_minor = 0;
  i.calculation.fixed_minor = 10000;
  i.decision = decision;
  i.debit_account_id = "a6800";
  i.credit_account_id = "a1500";
  i.booked_on = "2025-12-31";
  return i;
}

// Writes the body straight into the store as revision 1.
void store_body(WorkpaperBook& book, const std::string& body, const std::string& year = "fy1") {
  ASSERT_TRUE(sql::execute(book.db(),
                           "INSERT OR REPLACE INTO local_year_end_workpapers(tenant_id,fiscal_year_id,revision,body,"
                           "updated_at,updated_by) VALUES('t1',?1,1,?2,'1700000000','admin-1')",
                           year, body));
}

void store(WorkpaperBook& book, const StoredWorkpaper& stored) { store_body(book, *write_stored_workpaper(stored)); }

TEST(WorkpaperView, AYearWithoutWorkpaperShowsTheEmptyOneAndTheAccountsInTextOrder) {
  WorkpaperBook book;
  auto view = load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1");
  ASSERT_TRUE(view) << view.error().text;
  EXPECT_EQ(view->revision, 0);
  EXPECT_EQ(view->updated_at, "");
  EXPECT_EQ(view->ends_on, "2025-12-31");
  EXPECT_EQ(view->input, WorkpaperInput{});
  EXPECT_FALSE(view->complete);
  EXPECT_FALSE(view->read_only);
  EXPECT_TRUE(view->can_book);
  std::string numbers;
  for (const auto& a : view->accounts) numbers += a.number + " ";
  // Active, directly bookable accounts of the year's chart, by number as text.
  EXPECT_EQ(numbers, "1020 1500 200 2000 2800 3000 6000 6500 6800 ");

  // Without "book" the view is the same, only canBook is false.
  auto reader = load_year_end_workpaper_view(book.db(), WorkpaperBook::access({"read", "close"}), "fy1");
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->can_book);
  // "review" does not stand in for "read" here.
  EXPECT_EQ(load_year_end_workpaper_view(book.db(), WorkpaperBook::access({"review", "close", "book"}), "fy1")
                .error()
                .text,
            "Für diese Abschluss-Arbeitsliste fehlt die erforderliche Berechtigung.");
  EXPECT_EQ(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy9").error().text,
            "Geschäftsjahr wurde für diesen Mandanten nicht gefunden.");
  // A closed year is shown read-only.
  auto closed = load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy0");
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->read_only);
}

TEST(WorkpaperView, StatusesFollowDecisionsAcceptanceAndLinks) {
  WorkpaperBook book;
  StoredWorkpaper stored;
  stored.input.reviewed = true;
  auto blank_note = item("no-note", "no_booking");
  auto settled = item("settled", "no_booking");
  settled.note = "Bereits im Vorjahr abgeschrieben";
  auto ready = item("ready", "ready");
  const auto key = calculation_key(ready.calculation, "scheduled", 12);
  ready.confirmed_minor = 10000;
  ready.accepted_key = key;
  auto failing = item("failing");
  failing.calculation.residual_minor = 60000;
  stored.input.items = {blank_note, settled, ready, failing};
  store(book, stored);

  auto view = load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1");
  ASSERT_TRUE(view) << view.error().text;
  ASSERT_EQ(view->items.size(), 4u);
  EXPECT_EQ(view->items[0].status, "open");
  EXPECT_EQ(view->items[1].status, "no_booking");
  EXPECT_EQ(view->items[2].status, "ready");
  EXPECT_EQ(view->items[3].status, "open");
  EXPECT_FALSE(view->items[3].calculation);
  EXPECT_EQ(view->items[3].calculation_error, "Der Restwert darf den aktuellen Buchwert nicht übersteigen.");
  EXPECT_FALSE(view->complete);
  EXPECT_EQ(view->revision, 1);
  EXPECT_EQ(view->updated_at, "1700000000");

  // The year's length changes the key: the acceptance lapses.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-11-30' WHERE fiscal_year_id = 'fy1'");
  EXPECT_EQ(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1")->items[2].status, "open");
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-12-31' WHERE fiscal_year_id = 'fy1'");

  // Only settled items: reviewed makes it complete; a reviewed empty one is complete too.
  stored.input.items = {settled};
  store(book, stored);
  EXPECT_TRUE(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1")->complete);
  stored.input.items.clear();
  store(book, stored);
  EXPECT_TRUE(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1")->complete);
  stored.input.reviewed = false;
  store(book, stored);
  EXPECT_FALSE(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1")->complete);

  // Linked entries give their own status; a reversed one on a "no_booking" item counts as settled.
  testing::seed_exec(book.db(),
                     "INSERT INTO local_accounting_journal_entries(id,tenant_id,fiscal_year_id,booked_on,description,"
                     "status,created_at) VALUES ('e-draft','t1','fy1','2025-12-31','A','draft','1'),"
                     "('e-rev','t1','fy1','2025-12-31','B','reversed','1')");
  stored.input.reviewed = true;
  stored.input.items = {item("d"), item("r", "no_booking"), item("r2")};
  stored.links = {{"d", "e-draft"}, {"r", "e-rev"}, {"r2", "e-rev"}, {"gone-item", "e-draft"}};
  stored.notes = {{"d", {{"Notiz", "admin-1", "1"}}}};
  store(book, stored);
  view = load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1");
  ASSERT_TRUE(view) << view.error().text;
  EXPECT_EQ(view->items[0].status, "draft");
  EXPECT_EQ(view->items[0].journal_entry_id, "e-draft");
  EXPECT_EQ(view->items[0].notes, (std::vector<WorkpaperNote>{{"Notiz", "admin-1", "1"}}));
  EXPECT_EQ(view->items[1].status, "no_booking");
  EXPECT_EQ(view->items[2].status, "reversed");
  EXPECT_TRUE(view->items[2].notes.empty());
  EXPECT_FALSE(view->complete);

  // A link to an entry that is gone fails the whole view.
  testing::seed_exec(book.db(), "DELETE FROM local_accounting_journal_entries WHERE id = 'e-draft'");
  EXPECT_EQ(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1").error().text,
            "Die verknüpfte Buchung fehlt; bitte den Arbeitsstand prüfen.");
}

TEST(WorkpaperView, UnreadableBodiesAndDatesFailTheView) {
  WorkpaperBook book;
  const std::string good = *write_stored_workpaper(StoredWorkpaper{});
  for (const std::string& body : {good + " x", good + good, std::string("{}"), std::string("[1,2,3]")}) {
    store_body(book, body);
    EXPECT_EQ(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1").error().text,
              "Der gespeicherte Arbeitsstand ist ungültig.")
        << body;
  }
  store_body(book, good + "\n");
  EXPECT_TRUE(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1"));

  // The journal's draft guard reads bodies with the same reader and passes its text on.
  store_body(book, R"({"input":{"step":"workpaper","reviewed":false,"items":[]},"links":{"a":"e1","a":"e2"},"notes":{}})");
  EXPECT_EQ(journal::workpaper_links_draft(book.db(), "t1", "e1").error().text, "duplicate field `a`");
  store_body(book, R"({"input":{"step":"workpaper","reviewed":false,"items":[]},"links":{"a":"e1"},"notes":{}})");
  EXPECT_EQ(journal::workpaper_links_draft(book.db(), "t1", "e1").value(), true);
  EXPECT_EQ(journal::workpaper_links_draft(book.db(), "t1", "e2").value(), false);

  // A stored year date that is no real day.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-12-32' WHERE fiscal_year_id = 'fy1'");
  EXPECT_EQ(load_year_end_workpaper_view(book.db(), WorkpaperBook::access(), "fy1").error().text,
            "Das Geschäftsjahr ist ungültig.");
}

TEST(WorkpaperSave, LinkedItemsAreFrozenExceptTheDecisionOfAReversedOne) {
  WorkpaperBook book;
  testing::seed_exec(book.db(),
                     "INSERT INTO local_accounting_journal_entries(id,tenant_id,fiscal_year_id,booked_on,description,"
                     "status,created_at) VALUES ('e-posted','t1','fy1','2025-12-31','A','posted','1'),"
                     "('e-rev','t1','fy1','2025-12-31','B','reversed','1')");
  StoredWorkpaper stored;
  stored.input.items = {item("p"), item("r")};
  stored.links = {{"p", "e-posted"}, {"r", "e-rev"}};
  store(book, stored);
  const auto access = WorkpaperBook::access();
  const std::string frozen =
      "Diese Position ist bereits mit einer Buchung verknüpft. Einen Entwurf zuerst ausdrücklich verwerfen; gebuchte "
      "Werte bleiben erhalten. Ergänzende Notizen sind weiterhin möglich.";

  auto changed = stored.input;
  changed.items[0].confirmed_minor = 5;
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, changed).error().text, frozen);
  changed = stored.input;
  changed.items[0].note = "nur eine Notiz";
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, changed).error().text, frozen);
  changed = stored.input;
  changed.items[0].decision = "no_booking";  // posted: not even the decision
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, changed).error().text, frozen);
  changed = stored.input;
  changed.items.erase(changed.items.begin());
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, changed).error().text,
            "Verknüpfte Arbeitspositionen können nicht entfernt werden.");
  changed = stored.input;
  changed.items[1].decision = "no_booking";
  changed.items[1].note = "storniert";
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, changed).error().text, frozen);
  EXPECT_EQ(book.count("SELECT revision FROM local_year_end_workpapers"), 1);

  // The reversed item's decision alone, and unlinked items freely.
  changed = stored.input;
  changed.items[1].decision = "no_booking";
  changed.items.push_back(item("new"));
  changed.reviewed = true;
  auto saved = save_year_end_workpaper(book.db(), access, "fy1", 1, changed);
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(saved->revision, 2);
  EXPECT_EQ(saved->input, changed);
  // A reversed entry on a "no_booking" item settles it, note or not.
  EXPECT_EQ(saved->items[1].status, "no_booking");
  changed.items.pop_back();
  EXPECT_TRUE(save_year_end_workpaper(book.db(), access, "fy1", 2, changed));

  // A link whose item the stored input lacks, and a linked entry that is gone.
  stored.links["ghost"] = "e-posted";
  store(book, stored);
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, stored.input).error().text, "Arbeitsposition fehlt.");
  stored.links.erase("ghost");
  stored.links["p"] = "e-none";
  store(book, stored);
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 1, stored.input).error().text,
            "Verknüpfte Buchung fehlt.");
}

TEST(WorkpaperSave, ClosingAccountIsTestedAgainstTheEquityOptions) {
  WorkpaperBook book;
  const auto access = WorkpaperBook::access();
  WorkpaperInput input;
  input.closing_account_id = "";
  ASSERT_TRUE(save_year_end_workpaper(book.db(), access, "fy1", 0, input));
  input.closing_account_id = "a2800";
  auto saved = save_year_end_workpaper(book.db(), access, "fy1", 1, input);
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(saved->input.closing_account_id, "a2800");
  for (const char* gone : {"a6800", "a2850", "a-none"}) {
    input.closing_account_id = gone;
    EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 2, input).error().text,
              "Das gewählte Abschlusskonto ist nicht mehr verfügbar.")
        << gone;
  }
  // The options cannot be read: a store whose query fails.
  book.exec("DROP TABLE local_fiscal_year_chart_configurations");
  input.closing_account_id = "a2800";
  EXPECT_EQ(save_year_end_workpaper(book.db(), access, "fy1", 2, input).error().text,
            "Abschlusskonten konnten nicht geprüft werden.");
}

}  // namespace
}  // namespace vt
