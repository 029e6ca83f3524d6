// Backups through vantorine-headless: the refusals of the create command, a
// cancelled and a failed dialog, an existing target, a written backup with its
// events, and the safety backups of an old store at start-up.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "fixtures/backup_store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/temp_home.h"
#include "main/app.h"
#include "platform/app_data.h"
#include "portable_backup/backup_verification.h"

namespace vt::testing {
namespace {

using Json = nlohmann::ordered_json;

std::filesystem::path app_data_dir() {
  return *platform::local_app_data_dir() / std::string(kConfiguredAppIdentifier);
}

// The store the headless process opens: tenant-a with data and a receipt,
// its user signed in with the given permissions.
void prepare_store(const std::vector<std::string>& permissions) {
  auto opened = open_and_migrate_store(app_data_dir());
  ASSERT_TRUE(opened) << opened.error().text;
  BackupStore s(std::move(*opened));
  s.add_tenant("tenant-a", "Muster AG");
  s.add_fiscal_year("tenant-a", "fy-a", "2026-01-01", "2026-12-31");
  s.add_entry("tenant-a", "entry-a", "fy-a");
  s.add_journal_receipt("tenant-a", "entry-a", "Rechnung März.pdf", receipt_bytes(4'000));
  TokenClaims claims;
  claims.tenants.push_back({"tenant-a", "admin", permissions, "Müller & Söhne AG"});
  sign_in(s.store(), claims);
}

std::string create_line(int id, const std::string& request) {
  return R"({"id":)" + std::to_string(id) + R"(,"cmd":"create_local_portable_backup","args":{"request":)" + request +
         "}}";
}

std::string answer_dialog(Headless& p, const Json& answer) {
  auto line = p.read_line();
  EXPECT_TRUE(line);
  if (!line) return {};
  const Json dialog = Json::parse(*line);
  EXPECT_TRUE(dialog.contains("dialog")) << *line;
  Json reply = answer;
  reply["id"] = dialog["dialog"]["id"];
  p.send(Json{{"dialogAnswer", reply}}.dump());
  return *line;
}

class PortableBackupHeadless : public ::testing::Test {
 protected:
  TempHome home_;
  TempDir out_;
};

TEST_F(PortableBackupHeadless, RefusalsCancelAndAnExistingTarget) {
  prepare_store({"read", "book", "review"});
  Headless p(headless_env(home_.home()));
  // Not acknowledged: answered before any dialog.
  EXPECT_EQ(p.request(create_line(1, R"({"acknowledgeUnencrypted":false})")),
            R"({"id":1,"err":"Die unverschlüsselte Sicherung muss ausdrücklich bestätigt werden."})");
  // A second key makes the request unreadable.
  const Json extra = Json::parse(p.request(create_line(2, R"({"acknowledgeUnencrypted":true,"x":1})")));
  EXPECT_TRUE(extra["err"].get<std::string>().starts_with("invalid args `request` for command `create_local_portable_backup`"))
      << extra.dump();

  // Cancelled: null, nothing written.
  p.send(create_line(3, R"({"acknowledgeUnencrypted":true})"));
  const Json dialog = Json::parse(answer_dialog(p, Json{{"path", nullptr}}))["dialog"];
  EXPECT_EQ(dialog["kind"], "save");
  EXPECT_EQ(dialog["title"], "Vantorine-Sicherung speichern");
  const std::string name = dialog["defaultName"];
  EXPECT_TRUE(name.starts_with("Vantorine-Sicherung-Müller-Söhne-AG-")) << name;
  EXPECT_TRUE(name.ends_with(".vtbackup")) << name;
  EXPECT_EQ(dialog["filters"], Json::parse(R"j([{"name":"Vantorine-Sicherungen (*.vtbackup)","extensions":["vtbackup"]}])j"));
  EXPECT_EQ(p.read_line().value_or(""), R"({"id":3,"ok":null})");

  struct Case {
    Json answer;
    std::string error;
  };
  { std::ofstream(out_.path() / "da.vtbackup") << "fremd"; }
  const std::vector<Case> cases = {
      {Json{{"failed", true}}, "Der native Sicherungsdialog konnte nicht geöffnet werden."},
      {Json{{"path", (out_.path() / "x.zip").string()}}, "Bitte einen Speicherort mit der Endung .vtbackup wählen."},
      {Json{{"path", "relativ.vtbackup"}}, "Bitte einen Speicherort mit der Endung .vtbackup wählen."},
      {Json{{"path", "/" + std::string(32'767, 'a') + ".vtbackup"}}, "Der gewählte Sicherungspfad ist ungültig."},
      {Json{{"path", (out_.path() / "da.vtbackup").string()}}, "Bitte einen neuen Sicherungsnamen wählen."},
  };
  int id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump().substr(0, 80));
    p.send(create_line(++id, R"({"acknowledgeUnencrypted":true})"));
    answer_dialog(p, c.answer);
    EXPECT_EQ(p.read_line().value_or(""), Json({{"id", id}, {"err", c.error}}).dump());
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(out_.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"da.vtbackup"});
  EXPECT_EQ(p.finish(), 0);
}

TEST_F(PortableBackupHeadless, ABackupIsWrittenWithItsEvents) {
  prepare_store({"read", "review"});
  Headless p(headless_env(home_.home()));
  const Json before = Json::parse(p.request(R"({"id":1,"cmd":"get_local_portable_backup_export_summary","args":{}})"));
  EXPECT_EQ(before["ok"]["attachmentCount"], 1);
  EXPECT_EQ(before["ok"]["estimatedPlaintextBytes"], 4000);
  const auto target = out_.path() / "Sicherung.VTBACKUP";
  p.send(create_line(2, R"({"acknowledgeUnencrypted":true})"));
  answer_dialog(p, Json{{"path", target.string()}});
  std::vector<std::string> phases;
  Json result;
  while (auto line = p.read_line()) {
    const Json message = Json::parse(*line);
    if (message.contains("event")) {
      EXPECT_EQ(message["event"], "portable-backup-progress");
      phases.push_back(message["payload"]["phase"]);
      continue;
    }
    result = message;
    break;
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"prepare", "attachments", "attachments", "verify", "complete"}));
  ASSERT_TRUE(result.contains("ok")) << result.dump();
  EXPECT_EQ(result["ok"]["tenantDisplayName"], "Muster AG");
  EXPECT_EQ(result["ok"]["attachmentCount"], 1);
  EXPECT_GT(result["ok"]["estimatedPlaintextBytes"].get<std::uint64_t>(), 4000u);
  EXPECT_EQ(p.finish(), 0);
  EXPECT_TRUE(backup::verify_portable_backup_file(target, "tenant-a"));
}

TEST_F(PortableBackupHeadless, WithoutReviewNoDialogIsShown) {
  prepare_store({"read", "book"});
  Headless p(headless_env(home_.home()));
  EXPECT_EQ(p.request(create_line(1, R"({"acknowledgeUnencrypted":true})")),
            R"({"id":1,"err":"Für diese Aktion fehlt die Prüfberechtigung."})");
  EXPECT_EQ(p.request(R"({"id":2,"cmd":"get_local_portable_backup_export_summary","args":{}})"),
            R"({"id":2,"err":"Für diese Aktion fehlt die Prüfberechtigung."})");
  EXPECT_EQ(p.finish(), 0);
}

TEST_F(PortableBackupHeadless, AnOldStoreIsBackedUpOnceBeforeItMigrates) {
  {
    auto opened = open_and_migrate_store(app_data_dir());
    ASSERT_TRUE(opened) << opened.error().text;
    BackupStore s(std::move(*opened));
    for (const char* t : {"t1", "t2", "t3"}) s.add_tenant(t, std::string("Mandant ") + t);
    s.add_fiscal_year("t2", "fy-t2", "2026-01-01", "2026-12-31");
    s.add_entry("t2", "entry-t2", "fy-t2");
    s.exec("DROP TABLE local_chart_template_selections");
  }
  const auto folder = app_data_dir().parent_path() / "automatic-migration-backups";
  const std::string take = R"({"id":1,"cmd":"take_local_startup_migration_safety_notice","args":{}})";
  {
    Headless p(headless_env(home_.home()));
    EXPECT_EQ(p.request(take), R"({"id":1,"ok":{"backupCount":1,"directoryLabel":"Vantorine-Sicherungsordner"}})");
    EXPECT_EQ(p.request(take), R"({"id":1,"ok":null})");
    EXPECT_EQ(p.finish(), 0);
  }
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(backup::verify_portable_backup_file(files[0], "t2"));
  // The next start finds nothing missing: no new file, no notice.
  Headless again(headless_env(home_.home()));
  EXPECT_EQ(again.request(take), R"({"id":1,"ok":null})");
  EXPECT_EQ(again.finish(), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

}  // namespace
}  // namespace vt::testing
