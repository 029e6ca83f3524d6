// A restore through vantorine-headless as the web interface drives it: the
// choice through the open dialog, the restore with its events, and the next
// starts that activate the staged store, also when a start is cut short at
// any point of the exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "database/store.h"
#include "fixtures/backup_store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app.h"
#include "portable_backup/backup_attachments.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/restore_state_files.h"
#include "shared/crash_point.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;
using testing::Headless;
using Json = nlohmann::ordered_json;

constexpr const char* kActivated = "PORTABLE_RESTORE activation succeeded";
constexpr const char* kRecovered = "PORTABLE_RESTORE recovered the previous local store";

// tenants | entry ids | receipt digests of t1, read from a closed store.
std::string data_of(const fs::path& folder) {
  auto store = open_encrypted_store(folder);
  if (!store) return "unopenable: " + store.error().text;
  std::string out;
  for (const char* sql : {"SELECT tenant_id FROM local_tenant_profiles ORDER BY 1",
                          "SELECT id FROM local_accounting_journal_entries ORDER BY 1"}) {
    auto st = store->db.prepare(sql);
    while (st && st->step().value_or(false)) out += st->text(0) + ",";
    out += "|";
  }
  auto receipts = attachments::collect_backup_attachments(attachments::configure_attachment_store(folder), store->db, "t1");
  if (!receipts) return out + "receipts: " + receipts.error().text;
  std::vector<std::string> digests;
  for (const auto& r : *receipts) digests.push_back(r.record.sha256.substr(0, 8));
  std::sort(digests.begin(), digests.end());
  for (const auto& d : digests) out += d + ",";
  return out;
}

// Every file of the store (the process lock aside) with a digest of its bytes.
std::string files_of(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().filename() == "vantorine.lock") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    files[fs::relative(e.path(), folder).string()] = sha256_hex(bytes).substr(0, 12);
  }
  std::string out;
  for (const auto& [name, digest] : files) out += name + "=" + digest + ";";
  return out;
}

std::string integrity_of(const fs::path& folder) {
  auto store = open_encrypted_store(folder);
  if (!store) return store.error().text;
  auto r = sql::query_text(store->db, "PRAGMA integrity_check");
  return r ? *r : r.error().message;
}

// A signed-in store of tenant t1 with entries and receipts, a backup of it,
// and then more data (an entry, a receipt, a second tenant) that only the
// previous store holds.
class RestoreScene : public ::testing::Test {
 protected:
  RestoreScene() : data(vt::testing::headless_data_dir(home)), backup(home.root() / "Sicherung.vtbackup") {}

  void build(bool with_data = true) {
    auto opened = open_and_migrate_store(data);
    ASSERT_TRUE(opened) << opened.error().text;
    testing::BackupStore s(std::move(*opened));
    s.add_tenant("t1", "Muster AG");
    s.add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
    s.add_entry("t1", "e1", "fy1");
    s.add_document("t1", "d1", "fy1");
    s.add_journal_receipt("t1", "e1", "beleg.pdf", testing::receipt_bytes(2000, 'a'));
    s.add_creditor_receipt("t1", "d1", "rechnung.pdf", testing::receipt_bytes(3000, 'b'));
    auto written = write_migration_safety_backup(s.store(), s.config(), "t1", backup);
    ASSERT_TRUE(written) << written.error().text;
    if (with_data) {
      s.add_entry("t1", "e2", "fy1");
      s.add_journal_receipt("t1", "e2", "nachher.pdf", testing::receipt_bytes(1000, 'c'));
      s.add_tenant("t2", "Andere AG");
    } else {
      // The same tenant on a PC without its data: only its profile.
      s.exec("DELETE FROM local_journal_entry_attachments; DELETE FROM local_creditor_attachments;"
             "DELETE FROM local_accounting_journal_lines; DELETE FROM local_accounting_journal_entries;"
             "DELETE FROM local_creditor_documents; DELETE FROM local_tenant_fiscal_years;");
    }
    testing::sign_in(s.store(), "t1", "admin", {"read", "book", "review"});
    s.exec("INSERT INTO local_upgrade_markers (marker, completed_at) VALUES ('legacy_workspace_normalized', '1') "
           "ON CONFLICT(marker) DO NOTHING");
  }

