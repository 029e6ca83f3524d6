// Importing a 25 MiB receipt through the dispatcher, as the headless shell
// delivers it: one request line of about 100 MB of JSON is parsed, the byte
// list decoded into a buffer, sealed and written. Reports the peak resident
// memory of the import (the process's high-water mark, reset before it).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "authorization/base64url.h"
#include "authorization/desktop_session.h"
#include "commands/command.h"
#include "database/store.h"
#include "desktop_login/login_settings.h"
#include "main/app_state.h"
#include "phase6_attachments/journal_attachment_commands.h"
#include "shared/json_strict.h"
#include "shared/time.h"

namespace {

namespace fs = std::filesystem;

class ScratchHome {
 public:
  ScratchHome() {
    std::string templ = (fs::temp_directory_path() / "vantorine-attachment-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    root_ = templ;
    fs::create_directories(root_ / "config");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The development login key pair (the one test builds embed), found beside
// this source file.
std::string signed_test_token(const std::string& user, const std::string& tenant) {
  const fs::path seed_file =
      fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/login_keys/test_ed25519_seed.txt";
  std::ifstream in(seed_file);
  std::stringstream text;
  text << in.rdbuf();
  std::string seed_text = text.str();
  while (!seed_text.empty() && std::isspace(static_cast<unsigned char>(seed_text.back()))) seed_text.pop_back();
  auto seed = vt::base64url_decode(seed_text);
  if (!seed || seed->size() != crypto_sign_SEEDBYTES || sodium_init() < 0) return {};
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, seed->data());
  const auto at = std::chrono::duration_cast<std::chrono::seconds>(vt::now().time_since_epoch()).count();
  nlohmann::ordered_json header = {{"alg", "EdDSA"}, {"kid", "desktop-1"}, {"typ", "JWT"}};
  nlohmann::ordered_json payload = {
      {"sub", user},
      {"tenants",
       {{{"tenantId", tenant}, {"displayName", "Bench"}, {"role", "bookkeeper"}, {"accountingPermissions", {"read", "book"}}}}},
      {"iss", std::string(vt::configured_login_origin())},
      {"aud", "vantorine-desktop"},
      {"iat", at - 60},
      {"exp", at + 3600}};
  const std::string input = vt::base64url_encode(vt::as_bytes(header.dump())) + "." +
                            vt::base64url_encode(vt::as_bytes(payload.dump()));
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return input + "." + vt::base64url_encode(vt::ByteView(sig, sizeof sig));
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string import_line(std::size_t size) {
  std::string line = R"({"id":1,"cmd":"import_local_journal_attachment","args":{"request":{"journalEntryId":"e1",)"
                     R"("originalFileName":"gross.pdf","bytes":[37,80,68,70,45)";
  line.reserve(line.size() + size * 4 + 16);
  for (std::size_t i = 5; i < size; ++i) {
    line += ',';
    line += std::to_string((i * 131) % 256);
  }
  line += "]}}}";
  return line;
}

void BM_ImportLargestReceiptThroughDispatcher(benchmark::State& state) {
  static ScratchHome home;
  auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!opened) return state.SkipWithError(opened.error().c_str());
  if (auto s = vt::store_desktop_session(opened->db, "user-1", "tenant-1", signed_test_token("user-1", "tenant-1"),
                                         {"tenant-1"});
      !s)
    return state.SkipWithError(s.error().c_str());
  if (!opened->db.exec("PRAGMA foreign_keys = OFF;"
                       "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, "
                       "created_at) VALUES ('e1', 'tenant-1', '2026-03-01', 'Bench', 'draft', '0');"
                       "INSERT INTO local_accounting_audit_events (id, tenant_id, entry_id, actor_id, event_type, "
                       "occurred_at) VALUES ('d1', 'tenant-1', 'e1', 'user-1', 'journal.drafted', '0');"
                       "PRAGMA foreign_keys = ON;"))
    return state.SkipWithError("fixture rows");
  auto app_state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
  vt::CommandRegistry registry;
  vt::attachments::register_journal_attachment_commands(registry);

  long peak_kib = 0;
  long before_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string line = import_line(26'214'400);
    before_kib = status_kib("VmRSS");
    reset_peak_rss();
    state.ResumeTiming();

    // What the shell does with one line.
    auto message = vt::json::parse(line);
    if (!message || !message->is_object()) return state.SkipWithError("request line did not parse");
    vt::json::Object& object = *const_cast<vt::json::Object*>(message->object());
    vt::Invocation call;
    call.command = "import_local_journal_attachment";
    call.state = app_state.get();
    for (auto& m : object.members)
      if (m.key == "args") call.payload = std::move(*const_cast<vt::json::Object*>(m.value.object()));
    auto answer = vt::dispatch_or_reject(registry, call);
    if (!answer) return state.SkipWithError(answer.error().dump().c_str());
    benchmark::DoNotOptimize(answer->dump());

    state.PauseTiming();
    peak_kib = std::max(peak_kib, status_kib("VmHWM"));
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kib) / 1024.0;
  state.counters["rss_before_MB"] = static_cast<double>(before_kib) / 1024.0;
}
BENCHMARK(BM_ImportLargestReceiptThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
