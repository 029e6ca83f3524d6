// The JSON-lines shell over the start-up hook and the dispatcher, for
// black-box tests and automation. One request per input line
//   {"id":1,"cmd":"name","args":{...}}
// and one answer per request, {"id":1,"ok":<json>} or {"id":1,"err":<json>}.
// Events go out as {"event":"name","payload":<json>}; a file dialog as
// {"dialog":{"id":N,"kind":"open"|"save",...}}, answered by an input line
// {"dialogAnswer":{"id":N,"path":"..."|null}}; opening a URL as {"openUrl":"..."}.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <streambuf>
#include <string>

#include "shared/app_handle.h"
#include "commands/command.h"

namespace vt {

inline constexpr const char* kHeadlessShellName = "headless";

// The longest request line served: a 25 MiB receipt as a JSON byte array
// (about 105 MB) with its command around it. A longer line is read to its end
// without being kept and refused.
inline constexpr std::size_t kMaxRequestLineBytes = 105'000'000;
// The longest `id` string echoed back.
inline constexpr std::size_t kMaxRequestIdBytes = 128;
// Exit status when an answer can no longer be written: the process ends
// rather than run further commands whose answers nobody gets.
inline constexpr int kShellOutputLostExitStatus = 74;

// A file descriptor read through a buffer of its own that is wiped before
// each refill and when the reader goes: what was read leaves no copy behind
// once the next request is read.
class WipingFdInput final : public std::streambuf {
 public:
  explicit WipingFdInput(int fd) : fd_(fd) {}
  WipingFdInput(const WipingFdInput&) = delete;
  WipingFdInput& operator=(const WipingFdInput&) = delete;
  ~WipingFdInput() override;

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::size_t filled_ = 0;
  char buffer_[1 << 16];
};

class HeadlessShell final : public AppHandle {
 public:
  // Answers into a stream (tests).
  HeadlessShell(std::istream& in, std::ostream& out, const CommandRegistry& registry, AppState* state,
                std::size_t max_line_bytes = kMaxRequestLineBytes)
      : in_(in), out_(&out), registry_(registry), state_(state), max_line_bytes_(max_line_bytes) {}
  // Answers into a file descriptor (standard output of vantorine-headless):
  // interrupted and would-block writes are retried, any other failure ends
  // the process with kShellOutputLostExitStatus.
  HeadlessShell(std::istream& in, int out_fd, const CommandRegistry& registry, AppState* state)
      : in_(in), out_fd_(out_fd), registry_(registry), state_(state) {}

  // Serves requests until the input ends.
  void run();
  // Answers one request line (exposed for tests).
  void handle_line(const std::string& line);

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  FileDialogResult file_dialog(const FileDialogRequest& request) override;
  bool open_url(std::string_view url) override;

 private:
  enum class LineRead { Line, TooLong, End };
  LineRead read_line(std::string& line);
  LineRead next_line(std::string& line);
  void write_line(const Json& message);
  void write_text(std::string_view text);
  void refuse_too_long_line();

  std::istream& in_;
  std::ostream* out_ = nullptr;
  int out_fd_ = -1;
  const CommandRegistry& registry_;
  AppState* state_;
  std::size_t max_line_bytes_ = kMaxRequestLineBytes;
  std::deque<std::string> pending_;  // requests read while a dialog waited for its answer
  std::int64_t next_dialog_id_ = 1;
  // Set by an answer of at least kLargeAnswerBytes: its memory is returned
  // to the system once it is freed.
  static constexpr std::size_t kLargeAnswerBytes = 8u << 20;
  bool large_answer_written_ = false;
};

}  // namespace vt
