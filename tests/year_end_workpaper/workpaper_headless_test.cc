// The workpaper's commands through vantorine-headless: saves under their
// revision and limits, the item actions with the journal, the permissions
// and the years that are only shown. Every refusal is checked against the
// view and the audit trail read again afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/headless_app.h"
#include "fixtures/store_fixture.h"
#include "workpaper_book.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {
namespace {

using testing::Headless;
using testing::Json;
using testing::TempHome;
using testing::WorkpaperBook;
using testing::accepted;
using testing::work_input;
using testing::work_item;

constexpr const char* kStale = "Der Arbeitsstand wurde inzwischen geändert. Bitte neu laden.";
constexpr const char* kBadItem = "Eine Arbeitsposition enthält ungültige Angaben.";
constexpr const char* kFrozen =
    "Diese Position ist bereits mit einer Buchung verknüpft. Einen Entwurf zuerst ausdrücklich verwerfen; gebuchte "
    "Werte bleiben erhalten. Ergänzende Notizen sind weiterhin möglich.";

std::string err(const Json& answer) {
  return answer.contains("err") && answer["err"].is_string() ? answer["err"].get<std::string>() : answer.dump();
}

class Workpaper {
 public:
  Workpaper(Headless& app, const TempHome& home, std::string year = "fy1")
      : app_(app), home_(home), year_(std::move(year)) {}

  Json view() { return call("get_local_year_end_workpaper", {{"request", {{"fiscalYearId", year_}}}}); }
  Json save(std::int64_t revision, const Json& input) {
    return call("save_local_year_end_workpaper",
                     {{"request", {{"fiscalYearId", year_}, {"expectedRevision", revision}, {"input", input}}}});
  }
  Json act(std::int64_t revision, const std::string& item, const std::string& action, const Json& note = nullptr) {
    return call("apply_local_year_end_workpaper_action",
                     {{"request",
                       {{"fiscalYearId", year_},
                        {"expectedRevision", revision},
                        {"itemId", item},
                        {"action", action},
                        {"note", note}}}});
  }
  // The answer without the request's id.
  Json call(const std::string& cmd, const Json& args) {
    Json answer = app_.call(cmd, args);
    answer.erase("id");
    return answer;
  }
  // The view's answer as it stands.
  Json ok(const Json& answer) {
    EXPECT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 400);
    return answer.contains("ok") ? answer["ok"] : Json();
  }

  // What the store holds beside the view: the year's fiscal-year audit
  // trail, the journal's rows and their audit events, read on a second
  // connection while the back end runs.
  std::string trail() {
    auto store = testing::written_headless_store(home_);
    const auto text = [&](const std::string& sql) {
      auto r = sql::query_optional_text(store.db, sql);
      return r && *r ? **r : std::string("<none>");
    };
    return text("SELECT group_concat(action || ':' || coalesce(substr(detail, 1, 60), ''), '|') FROM (SELECT * FROM "
                "local_fiscal_year_audit_events WHERE tenant_id = 't1' ORDER BY rowid)") +
           " / " +
           text("SELECT group_concat(id || ':' || status, '|') FROM (SELECT * FROM local_accounting_journal_entries "
                "ORDER BY rowid)") +
           " / " +
           text("SELECT count(*) || ' lines, ' || (SELECT count(*) FROM local_accounting_audit_events) || ' events' "
                "FROM local_accounting_journal_lines") +
           " / " + text("SELECT group_concat(fiscal_year_id || '@' || revision, '|') FROM local_year_end_workpapers");
  }

  // Runs the refused call and checks that view and audit trail are what they were.
  void refused(const std::function<Json()>& call, const std::string& text) {
    const Json before = view();
    const std::string stored = trail();
    EXPECT_EQ(err(call()), text);
    EXPECT_EQ(view(), before) << text;
    EXPECT_EQ(trail(), stored) << text;
  }

 private:
  Headless& app_;
  const TempHome& home_;
  std::string year_;
};

