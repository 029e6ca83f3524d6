#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/temp_home.h"
#include "database/store.h"
#include "main/app.h"
#include "main/restore_outcome.h"
#include "shared/startup_trace.h"

namespace vt {
namespace {

// Captures what is written to standard error (file descriptor 2) meanwhile.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    std::fseek(file_, 0, SEEK_SET);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

std::vector<std::string> marker_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VANTORINE_STARTUP ", 0) == 0) out.push_back(line.substr(18));
  }
  return out;
}

class TraceSwitch {
 public:
  explicit TraceSwitch(const char* value) {
    if (value) ::setenv(kStartupTraceVariable, value, 1);
    else ::unsetenv(kStartupTraceVariable);
  }
  ~TraceSwitch() { ::unsetenv(kStartupTraceVariable); }
};

TEST(StartupTrace, EmptyValueSwitchesOnAbsentSwitchesOff) {
  {
    TraceSwitch on("");
    StderrCapture capture;
    startup_trace("START app");
    EXPECT_EQ(capture.text(), "VANTORINE_STARTUP START app\n");
  }
  {
    TraceSwitch off(nullptr);
    StderrCapture capture;
    startup_trace("START app");
    EXPECT_EQ(capture.text(), "");
  }
}

const std::vector<std::string> kSetupMarkers = {
    "START test setup",
    "START database",
    "START database directory preparation",
    "END database directory preparation",
    "START DPAPI key access",
    "END DPAPI key access",
    "START SQLCipher connection",
    "DATABASE opened",
    "START SQLCipher configuration",
    "END SQLCipher configuration",
    "START SQLCipher availability check",
    "END SQLCipher availability check",
};

TEST(SetupApplication, ProductionStartWritesEveryMarkerInOrder) {
  testing::TempHome home;
  TraceSwitch on("");
  StderrCapture capture;
  auto state = setup_application({"test", std::string(kProductionAppIdentifier)});
  const auto lines = marker_lines(capture.text());
  ASSERT_TRUE(state) << state.error();
  std::vector<std::string> expected = kSetupMarkers;
  for (const char* m : {"START migrations", "Migrations done", "END database", "START desktop login state",
                        "END desktop login state", "START state registration", "END state registration"}) {
    expected.push_back(m);
  }
  EXPECT_EQ(lines, expected);
  // A fresh store wrote no safety backup, so there is no notice.
  EXPECT_EQ(**(*state)->migration_notice.lock(), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(home.data_home() / kProductionAppIdentifier / "vantorine.db"));
}

TEST(SetupApplication, CurrentSchemaRunsNoMigrations) {
  testing::TempHome home;
  { ASSERT_TRUE(setup_application({"test", std::string(kProductionAppIdentifier)})); }
  TraceSwitch on("1");
  StderrCapture capture;
  auto state = setup_application({"test", std::string(kProductionAppIdentifier)});
  const auto lines = marker_lines(capture.text());
  ASSERT_TRUE(state) << state.error();
  std::vector<std::string> expected = kSetupMarkers;
  for (const char* m : {"END database", "START desktop login state", "END desktop login state",
                        "START state registration", "END state registration"}) {
    expected.push_back(m);
  }
  EXPECT_EQ(lines, expected);
}

TEST(SetupApplication, OtherIdentifierMigratesIntoItsOwnDirectory) {
  testing::TempHome home;
  auto state = setup_application({"test", "ch.vantorine.desktop.test-build"});
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(**(*state)->migration_notice.lock(), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(home.data_home() / "ch.vantorine.desktop.test-build" / "vantorine.db"));
}

TEST(SetupApplication, BothStartsLeaveTheStoreInItsLogWithAFullSyncPerCommit) {
  for (const std::string& identifier : {std::string(kProductionAppIdentifier), std::string("ch.vantorine.desktop.wal")}) {
    testing::TempHome home;
    auto state = setup_application({"test", identifier});
    ASSERT_TRUE(state) << state.error();
    auto store = (*state)->store.lock();
    auto& db = (*store)->db;
    EXPECT_EQ(sql::query_text(db, "PRAGMA main.journal_mode").value_or("?"), "wal") << identifier;
    EXPECT_EQ(sql::query_int64(db, "PRAGMA main.synchronous").value_or(-1), 2) << identifier;  // FULL
    EXPECT_EQ(sql::query_int64(db, "PRAGMA main.cache_size").value_or(0), -kStorePageCacheKibibytes) << identifier;
    EXPECT_TRUE(std::filesystem::exists(home.data_home() / identifier / "vantorine.db-wal")) << identifier;
    EXPECT_TRUE(std::filesystem::exists(home.data_home() / identifier / "vantorine.db-shm")) << identifier;
  }
}

TEST(SetupApplication, NoTraceWithoutTheSwitch) {
  testing::TempHome home;
  TraceSwitch off(nullptr);
  StderrCapture capture;
  auto state = setup_application({"test", std::string(kProductionAppIdentifier)});
  ASSERT_TRUE(state);
  EXPECT_TRUE(marker_lines(capture.text()).empty());
}

TEST(SetupApplication, UnknownDataFolderEndsTheStart) {
  testing::TempHome home;
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  TraceSwitch on("");
  StderrCapture capture;
  auto state = setup_application({"test", std::string(kProductionAppIdentifier)});
  const auto lines = marker_lines(capture.text());
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "unknown path");
  EXPECT_EQ(lines, (std::vector<std::string>{"START test setup", "START database"}));
}

TEST(ContextThread, RunsOnA8MiBStackAndJoins) {
  std::size_t stack = 0;
  auto ran = run_on_context_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(ran);
  EXPECT_GE(stack, kContextThreadStackBytes);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST(ContextThreadDeathTest, FailedContextEndsTheProcessWith101) {
  EXPECT_EXIT(build_on_context_thread<int>([]() -> std::expected<int, std::string> { return std::unexpected("x"); }),
              ::testing::ExitedWithCode(101), "the generated application context failed during creation");
  EXPECT_EXIT(exit_shell_failure("kein Fenster"), ::testing::ExitedWithCode(101),
              "Vantorine Desktop konnte nicht gestartet werden: kein Fenster");
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST(RestoreOutcomeLine, WrittenWhateverTheSwitchSays) {
  ::unsetenv(kStartupTraceVariable);
  struct Case { int outcome; const char* line; };
  const Case cases[] = {
      {0, ""},
      {1, "PORTABLE_RESTORE activation succeeded\n"},
      {2, "PORTABLE_RESTORE recovered the previous local store\n"},
      {3, "PORTABLE_RESTORE rejected an incomplete staging store\n"},
      {4, ""},
  };
  for (const auto& c : cases) {
    StderrCapture capture;
    write_restore_outcome_line(c.outcome);
    EXPECT_EQ(capture.text(), c.line) << c.outcome;
  }
}

}  // namespace
}  // namespace vt
