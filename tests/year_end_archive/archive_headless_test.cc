// The archive commands through vantorine-headless on a year closed by the
// close's own commands: the save dialog, the progress events, the summary,
// the sealed close (year closed, successor active, run and version with path
// and digest, two audit events), the list, every report read back, the file
// read from outside, the refusals that change nothing, a reopening that
// supersedes the version, and a restart after a crash between writing and
// sealing.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "archive_book.h"
#include "archive_test_support.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/bytes.h"
#include "shared/crash_point.h"
#include "shared/sqlite.h"
#include "shared/uuid.h"

namespace vt::year_archive {
namespace {

using testing::ArchiveBook;
using vt::testing::Headless;
using Json = nlohmann::ordered_json;

std::string err(const Json& answer) {
  return answer.contains("err") && answer["err"].is_string() ? answer["err"].get<std::string>() : answer.dump();
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> shown;
  for (auto it = object.begin(); it != object.end(); ++it) shown.push_back(it.key());
  return shown;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Json create_request(const std::string& year, const std::string& run, bool acknowledged = true) {
  return Json{{"request", {{"fiscalYearId", year}, {"closeRunId", run}, {"acknowledgeUnencrypted", acknowledged}}}};
}

// One create call: the dialog (answered with `answer`, or none expected when
// `answer` is null), the events before the answer, and the answer.
struct Created {
  Json dialog;
  std::vector<Json> events;
  Json answer;
};

Created create(Headless& app, const Json& args, const Json& answer) {
  Created out;
  app.send(Json{{"id", 1000}, {"cmd", "create_local_year_end_archive"}, {"args", args}});
  while (true) {
    Json line = app.line();
    if (line.is_null()) return out;
    if (line.contains("dialog")) {
      out.dialog = line["dialog"];
      Json reply = answer.is_null() ? Json{{"path", nullptr}} : answer;
      reply["id"] = line["dialog"]["id"];
      app.send(Json{{"dialogAnswer", reply}});
      continue;
    }
    if (line.contains("event")) {
      out.events.push_back(line);
      continue;
    }
    out.answer = line;
    return out;
  }
}

std::string start_close(Headless& app) {
  const Json started = app.call("start_local_year_end_close", {{"request", Json::array({"fy1", "a2800"})}});
  EXPECT_TRUE(started.contains("ok")) << started.dump();
  return started.contains("ok") ? started["ok"]["closeRunId"].get<std::string>() : std::string();
}

class ArchiveHeadless : public ::testing::Test {
 protected:
  ArchiveBook book_;
  vt::testing::TempDir out_;

  std::string query(const std::string& sql) {
    auto store = vt::testing::written_headless_store(book_.home());
    auto v = sql::query_optional_text(store.db, sql);
    return v && *v ? **v : "<none>";
  }
  std::string snapshot() {
    book_.reopen();
    std::string all = book_.snapshot();
    book_.close();
    return all;
  }
  Json report(Headless& app, const std::string& version_id, const std::string& key) {
    return app.call("get_local_year_end_archive_report",
                    {{"request", {{"fiscalYearId", "fy1"}, {"archiveVersionId", version_id}, {"reportKey", key}}}});
  }
  const Json* row_of(const Json& rows, const std::string& account) {
    for (const auto& row : rows)
      if (row["accountId"] == account) return &row;
    return nullptr;
  }
};

TEST_F(ArchiveHeadless, CreatesSealsListsAndReadsEveryReportBack) {
  book_.sign_in();
  book_.close();
  Headless app(book_.home());
  const std::string run = start_close(app);
  ASSERT_FALSE(run.empty());
  const std::string successor =
      query("SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE close_run_id = '" + run + "'");
  EXPECT_EQ(app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}})["ok"], Json::array());

