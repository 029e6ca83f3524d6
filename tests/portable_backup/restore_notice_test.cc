// The notice of an applied restore through vantorine-headless: the start that
// puts a prepared restore in place answers the backup's date once, later
// starts and a second read answer nothing, a staging prepared without the
// backup's record still activates, and a rejected or rolled-back restore
// gives no notice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "database/store.h"
#include "fixtures/backup_store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/restore_notice.h"
#include "portable_backup/restore_state_files.h"
#include "shared/crash_point.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;
using testing::Headless;
using Json = nlohmann::ordered_json;

class RestoreNotice : public ::testing::Test {
 protected:
  RestoreNotice() : data(vt::testing::headless_data_dir(home)), backup(home.root() / "Sicherung.vtbackup") {}

  void SetUp() override {
    auto opened = open_and_migrate_store(data);
    ASSERT_TRUE(opened) << opened.error().text;
    testing::BackupStore s(std::move(*opened));
    s.add_tenant("t1", "Muster AG");
    s.add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
    s.add_entry("t1", "e1", "fy1");
    auto written = write_migration_safety_backup(s.store(), s.config(), "t1", backup);
    ASSERT_TRUE(written) << written.error().text;
    testing::sign_in(s.store(), "t1", "admin", {"read", "book", "review"});
    s.exec("INSERT INTO local_upgrade_markers (marker, completed_at) VALUES ('legacy_workspace_normalized', '1') "
           "ON CONFLICT(marker) DO NOTHING");
    auto info = read_portable_backup_creation_info(backup);
    ASSERT_TRUE(info) << info.error().text;
    backup_created_at = info->created_at;
  }

  // Chooses the backup and prepares its restore in a run of its own.
  void prepare() {
    Headless app(home);
    app.send(Json{{"id", 100}, {"cmd", "choose_local_portable_backup_for_restore"}, {"args", Json::object()}});
    Json dialog = app.line();
    ASSERT_TRUE(dialog.contains("dialog")) << dialog.dump();
    app.send(Json{{"dialogAnswer", {{"id", dialog["dialog"]["id"]}, {"path", backup.string()}}}});
    Json chosen = app.line();
    ASSERT_TRUE(chosen.contains("ok")) << chosen.dump();
    std::vector<Json> events;
    Json prepared = app.call_collecting(
        "restore_local_portable_backup",
        {{"request", {{"restoreToken", chosen["ok"]["restoreToken"]}, {"replaceExisting", true}}}}, events);
    ASSERT_TRUE(prepared.contains("ok")) << prepared.dump() << app.stderr_text();
    EXPECT_EQ(app.call("take_local_portable_restore_notice")["ok"], Json(nullptr));
    EXPECT_EQ(app.finish(), 0);
  }

  fs::path staging() const {
    for (const auto& e : fs::directory_iterator(data.parent_path()))
      if (e.path().filename().string().starts_with(kRestoreStagePrefix)) return e.path();
    return {};
  }

  fs::path marker() const { return data.parent_path() / kPendingRestoreMarkerName; }

  // The next start ends the restore with the outcome's line and nothing to tell.
  void expect_no_notice(const std::string& line) {
    Headless next(home);
    EXPECT_EQ(next.call("take_local_portable_restore_notice")["ok"], Json(nullptr)) << next.stderr_text();
    EXPECT_EQ(next.finish(), 0);
    EXPECT_NE(next.stderr_text().find(line), std::string::npos) << next.stderr_text();
    EXPECT_FALSE(fs::exists(marker()));
  }

  testing::TempHome home;
  fs::path data, backup;
  std::string backup_created_at;
};

