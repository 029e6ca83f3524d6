// vantorine-headless as a child process for the tenant set-up tests:
// requests on its standard input, answers read line by line, standard error
// collected in a file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/temp_home.h"

namespace vt::testing {

using Json = nlohmann::ordered_json;

class Headless {
 public:
  explicit Headless(const TempHome& home) {
    char templ[] = "/tmp/vantorine-setup-stderr-XXXXXX";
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

}  // namespace vt::testing
