#include "main/command_worker.h"

namespace vt {

CommandWorker::CommandWorker(const CommandRegistry& registry, AppState* state)
    : registry_(registry), state_(state), thread_([this] { loop(); }) {}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CommandWorker::set_state(AppState* state) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
  }
  wake_.notify_all();
}

void CommandWorker::submit(Invocation call, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(std::move(call), std::move(done));
  }
  wake_.notify_all();
}

void CommandWorker::loop() {
  while (true) {
    std::pair<Invocation, Done> item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // No call is served before the state is registered.
      wake_.wait(lock, [this] { return stopping_ || (!queue_.empty() && state_ != nullptr); });
      if (stopping_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
      item.first.state = state_;
    }
    CommandAnswer answer = dispatch_or_reject(registry_, item.first);
    if (item.second) item.second(std::move(answer));
  }
}

}  // namespace vt
