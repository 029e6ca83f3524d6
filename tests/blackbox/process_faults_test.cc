// The shell under faults of its surroundings: a second process on the same
// store, a reader that stops reading, and hostile request lines.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "database/store_lock.h"
#include "fixtures/headless_app.h"
#include "fixtures/temp_home.h"
#include "main/headless_shell.h"

namespace vt::testing {
namespace {

const std::string kNotice = R"({"id":1,"cmd":"take_local_startup_migration_safety_notice","args":{}})";

TEST(ProcessFaults, SecondProcessOnTheSameStoreIsRefusedAndTheFirstGoesOn) {
  TempHome home;
  Headless first(headless_env(home.home()));
  ASSERT_EQ(first.request(kNotice), R"({"id":1,"ok":null})");

  Headless second(headless_env(home.home()));
  second.send(kNotice);
  EXPECT_EQ(second.read_line(), std::nullopt);
  EXPECT_EQ(second.finish(), 101);
  EXPECT_NE(second.stderr_text().find(std::string("Failed to setup app: ") + kStoreInUseText + "\n"),
            std::string::npos)
      << second.stderr_text();

  EXPECT_EQ(first.request(R"({"id":2,"cmd":"take_local_startup_migration_safety_notice","args":{}})"),
            R"({"id":2,"ok":null})");
  EXPECT_EQ(first.finish(), 0);
  // Once the first has ended, the store opens again.
  Headless third(headless_env(home.home()));
  EXPECT_EQ(third.request(kNotice), R"({"id":1,"ok":null})");
  EXPECT_EQ(third.finish(), 0);
}

TEST(ProcessFaults, ReaderThatStopsReadingEndsTheShell) {
  TempHome home;
  Headless p(headless_env(home.home()));
  ASSERT_EQ(p.request(kNotice), R"({"id":1,"ok":null})");
  p.close_output();
  // The first answer nobody can receive ends the process, with its input
  // still open: no further command runs unanswered.
  p.send(R"({"id":2,"cmd":"take_local_startup_migration_safety_notice","args":{}})");
  EXPECT_EQ(p.wait_for_exit(30), kShellOutputLostExitStatus);
  EXPECT_NE(p.stderr_text().find("answer could not be written"), std::string::npos) << p.stderr_text();
}

TEST(ProcessFaults, SlowReaderOfANonBlockingOutputLosesNoAnswer) {
  TempHome home;
  Headless p(headless_env(home.home()), /*nonblocking_output=*/true);
  ASSERT_EQ(p.request(kNotice), R"({"id":1,"ok":null})");
  // Far more answers than the pipe holds, sent while nobody reads.
  constexpr int kRequests = 4000;
  std::thread writer([&] {
    for (int i = 0; i < kRequests; ++i)
      p.send(R"({"id":)" + std::to_string(i) + R"(,"cmd":"take_local_startup_migration_safety_notice","args":{}})");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int answered = 0;
  for (int i = 0; i < kRequests; ++i) {
    if (p.read_line() == R"({"id":)" + std::to_string(i) + R"(,"ok":null})") ++answered;
  }
  writer.join();
  EXPECT_EQ(answered, kRequests);
  EXPECT_EQ(p.finish(), 0);
}

TEST(ProcessFaults, HostileLinesAreRefusedAndServingGoesOn) {
  TempHome home;
  Headless p(headless_env(home.home()));
  // One byte longer than the longest request served.
  std::string too_long = R"({"id":1,"cmd":"x","args":{"a":")";
  too_long += std::string(kMaxRequestLineBytes + 1 - too_long.size() - 3, 'a');
  too_long += R"("}})";
  ASSERT_EQ(too_long.size(), kMaxRequestLineBytes + 1);
  EXPECT_EQ(p.request(too_long), R"({"id":null,"err":"invalid request line: longer than 105000000 bytes"})");
  // Nested empty arrays by the million.
  std::string nested = R"({"id":2,"cmd":"x","args":{"a":[)";
  for (int i = 0; i < 2'000'000; ++i) nested += i ? ",[]" : "[]";
  nested += "]}}";
  EXPECT_EQ(p.request(nested).rfind(R"({"id":null,"err":"invalid request line: too many elements at line 1 column )", 0),
            0u);
  EXPECT_EQ(p.request(R"({"id":[1,2,3],"cmd":"take_local_startup_migration_safety_notice"})"),
            R"({"id":null,"err":"invalid request line: `id` must be an integer or a string of at most 128 bytes"})");
  EXPECT_EQ(p.request(R"({"id":3,"cmd":"x","args":{"a":123456789012345678901234567890}})"),
            R"({"id":null,"err":"invalid request line: integer out of range at line 1 column 61"})");
  EXPECT_EQ(p.request(R"({"id":4,"cmd":"take_local_startup_migration_safety_notice","args":{}})"),
            R"({"id":4,"ok":null})");
  EXPECT_EQ(p.finish(), 0);
}

}  // namespace
}  // namespace vt::testing
