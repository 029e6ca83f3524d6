// An application handle for the receipt export commands: it answers the save
// dialog with a prepared path and notes whether the store lock was free
// while the dialog was open (it takes the lock and releases it again). And
// the fixture of the receipt command tests, which run the commands through
// the command harness with that handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "commands/command.h"
#include "fixtures/command_harness.h"
#include "fixtures/temp_home.h"
#include "shared/app_handle.h"
#include "shared/bytes.h"

namespace vt::attachments::testing {

class FakeApp final : public AppHandle {
 public:
  explicit FakeApp(AppState* state) : state_(state) {}
  void emit(std::string_view, const nlohmann::ordered_json&) override {}
  FileDialogResult file_dialog(const FileDialogRequest& request) override {
    ++dialogs;
    last = request;
    lock_was_free = state_->store.lock().has_value();
    return answer ? FileDialogResult::chosen(*answer) : FileDialogResult::cancelled();
  }
  bool open_url(std::string_view) override { return false; }

  std::optional<std::filesystem::path> answer;
  int dialogs = 0;
  bool lock_was_free = false;
  FileDialogRequest last;

 private:
  AppState* state_;
};

class ReceiptCommandsTest : public ::testing::Test {
 protected:
  // Serves the commands `register_commands` adds on `store`.
  void start(LocalStore store, void (*register_commands)(CommandRegistry&)) {
    register_commands(registry_);
    harness_.emplace(std::move(store), registry_);
    app_ = std::make_unique<FakeApp>(&harness_->state());
    harness_->set_app(app_.get());
  }
  std::string run(const std::string& name, const std::string& args) { return harness_->run(name, args); }
  std::int64_t count(const std::string& sql) { return harness_->count(sql); }
  // The bytes as the JSON array a request carries.
  static std::string bytes_json(const Bytes& b) {
    std::string out = "[";
    for (std::size_t i = 0; i < b.size(); ++i) out += (i ? "," : "") + std::to_string(b[i]);
    return out + "]";
  }

  vt::testing::TempHome home_;
  CommandRegistry registry_;
  std::optional<vt::testing::CommandHarness> harness_;
  std::unique_ptr<FakeApp> app_;
  const Bytes pdf_ = {'%', 'P', 'D', 'F', '-', '1', '.', '7', 10, 0, 255};
};

}  // namespace vt::attachments::testing
