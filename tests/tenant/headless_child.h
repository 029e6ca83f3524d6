// vantorine-headless of this build as a child process: one request line in,
// one answer line out; standard error kept in a file for failure messages.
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
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/temp_home.h"

namespace vt::testing {

class HeadlessChild {
 public:
  explicit HeadlessChild(const TempHome& home) {
    char templ[] = "/tmp/vantorine-workspace-stderr-XXXXXX";
    const int err_fd = ::mkstemp(templ);
    stderr_path_ = templ;
    int in_pipe[2], out_pipe[2];
    if (err_fd < 0 || ::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipes for the child";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    std::vector<std::string> env = {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + home.data_home().string(),
                                    "XDG_CONFIG_HOME=" + home.config_home().string(), "PATH=/usr/bin:/bin"};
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
    in_ = in_pipe[1];
    out_ = out_pipe[0];
    if (rc != 0) ADD_FAILURE() << "could not start " << path;
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~HeadlessChild() {
    finish();
    if (out_ >= 0) ::close(out_);
    std::remove(stderr_path_.c_str());
  }
  HeadlessChild(const HeadlessChild&) = delete;
  HeadlessChild& operator=(const HeadlessChild&) = delete;

  // The answer line to {"id":n,"cmd":cmd,"args":args}, parsed; null at end of output.
  nlohmann::ordered_json call(const std::string& cmd,
                              const nlohmann::ordered_json& args = nlohmann::ordered_json::object()) {
    const std::string text = nlohmann::ordered_json{{"id", ++id_}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write";
    for (;;) {
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return nlohmann::ordered_json::parse(line);
      }
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Closes standard input and waits; the exit status.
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