  const auto target = out_.path() / "Jahresarchiv 2025.VTARCHIVE";
  const Created created = create(app, create_request(" fy1 ", run), Json{{"path", target.string()}});
  EXPECT_EQ(created.dialog["kind"], "save");
  EXPECT_EQ(created.dialog["title"], "Vantorine-Jahresarchiv speichern");
  EXPECT_EQ(created.dialog["defaultName"], "Vantorine-Jahresarchiv-Muster-GmbH-2025-v1.vtarchive");
  EXPECT_EQ(created.dialog["filters"],
            Json::parse(R"j([{"name":"Vantorine-Jahresarchive (*.vtarchive)","extensions":["vtarchive"]}])j"));
  ASSERT_TRUE(created.answer.contains("ok")) << created.answer.dump();
  const Json summary = created.answer["ok"];
  EXPECT_EQ(keys(summary), (std::vector<std::string>{"tenantDisplayName", "fiscalYearId", "fiscalYearStartsOn",
                                                     "fiscalYearEndsOn", "closeRunId", "archiveVersion",
                                                     "attachmentCount", "manifestSha256", "archiveSha256"}));
  EXPECT_EQ(summary["tenantDisplayName"], "Muster GmbH");
  EXPECT_EQ(summary["fiscalYearId"], "fy1");
  EXPECT_EQ(summary["closeRunId"], run);
  EXPECT_EQ(summary["archiveVersion"], 1);
  EXPECT_EQ(summary["attachmentCount"], 3);
  EXPECT_EQ(summary["archiveSha256"], sha256_hex(ByteView(testing::read_bytes(target))));

