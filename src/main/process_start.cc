#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "main/app.h"
#include "shared/startup_trace.h"

namespace vt {

bool is_production_identifier(std::string_view identifier) { return identifier == kProductionAppIdentifier; }

void trace_process_start(std::string_view shell_name) {
  startup_trace("START app");
  startup_trace("START " + std::string(shell_name) + " builder");
}

void disable_core_dumps() {
  const rlimit none{0, 0};
  (void)::setrlimit(RLIMIT_CORE, &none);
  (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void pin_process_time_zone(const char* system_zone_file) {
  if (std::getenv("TZ") != nullptr) return;
  // The leading colon: a zone file, never a rule text.
  const std::string zone = std::string(":") + system_zone_file;
  ::setenv("TZ", zone.c_str(), 0);
  ::tzset();
}

void settle_allocator() {
  (void)::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  (void)::mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

void trace_shell_window(std::string_view shell_name) { startup_trace("START " + std::string(shell_name) + " window"); }

namespace {

void* run_body(void* arg) {
  pthread_setname_np(pthread_self(), "vt-app-context");
  try {
    (*static_cast<const std::function<void()>*>(arg))();
  } catch (...) {
    // The caller sees no result and reports the failed build.
  }
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_context_thread(const std::function<void()>& body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    return std::unexpected("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)));
  }
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, run_body, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)));
  pthread_join(thread, nullptr);
  return {};
}

void exit_start_failure(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  std::_Exit(kStartFailureExitStatus);
}

void exit_shell_failure(std::string_view description) {
  exit_start_failure("Vantorine Desktop konnte nicht gestartet werden: " + std::string(description));
}

void report_setup_failure(std::string_view message) {
  std::string line = "Failed to setup app: ";
  line.append(message);
  line.push_back('\n');
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace vt
