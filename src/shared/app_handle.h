// What a command body may ask of the running application: emit an event to
// the web interface, show a native file dialog, open a URL in the system
// browser. The window and the headless shell each provide one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt {

struct FileDialogFilter {
  std::string name;                     // "Vantorine-Sicherung"
  std::vector<std::string> extensions;  // without dot: "vtbackup"
};

struct FileDialogRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::string title;
  std::optional<std::string> default_file_name;  // save dialogs
  std::vector<FileDialogFilter> filters;
  bool confirm_overwrite = true;  // save dialogs: ask before an existing file is chosen
};

// How a file dialog ended: a chosen path, cancelled by the user, or a dialog
// that could not be shown.
struct FileDialogResult {
  enum class Outcome { Chosen, Cancelled, Failed };
  Outcome outcome = Outcome::Cancelled;
  std::filesystem::path path;  // only with Chosen

  static FileDialogResult chosen(std::filesystem::path p) { return {Outcome::Chosen, std::move(p)}; }
  static FileDialogResult cancelled() { return {Outcome::Cancelled, {}}; }
  static FileDialogResult failed() { return {Outcome::Failed, {}}; }
  bool is_chosen() const { return outcome == Outcome::Chosen; }
  bool is_failed() const { return outcome == Outcome::Failed; }
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Delivers the event to the web interface (progress of long commands).
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // Shows a native file dialog and waits for it. Never call it while holding
  // the store lock.
  virtual FileDialogResult file_dialog(const FileDialogRequest& request) = 0;
  // Opens the URL in the system browser; false when that failed.
  virtual bool open_url(std::string_view url) = 0;
};

}  // namespace vt
