// vantorine-headless: the application's start-up and commands behind a
// JSON-lines shell on standard input and output. It is built from the same
// configuration as the desktop window, so it takes the same branches.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "config/application_context.h"
#include "main/app.h"
#include "main/headless_shell.h"

int main() {
  vt::disable_core_dumps();
  vt::settle_allocator();
  std::ios::sync_with_stdio(false);
  vt::pin_process_time_zone();
  vt::trace_process_start(vt::kHeadlessShellName);
  const auto context = vt::build_on_context_thread<vt::config::ApplicationContext>(
      [] { return vt::config::application_context(vt::config::embedded_asset_table()); });
  const vt::CommandRegistry& registry = vt::command_registry();
  vt::trace_shell_window(vt::kHeadlessShellName);

  auto state = vt::setup_application({vt::kHeadlessShellName, context.config.identifier});
  if (!state) {
    vt::report_setup_failure(state.error());
    return vt::kStartFailureExitStatus;
  }
  // A reader that went away shows as a failed write, which ends the shell.
  ::signal(SIGPIPE, SIG_IGN);
  // Standard input through a buffer that is wiped as it is read: a request
  // line may carry a password.
  vt::WipingFdInput input_buffer(STDIN_FILENO);
  std::istream input(&input_buffer);
  vt::HeadlessShell shell(input, STDOUT_FILENO, registry, state->get());
  shell.run();
  return 0;
}
