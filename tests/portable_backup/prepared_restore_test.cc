// A prepared restore through vantorine-headless: while its marker waits for
// the restart every write is refused with one sentence and nothing changes,
// discarding it keeps the live store as it was, a failed folder flush after
// the marker's rename leaves no marker behind, and the choice refuses an
// over-long path and a receipt list that names a receipt above 25 MiB. The
// start sweeps plain copies that killed runs left, and a restored store is
// private like a fresh one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zip.h>

#include <fstream>

#include "database/store.h"
#include "fixtures/backup_store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/restore_state_files.h"
#include "shared/store_write_gate.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;
using testing::Headless;
using Json = nlohmann::ordered_json;

class PreparedRestore : public ::testing::Test {
 protected:
  PreparedRestore() : data(vt::testing::headless_data_dir(home)), backup(home.root() / "Sicherung.vtbackup") {}

  void SetUp() override {
    auto opened = open_and_migrate_store(data);
    ASSERT_TRUE(opened) << opened.error().text;
    testing::BackupStore s(std::move(*opened));
    s.add_tenant("t1", "Muster AG");
    s.add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
    s.add_entry("t1", "e1", "fy1");
    s.add_journal_receipt("t1", "e1", "beleg.pdf", testing::receipt_bytes(2000, 'a'));
    auto written = write_migration_safety_backup(s.store(), s.config(), "t1", backup);
    ASSERT_TRUE(written) << written.error().text;
    s.add_entry("t1", "e2", "fy1");
    testing::sign_in(s.store(), "t1", "admin", {"read", "book", "review"});
    s.exec("INSERT INTO local_upgrade_markers (marker, completed_at) VALUES ('legacy_workspace_normalized', '1') "
           "ON CONFLICT(marker) DO NOTHING");
  }

  static Json choose(Headless& app, const fs::path& path) {
    app.send(Json{{"id", 100}, {"cmd", "choose_local_portable_backup_for_restore"}, {"args", Json::object()}});
    Json dialog = app.line();
    EXPECT_TRUE(dialog.contains("dialog")) << dialog.dump();
    app.send(Json{{"dialogAnswer", {{"id", dialog["dialog"]["id"]}, {"path", path.string()}}}});
    return app.line();
  }

  static Json prepare(Headless& app, const fs::path& path) {
    Json chosen = choose(app, path);
    EXPECT_TRUE(chosen.contains("ok")) << chosen.dump();
    std::vector<Json> events;
    return app.call_collecting("restore_local_portable_backup",
                               {{"request", {{"restoreToken", chosen["ok"]["restoreToken"]}, {"replaceExisting", true}}}},
                               events);
  }

  static Json contact(const std::string& name) {
    return {{"request", {{"request", {{"displayName", name}, {"roles", Json::array({"supplier"})}}}}}};
  }

  // The contacts the test made (the store's own supplier aside).
  std::string contacts() {
    auto store = open_encrypted_store(data);
    if (!store) return store.error().text;
    return sql::query_text(store->db, "SELECT COALESCE(group_concat(display_name, ','), '') FROM "
                                      "(SELECT display_name FROM local_contacts WHERE display_name LIKE '% AG' "
                                      "ORDER BY display_name)")
        .value_or("?");
  }

  std::size_t staging_folders() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(data.parent_path()))
      if (e.path().filename().string().starts_with(kRestoreStagePrefix)) ++n;
    return n;
  }

  fs::path marker() const { return data.parent_path() / kPendingRestoreMarkerName; }

  testing::TempHome home;
  fs::path data, backup;
};

TEST_F(PreparedRestore, WritesAreRefusedUntilItIsDiscardedAndTheLiveStoreStays) {
  {
    Headless app(home);
    ASSERT_TRUE(app.call("create_local_creditor_contact", contact("Vorher AG")).contains("ok"));
    EXPECT_EQ(app.call("get_local_portable_restore_status")["ok"].dump(), R"({"restorePending":false})");
    const Json prepared = prepare(app, backup);
    ASSERT_TRUE(prepared.contains("ok")) << prepared.dump() << app.stderr_text();
    EXPECT_EQ(app.call("get_local_portable_restore_status")["ok"].dump(), R"({"restorePending":true})");

    // A booking is refused with the one sentence; reading goes on.
    EXPECT_EQ(app.call("create_local_creditor_contact", contact("Verloren AG"))["err"], kRestorePreparedText);
    EXPECT_TRUE(app.call("get_local_supplier_contacts").contains("ok"));
    EXPECT_EQ(app.call("restore_local_portable_backup",
                       {{"request", {{"restoreToken", "x"}, {"replaceExisting", true}}}})["err"],
              "Die ausgewählte Sicherung ist nicht mehr verfügbar. Bitte erneut auswählen.");
    EXPECT_EQ(app.finish(), 0);
  }
  EXPECT_EQ(contacts(), "Vorher AG");
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(staging_folders(), 1u);
  // The restart puts the backup's data in place.
  Headless next(home);
  EXPECT_EQ(next.finish(), 0);
  EXPECT_NE(next.stderr_text().find("PORTABLE_RESTORE activation succeeded"), std::string::npos) << next.stderr_text();
  EXPECT_EQ(contacts(), "");
}

