#include "commands/command.h"

#include <algorithm>

#include "shared/json_text.h"
#include "shared/storage_cause.h"
#include "shared/store_write_gate.h"

namespace vt {

bool CommandRegistry::add(std::string_view name, CommandHandler handler) {
  return add_entry(name, std::move(handler), std::nullopt);
}

bool CommandRegistry::add(std::string_view name, GuardedCommand command) {
  return add_entry(name, std::move(command.handler), command.requirement);
}

bool CommandRegistry::add_entry(std::string_view name, CommandHandler handler, std::optional<Requirement> requirement) {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength || !handler) return false;
  if (find(name) != nullptr) return false;
  by_length_[name.size()].push_back(Entry{std::string(name), std::move(handler), requirement});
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

std::vector<ListedCommand> CommandRegistry::listing() const {
  std::vector<ListedCommand> out;
  for (const auto& group : by_length_) {
    for (const auto& entry : group) out.push_back(ListedCommand{entry.name, entry.requirement});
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
    // A command that met the write gate of a prepared restore is answered
    // with the gate's sentence, whatever it made of the refused statement.
    (void)take_refused_store_write();
    (void)take_storage_cause();
    auto answer = (*handler)(call);
    const StorageCause cause = take_storage_cause();
    if (take_refused_store_write()) return CommandAnswer(std::unexpected(Json(kRestorePreparedText)));
    // The engine's own English never reaches the user: a failure that
    // carries it is answered with the German sentence of its cause.
    if (!answer && answer.error().is_string()) {
      if (auto sentence = storage_failure_sentence(answer.error().get_ref<const std::string&>(), cause))
        return CommandAnswer(std::unexpected(Json(std::move(*sentence))));
    }
    return answer;
  } catch (...) {
    return CommandAnswer(std::unexpected(Json(kCommandAbortedText)));
  }
}

CommandAnswer not_found_answer(std::string_view name) {
  // The name is quoted from the request: a long one is cut, not echoed whole.
  constexpr std::size_t kQuotedBytes = 128;
  std::size_t cut = std::min(name.size(), kQuotedBytes);
  // Never in the middle of a UTF-8 sequence.
  while (cut < name.size() && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  std::string quoted(name.substr(0, cut));
  return std::unexpected(Json("Command " + quoted + " not found"));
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

namespace {

// Byte results (receipts of up to 25 MiB) travel as binary values and are
// written straight as an array of integers, without one node per byte.
void append_bytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
  out.reserve(out.size() + bytes.size() * 4 + 2);
  out.push_back('[');
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(',');
    unsigned v = bytes[i];
    int n = 0;
    if (v >= 100) digits[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) digits[n++] = static_cast<char>('0' + (v / 10) % 10);
    digits[n++] = static_cast<char>('0' + v % 10);
    out.append(digits, static_cast<std::size_t>(n));
  }
  out.push_back(']');
}

// A string as the library writes it; invalid UTF-8 is left to the library,
// whose error describes it.
void append_string(std::string& out, const std::string& s) {
  if (!json_text::append_string(out, s)) out += Json(s).dump();  // throws the writer's description
}

// The written text in order: what was written around pre-written text, and
// views of the pre-written text where the value holds it.
using Segments = std::vector<std::variant<std::string, std::string_view>>;

bool pre_written(const Json& value, std::uint64_t subtype) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == subtype;
}

void append_pre_written(std::string& out, std::string_view bytes, Segments* segments) {
  if (segments == nullptr) {
    out.append(bytes);
    return;
  }
  if (!out.empty()) segments->emplace_back(std::exchange(out, std::string()));
  segments->emplace_back(bytes);
}

void append_value(std::string& out, const Json& value, Segments* segments) {
  switch (value.type()) {
    case Json::value_t::binary:
      if (pre_written(value, kPreWrittenJsonSubtype)) {
        const auto& text = value.get_binary();
        append_pre_written(out, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), segments);
      } else {
        append_bytes(out, value.get_binary());
      }
      return;
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, key);
        out.push_back(':');
        append_value(out, member, segments);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      const auto& elements = value.get_ref<const Json::array_t&>();
      if (!elements.empty() && pre_written(elements.front(), kPreWrittenPieceSubtype)) {
        for (auto piece = std::next(elements.begin()); piece != elements.end(); ++piece)
          append_pre_written(out, piece->get_ref<const std::string&>(), segments);
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& element : value.get_ref<const Json::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, element, segments);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      json_text::append_integer(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      json_text::append_unsigned(out, value.get<std::uint64_t>());
      return;
    default:
      out += value.dump();
  }
}

}  // namespace

Json pre_written_json(std::string text) {
  return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kPreWrittenJsonSubtype);
}

std::expected<std::string, std::string> write_json(const Json& value) {
  try {
    std::string out;
    append_value(out, value, nullptr);
    return out;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<std::size_t, std::string> write_json_in_pieces(const Json& value,
                                                             const std::function<void(std::string_view)>& put) {
  Segments segments;
  try {
    std::string out;
    append_value(out, value, &segments);
    if (!out.empty()) segments.emplace_back(std::move(out));
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  std::size_t bytes = 0;
  for (const auto& segment : segments) {
    const std::string_view piece =
        std::visit([](const auto& s) { return std::string_view(s); }, segment);
    bytes += piece.size();
    put(piece);
  }
  return bytes;
}

}  // namespace vt
