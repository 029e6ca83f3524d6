// An application handle for the receipt export commands: it answers the save
// dialog with a prepared path and notes whether the store lock was free
// while the dialog was open (it takes the lock and releases it again).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "shared/app_handle.h"
#include "commands/app_state.h"

namespace vt::attachments::testing {

class FakeApp final : public AppHandle {
 public:
  explicit FakeApp(AppState* state) : state_(state) {}
  void emit(std::string_view, const nlohmann::ordered_json&) override {}
  std::optional<std::filesystem::path> file_dialog(const FileDialogRequest& request) override {
    ++dialogs;
    last = request;
    lock_was_free = state_->store.lock().has_value();
    return answer;
  }
  bool open_url(std::string_view) override { return false; }

  std::optional<std::filesystem::path> answer;
  int dialogs = 0;
  bool lock_was_free = false;
  FileDialogRequest last;

 private:
  AppState* state_;
};

}  // namespace vt::attachments::testing