  // The events: one operation, its phases in order, one per receipt.
  std::vector<std::string> phases;
  std::set<std::string> operations;
  for (const auto& e : created.events) {
    EXPECT_EQ(e["event"], "year-end-archive-progress");
    phases.push_back(e["payload"]["phase"]);
    operations.insert(e["payload"]["operationId"].get<std::string>());
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"prepare", "attachments", "attachments", "attachments", "verify",
                                              "complete"}));
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_TRUE(is_uuid_v4_hyphenated(*operations.begin()));

  // Sealed: the year closed, the successor the working year, run and version
  // with the path and the digest, two audit events naming the run.
  EXPECT_EQ(query("SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'"), "closed");
  EXPECT_EQ(query("SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'"), successor);
  EXPECT_EQ(query("SELECT status || '|' || archive_path || '|' || archive_manifest_sha256 || '|' || "
                  "(sealed_at IS NOT NULL) FROM local_year_end_close_runs WHERE close_run_id = '" + run + "'"),
            "sealed|" + target.string() + "|" + summary["manifestSha256"].get<std::string>() + "|1");
  EXPECT_EQ(query("SELECT status || '|' || archive_path || '|' || manifest_sha256 || '|' || version FROM "
                  "local_year_end_archive_versions WHERE close_run_id = '" + run + "'"),
            "sealed|" + target.string() + "|" + summary["manifestSha256"].get<std::string>() + "|1");
  EXPECT_EQ(query("SELECT group_concat(action || ':' || fiscal_year_id || ':' || IFNULL(source_fiscal_year_id, '-') "
                  "|| ':' || previous_active_fiscal_year_id || ':' || detail, ' ') FROM (SELECT * FROM "
                  "local_fiscal_year_audit_events WHERE action IN ('year_end_closed', 'year_end_successor_activated') "
                  "ORDER BY rowid)"),
            "year_end_closed:fy1:-:fy1:" + run + " year_end_successor_activated:" + successor + ":fy1:fy1:" + run);
  // Sealed once: the run no longer waits.
  EXPECT_EQ(err(create(app, create_request("fy1", run), Json()).answer),
            "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.");

  const Json listed = app.call("get_local_year_end_archives", {{"request", Json::array({"fy1"})}});
  ASSERT_TRUE(listed.contains("ok")) << listed.dump();
  ASSERT_EQ(listed["ok"].size(), 1u);
  const Json version = listed["ok"][0];
  EXPECT_EQ(keys(version), (std::vector<std::string>{"archiveVersionId", "version", "status", "createdAt", "sealedAt",
                                                     "supersededAt"}));
  EXPECT_EQ(version["version"], 1);
  EXPECT_EQ(version["status"], "sealed");
  EXPECT_TRUE(version["sealedAt"].is_string());
  EXPECT_TRUE(version["supersededAt"].is_null());
  const std::string version_id = version["archiveVersionId"];

  // The reports: the income statement without the closing entry, the trial
  // balance and the balance sheet with it.
  const Json income = report(app, version_id, "income-statement");
  ASSERT_TRUE(income.contains("ok")) << income.dump();
  EXPECT_EQ(keys(income["ok"]), (std::vector<std::string>{"archiveVersionId", "version", "status", "reportKey",
                                                          "content"}));
  const Json* revenue = row_of(income["ok"]["content"], "a3000");
  const Json* expense = row_of(income["ok"]["content"], "a6000");
  ASSERT_TRUE(revenue && expense) << income.dump();
  EXPECT_EQ(((*revenue)["debitMinor"]), 0);
  EXPECT_EQ(((*revenue)["creditMinor"]), 1'000'000);
  EXPECT_EQ(((*revenue)["closingBalanceMinor"]), -1'000'000);
  EXPECT_EQ(((*revenue)["actualMinor"]), 1'000'000);
  EXPECT_EQ(((*expense)["actualMinor"]), 250'000);
  EXPECT_EQ(((*expense)["closingBalanceMinor"]), 250'000);
  EXPECT_EQ(row_of(income["ok"]["content"], "a1020"), nullptr);
  const Json trial = report(app, version_id, "trial-balance")["ok"]["content"];
  ASSERT_NE(row_of(trial, "a3000"), nullptr);
  EXPECT_EQ((*row_of(trial, "a3000"))["closingBalanceMinor"], 0);
  EXPECT_EQ((*row_of(trial, "a2800"))["closingBalanceMinor"], -750'000);
  const Json balance = report(app, version_id, " balance-sheet ");
  EXPECT_EQ(balance["ok"]["reportKey"], "balance-sheet");
  for (const auto& row : balance["ok"]["content"])
    EXPECT_TRUE(row["kind"] == "asset" || row["kind"] == "liability" || row["kind"] == "equity") << row.dump();
  EXPECT_EQ((*row_of(balance["ok"]["content"], "a2800"))["closingBalanceMinor"], -750'000);
  const Json journal = report(app, version_id, "journal")["ok"]["content"];
  std::set<std::string> entry_ids;
  for (const auto& entry : journal) entry_ids.insert(entry["id"].get<std::string>());
  EXPECT_TRUE(entry_ids.contains("r1") && entry_ids.contains("rv1") && entry_ids.contains("rv1-storno"));
  EXPECT_EQ(report(app, version_id, "account-ledgers")["ok"]["content"].size(), trial.size());
  EXPECT_EQ(report(app, version_id, "depreciation-workpaper")["ok"]["content"]["fiscalYearId"], "fy1");
  EXPECT_EQ(err(report(app, version_id, "Journal")), "Die angeforderte Jahresauswertung ist ungültig.");

  // The file read from outside: its plain database and the receipts as imported.
  const Bytes database = testing::entry_bytes(target, "archive.sqlite");
  const auto copy = out_.path() / "copy.sqlite";
  testing::write_bytes(copy, database);
  {
    auto plain = sql::Connection::open_with_flags(copy, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(plain);
    EXPECT_EQ(sql::query_text(*plain, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                                      "type = 'table' ORDER BY name)")
                  .value_or("?"),
              "archive_metadata,chart_accounts,final_journal_entries,final_journal_lines,fiscal_year,"
              "report_accounts,report_monthly_budgets");
    EXPECT_EQ(sql::query_text(*plain, "SELECT fiscal_year_id || ':' || status FROM fiscal_year").value_or("?"),
              "fy1:closing");
    EXPECT_EQ(sql::query_int64(*plain, "SELECT COUNT(*) FROM final_journal_entries WHERE entry_id IN ('r1', 'x1', "
                                       "'rv1', 'rv1-storno')")
                  .value_or(-1),
              4);
    EXPECT_EQ(sql::query_text(*plain, "SELECT value FROM archive_metadata WHERE key = 'tenant_id'").value_or("?"), "t1");
  }
  std::filesystem::remove(copy);
  EXPECT_EQ(testing::entry_bytes(target, "attachments/" + book_.posted_receipt + "/Rechnung März.pdf"),
            vt::testing::receipt_bytes(3'000, 'p'));
  EXPECT_EQ(testing::entry_bytes(target, "attachments/" + book_.invoice_receipt + "/Lieferung.png"),
            vt::testing::receipt_bytes(1'500, 'i'));

  // The live store's receipt files gone: every report still reads.
  std::filesystem::remove_all(attachments::configure_attachment_store(vt::testing::headless_data_dir(book_.home())).root);
  for (const char* key : {"journal", "account-ledgers", "trial-balance", "balance-sheet", "income-statement",
                          "depreciation-workpaper"})
    EXPECT_TRUE(report(app, version_id, key).contains("ok")) << key;
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"Jahresarchiv 2025.VTARCHIVE"});
  EXPECT_EQ(app.finish(), 0);

  // A reader lists and reads what was sealed.
  book_.reopen();
  book_.sign_in({"read"}, "reader");
  book_.close();
  Headless reader(book_.home());
  EXPECT_EQ(reader.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}})["ok"].size(), 1u);
  EXPECT_EQ(reader.call("get_local_year_end_archive_report",
                        {{"request", Json::array({"fy1", version_id, "journal"})}})["ok"]["status"],
            "sealed");
  EXPECT_EQ(err(reader.call("create_local_year_end_archive", create_request("fy1", run))),
            "Nur ein Mandantenadministrator darf einen Jahresabschluss durchführen oder wiedereröffnen.");
}

TEST_F(ArchiveHeadless, RefusalsChangeNothing) {
  book_.sign_in();
  book_.close();
  Headless app(book_.home());
  // No close yet: no run to archive.
  EXPECT_EQ(err(create(app, create_request("fy1", "run-x"), Json()).answer),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  const std::string run = start_close(app);
  ASSERT_FALSE(run.empty());
  const std::string before = snapshot();
  { std::ofstream(out_.path() / "da.vtarchive") << "fremd"; }

  struct Case {
    const char* what;
    Json args;
    Json answer;  // the dialog's answer; null: no dialog may be shown
    bool dialog;
    std::string text;
  };
  const std::string dir = out_.path().string();
  const std::vector<Case> cases = {
      {"not acknowledged", create_request("fy1", run, false), nullptr, false,
       "Das unverschlüsselte Jahresarchiv muss ausdrücklich bestätigt werden."},
      {"blank year", create_request("  ", run), nullptr, false,
       "Das aktive Geschäftsjahr ist für diese Aktion geschlossen."},
      {"blank run", create_request("fy1", " "), nullptr, false,
       "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
      {"failed dialog", create_request("fy1", run), Json{{"failed", true}}, true,
       "Der native Jahresarchivdialog konnte nicht geöffnet werden."},
      {"extension", create_request("fy1", run), Json{{"path", dir + "/a.zip"}}, true,
       "Bitte einen Speicherort mit der Endung .vtarchive wählen."},
      {"relative", create_request("fy1", run), Json{{"path", "a.vtarchive"}}, true,
       "Bitte einen Speicherort mit der Endung .vtarchive wählen."},
      {"missing folder", create_request("fy1", run), Json{{"path", dir + "/fehlt/a.vtarchive"}}, true,
       "Der gewählte Archivordner ist nicht verfügbar."},
      {"existing target", create_request("fy1", run), Json{{"path", dir + "/da.vtarchive"}}, true,
       "Bitte einen neuen Namen für das Jahresarchiv wählen."},
      {"NUL", create_request("fy1", run), Json{{"path", dir + "/a" + std::string(1, '\0') + "b.vtarchive"}}, true,
       "Der gewählte Archivpfad ist ungültig."},
      {"too long", create_request("fy1", run), Json{{"path", "/" + std::string(32'767, 'a') + ".vtarchive"}}, true,
       "Der gewählte Archivpfad ist ungültig."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Created created = create(app, c.args, c.answer);
    EXPECT_EQ(created.dialog.is_null(), !c.dialog);
    EXPECT_EQ(err(created.answer), c.text);
    EXPECT_TRUE(created.events.empty());
  }
  // Cancelled: null, and the next call asks again with the same name.
  const Created cancelled = create(app, create_request("fy1", run), Json());
  EXPECT_EQ(cancelled.answer["ok"], Json(nullptr));
  EXPECT_TRUE(cancelled.events.empty());
  EXPECT_EQ(create(app, create_request("fy1", run), Json()).dialog["defaultName"], cancelled.dialog["defaultName"]);
  // The argument forms: an array of the three values is read like the object.
  EXPECT_EQ(err(app.call("create_local_year_end_archive", {{"request", Json::array({"fy1", run, false})}})),
            "Das unverschlüsselte Jahresarchiv muss ausdrücklich bestätigt werden.");
  struct Bad {
    std::string command;
    Json request;
    std::string reason;  // a part of the refusal
  };
  const std::vector<Bad> bad = {
      {"create_local_year_end_archive", Json::array({"fy1", run}), "struct CreateLocalYearEndArchiveCommand with 3 elements"},
      {"create_local_year_end_archive", Json::array({"fy1", run, true, 1}), "fewer elements in array"},
      {"create_local_year_end_archive", Json{{"fiscalYearId", "fy1"}, {"acknowledgeUnencrypted", true}}, "closeRunId"},
      {"create_local_year_end_archive",
       Json{{"fiscalYearId", "fy1"}, {"closeRunId", run}, {"acknowledgeUnencrypted", "true"}}, "invalid args"},
      {"create_local_year_end_archive",
       Json{{"fiscalYearId", "fy1"}, {"closeRunId", run}, {"acknowledgeUnencrypted", true}, {"x", 1}}, "invalid args"},
      {"create_local_year_end_archive", Json(nullptr), "struct CreateLocalYearEndArchiveCommand"},
      {"get_local_year_end_archive_report", Json::array({"fy1", "v"}), "struct LocalYearEndArchiveReportCommand with 3 elements"},
      {"get_local_year_end_archive_report", Json{{"fiscalYearId", "fy1"}, {"archiveVersionId", "v"}}, "reportKey"},
      {"get_local_year_end_archives", Json::array({"fy1", "x"}), "fewer elements in array"},
  };
  for (const auto& b : bad) {
    const std::string text = err(app.call(b.command, {{"request", b.request}}));
    EXPECT_TRUE(text.starts_with("invalid args `request` for command `" + b.command + "`")) << text;
    EXPECT_NE(text.find(b.reason), std::string::npos) << text;
  }
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"da.vtarchive"});

  // Read but no close: refused before any dialog.
  book_.reopen();
  book_.sign_in({"read", "book"}, "admin");
  book_.close();
  Headless reader(book_.home());
  const Created refused = create(reader, create_request("fy1", run), Json());
  EXPECT_TRUE(refused.dialog.is_null());
  EXPECT_EQ(err(refused.answer), "Für diese Aktion fehlt die Abschlussberechtigung.");
  EXPECT_EQ(reader.finish(), 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ArchiveHeadless, AReopeningSupersedesTheVersionAndTheNextCloseWritesTheNext) {
  book_.sign_in();
  book_.close();
  Headless app(book_.home());
  const std::string first = start_close(app);
  ASSERT_TRUE(create(app, create_request("fy1", first), Json{{"path", (out_.path() / "v1.vtarchive").string()}})
                  .answer.contains("ok"));
  const Json reopened =
      app.call("reopen_local_year_end", {{"request", {{"fiscalYearId", "fy1"}, {"reason", "Korrektur"}}}});
  ASSERT_TRUE(reopened.contains("ok")) << reopened.dump();
  Json listed = app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}})["ok"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["status"], "superseded");
  EXPECT_TRUE(listed[0]["supersededAt"].is_string());
  const std::string v1 = listed[0]["archiveVersionId"];

  const std::string second = start_close(app);
  ASSERT_NE(second, first);
  // Its version waits: listed nowhere, not readable.
  const std::string pending =
      query("SELECT archive_version_id FROM local_year_end_archive_versions WHERE close_run_id = '" + second + "'");
  EXPECT_EQ(err(report(app, pending, "journal")), "Dieses Jahresarchiv ist noch nicht versiegelt.");
  const Created created =
      create(app, create_request("fy1", second), Json{{"path", (out_.path() / "v2.vtarchive").string()}});
  EXPECT_EQ(created.dialog["defaultName"], "Vantorine-Jahresarchiv-Muster-GmbH-2025-v2.vtarchive");
  ASSERT_TRUE(created.answer.contains("ok")) << created.answer.dump();
  EXPECT_EQ(created.answer["ok"]["archiveVersion"], 2);
  listed = app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}})["ok"];
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["version"], 2);
  EXPECT_EQ(listed[0]["status"], "sealed");
  EXPECT_EQ(listed[1]["archiveVersionId"], v1);
  // The superseded version reads as it was sealed.
  const Json old = report(app, v1, "income-statement");
  ASSERT_TRUE(old.contains("ok")) << old.dump();
  EXPECT_EQ(old["ok"]["status"], "superseded");
  EXPECT_EQ(old["ok"]["version"], 1);
  EXPECT_EQ((*row_of(old["ok"]["content"], "a3000"))["actualMinor"], 1'000'000);
  EXPECT_EQ(app.finish(), 0);
}

TEST_F(ArchiveHeadless, ACrashBetweenWritingAndSealingLeavesTheCloseWaitingOrSealed) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  book_.sign_in();
  book_.close();
  std::string run;
  {
    Headless app(book_.home());
    run = start_close(app);
    EXPECT_EQ(app.finish(), 0);
  }
  ASSERT_FALSE(run.empty());
  const std::string waiting = snapshot();
  struct Case {
    const char* point;
    bool sealed;
  };
  int n = 0;
  for (const Case c : {Case{"year-archive-before-rename", false}, Case{"year-archive-written", false},
                       Case{"year-archive-seal-before-commit", false}, Case{"year-archive-sealed", true}}) {
    SCOPED_TRACE(c.point);
    const auto target = out_.path() / ("c" + std::to_string(n++) + ".vtarchive");
    {
      Headless app(book_.home(), {std::string("VANTORINE_CRASH_AT=") + c.point});
      create(app, create_request("fy1", run), Json{{"path", target.string()}});
      EXPECT_EQ(app.finish(), kCrashPointExitStatus);
    }
    // The next start: waiting as before, or sealed whole.
    if (!c.sealed) {
      EXPECT_EQ(snapshot(), waiting);
      continue;
    }
    EXPECT_EQ(query("SELECT (SELECT status FROM local_year_end_close_runs WHERE close_run_id = '" + run +
                    "') || (SELECT status FROM local_year_end_archive_versions WHERE close_run_id = '" + run +
                    "') || (SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1')"),
              "sealedsealedclosed");
    EXPECT_EQ(query("SELECT archive_path FROM local_year_end_close_runs WHERE close_run_id = '" + run + "'"),
              target.string());
  }
  // A waiting close is continued under a new name; the sealed one reads back.
  Headless app(book_.home());
  const Json listed = app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}})["ok"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(report(app, listed[0]["archiveVersionId"], "journal").contains("ok"));
  for (const auto& name : names_in(out_.path()))
    EXPECT_FALSE(name.starts_with(".vantorine-year-archive-") && name.ends_with(".sqlite")) << name;
  EXPECT_EQ(app.finish(), 0);
}

