// What the benchmarks share to get a store they may write to: a private HOME
// in a scratch folder and a signed-in desktop session's token.
#pragma once

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <expected>

#include <nlohmann/json.hpp>

#include "authorization/base64url.h"
#include "authorization/desktop_session.h"
#include "commands/command.h"
#include "database/store.h"
#include "main/app.h"
#include "config/login_settings.h"
#include "commands/app_state.h"
#include "shared/json_strict.h"
#include "shared/time.h"

namespace vt::bench {

// The benchmarks' processes run with the shell's allocator settings, set
// before anything runs as the shells set them first thing.
inline const bool kShellAllocatorSettled = (vt::settle_allocator(), true);

// Points HOME and XDG_* at a fresh folder (`prefix` + random suffix in the
// temp directory), so the DPAPI stand-in's secret and the stores never touch
// the user's own; the folder is removed with the object.
class ScratchHome {
 public:
  explicit ScratchHome(const std::string& prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    root_ = templ;
    std::filesystem::create_directories(root_ / "config");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A login token for `user` as bookkeeper of `tenant`, valid for `lifetime`
// from now, signed with the development login key pair (the one test builds
// embed) found in the source tree the benchmark was built from (so any
// working folder will do). Empty when the key cannot be read.
inline std::string signed_test_token(const std::string& user, const std::string& tenant,
                                     std::chrono::seconds lifetime) {
  const std::filesystem::path seed_file =
      std::filesystem::path(VANTORINE_SOURCE_DIR) / "tests/fixtures/login_keys/test_ed25519_seed.txt";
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
      {"exp", at + lifetime.count()}};
  const std::string input = vt::base64url_encode(vt::as_bytes(header.dump())) + "." +
                            vt::base64url_encode(vt::as_bytes(payload.dump()));
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return input + "." + vt::base64url_encode(vt::ByteView(sig, sizeof sig));
}

// A migrated store in the scratch home with "user-1" signed in as
// bookkeeper of "t1" for ten hours (long enough to fill and time the largest
// book), or the failure text.
inline std::expected<vt::LocalStore, std::string> open_signed_in_store(const ScratchHome& home) {
  auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
  if (!opened) return std::unexpected(opened.error().text);
  const std::string token = signed_test_token("user-1", "t1", std::chrono::hours(10));
  if (auto s = vt::store_desktop_session(opened->db, "user-1", "t1", token, {"t1"}); !s)
    return std::unexpected(s.error().text);
  return std::move(*opened);
}

// One call through the dispatcher with the arguments as JSON text (and the
// application handle, if any).
inline vt::CommandAnswer dispatch_call(const vt::CommandRegistry& registry, vt::AppState& state,
                                       const std::string& command, const std::string& args_json,
                                       vt::AppHandle* app = nullptr) {
  auto args = vt::json::parse(args_json);
  vt::Invocation call;
  call.command = command;
  call.payload = std::move(*const_cast<vt::json::Object*>(args->object()));
  call.state = &state;
  call.app = app;
  return vt::dispatch_or_reject(registry, call);
}

// That call answered as written JSON ("err " and the rejection for a
// refused call).
inline std::string dispatch_text(const vt::CommandRegistry& registry, vt::AppState& state, const std::string& command,
                                 const std::string& args_json) {
  auto answer = dispatch_call(registry, state, command, args_json);
  if (!answer) return "err " + answer.error().dump();
  return answer->dump();
}

// That call answered as the shell writes an answer.
inline std::string shell_text(const vt::CommandRegistry& registry, vt::AppState& state, const std::string& command,
                              const std::string& args_json) {
  auto answer = dispatch_call(registry, state, command, args_json);
  if (!answer) return "err " + answer.error().dump();
  auto text = vt::write_json(*answer);
  return text ? std::move(*text) : "unwritable " + text.error();
}

// That call's answer sent as the headless shell sends it: piece by piece as
// written, each copied out through a 64 KiB buffer (the shell's own gathering
// and its pipe stand here); the bytes sent, 0 for a refused or unwritable
// answer.
inline std::size_t shell_sent_bytes(const vt::CommandRegistry& registry, vt::AppState& state,
                                    const std::string& command, const std::string& args_json) {
  auto answer = dispatch_call(registry, state, command, args_json);
  if (!answer) return 0;
  static std::string pipe(64 * 1024, '\0');
  auto sent = vt::write_json_in_pieces(*answer, [&](std::string_view piece) {
    for (std::size_t at = 0; at < piece.size(); at += pipe.size()) {
      const std::size_t n = std::min(pipe.size(), piece.size() - at);
      std::memcpy(pipe.data(), piece.data() + at, n);
    }
  });
  return sent ? *sent : 0;
}

}  // namespace vt::bench
