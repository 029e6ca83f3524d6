// The desktop window: GTK 3 with a WebKitGTK web view that shows the
// embedded web interface and carries its calls to the back end.
//
// Threads: GTK and WebKit are used on the main thread only. Commands run one
// at a time on one worker thread (the start-up hook first, so no command is
// answered before it has finished); the updater has a worker of its own.
// Results, events and dialogs are marshalled to the main loop.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shared/app_handle.h"
#include "commands/command.h"
#include "config/application_context.h"
#include "shared/json_strict.h"

namespace vt::gtk {

inline constexpr const char* kShellName = "gtk";

struct ShellHooks {
  // Runs on the command worker before any command; an error (already
  // reported by the hook) closes the window with exit status 1.
  std::function<std::expected<void, std::string>()> setup;
  // Runs one command on the command worker.
  std::function<CommandAnswer(const std::string& command, json::Object args, AppHandle& app)> dispatch;
};

struct RunOptions {
  // When set: once the start page has loaded, probe the bridge from a second
  // window under another label and from the page (commands, granted and
  // refused shell operations, the progress events), write "self-test.json"
  // and "window.png" there, then restart through the process service; the
  // restarted program (finding "process.log" there) exits through it with
  // status 7. When the folder holds "dialog-typing", the self-test is the
  // typing stage instead: in a signed-in window, pointer and key events open
  // a dialog and type into its fields; the report goes to "self-test.json",
  // the picture to "window.png", and the program exits with status 7.
  std::optional<std::filesystem::path> self_test_dir;
};

struct RunResult {
  int exit_status = 0;
  bool restart_requested = false;
};

// Runs the main window until it closes. Fails when the display cannot be
// opened (the caller reports it and exits).
std::expected<RunResult, std::string> run_desktop_window(const config::ApplicationContext& context,
                                                         ShellHooks hooks, const RunOptions& options);

}  // namespace vt::gtk
