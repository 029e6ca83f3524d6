// Process start, the start-up hook and the command entry, shared by the
// desktop window and the headless shell.
//
// A shell starts like this:
//   trace_process_start(kShellName);                       // "START app", "START <shell> builder"
//   auto context = build_on_context_thread<Ctx>(make_ctx);  // exits 101 on failure
//   trace_shell_window(kShellName);                        // "START <shell> window"
//   auto state = setup_application({kShellName, identifier});
//   if (!state) { report_setup_failure(state.error()); ... }
//   ... for every call: dispatch_or_reject(command_registry(), call) with call.state = state->get()
#pragma once

#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/command.h"
#include "commands/app_state.h"

namespace vt {

inline constexpr int kStartFailureExitStatus = 101;

// The identifier compiled into the program as the production one, and the
// identifier of this build's configuration. In the shipped configuration both
// are equal, so shipped builds take the production branches.
inline constexpr std::string_view kProductionAppIdentifier = VANTORINE_PRODUCTION_IDENTIFIER;
inline constexpr std::string_view kConfiguredAppIdentifier = VANTORINE_APP_IDENTIFIER;

// Byte-for-byte, case-sensitive comparison with the production identifier.
bool is_production_identifier(std::string_view identifier);

// Markers "START app" and "START <shell> builder" (the first actions).
void trace_process_start(std::string_view shell_name);

// No core file of this process is ever written and no other process of the
// user may read its memory (the store key and a typed password live in it):
// RLIMIT_CORE 0 and PR_SET_DUMPABLE 0. Called first thing by both binaries.
void disable_core_dumps();

// Fixes the process's local time zone once, at start and before any other
// thread runs: TZ names the system's zone file (`system_zone_file`, the one
// the C library reads when TZ is not set), unless TZ is set already. Local
// times convert exactly as before; but with TZ unset the C library looks at
// the zone file again at every conversion, and libzip converts every archive
// entry's date when it reads an archive's directory or opens an entry.
void pin_process_time_zone(const char* system_zone_file = "/etc/localtime");
// Sets the C library's allocator, at start and before any other thread
// runs: blocks up to 4 MiB come from the heap, and free memory at the heap's
// top is kept up to 16 MiB (by default it is given back from 128 KiB on, and
// the limits move with the blocks freed). A command's working memory (its
// marks, its answer's pieces) is then reused by the next call instead of
// given back and faulted in again at every call, and the memory kept stays
// bounded. The shell still gives back the memory of a large answer once
// written (malloc_trim).
void settle_allocator();
// Marker "START <shell> window" (right before the event loop).
void trace_shell_window(std::string_view shell_name);

// Writes the line to standard error and ends the process with status 101.
[[noreturn]] void exit_start_failure(std::string_view message);
// The shell could not be built or run: "Vantorine Desktop konnte nicht
// gestartet werden: <description>", status 101. No dialog is shown.
[[noreturn]] void exit_shell_failure(std::string_view description);

inline constexpr std::size_t kContextThreadStackBytes = 8u * 1024 * 1024;

// Runs `body` on the context thread (its own name, an 8 MiB stack), started
// once and joined at once. Fails with "unable to create thread with 8MiB
// stack: <system error>" when the thread cannot be created.
std::expected<void, std::string> run_on_context_thread(const std::function<void()>& body);

// Builds the application context on the context thread. Ends the process
// with status 101 when the thread cannot be created or the build fails.
template <class T>
T build_on_context_thread(const std::function<std::expected<T, std::string>()>& build) {
  std::optional<std::expected<T, std::string>> built;
  auto ran = run_on_context_thread([&] { built.emplace(build()); });
  if (!ran) exit_start_failure(ran.error());
  if (!built || !*built) exit_start_failure("the generated application context failed during creation");
  return std::move(**built);
}

struct SetupConfig {
  std::string shell_name;                                       // in the "START <shell> setup" marker
  std::string app_identifier = std::string(kConfiguredAppIdentifier);  // the configuration's identifier
};

// The start-up hook: data directory, store opening and migration, the
// desktop login state, and finally the one AppState. A failing step ends it
// with that step's message; nothing built so far survives.
std::expected<std::unique_ptr<AppState>, std::string> setup_application(const SetupConfig& config);

// "Failed to setup app: <message>" on standard error.
void report_setup_failure(std::string_view message);

// Every command whose body exists, built once.
const CommandRegistry& command_registry();

}  // namespace vt
