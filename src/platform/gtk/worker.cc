#include "platform/gtk/worker.h"

#include <future>

#include <glib.h>

namespace vt::gtk {

Worker::Worker() : thread_([this] { run(); }) {}

Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void Worker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Worker::stop_serving_main_loop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  while (!finished_.load()) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
}

void Worker::run() {
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag.store(true); }
  } done{finished_};
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

namespace {

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main(std::function<void()> job) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(job)),
                             delete_posted);
}

void run_on_main_and_wait(const std::function<void()>& job) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  post_to_main([&job, done] {
    job();
    done->set_value();
  });
  finished.wait();
}

}  // namespace vt::gtk