TEST(WorkpaperThroughHeadless, SavesUnderTheirRevisionAndLimits) {
  WorkpaperBook book;
  book.sign_in();
  book.close();
  Headless app(book.home());
  Workpaper wp(app, book.home());

  const Json empty = wp.ok(wp.view());
  std::vector<std::string> keys;
  for (auto it = empty.begin(); it != empty.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"fiscalYearId", "endsOn", "revision", "input", "items", "accounts",
                                            "complete", "readOnly", "canBook", "updatedAt"}));
  EXPECT_EQ(empty["input"], work_input());
  EXPECT_EQ(empty["revision"], 0);
  EXPECT_EQ(empty["updatedAt"], "");
  EXPECT_EQ(empty["accounts"][0],
            Json::parse(R"({"id":"a1020","chartVersionId":"cv1","number":"1020","name":"Konto 1020","kind":"asset",)"
                        R"("isActive":true,"isDirectlyBookable":true,"isStandard":false})"));

  // The first save inserts revision 1; a second first save is stale.
  const Json one = wp.ok(wp.save(0, work_input(Json::array({work_item("i1")}))));
  EXPECT_EQ(one["revision"], 1);
  EXPECT_EQ(one["items"][0]["status"], "open");
  EXPECT_EQ(one["items"][0]["calculation"]["amountMinor"], 20000);
  EXPECT_EQ(one["items"][0]["calculation"]["key"],
            "e4e81743feb1e95cb4b10a45f73b5704a1ae9a967358be21dcda393cf34ef8e4");
  EXPECT_EQ(one["input"]["items"][0], work_item("i1"));
  EXPECT_NE(one["updatedAt"], "");
  wp.refused([&] { return wp.save(0, work_input()); }, kStale);
  // An unchanged save is still a save.
  EXPECT_EQ(wp.ok(wp.save(1, one["input"]))["revision"], 2);
  wp.refused([&] { return wp.save(1, work_input()); }, kStale);
  wp.refused([&] { return wp.save(-1, work_input()); }, kStale);
  EXPECT_NE(wp.trail().find("year_end.workpaper.saved:revision=1|year_end.workpaper.saved:revision=2 /"),
            std::string::npos)
      << wp.trail();

  // The limits, each at its byte boundary.
  std::int64_t revision = 2;
  const auto accepts = [&](const Json& items, const char* what) {
    const Json answer = wp.save(revision, work_input(items));
    EXPECT_TRUE(answer.contains("ok")) << what << ": " << err(answer);
    if (answer.contains("ok")) revision = answer["ok"]["revision"].get<std::int64_t>();
  };
  const auto with = [](const char* key, const Json& value) {
    Json item = work_item("x");
    item[key] = value;
    return Json::array({item});
  };
  accepts(with("id", std::string(100, 'i')), "an id of 100 bytes");
  wp.refused([&] { return wp.save(revision, work_input(with("id", std::string(101, 'i')))); }, kBadItem);
  wp.refused([&] { return wp.save(revision, work_input(with("id", ""))); }, kBadItem);
  wp.refused([&] { return wp.save(revision, work_input(Json::array({work_item("d"), work_item("d")}))); }, kBadItem);
  accepts(with("note", std::string(20000, 'n')), "a note of 20000 bytes");
  wp.refused([&] { return wp.save(revision, work_input(with("note", std::string(20001, 'n')))); }, kBadItem);
  std::string umlauts;
  for (int i = 0; i < 10001; ++i) umlauts += "ü";
  wp.refused([&] { return wp.save(revision, work_input(with("note", umlauts))); }, kBadItem);
  accepts(with("description", std::string(500, 'd')), "a description of 500 bytes");
  wp.refused([&] { return wp.save(revision, work_input(with("description", std::string(501, 'd')))); }, kBadItem);
  wp.refused([&] { return wp.save(revision, work_input(with("reference", std::string(501, 'r')))); }, kBadItem);
  accepts(with("overrideReason", std::string(5000, 'o')), "a reason of 5000 bytes");
  wp.refused([&] { return wp.save(revision, work_input(with("overrideReason", std::string(5001, 'o')))); }, kBadItem);
  wp.refused([&] { return wp.save(revision, work_input(with("decision", "draft"))); }, kBadItem);
  wp.refused([&] { return wp.save(revision, work_input(with("kind", "linear"))); }, kBadItem);
  wp.refused([&] { return wp.save(revision, work_input(Json::array(), false, "abschluss")); }, "Ungültiger Arbeitsstand.");
  Json many = Json::array();
  for (int i = 0; i < 1000; ++i) many.push_back(work_item("p" + std::to_string(i)));
  accepts(many, "1000 items");
  many.push_back(work_item("p1000"));
  wp.refused([&] { return wp.save(revision, work_input(many)); }, "Ungültiger Arbeitsstand.");

  // The stored body: exactly 2 MiB is stored, one byte more is not.
  Json big = Json::array();
  for (int i = 0; i < 110; ++i) big.push_back(work_item("b" + std::to_string(i)));
  StoredWorkpaper probe;
  probe.input = *decode::decode_text<WorkpaperInput>(work_input(big).dump());
  const std::size_t base = write_stored_workpaper(probe)->size();
  std::size_t missing = 2'097'152 - base;
  for (auto& item : big) {
    const std::size_t add = std::min<std::size_t>(missing, 20000);
    item["note"] = std::string(add, 'n');
    missing -= add;
  }
  ASSERT_EQ(missing, 0u);
  accepts(big, "a body of exactly 2 MiB");
  EXPECT_EQ(wp.trail().substr(wp.trail().rfind('@')), "@" + std::to_string(revision));
  // One byte more: a control character takes six bytes, five are taken away elsewhere.
  big[109]["note"] = big[109]["note"].get<std::string>() + "\x01";
  big[0]["note"] = big[0]["note"].get<std::string>().substr(5);
  wp.refused([&] { return wp.save(revision, work_input(big)); }, "Die Arbeitsliste ist zu gross.");

  // The closing account is one of the year's equity options; an empty one is not tested.
  Json input = work_input();
  input["closingAccountId"] = "";
  accepts(Json::array(), "no items");
  input["closingAccountId"] = "a2800";
  EXPECT_EQ(wp.ok(wp.save(revision, input))["input"]["closingAccountId"], "a2800");
  ++revision;
  input["closingAccountId"] = "a6800";
  wp.refused([&] { return wp.save(revision, input); }, "Das gewählte Abschlusskonto ist nicht mehr verfügbar.");
  EXPECT_EQ(app.finish(), 0);
}

