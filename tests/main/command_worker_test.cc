#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "commands/app_state.h"
#include "main/command_worker.h"

namespace vt {
namespace {

AppState* fake_state() {
  alignas(AppState) static unsigned char storage[sizeof(AppState)];
  return reinterpret_cast<AppState*>(storage);
}

TEST(CommandWorker, ServesCallsInOrderOnOneOtherThreadOnceStateExists) {
  std::mutex m;
  std::vector<std::pair<std::int64_t, std::thread::id>> seen;
  CommandRegistry r;
  r.add("test_record_the_call", state_command<std::int64_t>({"n"}, [&](AppState&, std::int64_t n) -> std::expected<std::int64_t, std::string> {
          std::lock_guard<std::mutex> lock(m);
          seen.emplace_back(n, std::this_thread::get_id());
          return n;
        }));
  std::promise<void> all_done;
  std::vector<CommandAnswer> answers;
  {
    CommandWorker worker(r);
    for (std::int64_t i = 0; i < 5; ++i) {
      Invocation call;
      call.command = i == 3 ? "test_unknown_call_name" : "test_record_the_call";
      call.payload = json::Object{{json::Member{"n", json::Value(i)}}};
      worker.submit(std::move(call), [&, i](CommandAnswer a) {
        answers.push_back(std::move(a));
        if (i == 4) all_done.set_value();
      });
    }
    worker.set_state(fake_state());
    all_done.get_future().wait();
  }
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0], CommandAnswer(Json(0)));
  EXPECT_EQ(answers[3], CommandAnswer(std::unexpected(Json("Command test_unknown_call_name not found"))));
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NE(seen[i].second, std::this_thread::get_id());
    EXPECT_EQ(seen[i].second, seen[0].second);
  }
  EXPECT_EQ(seen[3].first, 4);
}

}  // namespace
}  // namespace vt
