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
#include <string>

#include "shared/app_handle.h"
#include "commands/command.h"

namespace vt {

inline constexpr const char* kHeadlessShellName = "headless";

class HeadlessShell final : public AppHandle {
 public:
  HeadlessShell(std::istream& in, std::ostream& out, const CommandRegistry& registry, AppState* state)
      : in_(in), out_(out), registry_(registry), state_(state) {}

  // Serves requests until the input ends.
  void run();
  // Answers one request line (exposed for tests).
  void handle_line(const std::string& line);

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  std::optional<std::filesystem::path> file_dialog(const FileDialogRequest& request) override;
  bool open_url(std::string_view url) override;

 private:
  bool next_line(std::string& line);
  void write_line(const Json& message);

  std::istream& in_;
  std::ostream& out_;
  const CommandRegistry& registry_;
  AppState* state_;
  std::deque<std::string> pending_;  // requests read while a dialog waited for its answer
  std::int64_t next_dialog_id_ = 1;
};

}  // namespace vt
