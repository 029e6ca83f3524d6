// A running vantorine-headless for black-box tests: requests go to its
// standard input, answers are read line by line from its standard output,
// standard error is collected in a file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

class HeadlessProcess {
 public:
  // Starts the binary with exactly these environment variables; with
  // nonblocking_output its standard output is a non-blocking pipe.
  explicit HeadlessProcess(const std::map<std::string, std::string>& env, bool nonblocking_output = false);
  ~HeadlessProcess();
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;

  void send(const std::string& line);
  // The next output line (without the line feed), or nothing at end of output.
  std::optional<std::string> read_line();
  // Sends the line and reads the next output line.
  std::string request(const std::string& line);
  // Closes standard input and waits; the exit status.
  int finish();
  // Stops reading: closes this end of the process's standard output.
  void close_output();
  // Waits for the process to end with standard input still open; its exit
  // status, or nothing when it still runs after the time given.
  std::optional<int> wait_for_exit(int seconds);
  std::string stderr_text() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  std::filesystem::path stderr_path_;
};

// HOME and XDG folders of a fresh temporary home.
std::map<std::string, std::string> headless_env(const std::filesystem::path& home);

}  // namespace vt::testing