TEST_F(PreparedRestore, DiscardingKeepsTheLiveStoreAndTheNextStartRestoresNothing) {
  {
    Headless app(home);
    ASSERT_TRUE(prepare(app, backup).contains("ok"));
    EXPECT_EQ(app.call("create_local_creditor_contact", contact("Verloren AG"))["err"], kRestorePreparedText);
    EXPECT_EQ(app.call("discard_local_portable_restore").dump(), R"({"id":3,"ok":null})");
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_EQ(staging_folders(), 0u);
    EXPECT_EQ(app.call("get_local_portable_restore_status")["ok"].dump(), R"({"restorePending":false})");
    // Writes are taken again, and discarding twice does nothing.
    EXPECT_TRUE(app.call("create_local_creditor_contact", contact("Nachher AG")).contains("ok"));
    EXPECT_TRUE(app.call("discard_local_portable_restore").contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  Headless next(home);
  EXPECT_EQ(next.finish(), 0);
  EXPECT_EQ(next.stderr_text().find("PORTABLE_RESTORE"), std::string::npos) << next.stderr_text();
  EXPECT_EQ(contacts(), "Nachher AG");
}

TEST_F(PreparedRestore, AFailedFlushAfterTheMarkersRenameLeavesNoMarker) {
  {
    Headless app(home, {"VANTORINE_FAIL_AT=restore-marker-folder-flush"});
    EXPECT_EQ(prepare(app, backup)["err"], std::string(kRestoreMarkerNotActivatedText));
    EXPECT_FALSE(fs::exists(marker()));
    // Nothing was scheduled: writes go on.
    EXPECT_TRUE(app.call("create_local_creditor_contact", contact("Weiter AG")).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  Headless next(home);
  EXPECT_EQ(next.finish(), 0);
  EXPECT_EQ(next.stderr_text().find("PORTABLE_RESTORE"), std::string::npos) << next.stderr_text();
  EXPECT_EQ(contacts(), "Weiter AG");
  // The staging folder no marker names was swept at that start.
  EXPECT_EQ(staging_folders(), 0u);
}

TEST_F(PreparedRestore, TheChoiceRefusesAnOverLongPathAndAReceiptAboveTwentyFiveMebibytes) {
  Headless app(home);
  EXPECT_EQ(choose(app, fs::path("/" + std::string(32'767, 'a') + ".vtbackup"))["err"],
            "Der gewählte Sicherungspfad ist ungültig.");

  // The list and the manifest name the receipt with 25 MiB and one byte; the
  // entry itself is small, so only that size stops the choice.
  const fs::path big = home.root() / "Gross.vtbackup";
  fs::copy_file(backup, big);
  int error = 0;
  zip_t* z = zip_open(big.c_str(), 0, &error);
  ASSERT_NE(z, nullptr);
  auto read_entry = [&](const char* name) {
    zip_stat_t st;
    zip_stat(z, name, 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen(z, name, 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    return Json::parse(bytes);
  };
  Json records = read_entry("attachments.json");
  Json manifest = read_entry("manifest.json");
  const std::string path = records[0]["relativePath"];
  records[0]["plaintextSize"] = 26'214'401;
  for (auto& e : manifest["entries"])
    if (e["relativePath"] == path) e["plaintextSize"] = 26'214'401;
  static std::string list_text, manifest_text;
  list_text = records.dump();
  manifest_text = manifest.dump();
  zip_file_add(z, "attachments.json", zip_source_buffer(z, list_text.data(), list_text.size(), 0), ZIP_FL_OVERWRITE);
  zip_file_add(z, "manifest.json", zip_source_buffer(z, manifest_text.data(), manifest_text.size(), 0),
               ZIP_FL_OVERWRITE);
  ASSERT_EQ(zip_close(z), 0);
  EXPECT_EQ(choose(app, big)["err"], "Die Sicherung enthält einen ungültigen Beleg.");
  EXPECT_EQ(app.finish(), 0);
}

TEST_F(PreparedRestore, TheStartSweepsPlainLeftoversAndARestoredStoreIsPrivate) {
  const fs::path parent = data.parent_path();
  std::ofstream(parent / ".vantorine-restore-6f1c2a3e-9d4b-4c1e-8a7f-0b2c3d4e5f60.snapshot.sqlite") << "plain books";
  fs::create_directories(parent / (std::string(kRestoreStagePrefix) + "0d5e6f70-1a2b-4c3d-8e9f-a0b1c2d3e4f5") / "x");
  // The headless process has no TMPDIR: its temporary folder is /tmp.
  const fs::path check = fs::path("/tmp") / (std::string(kBackupCheckFilePrefix) + "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f.sqlite");
  std::ofstream(check) << "plain books";
  const utimbuf old{time(nullptr) - 3600, time(nullptr) - 3600};
  ASSERT_EQ(::utime(check.c_str(), &old), 0);
  fs::create_directories(home.config_home() / "vantorine");
  const fs::path secret_temp = home.config_home() / "vantorine" / ".user-protection.key.tmp-abc";
  std::ofstream(secret_temp) << "half";
  ASSERT_EQ(::utime(secret_temp.c_str(), &old), 0);
  {
    Headless app(home);
    ASSERT_TRUE(prepare(app, backup).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  // The staging folder of the prepared restore is named by its marker and
  // stays until the start activates it.
  EXPECT_EQ(staging_folders(), 1u);
  EXPECT_FALSE(fs::exists(parent / ".vantorine-restore-6f1c2a3e-9d4b-4c1e-8a7f-0b2c3d4e5f60.snapshot.sqlite"));
  EXPECT_FALSE(fs::exists(check));
  EXPECT_FALSE(fs::exists(secret_temp));
  Headless next(home);
  EXPECT_EQ(next.finish(), 0);
  EXPECT_NE(next.stderr_text().find("PORTABLE_RESTORE activation succeeded"), std::string::npos);
  for (const auto& [path, mode] : {std::pair{data, 0700u}, std::pair{data / "vantorine.db", 0600u},
                                   std::pair{data / "vantorine.db.key.dpapi", 0600u}}) {
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, mode) << path;
  }
}

}  // namespace
}  // namespace vt::backup