  // The choice through the open dialog, answered with `path`.
  static Json choose(Headless& app, const std::optional<fs::path>& path) {
    app.send(Json{{"id", 100}, {"cmd", "choose_local_portable_backup_for_restore"}, {"args", Json::object()}});
    Json dialog = app.line();
    EXPECT_EQ(dialog["dialog"]["kind"], "open") << dialog.dump();
    EXPECT_EQ(dialog["dialog"]["title"], "Vantorine-Sicherung auswählen");
    app.send(Json{{"dialogAnswer", {{"id", dialog["dialog"]["id"]}, {"path", path ? Json(path->string()) : Json()}}}});
    return app.line();
  }

  static Json restore_request(const std::string& token, bool replace) {
    return Json{{"request", {{"restoreToken", token}, {"replaceExisting", replace}}}};
  }

  // Choice and restore in one run; answers the restore's answer.
  Json stage(const std::vector<std::string>& env = {}) {
    Headless app(home, env);
    Json chosen = choose(app, backup);
    std::vector<Json> events;
    Json answer = app.call_collecting("restore_local_portable_backup",
                                      restore_request(chosen["ok"]["restoreToken"], true), events);
    app.finish();
    return answer;
  }

  fs::path parent() const { return data.parent_path(); }
  fs::path marker() const { return parent() / kPendingRestoreMarkerName; }

  testing::TempHome home;
  fs::path data, backup;
  std::string old_data, new_data;
};

TEST_F(RestoreScene, RestoreOverLocalDataWritesTheRescueCopyAndWaitsForTheRestart) {
  build();
  const std::string before = data_of(data);
  EXPECT_TRUE(before.starts_with("t1,t2,|e1,e2,|")) << before;
  const std::string files_before = files_of(data);
  {
    Headless app(home);
    Json chosen = choose(app, backup);
    ASSERT_TRUE(chosen.contains("ok")) << chosen.dump() << app.stderr_text();
    const Json& c = chosen["ok"];
    std::vector<std::string> keys;
    for (const auto& [k, v] : c.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"tenantDisplayName", "fiscalYears", "journalEntryCount", "draftCount",
                                              "creditorDocumentCount", "wbsDocumentCount", "attachmentCount",
                                              "estimatedPlaintextBytes", "restoreToken", "createdAt",
                                              "applicationVersion", "targetHasLocalData", "targetTenantMatches"}));
    EXPECT_EQ(c["tenantDisplayName"], "Muster AG");
    EXPECT_EQ(c["attachmentCount"], 2);
    EXPECT_EQ(c["targetHasLocalData"], true);
    EXPECT_EQ(c["targetTenantMatches"], true);
    const std::string token = c["restoreToken"];

    // The replace gate comes before the token is looked at: it survives.
    std::vector<Json> events;
    EXPECT_EQ(app.call_collecting("restore_local_portable_backup", restore_request(token, false), events)["err"],
              "Vorhandene lokale Buchhaltungsdaten müssen vor der Wiederherstellung ausdrücklich ersetzt werden.");
    EXPECT_TRUE(events.empty());
    Json restored = app.call_collecting("restore_local_portable_backup", restore_request(token, true), events);
    ASSERT_TRUE(restored.contains("ok")) << restored.dump();
    EXPECT_EQ(restored["ok"].dump(), R"({"restartRequired":true,"recoveryBackupCreated":true})");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["payload"]["phase"], "recovery");
    EXPECT_EQ(events.back()["payload"]["phase"], "complete");
    std::set<std::string> ops;
    for (const auto& e : events) ops.insert(e["payload"]["operationId"].get<std::string>());
    EXPECT_EQ(ops.size(), 1u) << "one operation id for the whole run, rescue copy included";
    EXPECT_EQ(app.call("restore_local_portable_backup", restore_request(token, true))["err"],
              "Die ausgewählte Sicherung ist nicht mehr verfügbar. Bitte erneut auswählen.");
    EXPECT_EQ(app.finish(), 0);
    EXPECT_EQ(app.stderr_text().find("PORTABLE_RESTORE"), std::string::npos);
  }
  // Until the restart the live store is untouched; one rescue backup lies beside it.
  EXPECT_EQ(files_of(data), files_before);
  EXPECT_EQ(data_of(data), before);
  EXPECT_TRUE(fs::exists(marker()));
  std::size_t rescues = 0;
  for (const auto& e : fs::directory_iterator(parent() / "portable-backup-recovery")) {
    EXPECT_TRUE(e.path().filename().string().starts_with("Vantorine-Rettung-")) << e.path();
    ++rescues;
  }
  EXPECT_EQ(rescues, 1u);

  Headless next(home);
  EXPECT_EQ(next.call("get_local_workspace_status")["err"],
            "Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich.")
      << "a restored store holds no sign-in";
  EXPECT_EQ(next.finish(), 0);
  EXPECT_NE(next.stderr_text().find(std::string(kActivated) + "\n"), std::string::npos) << next.stderr_text();
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_TRUE(data_of(data).starts_with("t1,|e1,|")) << data_of(data);
}

