// The WBS connection commands through vantorine-headless, pointed at the
// stand-in service by the environment: the status without and with a
// connection, the refusals in their order (right, then fields, then the
// login), a save that is exactly the two login requests, and no secret in
// standard error or anywhere in the store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"
#include "wbs_settings.h"

namespace vt::testing {
namespace {

// A build that does not let the environment name the WBS service (every
// release build) cannot point the headless process at the stand-in service:
// each of its calls would end in "WBS-Dokumente konnten nicht gelesen werden.".
#define VT_SKIP_WITHOUT_WBS_STAND_IN()                                                                          \
  if (!VANTORINE_WBS_TEST_OVERRIDES)                                                                            \
  GTEST_SKIP() << "WBS-Dokumente konnten nicht gelesen werden: this build lets no environment name the WBS "   \
                  "service (VANTORINE_WBS_TEST_OVERRIDES is off, as in a release build), so the headless "     \
                  "process cannot reach the stand-in service; configure with -DVANTORINE_WBS_TEST_OVERRIDES=ON"

using Json = nlohmann::ordered_json;

constexpr const char* kNotConfigured =
    R"({"configured":false,"credentialsLabel":"","verifiedAt":null,"lastSyncedAt":null,"lastErrorCode":null,"lastErrorMessage":null})";

class WbsConnectionHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    VT_SKIP_WITHOUT_WBS_STAND_IN();
    signed_in({"read", "book", "review"});
  }

  void signed_in(const std::vector<std::string>& permissions) {
    LocalStore store = open_headless_store(home_);
    ASSERT_TRUE(store.db.is_open());
    sign_in(store, "t1", "admin", permissions, "user-wbs");
  }

  std::map<std::string, std::string> env() {
    auto e = headless_env(home_.home());
    e["VANTORINE_WBS_ORIGIN"] = fake_.origin();
    e["VANTORINE_WBS_CA_FILE"] = WbsFakeService::ca_file();
    return e;
  }

  static std::string save_line(int id, const WbsFakeAccount& a, const std::string& extra = "") {
    Json request = {{"companyId", a.company_id}, {"appKey", a.app_key},     {"appSecret", a.app_secret},
                    {"username", a.username},    {"password", a.password}};
    std::string text = request.dump();
    if (!extra.empty()) text = text.substr(0, text.size() - 1) + "," + extra + "}";
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"save_local_wbs_connection","args":{"request":)" + text + "}}";
  }
  static std::string status_line(int id) {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"get_local_wbs_connection_status","args":{}})";
  }
  static std::string err(int id, const std::string& text) {
    return R"({"id":)" + std::to_string(id) + R"(,"err":)" + Json(text).dump() + "}";
  }

  // Every text and blob of every table of the store the process left, as one text.
  std::string everything_stored() {
    LocalStore store = written_headless_store(home_);
    std::string all;
    auto tables = store.db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    std::vector<std::string> names;
    while (tables && *tables->step()) names.push_back(tables->text(0));
    for (const auto& name : names) {
      auto st = store.db.prepare("SELECT * FROM \"" + name + "\"");
      if (!st) continue;
      while (*st->step()) {
        for (int c = 0; c < st->column_count(); ++c) {
          if (st->column_type(c) == SQLITE_BLOB) {
            const auto blob = st->blob(c);
            all.append(blob.begin(), blob.end());
          } else {
            all += st->text(c);
          }
          all += '\n';
        }
      }
    }
    return all;
  }

  TempHome home_;
  WbsFakeService fake_;
};

