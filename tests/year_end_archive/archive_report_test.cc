// Reading an archived report, its refusals in their order: each row breaks
// one fact of a sealed version (its row, its file) and is answered with that
// row's text, nothing else; the commands run as the shell runs them.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>

#include "archive_book.h"
#include "archive_test_support.h"
#include "fixtures/command_harness.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/bytes.h"
#include "shared/sqlite.h"

namespace vt::year_archive {
namespace {

using testing::ArchiveBook;
using Json = nlohmann::ordered_json;

// Answers every save dialog with `answer` (cancelled without one).
class DialogApp final : public AppHandle {
 public:
  void emit(std::string_view, const nlohmann::ordered_json&) override { ++events; }
  FileDialogResult file_dialog(const FileDialogRequest&) override {
    ++dialogs;
    return answer ? FileDialogResult::chosen(*answer) : FileDialogResult::cancelled();
  }
  bool open_url(std::string_view) override { return false; }
  std::optional<std::filesystem::path> answer;
  int dialogs = 0;
  int events = 0;
};

class ArchiveReport : public ::testing::Test {
 protected:
  void SetUp() override {
    book_.sign_in();
    book_.close();
    app_.emplace(vt::testing::written_headless_store(book_.home()));
    app_->set_app(&dialog_);
    const Json run = app_->ok("start_local_year_end_close", R"({"request":["fy1","a2800"]})");
    run_ = run["closeRunId"];
    target_ = out_.path() / "a.vtarchive";
    dialog_.answer = target_;
    const Json summary = app_->ok("create_local_year_end_archive", create_args());
    digest_ = summary["manifestSha256"];
    version_id_ = app_->text("SELECT archive_version_id FROM local_year_end_archive_versions");
  }
  std::string create_args() const {
    return Json{{"request", {{"fiscalYearId", "fy1"}, {"closeRunId", run_}, {"acknowledgeUnencrypted", true}}}}.dump();
  }
  std::string read(const std::string& year, const std::string& version, const std::string& key) {
    return app_->run("get_local_year_end_archive_report",
                     Json{{"request", {{"fiscalYearId", year}, {"archiveVersionId", version}, {"reportKey", key}}}}
                         .dump());
  }
  void exec(const std::string& sql) {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(store);
    auto done = (*store)->db.exec(sql);
    ASSERT_TRUE(done) << done.error().message << "\n" << sql;
  }
  static std::string err(const std::string& text) { return "err " + Json(text).dump(); }