TEST_F(RestoreScene, WithoutLocalDataNoRescueCopyIsWritten) {
  build(false);
  Headless app(home);
  Json chosen = choose(app, backup);
  ASSERT_TRUE(chosen.contains("ok")) << chosen.dump();
  EXPECT_EQ(chosen["ok"]["targetHasLocalData"], false);
  std::vector<Json> events;
  Json restored = app.call_collecting("restore_local_portable_backup",
                                      restore_request(chosen["ok"]["restoreToken"], false), events);
  EXPECT_EQ(restored["ok"].dump(), R"({"restartRequired":true,"recoveryBackupCreated":false})") << restored.dump();
  for (const auto& e : events) EXPECT_NE(e["payload"]["phase"], "recovery");
  EXPECT_FALSE(fs::exists(parent() / "portable-backup-recovery"));
  // Cancelling the dialog answers null and stores nothing.
  EXPECT_EQ(choose(app, std::nullopt).dump(), R"({"id":100,"ok":null})");
  EXPECT_EQ(app.finish(), 0);
}

TEST_F(RestoreScene, WrongExtensionIsRefusedBeforeAnyCheck) {
  build();
  Headless app(home);
  fs::copy_file(backup, home.root() / "Sicherung.vtbackup.zip");
  EXPECT_EQ(choose(app, home.root() / "Sicherung.vtbackup.zip")["err"],
            "Bitte eine vorhandene Sicherungsdatei mit der Endung .vtbackup wählen.");
  fs::copy_file(backup, home.root() / "SICHERUNG.VTBACKUP");
  EXPECT_TRUE(choose(app, home.root() / "SICHERUNG.VTBACKUP").contains("ok"));
  EXPECT_EQ(app.finish(), 0);
}

