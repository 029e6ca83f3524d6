// One thread that runs jobs one at a time, in the order they were posted.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vt::gtk {

class Worker {
 public:
  Worker();
  ~Worker();  // finishes the running job, drops the queued ones, joins
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(std::function<void()> job);
  // Drops the queued jobs and waits for the running one while serving the
  // GTK main loop, so that a job waiting for the loop can finish. Call on
  // the main thread before the worker is destroyed.
  void stop_serving_main_loop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Runs `job` on the GTK main loop (from any thread).
void post_to_main(std::function<void()> job);

// Runs `job` on the GTK main loop and waits for it (never from the main thread).
void run_on_main_and_wait(const std::function<void()>& job);

}  // namespace vt::gtk