TEST_F(WbsConnectionHeadless, ASaveIsTwoLoginRequestsAndLeavesNoSecretAnywhere) {
  auto account = fake_.account();
  account.app_secret = "App Geheimnis 91";
  account.password = "Kennwort-Ä 42";
  account.app_token = "app-token-zz-77";
  account.token = "user-token-yy-66";
  fake_.set_account(account);
  Headless p(env());
  EXPECT_EQ(p.request(status_line(1)), R"({"id":1,"ok":)" + std::string(kNotConfigured) + "}");
  const Json saved = Json::parse(p.request(save_line(2, account)));
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
  const Json& status = saved["ok"];
  EXPECT_EQ(status["configured"], true);
  EXPECT_EQ(status["credentialsLabel"], "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_TRUE(status["verifiedAt"].is_string());
  for (const char* key : {"lastSyncedAt", "lastErrorCode", "lastErrorMessage"}) EXPECT_TRUE(status[key].is_null()) << key;
  std::vector<std::string> keys;
  for (const auto& [key, value] : status.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"configured", "credentialsLabel", "verifiedAt", "lastSyncedAt",
                                            "lastErrorCode", "lastErrorMessage"}));
  EXPECT_EQ(p.request(status_line(3)), R"({"id":3,"ok":)" + status.dump() + "}");
  EXPECT_EQ(p.finish(), 0);

  EXPECT_EQ(fake_.paths(), (std::vector<std::string>{"/app/auth", "/login/login"}));
  const std::string err_text = p.stderr_text();
  EXPECT_EQ(err_text.find("WBS_SYNC"), std::string::npos) << err_text;
  const std::string stored = everything_stored();
  for (const std::string& secret :
       {account.app_key, account.app_secret, account.username, account.password, account.app_token, account.token}) {
    EXPECT_EQ(err_text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(err_text.find(fake_.origin()), std::string::npos);
}

TEST_F(WbsConnectionHeadless, RefusalsComeInOrderAndChangeNothing) {
  const auto account = fake_.account();
  auto blank = account;
  blank.app_secret = " \t ";
  {
    // Read and book without review: refused before the fields are looked at.
    signed_in({"read", "book"});
    Headless p(env());
    EXPECT_EQ(p.request(save_line(1, blank)), err(1, "Für diese Aktion fehlt die Prüfberechtigung."));
    EXPECT_EQ(p.request(save_line(2, account)), err(2, "Für diese Aktion fehlt die Prüfberechtigung."));
    // The status needs the read rule only.
    EXPECT_EQ(p.request(status_line(3)), R"({"id":3,"ok":)" + std::string(kNotConfigured) + "}");
    EXPECT_EQ(p.finish(), 0);
  }
  {
    signed_in({"book"});
    Headless p(env());
    EXPECT_EQ(p.request(status_line(1)), err(1, "Für diese Aktion fehlt die Leseberechtigung."));
    EXPECT_EQ(p.request(save_line(2, account)), err(2, "Für diese Aktion fehlt die Leseberechtigung."));
    EXPECT_EQ(p.finish(), 0);
  }
  EXPECT_TRUE(fake_.requests().empty());

  signed_in({"review"});
  Headless p(env());
  EXPECT_EQ(p.request(save_line(1, blank)), err(1, "Bitte alle WBS-Verbindungsdaten vollständig eingeben."));
  auto empty = account;
  empty.username = "";
  EXPECT_EQ(p.request(save_line(2, empty)), err(2, "Bitte alle WBS-Verbindungsdaten vollständig eingeben."));
  const Json extra = Json::parse(p.request(save_line(3, account, R"("note":"x")")));
  EXPECT_TRUE(extra["err"].get<std::string>().starts_with("invalid args `request` for command `save_local_wbs_connection`"))
      << extra.dump();
  const Json array_form = Json::parse(p.request(
      R"({"id":4,"cmd":"save_local_wbs_connection","args":{"request":["a","b","c","d"]}})"));
  EXPECT_TRUE(array_form["err"].get<std::string>().starts_with("invalid args `request`")) << array_form.dump();
  EXPECT_TRUE(fake_.requests().empty());

  // A first connection with an error and a lease left by a sync.
  ASSERT_TRUE(Json::parse(p.request(save_line(5, account))).contains("ok"));
  EXPECT_EQ(p.finish(), 0);
  {
    LocalStore store = written_headless_store(home_);
    ASSERT_TRUE(store.db.exec("UPDATE local_wbs_connections SET last_synced_at = '1700000000', "
                              "last_error_code = 'remote_read_failed', last_error_message = 'WBS-Dokumente konnten "
                              "nicht gelesen werden.', sync_locked_at = '1700000100', sync_lock_token = 'alt'"));
  }
  Headless q(env());
  const std::string before = q.request(status_line(1));
  auto wrong = account;
  wrong.password = "falsch";
  EXPECT_EQ(q.request(save_line(2, wrong)), err(2, "WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen."));
  fake_.script("/app/auth", WbsFakeReply::of(401, "{}"));
  EXPECT_EQ(q.request(save_line(3, account)), err(3, "WBS-Dokumente konnten nicht gelesen werden."));
  fake_.script("/app/auth", WbsFakeReply::of(200, "<html/>"));
  EXPECT_EQ(q.request(save_line(4, account)), err(4, "WBS hat keine gültigen Dokumentdaten geliefert."));
  EXPECT_EQ(Json::parse(q.request(status_line(5)))["ok"], Json::parse(before)["ok"]);
  EXPECT_EQ(q.finish(), 0);
  {
    LocalStore store = written_headless_store(home_);
    EXPECT_EQ(sql::query_text(store.db, "SELECT sync_lock_token FROM local_wbs_connections").value_or(""), "alt");
  }

  // A successful save keeps the last sync time and clears error and lease.
  Headless r(env());
  const Json saved = Json::parse(r.request(save_line(1, account)));
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
  EXPECT_EQ(saved["ok"]["lastSyncedAt"], "1700000000");
  EXPECT_TRUE(saved["ok"]["lastErrorCode"].is_null());
  EXPECT_TRUE(saved["ok"]["lastErrorMessage"].is_null());
  EXPECT_EQ(r.finish(), 0);
  LocalStore store = written_headless_store(home_);
  EXPECT_EQ(sql::query_int64(store.db, "SELECT COUNT(*) FROM local_wbs_connections WHERE sync_locked_at IS NULL AND "
                                       "sync_lock_token IS NULL")
                .value_or(-1),
            1);
}

TEST_F(WbsConnectionHeadless, WithoutAUsableEndpointNothingIsSent) {
  const auto account = fake_.account();
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"VANTORINE_WBS_ORIGIN", "http://127.0.0.1:" + std::to_string(fake_.port())},
           {"VANTORINE_WBS_ORIGIN", fake_.origin() + "/api"},
           {"VANTORINE_WBS_CA_FILE", (home_.root() / "fehlt.pem").string()}}) {
    auto e = env();
    e[name] = value;
    Headless p(e);
    EXPECT_EQ(p.request(save_line(1, account)), err(1, "WBS-Dokumente konnten nicht sicher gespeichert werden."))
        << name << "=" << value;
    EXPECT_EQ(p.finish(), 0);
  }
  EXPECT_TRUE(fake_.requests().empty());
}