TEST_F(RestoreScene, AnInvalidMarkerEndsEveryStartAlikeAndStays) {
  build();
  ASSERT_TRUE(stage().contains("ok"));
  std::ifstream in(marker(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  bytes.replace(bytes.find("\"formatVersion\":1"), 17, "\"formatVersion\":2");
  std::ofstream(marker(), std::ios::binary | std::ios::trunc) << bytes;
  for (int start = 0; start < 2; ++start) {
    Headless app(home);
    EXPECT_TRUE(app.line().is_null()) << "no request is served";
    EXPECT_EQ(app.finish(), 101);
    EXPECT_NE(app.stderr_text().find("Failed to setup app: Der Wiederherstellungsmarker ist ungültig.\n"),
              std::string::npos)
        << app.stderr_text();
  }
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_TRUE(data_of(data).starts_with("t1,t2,|e1,e2,|"));
}

// Every start cut short at one point, then started again until it runs
// through: the store opens, is intact and holds exactly the previous or the
// restored data, and no marker remains.
TEST_F(RestoreScene, InterruptedActivationNeverLeavesAMix) {
  struct Case {
    const char* during_restore;           // crash point of the restore command, or nullptr
    std::vector<std::string> during_starts;  // one crash point per start
    bool restored;
    const char* line;                     // the line of the start that runs through, or nullptr
  };
  const std::vector<Case> cases = {
      {"restore-staging-receipt", {}, false, nullptr},
      {"restore-staging-before-marker", {}, false, nullptr},
      {"restore-staging-after-marker", {}, true, kActivated},
      {nullptr, {"restore-activation-recovery-folder-created"}, true, kActivated},
      {nullptr, {"restore-move-out-vantorine.db"}, false, kRecovered},
      {nullptr, {"restore-move-out-vantorine.db.key.dpapi"}, false, kRecovered},
      {nullptr, {"restore-activation-moved-out"}, false, kRecovered},
      {nullptr, {"restore-move-in-vantorine.db"}, false, kRecovered},
      {nullptr, {"restore-move-in-vantorine.db.key.dpapi"}, false, kRecovered},
      {nullptr, {"restore-move-in-phase6-attachments"}, true, kActivated},
      {nullptr, {"restore-activation-moved-in"}, true, kActivated},
      {nullptr, {"restore-activation-checked"}, true, kActivated},
      {nullptr, {"restore-activation-before-marker-removal"}, true, kActivated},
      {nullptr, {"restore-activation-moved-out", "restore-rollback-vantorine.db"}, false, kRecovered},
  };
  std::string old_data, new_data;
  for (const auto& c : cases) {
    const std::string name = c.during_restore ? c.during_restore : c.during_starts.back();
    SCOPED_TRACE(name);
    std::error_code ec;
    fs::remove_all(home.data_home(), ec);
    fs::remove_all(home.config_home(), ec);
    fs::remove(backup, ec);
    build();
    if (old_data.empty()) old_data = data_of(data);
    if (c.during_restore) {
      Headless app(home, {std::string("VANTORINE_CRASH_AT=") + c.during_restore});
      Json chosen = choose(app, backup);
      std::vector<Json> events;
      Json answer = app.call_collecting("restore_local_portable_backup",
                                        restore_request(chosen["ok"]["restoreToken"], true), events);
      EXPECT_TRUE(answer.is_null()) << answer.dump();
      EXPECT_EQ(app.finish(), kCrashPointExitStatus);
    } else {
      ASSERT_TRUE(stage().contains("ok"));
    }
    for (const auto& point : c.during_starts) {
      Headless cut(home, {"VANTORINE_CRASH_AT=" + point});
      EXPECT_EQ(cut.finish(), kCrashPointExitStatus) << cut.stderr_text();
    }
    Headless start(home);
    EXPECT_TRUE(start.call("take_local_startup_migration_safety_notice").contains("ok")) << start.stderr_text();
    EXPECT_EQ(start.finish(), 0);
    const std::string err = start.stderr_text();
    if (c.line) {
      EXPECT_NE(err.find(std::string(c.line) + "\n"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("PORTABLE_RESTORE"), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_EQ(integrity_of(data), "ok");
    const std::string now_data = data_of(data);
    if (c.restored) {
      if (new_data.empty()) new_data = now_data;
      EXPECT_EQ(now_data, new_data);
    } else {
      EXPECT_EQ(now_data, old_data);
    }
    // A further start changes nothing.
    Headless again(home);
    EXPECT_EQ(again.finish(), 0);
    EXPECT_EQ(again.stderr_text().find("PORTABLE_RESTORE"), std::string::npos);
    EXPECT_EQ(data_of(data), now_data);
  }
  EXPECT_NE(old_data, new_data);
  EXPECT_TRUE(new_data.starts_with("t1,|e1,|")) << new_data;
}

}  // namespace
}  // namespace vt::backup