TEST(WorkpaperThroughHeadless, DraftPostDiscardAndNotes) {
  WorkpaperBook book;
  book.sign_in();
  book.close();
  Headless app(book.home());
  Workpaper wp(app, book.home());

  Json view = wp.ok(wp.save(0, work_input(Json::array({work_item("i1"), work_item("i2", "Fahrzeug B")}))));
  const std::string not_accepted = "Bitte den aktuellen Vorschlag beziehungsweise die begründete Abweichung bestätigen.";
  wp.refused([&] { return wp.act(1, "i1", "draft"); }, not_accepted);
  wp.refused([&] { return wp.act(1, "nope", "draft"); }, "Arbeitsposition wurde nicht gefunden.");
  Json items = Json::array({accepted(work_item("i1"), view), accepted(work_item("i2", "Fahrzeug B"), view)});
  items[1]["kind"] = "impairment";
  items[1]["creditAccountId"] = "a6800";
  view = wp.ok(wp.save(1, work_input(items, true)));
  EXPECT_EQ(view["items"][0]["status"], "ready");
  EXPECT_EQ(view["items"][1]["status"], "open");  // the kind entered the key
  items[1] = accepted(items[1], view);
  view = wp.ok(wp.save(2, work_input(items, true)));
  EXPECT_EQ(view["items"][1]["status"], "ready");
  wp.refused([&] { return wp.act(3, "i2", "draft"); }, "Soll- und Habenkonto müssen verschieden sein.");
  wp.refused([&] { return wp.act(2, "i1", "draft"); }, kStale);
  for (const char* action : {"Draft", " draft", "draft ", "post"})
    wp.refused([&] { return wp.act(3, "i1", action); }, "Unbekannte Aktion für die Abschluss-Arbeitsliste.");

  // The draft: one entry with two lines, its journal event and the next revision.
  view = wp.ok(wp.act(3, "i1", "draft"));
  EXPECT_EQ(view["revision"], 4);
  EXPECT_EQ(view["input"]["reviewed"], false);
  EXPECT_EQ(view["items"][0]["status"], "draft");
  const std::string entry = view["items"][0]["journalEntryId"].get<std::string>();
  EXPECT_EQ(entry.size(), 36u);
  Json journal = wp.ok(app.call("get_local_journal", {{"filter", Json::object()}}));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0]["id"], entry);
  EXPECT_EQ(journal[0]["status"], "draft");
  EXPECT_EQ(journal[0]["description"], "Abschreibung: Maschine A");
  EXPECT_EQ(journal[0]["reference"], "INV-7");
  EXPECT_EQ(journal[0]["note"], "\nFixbetrag für dieses Geschäftsjahr\n");
  EXPECT_EQ(journal[0]["bookedOn"], "2025-12-31");
  EXPECT_EQ(journal[0]["lines"],
            Json::parse(R"([{"accountId":"a6800","accountNumber":"6800","accountName":"Abschreibungen","debitMinor":20000,"creditMinor":0},)"
                        R"({"accountId":"a1500","accountNumber":"1500","accountName":"Konto 1500","debitMinor":0,"creditMinor":20000}])"));
  EXPECT_NE(wp.trail().find("year_end.workpaper.drafted:revision=4 / " + entry + ":draft / 2 lines, 1 events"),
            std::string::npos)
      << wp.trail();
  // A second "draft" answers the unchanged view, even with a stale revision.
  EXPECT_EQ(wp.ok(wp.act(1, "i1", "draft")), view);
  // The journal refuses to change the draft; the workpaper freezes the item.
  EXPECT_EQ(err(app.call("update_local_journal_draft",
                         {{"request",
                           {{"entryId", entry},
                            {"input",
                             {{"bookedOn", "2025-12-31"},
                              {"description", "x"},
                              {"reference", nullptr},
                              {"note", nullptr},
                              {"lines", Json::parse(R"([{"accountId":"a6800","debitMinor":1,"creditMinor":0},)"
                                                    R"({"accountId":"a1500","debitMinor":0,"creditMinor":1}])")}}}}}})),
            "Dieser Entwurf gehört zur Abschluss-Arbeitsliste. Für Änderungen dort den Entwurf verwerfen und mit den "
            "korrigierten Werten neu erstellen.");
  Json changed = view["input"];
  changed["items"][0]["confirmedMinor"] = 19000;
  wp.refused([&] { return wp.save(4, changed); }, kFrozen);
  changed = view["input"];
  changed["items"].erase(0);
  wp.refused([&] { return wp.save(4, changed); }, "Verknüpfte Arbeitspositionen können nicht entfernt werden.");

  // Discard: the link goes, a note stays, the entry and its events go, the snapshot stays.
  view = wp.ok(wp.act(4, "i1", "discard"));
  EXPECT_EQ(view["revision"], 5);
  EXPECT_EQ(view["items"][0]["status"], "ready");
  EXPECT_EQ(view["items"][0]["journalEntryId"], nullptr);
  ASSERT_EQ(view["items"][0]["notes"].size(), 1u);
  EXPECT_EQ(view["items"][0]["notes"][0]["text"], "Entwurf " + entry + " ausdrücklich verworfen.");
  EXPECT_EQ(view["items"][0]["notes"][0]["author"], "admin-1");
  EXPECT_NE(wp.trail().find("year_end.workpaper.draft_discarded_snapshot:{\"id\":\"" + entry +
                            "\",\"fiscalYearId\":|year_end.workpaper.draft_discarded:revision=5 /  / 0 lines, 0 events"),
            std::string::npos)
      << wp.trail();
  wp.refused([&] { return wp.act(5, "i1", "discard"); }, "Kein verknüpfter Entwurf vorhanden.");

  // Draft again, post it in the journal: the item is posted and stays linked for good.
  view = wp.ok(wp.act(5, "i1", "draft"));
  const std::string posted = view["items"][0]["journalEntryId"].get<std::string>();
  EXPECT_NE(posted, entry);
  EXPECT_EQ(wp.ok(app.call("post_local_journal_entry", {{"request", {{"entryId", posted}}}}))["status"], "posted");
  view = wp.ok(wp.view());
  EXPECT_EQ(view["items"][0]["status"], "posted");
  wp.refused([&] { return wp.act(6, "i1", "discard"); }, "Nur ein ungebuchter Entwurf kann verworfen werden.");

  // Notes: trimmed, on any item, without touching the review mark.
  view = wp.ok(wp.save(6, [&] {
    Json input = view["input"];
    input["reviewed"] = true;
    return input;
  }()));
  view = wp.ok(wp.act(7, "i1", "note", "  Geprüft mit Anlagenspiegel  "));
  EXPECT_EQ(view["revision"], 8);
  EXPECT_EQ(view["input"]["reviewed"], true);
  EXPECT_EQ(view["items"][0]["notes"][1]["text"], "Geprüft mit Anlagenspiegel");
  const std::string bad_note = "Bitte eine gültige Notiz zu einer vorhandenen Position eingeben.";
  wp.refused([&] { return wp.act(8, "i1", "note"); }, bad_note);
  wp.refused([&] { return wp.act(8, "i1", "note", " \n "); }, bad_note);
  wp.refused([&] { return wp.act(8, "none", "note", "x"); }, bad_note);
  wp.refused([&] { return wp.act(8, "i1", "note", std::string(20000, ' ') + "x"); }, bad_note);
  EXPECT_EQ(wp.ok(wp.act(8, "i2", "note", std::string(20000, 'x')))["revision"], 9);

  // Complete once every item is posted or settled without booking.
  Json input = view["input"];
  input["items"][1]["decision"] = "no_booking";
  input["items"][1]["note"] = "Wird im Folgejahr beurteilt";
  input["items"][1]["acceptedKey"] = nullptr;
  view = wp.ok(wp.save(9, input));
  EXPECT_EQ(view["complete"], true);

  // A reversed entry asks for a new judgement: only its decision may change.
  // (The journal's reversal is dated today, outside this book's year; the
  // workpaper sees only the entry's status.)
  {
    auto second = testing::written_headless_store(book.home());
    ASSERT_TRUE(sql::execute(second.db, "UPDATE local_accounting_journal_entries SET status = 'reversed' WHERE id = ?1",
                             posted));
  }
  view = wp.ok(wp.view());
  EXPECT_EQ(view["items"][0]["status"], "reversed");
  EXPECT_EQ(view["complete"], false);
  input = view["input"];
  input["items"][0]["decision"] = "no_booking";
  input["items"][0]["note"] = "changed";
  wp.refused([&] { return wp.save(10, input); }, kFrozen);
  input["items"][0]["note"] = "";
  view = wp.ok(wp.save(10, input));
  EXPECT_EQ(view["items"][0]["status"], "no_booking");
  EXPECT_EQ(view["complete"], true);
  EXPECT_EQ(app.finish(), 0);
}