// The plain copy of the archive's database that a verification checks lies
// in the temporary folder: a process killed while it is there (verifying a
// new archive, or reading a report back) leaves it behind, and the next
// start removes it. The archive is then written and read as before.
TEST_F(ArchiveHeadless, AKillWhileTheDatabaseCopyIsCheckedLeavesNothingAfterTheNextStart) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  book_.sign_in();
  book_.close();
  vt::testing::TempDir temp;
  const std::string tmpdir = "TMPDIR=" + temp.path().string();
  const auto copies = [&] {
    std::size_t n = 0;
    for (const auto& name : names_in(temp.path()))
      if (name.starts_with(".vantorine-year-archive-") && name.ends_with(".sqlite")) ++n;
    return n;
  };
  std::string run;
  {
    Headless app(book_.home(), {tmpdir});
    run = start_close(app);
    EXPECT_EQ(app.finish(), 0);
  }
  ASSERT_FALSE(run.empty());
  const auto target = out_.path() / "a.vtarchive";
  {
    Headless app(book_.home(), {tmpdir, "VANTORINE_CRASH_AT=year-archive-check-file-written"});
    create(app, create_request("fy1", run), Json{{"path", target.string()}});
    EXPECT_EQ(app.finish(), kCrashPointExitStatus);
  }
  EXPECT_EQ(copies(), 1u);
  std::string version;
  {
    Headless app(book_.home(), {tmpdir});
    // Answered after the start's sweep.
    EXPECT_TRUE(app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}}).contains("ok"));
    EXPECT_EQ(copies(), 0u);
    const Created created = create(app, create_request("fy1", run), Json{{"path", target.string()}});
    ASSERT_TRUE(created.answer.contains("ok")) << created.answer.dump();
    const Json listed = app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}})["ok"];
    ASSERT_EQ(listed.size(), 1u);
    version = listed[0]["archiveVersionId"];
    EXPECT_EQ(copies(), 0u);
    EXPECT_EQ(app.finish(), 0);
  }
  {
    Headless app(book_.home(), {tmpdir, "VANTORINE_CRASH_AT=year-archive-check-file-written"});
    EXPECT_TRUE(report(app, version, "journal").is_null());
    EXPECT_EQ(app.finish(), kCrashPointExitStatus);
  }
  EXPECT_EQ(copies(), 1u);
  Headless app(book_.home(), {tmpdir});
  EXPECT_TRUE(app.call("get_local_year_end_archives", {{"request", {{"fiscalYearId", "fy1"}}}}).contains("ok"));
  EXPECT_EQ(copies(), 0u);
  EXPECT_TRUE(report(app, version, "journal").contains("ok"));
  EXPECT_EQ(copies(), 0u);
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt::year_archive
