#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures/headless_app.h"
#include "fixtures/temp_home.h"

namespace vt::testing {
namespace {

std::vector<std::string> markers(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VANTORINE_STARTUP ", 0) == 0) out.push_back(line.substr(18));
  }
  return out;
}

TEST(HeadlessShell, AnswersUnknownAndCaseVariedNames) {
  TempHome home;
  Headless p(headless_env(home.home()));
  struct Case { const char* line; const char* answer; };
  const Case cases[] = {
      {R"({"id":1,"cmd":"get_local_journal_x","args":{}})", R"({"id":1,"err":"Command get_local_journal_x not found"})"},
      {R"({"id":2,"cmd":"Take_local_startup_migration_safety_notice","args":{}})",
       R"({"id":2,"err":"Command Take_local_startup_migration_safety_notice not found"})"},
      {R"({"id":3,"cmd":"short","args":{}})", R"({"id":3,"err":"Command short not found"})"},
      {R"({"id":"a-4","cmd":" take_local_startup_migration_safety_notice","args":{}})",
       R"({"id":"a-4","err":"Command  take_local_startup_migration_safety_notice not found"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.request(c.line), c.answer);
  EXPECT_EQ(p.finish(), 0);
}

TEST(HeadlessShell, MigrationNoticeOfAFreshStoreIsNull) {
  TempHome home;
  Headless p(headless_env(home.home()));
  EXPECT_EQ(p.request(R"({"id":1,"cmd":"take_local_startup_migration_safety_notice","args":{"extra":[1,2]}})"),
            R"({"id":1,"ok":null})");
  EXPECT_EQ(p.request(R"({"id":2,"cmd":"take_local_startup_migration_safety_notice"})"), R"({"id":2,"ok":null})");
  EXPECT_EQ(p.finish(), 0);
}

TEST(HeadlessShell, BadLinesAreAnsweredAndServingGoesOn) {
  TempHome home;
  Headless p(headless_env(home.home()));
  EXPECT_EQ(p.request(R"({"id":1,"cmd":)"), R"({"id":null,"err":"invalid request line: EOF while parsing a value at line 1 column 14"})");
  EXPECT_EQ(p.request(R"({"id":2,"args":{}})"), R"({"id":2,"err":"invalid request line: `cmd` must be a string"})");
  EXPECT_EQ(p.request(R"({"id":3,"cmd":"take_local_startup_migration_safety_notice","args":[1]})"),
            R"({"id":3,"err":"invalid request line: `args` must be an object"})");
  EXPECT_EQ(p.request(R"({"id":4,"cmd":"take_local_startup_migration_safety_notice","args":{}})"),
            R"({"id":4,"ok":null})");
  EXPECT_EQ(p.finish(), 0);
}

TEST(HeadlessShell, TraceShowsTheWholeStartInOrder) {
  TempHome home;
  auto env = headless_env(home.home());
  env["VANTORINE_STARTUP_TRACE"] = "";
  Headless p(env);
  EXPECT_EQ(p.request(R"({"id":1,"cmd":"take_local_startup_migration_safety_notice","args":{}})"), R"({"id":1,"ok":null})");
  EXPECT_EQ(p.finish(), 0);
  const auto err = p.stderr_text();
  EXPECT_EQ(err.rfind("VANTORINE_STARTUP START app\n", 0), 0u) << err;
  const std::vector<std::string> expected = {
      "START app",
      "START headless builder",
      "START headless window",
      "START headless setup",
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
      "START migrations",
      "Migrations done",
      "END database",
      "START desktop login state",
      "END desktop login state",
      "START state registration",
      "END state registration",
  };
  EXPECT_EQ(markers(err), expected);

  // The build line of the login state is written between its two markers.
  const auto start = err.find("VANTORINE_STARTUP START desktop login state\n");
  const auto build = err.find("VANTORINE_DESKTOP build=");
  const auto end = err.find("VANTORINE_STARTUP END desktop login state\n");
  ASSERT_NE(build, std::string::npos) << err;
  EXPECT_LT(start, build);
  EXPECT_LT(build, end);
}

TEST(HeadlessShell, NoMarkersWithoutTheSwitchAndASecondStartReopens) {
  TempHome home;
  {
    Headless p(headless_env(home.home()));
    EXPECT_EQ(p.finish(), 0);
    EXPECT_TRUE(markers(p.stderr_text()).empty());
    EXPECT_EQ(p.stderr_text().rfind("VANTORINE_DESKTOP build=", 0), 0u) << p.stderr_text();
  }
  Headless p(headless_env(home.home()));
  EXPECT_EQ(p.request(R"({"id":1,"cmd":"take_local_startup_migration_safety_notice","args":{}})"), R"({"id":1,"ok":null})");
  EXPECT_EQ(p.finish(), 0);
}

TEST(HeadlessShell, ArgumentRefusalsReachTheCallerUnchanged) {
  TempHome home;
  Headless p(headless_env(home.home()));
  struct Case { const char* line; const char* answer; };
  const Case cases[] = {
      {R"({"id":1,"cmd":"desktop_login_trace","args":{}})",
       R"({"id":1,"err":"invalid args `marker` for command `desktop_login_trace`: command desktop_login_trace missing required key marker"})"},
      {R"({"id":2,"cmd":"desktop_login_trace","args":{"marker":5}})",
       R"({"id":2,"err":"invalid args `marker` for command `desktop_login_trace`: invalid type: integer `5`, expected a string"})"},
      {R"({"id":3,"cmd":"desktop_login_trace","args":{"marker":"a","marker":"b"}})",
       R"({"id":3,"err":"invalid args `marker` for command `desktop_login_trace`: duplicate field `marker`"})"},
      {R"({"id":4,"cmd":"desktop_login_trace","args":{"marker":"LOGIN probe","other":[1.5]}})", R"({"id":4,"ok":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.request(c.line), c.answer);
  EXPECT_EQ(p.finish(), 0);
}

TEST(HeadlessShell, FailedStartAnswersNothing) {
  TempHome home;
  Headless p(std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}});  // no HOME, no XDG folders
  p.send(R"({"id":1,"cmd":"take_local_startup_migration_safety_notice","args":{}})");
  EXPECT_EQ(p.read_line(), std::nullopt);
  EXPECT_EQ(p.finish(), 101);
  EXPECT_NE(p.stderr_text().find("Failed to setup app: unknown path\n"), std::string::npos) << p.stderr_text();
}

}  // namespace
}  // namespace vt::testing
