// vantorine-headless: the application's start-up and commands behind a
// JSON-lines shell on standard input and output.
#include <iostream>

#include "main/app.h"
#include "main/headless_shell.h"

namespace {

struct HeadlessContext {
  std::string identifier;
};

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  vt::trace_process_start(vt::kHeadlessShellName);
  const auto context = vt::build_on_context_thread<HeadlessContext>(
      []() -> std::expected<HeadlessContext, std::string> {
        return HeadlessContext{std::string(vt::kConfiguredAppIdentifier)};
      });
  const vt::CommandRegistry& registry = vt::command_registry();
  vt::trace_shell_window(vt::kHeadlessShellName);

  auto state = vt::setup_application({vt::kHeadlessShellName, context.identifier});
  if (!state) {
    vt::report_setup_failure(state.error());
    return vt::kStartFailureExitStatus;
  }
  vt::HeadlessShell shell(std::cin, std::cout, registry, state->get());
  shell.run();
  return 0;
}
