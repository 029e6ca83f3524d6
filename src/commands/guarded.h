// One part of the application state behind its own lock. A lock whose holder
// ended abnormally (an exception left the command body while the lock was
// held) is poisoned for the rest of the run: every later attempt to take it
// fails with the part's own German text, so no command works on a state that
// a failed body may have left half-changed.
#pragma once

#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace vt {

template <class T>
class Guarded;

template <class T>
class Locked {
 public:
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  Locked(Locked&& o) noexcept
      : owner_(std::exchange(o.owner_, nullptr)), lock_(std::move(o.lock_)), exceptions_(o.exceptions_) {}
  Locked& operator=(Locked&&) = delete;
  ~Locked() {
    if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->poison_while_locked();
  }

  T& operator*() const { return owner_->value_; }
  T* operator->() const { return &owner_->value_; }
  T& get() const { return owner_->value_; }

 private:
  friend class Guarded<T>;
  Locked(Guarded<T>& owner, std::unique_lock<std::mutex> lock)
      : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

  Guarded<T>* owner_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

template <class T>
class Guarded {
 public:
  // `on_poison` runs under the lock when it becomes poisoned (the store part
  // rolls back a transaction left open).
  Guarded(T value, std::string_view poisoned_text, std::function<void(T&)> on_poison = {})
      : value_(std::move(value)), poisoned_text_(poisoned_text), on_poison_(std::move(on_poison)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The part, locked until the result is dropped; the poisoned text when a
  // holder ended abnormally before.
  std::expected<Locked<T>, std::string> lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (poisoned_) return std::unexpected(poisoned_text_);
    return Locked<T>(*this, std::move(lock));
  }

  bool poisoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }
  const std::string& poisoned_text() const { return poisoned_text_; }

 private:
  friend class Locked<T>;
  void poison_while_locked() noexcept {
    poisoned_ = true;
    if (on_poison_) {
      try {
        on_poison_(value_);
      } catch (...) {
      }
    }
  }

  mutable std::mutex mutex_;
  T value_;
  bool poisoned_ = false;
  std::string poisoned_text_;
  std::function<void(T&)> on_poison_;
};

}  // namespace vt
