// The browser login and the stored sign-in through vantorine-headless, as
// the web interface drives them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/login_tokens.h"
#include "fixtures/temp_home.h"
#include "login_fixture.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

class Headless {
 public:
  explicit Headless(const testing::TempHome& home) {
    char templ[] = "/tmp/vantorine-login-stderr-XXXXXX";
    const int err_fd = ::mkstemp(templ);
    stderr_path_ = templ;
    int in_pipe[2], out_pipe[2];
    if (err_fd < 0 || ::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipes";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    std::vector<std::string> env = {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + home.data_home().string(),
                                    "XDG_CONFIG_HOME=" + home.config_home().string(), "PATH=/usr/bin:/bin",
                                    "VANTORINE_STARTUP_TRACE=1"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = std::string(VANTORINE_BINARY_DIR) + "/vantorine-headless";
    char* argv[] = {path.data(), nullptr};
    const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_fd);
    if (rc != 0) ADD_FAILURE() << "spawn " << path;
    in_ = in_pipe[1];
    out_ = out_pipe[0];
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~Headless() {
    finish();
    if (out_ >= 0) ::close(out_);
    std::remove(stderr_path_.c_str());
  }

  Json line() {
    while (true) {
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return Json::parse(l);
      }
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Json();
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  Json call(const std::string& cmd, const Json& args = Json::object()) {
    const std::string text = Json{{"id", ++id_}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write";
    return line();
  }
  int finish() {
    if (in_ >= 0) {
      ::close(in_);
      in_ = -1;
    }
    if (pid_ <= 0) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  std::string stderr_text() const {
    std::ifstream in(stderr_path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, id_ = 0, status_ = -1;
  std::string buffer_, stderr_path_;
};

int port_of(const std::map<std::string, std::string>& query) {
  const std::string prefix = "http%3A%2F%2F127.0.0.1%3A";
  return std::stoi(query.at("redirect_uri").substr(prefix.size()));
}

TEST(HeadlessLogin, CallbackIsTakenOnceWithTheRightState) {
  testing::TempHome home;
  Headless app(home);
  auto opened = app.call("begin_desktop_login");
  ASSERT_TRUE(opened.contains("openUrl")) << opened.dump();
  EXPECT_EQ(app.line(), (Json{{"id", 1}, {"ok", nullptr}}));
  const auto query = testing::query_of(opened["openUrl"].get<std::string>());
  EXPECT_EQ(query.at("response_type"), "code");
  EXPECT_EQ(query.at("code_challenge").size(), 43u);
  const int port = port_of(query);

  EXPECT_TRUE(app.call("take_desktop_login_callback")["ok"].is_null());
  httplib::Client browser("127.0.0.1", port);
  auto wrong = browser.Get("/callback?code=abc&state=WRONG");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_TRUE(app.call("take_desktop_login_callback")["ok"].is_null());

  auto right = browser.Get(("/callback?code=abc&state=" + query.at("state")).c_str());
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 200);
  auto taken = app.call("take_desktop_login_callback");
  ASSERT_TRUE(taken.contains("ok")) << taken.dump();
  EXPECT_EQ(taken["ok"]["code"], "abc");
  EXPECT_EQ(taken["ok"]["codeVerifier"].get<std::string>().size(), 43u);
  EXPECT_TRUE(taken["ok"]["error"].is_null());
  EXPECT_TRUE(app.call("take_desktop_login_callback")["ok"].is_null());
  EXPECT_FALSE(testing::port_accepts(port));

  // The other-account variant, then cancel.
  auto other = app.call("begin_desktop_login_for_other_account");
  EXPECT_EQ(testing::query_of(other["openUrl"].get<std::string>()).at("prompt"), "select_account");
  app.line();
  const int other_port = port_of(testing::query_of(other["openUrl"].get<std::string>()));
  EXPECT_TRUE(app.call("cancel_desktop_login")["ok"].is_null());
  EXPECT_FALSE(testing::port_accepts(other_port));
  EXPECT_EQ(app.finish(), 0);

  // Nothing of the exchange reaches standard error.
  const std::string err = app.stderr_text();
  for (const auto& secret : {query.at("state"), query.at("code_challenge"), taken["ok"]["codeVerifier"].get<std::string>()}) {
    EXPECT_EQ(err.find(secret), std::string::npos);
  }
}

TEST(HeadlessLogin, SignInThroughTheCommandsAndTrace) {
  testing::TempHome home;
  Headless app(home);
  testing::TokenClaims claims;
  claims.user_id = "u1";
  claims.tenants = {testing::TokenTenant{"t1", "bookkeeper", {"read", "book"}, "Muster AG"}};
  const std::string token = testing::mint_token(claims);
  EXPECT_EQ(app.call("store_desktop_authorization", {{"input", {{"entitlement", token}, {"tenantId", "t1"}}}}),
            (Json{{"id", 1}, {"ok", nullptr}}));
  auto status = app.call("get_desktop_authorization_status")["ok"];
  EXPECT_EQ(status["valid"], true);
  EXPECT_EQ(status["role"], "bookkeeper");
  EXPECT_EQ(app.call("desktop_login_trace", {{"marker", "LOGIN a\nb"}}), (Json{{"id", 3}, {"ok", nullptr}}));
  EXPECT_EQ(app.call("end_local_desktop_session")["ok"], nullptr);
  EXPECT_EQ(app.call("get_desktop_authorization_status")["ok"]["valid"], false);
  EXPECT_EQ(app.finish(), 0);

  const std::string err = app.stderr_text();
  EXPECT_NE(err.find("\nLOGIN a b\n"), std::string::npos) << err;
  EXPECT_EQ(err.find(token), std::string::npos);
  // Build line between the login-state markers; status markers in order.
  const auto start = err.find("VANTORINE_STARTUP START desktop login state\nVANTORINE_DESKTOP build=");
  EXPECT_NE(start, std::string::npos) << err;
  const auto build = err.find("VANTORINE_DESKTOP build=");
  EXPECT_LT(build, err.find("VANTORINE_STARTUP END desktop login state"));
  std::size_t at = 0;
  for (const char* m : {"START authorization status", "START authorization load", "END authorization load",
                        "START authorization public key", "END authorization public key",
                        "START authorization signature verification", "Authorization done"}) {
    at = err.find(std::string("VANTORINE_STARTUP ") + m + "\n", at);
    ASSERT_NE(at, std::string::npos) << m;
  }
}

}  // namespace
}  // namespace vt
