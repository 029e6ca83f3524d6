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
  // Starts the binary with exactly these environment variables.
  explicit HeadlessProcess(const std::map<std::string, std::string>& env);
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
  std::string stderr_text() const;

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