TEST_F(RestoreNotice, TheStartThatAppliesTheRestoreTellsTheBackupsDateOnce) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  ASSERT_FALSE(staging().empty());
  EXPECT_EQ(read_staged_backup_record(staging()), backup_created_at);
  const std::string marker_bytes = [&] {
    std::ifstream in(marker(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // The marker itself keeps its seven keys.
  EXPECT_EQ(marker_bytes.find("backupCreatedAt"), std::string::npos);
  {
    Headless next(home);
    const Json first = next.call("take_local_portable_restore_notice");
    ASSERT_TRUE(first.contains("ok")) << first.dump() << next.stderr_text();
    ASSERT_TRUE(first["ok"].is_object()) << first.dump();
    std::vector<std::string> keys;
    for (const auto& [key, value] : first["ok"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"appliedAt", "backupCreatedAt"}));
    EXPECT_EQ(first["ok"]["backupCreatedAt"], backup_created_at);
    EXPECT_TRUE(is_restore_date_time(first["ok"]["appliedAt"].get<std::string>())) << first.dump();
    EXPECT_EQ(next.call("take_local_portable_restore_notice")["ok"], Json(nullptr));
    EXPECT_EQ(next.finish(), 0);
    EXPECT_NE(next.stderr_text().find("PORTABLE_RESTORE activation succeeded"), std::string::npos);
  }
  // A later start has nothing to tell, also when a marker that could not be
  // removed is met again with the restore already in force.
  {
    std::ofstream(marker(), std::ios::binary) << marker_bytes;
    Headless later(home);
    EXPECT_EQ(later.call("take_local_portable_restore_notice")["ok"], Json(nullptr));
    EXPECT_EQ(later.finish(), 0);
    EXPECT_NE(later.stderr_text().find("PORTABLE_RESTORE activation succeeded"), std::string::npos);
    EXPECT_FALSE(fs::exists(marker()));
  }
}

TEST_F(RestoreNotice, AStagingWithoutTheBackupsRecordStillActivates) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  // As a restore prepared before the record existed.
  ASSERT_TRUE(fs::remove(staging() / kStagedBackupRecordName));
  Headless next(home);
  const Json notice = next.call("take_local_portable_restore_notice");
  ASSERT_TRUE(notice.contains("ok")) << notice.dump() << next.stderr_text();
  EXPECT_EQ(notice["ok"]["backupCreatedAt"], Json(nullptr)) << notice.dump();
  EXPECT_TRUE(notice["ok"]["appliedAt"].is_string());
  EXPECT_EQ(next.finish(), 0);
  EXPECT_NE(next.stderr_text().find("PORTABLE_RESTORE activation succeeded"), std::string::npos);
}

TEST_F(RestoreNotice, ARejectedStagingGivesNoNotice) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  ASSERT_TRUE(fs::remove(staging() / "vantorine.db.key.dpapi"));
  expect_no_notice("PORTABLE_RESTORE rejected an incomplete staging store");
}

TEST_F(RestoreNotice, ARestoreRolledBackAfterAnInterruptedStartGivesNoNotice) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  {
    Headless crashed(home, {"VANTORINE_CRASH_AT=restore-activation-moved-out"});
    EXPECT_EQ(crashed.finish(), kCrashPointExitStatus);
  }
  expect_no_notice("PORTABLE_RESTORE recovered the previous local store");
}

TEST(StagedBackupRecord, OnlyTheOneKeyWithADateTimeIsRead) {
  testing::TempHome home;
  const fs::path folder = home.root() / "stage";
  fs::create_directories(folder);
  const fs::path record = folder / kStagedBackupRecordName;
  EXPECT_EQ(read_staged_backup_record(folder), std::nullopt);
  ASSERT_TRUE(write_staged_backup_record(folder, "2026-03-14T09:30:00.000Z"));
  EXPECT_EQ(read_staged_backup_record(folder), "2026-03-14T09:30:00.000Z");
  // Never replaced; a time that is none is refused before anything is written.
  EXPECT_FALSE(write_staged_backup_record(folder, "2026-03-15T09:30:00.000Z"));
  EXPECT_FALSE(write_staged_backup_record(home.root(), "14.03.2026"));
  EXPECT_FALSE(fs::exists(home.root() / kStagedBackupRecordName));

  const std::vector<std::pair<const char*, std::string>> refused = {
      {"another key beside it", R"({"backupCreatedAt":"2026-03-14T09:30:00Z","x":1})"},
      {"no date-time", R"({"backupCreatedAt":"14.03.2026"})"},
      {"a number", R"({"backupCreatedAt":20260314})"},
      {"no JSON", "2026-03-14T09:30:00Z"},
      {"too large", R"({"backupCreatedAt":"2026-03-14T09:30:00Z"})" + std::string(5000, ' ')},
  };
  for (const auto& [name, bytes] : refused) {
    SCOPED_TRACE(name);
    fs::remove(record);
    std::ofstream(record, std::ios::binary) << bytes;
    EXPECT_EQ(read_staged_backup_record(folder), std::nullopt);
  }
  // A link is not followed.
  fs::remove(record);
  const fs::path elsewhere = home.root() / "elsewhere.json";
  std::ofstream(elsewhere) << R"({"backupCreatedAt":"2026-03-14T09:30:00Z"})";
  fs::create_symlink(elsewhere, record);
  EXPECT_EQ(read_staged_backup_record(folder), std::nullopt);
}

}  // namespace
}  // namespace vt::backup
