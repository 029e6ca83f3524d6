#include "commands/command.h"

namespace vt {

bool CommandRegistry::add(std::string_view name, CommandHandler handler) {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength || !handler) return false;
  if (find(name) != nullptr) return false;
  by_length_[name.size()].push_back(Entry{std::string(name), std::move(handler)});
  return true;
}

const CommandHandler* CommandRegistry::find(std::string_view name) const {
  // A name outside the range is refused without any comparison.
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return nullptr;
  for (const auto& entry : by_length_[name.size()]) {
    if (entry.name == name) return &entry.handler;
  }
  return nullptr;
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& group : by_length_) {
    for (const auto& entry : group) out.push_back(entry.name);
  }
  return out;
}

std::size_t CommandRegistry::size() const {
  std::size_t n = 0;
  for (const auto& group : by_length_) n += group.size();
  return n;
}

std::optional<CommandAnswer> dispatch_command(const CommandRegistry& registry, const Invocation& call) {
  const CommandHandler* handler = registry.find(call.command);
  if (handler == nullptr) return std::nullopt;
  // Nothing thrown inside a command leaves the dispatcher: the call is
  // answered either way.
  try {
    return (*handler)(call);
  } catch (...) {
    return CommandAnswer(std::unexpected(Json(kCommandAbortedText)));
  }
}

CommandAnswer not_found_answer(std::string_view name) {
  return std::unexpected(Json("Command " + std::string(name) + " not found"));
}

CommandAnswer dispatch_or_reject(const CommandRegistry& registry, const Invocation& call) {
  if (auto answer = dispatch_command(registry, call)) return std::move(*answer);
  return not_found_answer(call.command);
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  std::string out = "invalid args `";
  out.append(key);
  out += "` for command `";
  out.append(command);
  out += "`: ";
  out.append(detail);
  return out;
}

std::string state_not_managed_text(std::string_view command) {
  return "state not managed for field `state` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

std::expected<const json::Value*, std::string> argument_value(const Invocation& call, std::string_view key) {
  if (!call.payload) {
    return std::unexpected(invalid_args_text(
        key, call.command,
        "command " + call.command + " expected a value for key " + std::string(key) +
            " but the IPC call used a bytes payload"));
  }
  if (call.payload->count(key) > 1) return std::unexpected(invalid_args_text(key, call.command, decode::duplicate_field(key)));
  const json::Value* value = call.payload->find(key);
  if (value == nullptr) {
    return std::unexpected(invalid_args_text(
        key, call.command, "command " + call.command + " missing required key " + std::string(key)));
  }
  return value;
}

std::expected<AppState*, std::string> read_state(const Invocation& call) {
  if (call.state == nullptr) return std::unexpected(state_not_managed_text(call.command));
  return call.state;
}

std::expected<std::string, std::string> write_json(const Json& value) {
  try {
    return value.dump();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace vt