// How often `needle` occurs in the memory of process `pid`: every readable
// mapping of a size a heap or stack has is read through /proc/<pid>/mem
// (the sanitizer's shadow reservations, terabytes of untouched pages, are
// left out). Nothing when the memory cannot be read.
std::optional<int> occurrences_in_memory(pid_t pid, const std::string& needle) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (!maps || mem < 0) return std::nullopt;
  int found = 0;
  bool read_any = false;
  std::string line;
  std::vector<char> buffer;
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) != 3 || perms[0] != 'r') continue;
    if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos) continue;
    const unsigned long long size = to - from;
    if (size > (1ull << 30)) continue;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t n = ::pread(mem, buffer.data(), buffer.size(), static_cast<off_t>(from));
    if (n <= 0) continue;
    read_any = true;
    const std::string_view region(buffer.data(), static_cast<std::size_t>(n));
    for (auto at = region.find(needle); at != std::string_view::npos; at = region.find(needle, at + 1)) ++found;
  }
  ::close(mem);
  if (!read_any) return std::nullopt;
  return found;
}

// The typed secrets go once they are sealed: after the save and five more
// commands neither the password nor the app secret is anywhere in the
// process's memory (the request line, its parsed arguments, the sealed
// form's plaintext and the transfer library's copies of the login address
// are wiped; secrets that need no encoding stand in that address as typed),
// and the process writes no core file.
TEST_F(WbsConnectionHeadless, TheTypedSecretsAreNotInTheProcessMemoryAfterTheSave) {
  auto account = fake_.account();
  account.app_secret = "AppGeheimnisSpeicherprobe5522";
  account.password = "KennwortSpeicherprobe7319";
  fake_.set_account(account);
  Headless p(env());
  const Json saved = Json::parse(p.request(save_line(1, account)));
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
  for (int id = 2; id <= 6; ++id) EXPECT_TRUE(Json::parse(p.request(status_line(id))).contains("ok"));

  std::ifstream limits("/proc/" + std::to_string(p.pid()) + "/limits");
  std::string limit_line;
  bool core_off = false;
  while (std::getline(limits, limit_line))
    if (limit_line.starts_with("Max core file size")) core_off = limit_line.find(" 0 ") != std::string::npos;
  EXPECT_TRUE(core_off);

  // The scan sees the process's memory: a command name it serves is found.
  auto seen = occurrences_in_memory(p.pid(), "get_local_wbs_connection_status");
  if (!seen) {
    EXPECT_EQ(p.finish(), 0);
    // Said in the log and in scripts/test's summary: a skipped check of the
    // secrets is not a pass.
    GTEST_SKIP() << "NOT CHECKED: the process's memory cannot be read here (/proc/" << p.pid()
                 << "/mem needs ptrace rights: root, or kernel.yama.ptrace_scope 0), so whether a typed secret "
                    "stays in it after the save is unknown";
  }
  EXPECT_GT(*seen, 0);
  for (const std::string& secret : {account.password, account.app_secret}) {
    auto found = occurrences_in_memory(p.pid(), secret);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, 0) << secret;
  }
  EXPECT_EQ(p.finish(), 0);
}

}  // namespace
}  // namespace vt::testing