  ArchiveBook book_;
  vt::testing::TempDir out_;
  std::optional<vt::testing::CommandHarness> app_;
  DialogApp dialog_;
  std::string run_, digest_, version_id_;
  std::filesystem::path target_;
};

TEST_F(ArchiveReport, EachFailureInItsOrder) {
  ASSERT_TRUE(read("fy1", version_id_, "journal").starts_with("ok {\"archiveVersionId\""));
  // Another year of the tenant, with a version of its own.
  exec("INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
       "updated_at) VALUES ('fy0', 't1', '2024-01-01', '2024-12-31', 'open', '0', '0')");
  const std::string copy = (out_.path() / "b.vtarchive").string();
  std::filesystem::copy_file(target_, copy);
  const std::string v = "'" + version_id_ + "'";
  struct Case {
    const char* what;
    std::string year, version, key;
    std::string change, undo;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"blank year", "  ", version_id_, "journal", "", "", "Das Geschäftsjahr gehört nicht zum aktiven Mandanten."},
      {"unknown year", "fy9", version_id_, "journal", "", "", "Das Geschäftsjahr gehört nicht zum aktiven Mandanten."},
      {"key in other case, before the version is looked at", "fy1", "nope", "Journal", "", "",
       "Die angeforderte Jahresauswertung ist ungültig."},
      {"version of another year", "fy0", version_id_, "journal", "", "",
       "Das ausgewählte Jahresarchiv gehört nicht zu diesem Geschäftsjahr."},
      {"unreadable row", "fy1", version_id_, "journal",
       "UPDATE local_year_end_archive_versions SET archive_path = X'2F61' WHERE archive_version_id = " + v,
       "UPDATE local_year_end_archive_versions SET archive_path = '" + target_.string() + "'",
       "Das Jahresarchiv konnte nicht gelesen werden."},
      {"pending", "fy1", version_id_, "journal", "UPDATE local_year_end_archive_versions SET status = 'pending'",
       "UPDATE local_year_end_archive_versions SET status = 'sealed'", "Dieses Jahresarchiv ist noch nicht versiegelt."},
      {"blank path", "fy1", version_id_, "journal", "UPDATE local_year_end_archive_versions SET archive_path = ' '",
       "UPDATE local_year_end_archive_versions SET archive_path = '" + target_.string() + "'",
       "Der lokale Speicherort dieses Jahresarchivs fehlt."},
      {"no digest", "fy1", version_id_, "journal", "UPDATE local_year_end_archive_versions SET manifest_sha256 = NULL",
       "UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + digest_ + "'",
       "Die Integritätsprüfung dieses Jahresarchivs fehlt."},
      {"digest of 63", "fy1", version_id_, "journal",
       "UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + digest_.substr(1) + "'",
       "UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + digest_ + "'",
       "Die Integritätsprüfung dieses Jahresarchivs fehlt."},
      {"file moved", "fy1", version_id_, "journal",
       "UPDATE local_year_end_archive_versions SET archive_path = '" + target_.string() + ".weg'",
       "UPDATE local_year_end_archive_versions SET archive_path = '" + target_.string() + "'",
       "Das Jahresarchiv konnte nicht geöffnet werden."},
      {"another file with another manifest", "fy1", version_id_, "journal",
       "UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + std::string(64, 'b') + "'",
       "UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + digest_ + "'",
       "Jahresarchiv beschädigt – die gespeicherte Prüfsumme stimmt nicht."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.change.empty()) exec(c.change);
    EXPECT_EQ(read(c.year, c.version, c.key), err(c.text));
    if (!c.undo.empty()) exec(c.undo);
  }
  EXPECT_TRUE(read(" fy1 ", " " + version_id_ + " ", "\tjournal ").starts_with("ok "));
}

TEST_F(ArchiveReport, AnAlteredFileAMissingEntryAndAnEntryThatIsNoJson) {
  const auto swap_in = [&](const std::filesystem::path& replacement) {
    std::filesystem::remove(target_);
    std::filesystem::copy_file(replacement, target_);
    const Bytes manifest = testing::entry_bytes(target_, "manifest.json");
    exec("UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + sha256_hex(ByteView(manifest)) + "'");
  };
  const auto original = out_.path() / "original.vtarchive";
  std::filesystem::copy_file(target_, original);

  // An older archive without the workpaper: that key names the missing
  // entry, the other reports read.
  const auto without = testing::edited_copy(original, out_.path() / "ohne.vtarchive", [](zip_t* za) {
    zip_delete(za, testing::entry_index(za, "reports/depreciation-workpaper.json"));
  });
  swap_in(testing::rebuilt_copy(without, out_.path() / "old.vtarchive", {}, [](Json& manifest) {
    Json kept = Json::array();
    for (const auto& e : manifest["entries"])
      if (e["relativePath"] != "reports/depreciation-workpaper.json") kept.push_back(e);
    manifest["entries"] = kept;
  }));
  EXPECT_EQ(read("fy1", version_id_, "depreciation-workpaper"),
            err("Jahresarchiv beschädigt – reports/depreciation-workpaper.json fehlt."));
  EXPECT_TRUE(read("fy1", version_id_, "journal").starts_with("ok "));

  swap_in(testing::rebuilt_copy(original, out_.path() / "nojson.vtarchive",
                                {{"reports/journal.json", testing::text_bytes("[1,2")}}));
  EXPECT_EQ(read("fy1", version_id_, "journal"), err("Jahresarchiv beschädigt – die Auswertung ist kein gültiges JSON."));
  EXPECT_TRUE(read("fy1", version_id_, "trial-balance").starts_with("ok "));

  // The sealed file itself changed after sealing: its own verification text.
  std::filesystem::remove(target_);
  std::filesystem::copy_file(original, target_);
  exec("UPDATE local_year_end_archive_versions SET manifest_sha256 = '" + digest_ + "'");
  Bytes bytes = testing::read_bytes(target_);
  bytes[bytes.size() / 3] ^= 0x5a;
  testing::write_bytes(target_, bytes);
  const std::string damaged = read("fy1", version_id_, "journal");
  EXPECT_TRUE(damaged.starts_with("err \"")) << damaged;
  EXPECT_EQ(damaged.find("ok "), std::string::npos);
}

TEST_F(ArchiveReport, ASealThatFailsLeavesTheFileAndTheCloseWaiting) {
  // A second close, its successor booked into before the archive is sealed.
  ASSERT_TRUE(app_->run("reopen_local_year_end", R"({"request":{"fiscalYearId":"fy1","reason":"x"}})").starts_with("ok"));
  const Json run = app_->ok("start_local_year_end_close", R"({"request":["fy1","a2800"]})");
  run_ = run["closeRunId"];
  const std::string successor =
      app_->text("SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE close_run_id = '" +
                 run_ + "'");
  exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, fiscal_year_assignment_required, "
       "booked_on, description, status, created_at, posted_at) VALUES ('own', 't1', '" + successor +
       "', 0, '2026-02-01', 'Eigene', 'posted', '1', '1')");
  dialog_.answer = out_.path() / "zweite.vtarchive";
  EXPECT_EQ(app_->run("create_local_year_end_archive", create_args()),
            err("Das aktive Geschäftsjahr ist für diese Aktion geschlossen."));
  EXPECT_TRUE(std::filesystem::exists(*dialog_.answer));
  EXPECT_EQ(app_->text("SELECT status FROM local_year_end_close_runs WHERE close_run_id = '" + run_ + "'"),
            "archive_pending");
  EXPECT_EQ(app_->text("SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'"), "closing");
  // The same name again: the file there is the one this run wrote (its
  // digest recorded before the move), so the run takes the name and seals.
  exec("DELETE FROM local_accounting_journal_entries WHERE id = 'own'");
  const auto written = testing::read_bytes(*dialog_.answer);
  const std::string again = app_->run("create_local_year_end_archive", create_args());
  EXPECT_TRUE(again.starts_with("ok {")) << again;
  EXPECT_EQ(app_->text("SELECT status FROM local_year_end_close_runs WHERE close_run_id = '" + run_ + "'"), "sealed");
  EXPECT_NE(testing::read_bytes(*dialog_.answer), written);
  EXPECT_EQ(app_->text("SELECT archive_path FROM local_year_end_archive_versions WHERE close_run_id = '" + run_ + "'"),
            dialog_.answer->string());
}

TEST_F(ArchiveReport, AReadBackThatFailsAfterTheCommitStillAnswersTheSummary) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "failures are compiled out";
  ASSERT_TRUE(app_->run("reopen_local_year_end", R"({"request":{"fiscalYearId":"fy1","reason":"x"}})").starts_with("ok"));
  const Json run = app_->ok("start_local_year_end_close", R"({"request":["fy1","a2800"]})");
  run_ = run["closeRunId"];
  dialog_.answer = out_.path() / "zwei.vtarchive";
  ::setenv("VANTORINE_FAIL_AT", "year-archive-seal-read-back", 1);
  const std::string answer = app_->run("create_local_year_end_archive", create_args());
  ::unsetenv("VANTORINE_FAIL_AT");
  EXPECT_TRUE(answer.starts_with("ok {\"tenantDisplayName\"")) << answer;
  EXPECT_EQ(app_->text("SELECT status FROM local_year_end_close_runs WHERE close_run_id = '" + run_ + "'"), "sealed");
}

TEST_F(ArchiveReport, APathThatIsNoUtf8IsRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(app_->run("reopen_local_year_end", R"({"request":{"fiscalYearId":"fy1","reason":"x"}})").starts_with("ok"));
  const Json run = app_->ok("start_local_year_end_close", R"({"request":["fy1","a2800"]})");
  run_ = run["closeRunId"];
  dialog_.answer = out_.path() / std::string("Jahr\xff.vtarchive");
  const int events = dialog_.events;
  EXPECT_EQ(app_->run("create_local_year_end_archive", create_args()), err("Der gewählte Archivpfad ist ungültig."));
  EXPECT_EQ(dialog_.events, events);
  EXPECT_FALSE(std::filesystem::exists(*dialog_.answer));
  EXPECT_EQ(app_->text("SELECT status FROM local_year_end_close_runs WHERE close_run_id = '" + run_ + "'"),
            "archive_pending");
}

}  // namespace
}  // namespace vt::year_archive
