// vantorine-desktop: the application window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "config/application_context.h"
#include "config/asset_table.h"
#include "main/app.h"
#include "shared/json_strict.h"
#include "platform/gtk/desktop_window.h"

int main(int argc, char** argv) {
  (void)argc;
  vt::disable_core_dumps();
  vt::settle_allocator();
  vt::pin_process_time_zone();
  vt::trace_process_start(vt::gtk::kShellName);
  const auto context = vt::build_on_context_thread<vt::config::ApplicationContext>(
      [] { return vt::config::application_context(vt::config::embedded_asset_table()); });
  const vt::CommandRegistry& registry = vt::command_registry();
  vt::trace_shell_window(vt::gtk::kShellName);

  // Created by the start-up hook on the command worker, used only there.
  std::unique_ptr<vt::AppState> state;
  vt::gtk::ShellHooks hooks;
  hooks.setup = [&]() -> std::expected<void, std::string> {
    auto setup = vt::setup_application({vt::gtk::kShellName, context.config.identifier});
    if (!setup) {
      vt::report_setup_failure(setup.error());
      return std::unexpected(setup.error());
    }
    state = std::move(*setup);
    return {};
  };
  hooks.dispatch = [&](const std::string& command, vt::json::Object args, vt::AppHandle& app) {
    vt::Invocation call;
    call.command = command;
    call.payload = std::move(args);
    call.state = state.get();
    call.app = &app;
    auto answer = vt::dispatch_or_reject(registry, call);
    // A served request's arguments leave no copy of a secret they carried.
    if (call.payload) vt::json::wipe_texts(*call.payload);
    return answer;
  };

  vt::gtk::RunOptions options;
  // Used by the desktop smoke test only: the bridge's calls as the grant
  // decides them, a report and a picture of the window in that folder, then
  // a restart and the restarted program's exit.
  if (const char* dir = std::getenv("VANTORINE_DESKTOP_SELF_TEST"); dir != nullptr && *dir != '\0') {
    options.self_test_dir = dir;
  }

  auto result = vt::gtk::run_desktop_window(context, std::move(hooks), options);
  if (!result) {
    std::fprintf(stderr, "Vantorine Desktop konnte nicht gestartet werden: %s\n", result.error().c_str());
    return vt::kStartFailureExitStatus;
  }
  state.reset();  // closes the store before a restart opens it again
  if (result->restart_requested) {
    execv("/proc/self/exe", argv);
    std::perror("Vantorine konnte nicht neu gestartet werden");
    return 1;
  }
  return result->exit_status;
}
