// The window's command thread: calls are served one at a time, in the order
// they arrive, on one worker thread, so the window's own loop stays live
// while a long command runs. Answers are handed to a callback on the worker
// thread; the window marshals them to its loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "commands/command.h"

namespace vt {

class CommandWorker {
 public:
  using Done = std::function<void(CommandAnswer)>;

  // `state` may be set later (set_state) when the worker starts before the
  // start-up hook finished; calls wait until then.
  CommandWorker(const CommandRegistry& registry, AppState* state = nullptr);
  // Finishes the running call, drops the queued ones and joins the thread.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void set_state(AppState* state);
  // Queues the call; its state is the worker's. `done` runs exactly once.
  void submit(Invocation call, Done done);

 private:
  void loop();

  const CommandRegistry& registry_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<Invocation, Done>> queue_;
  AppState* state_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vt