TEST(WorkpaperThroughHeadless, PermissionsAndYearsThatAreOnlyShown) {
  WorkpaperBook book;
  book.sign_in({"read", "close"});
  book.exec(R"(INSERT INTO local_year_end_workpapers VALUES ('t1','fy1',1,)"
            R"('{"input":{"step":"workpaper","reviewed":false,"items":[]},"links":{},"notes":{}}','1','admin-1'))");
  book.close();
  {
    // Without "book": the view, saves and notes, but no drafts.
    Headless app(book.home());
    Workpaper wp(app, book.home());
    Json view = wp.ok(wp.view());
    EXPECT_EQ(view["canBook"], false);
    Json input = work_input(Json::array({work_item("i1")}));
    view = wp.ok(wp.save(1, input));
    input["items"][0] = accepted(work_item("i1"), view);
    view = wp.ok(wp.save(2, input));
    EXPECT_EQ(view["items"][0]["status"], "ready");
    wp.refused([&] { return wp.act(3, "i1", "draft"); },
               "Für den Buchungsentwurf ist die Berechtigung «Buchen» erforderlich.");
    wp.refused([&] { return wp.act(3, "i1", "discard"); },
               "Für den Buchungsentwurf ist die Berechtigung «Buchen» erforderlich.");
    EXPECT_EQ(wp.ok(wp.act(3, "i1", "note", "ok"))["revision"], 4);
    EXPECT_EQ(app.finish(), 0);
  }
  struct Signed {
    std::vector<std::string> permissions;
    std::string role;
    std::string answer;
  };
  for (const auto& s : std::vector<Signed>{
           {{"review", "close", "book"}, "admin", "Für diese Abschluss-Arbeitsliste fehlt die erforderliche Berechtigung."},
           {{"read", "book"}, "admin", "Für diese Aktion fehlt die Abschlussberechtigung."},
           {{"read", "close", "book"}, "bookkeeper",
            "Nur ein Mandantenadministrator darf einen Jahresabschluss durchführen oder wiedereröffnen."}}) {
    book.reopen();
    book.sign_in(s.permissions, s.role);
    book.close();
    Headless app(book.home());
    Workpaper wp(app, book.home());
    wp.refused([&] { return wp.view(); }, s.answer);
    wp.refused([&] { return wp.save(4, work_input()); }, s.answer);
    wp.refused([&] { return wp.act(4, "i1", "note", "x"); }, s.answer);
    EXPECT_EQ(app.finish(), 0);
  }

  // A closing year and a closed one are only shown.
  book.reopen();
  book.sign_in();
  book.exec("UPDATE local_tenant_fiscal_years SET status = 'closing' WHERE fiscal_year_id = 'fy1'");
  book.close();
  {
    Headless app(book.home());
    for (const char* year : {"fy1", "fy0"}) {
      Workpaper wp(app, book.home(), year);
      const Json view = wp.ok(wp.view());
      EXPECT_EQ(view["readOnly"], true) << year;
      const std::int64_t revision = view["revision"].get<std::int64_t>();
      wp.refused([&] { return wp.save(revision, view["input"]); }, "Dieses Geschäftsjahr ist für Änderungen gesperrt.");
      wp.refused([&] { return wp.act(revision, "i1", "note", "x"); }, "Dieses Geschäftsjahr ist für Änderungen gesperrt.");
      wp.refused([&] { return wp.act(revision, "i1", "draft"); }, "Dieses Geschäftsjahr ist für Änderungen gesperrt.");
    }
    Workpaper other(app, book.home(), "fy-elsewhere");
    other.refused([&] { return other.view(); }, "Geschäftsjahr wurde für diesen Mandanten nicht gefunden.");
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(WorkpaperThroughHeadless, ADraftNeedsTheActiveOpenYear) {
  WorkpaperBook book;
  book.sign_in();
  // A second open year, active: the workpaper of 2025 can be saved but not drafted.
  book.exec("INSERT INTO local_tenant_fiscal_years VALUES ('fy2','t1','2026-01-01','2026-12-31','open','1','1')");
  book.exec("UPDATE local_active_fiscal_years SET fiscal_year_id = 'fy2' WHERE tenant_id = 't1'");
  book.close();
  Headless app(book.home());
  Workpaper wp(app, book.home());
  Json view = wp.ok(wp.save(0, work_input(Json::array({work_item("i1")}))));
  view = wp.ok(wp.save(1, work_input(Json::array({accepted(work_item("i1"), view)}))));
  wp.refused([&] { return wp.act(2, "i1", "draft"); },
             "Der Vorgang gehört nicht zum aktuell aktiven Geschäftsjahr und kann nicht gespeichert werden.");
  // Accounts outside the year's chart are refused before the journal's tests.
  Json input = view["input"];
  input["items"][0]["creditAccountId"] = "a1000";
  view = wp.ok(wp.save(2, input));
  wp.refused([&] { return wp.act(3, "i1", "draft"); },
             "Bitte aktive, direkt buchbare Konten dieses Geschäftsjahrs wählen.");
  input["items"][0]["description"] = "  ";
  view = wp.ok(wp.save(3, input));
  wp.refused([&] { return wp.act(4, "i1", "draft"); }, "Bitte eine Beschreibung eingeben.");
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
