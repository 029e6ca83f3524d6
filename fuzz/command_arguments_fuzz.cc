// Command-argument decoding through the dispatcher, as the wrappers do it,
// for every registered command. Input: a command name, a newline, then the
// arguments object. Beyond not crashing: a refusal is one of the decoder's
// English texts, and accepted arguments, written back, decode again to the
// same record (a second write gives the same JSON).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "main/app.h"
#include "shared/json_strict.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

vt::CommandAnswer run(std::string_view name, vt::json::Object payload) {
  vt::Invocation call;
  call.command = std::string(name);
  call.payload = std::move(payload);
  call.arguments_only = true;
  return vt::dispatch_or_reject(vt::command_registry(), call);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const auto name = input.substr(0, newline);
  if (vt::command_registry().find(name) == nullptr) return 0;

  auto parsed = vt::json::parse(input.substr(newline + 1));
  if (!parsed || !parsed->is_object()) return 0;

  auto first = run(name, *parsed->object());
  if (!first) {
    const auto* text = first.error().get_ptr<const std::string*>();
    if (text == nullptr || text->rfind("invalid args `", 0) != 0) fail();
    return 0;
  }
  if (first->is_null()) return 0;  // arguments without an encoding
  if (!first->is_object()) fail();

  const auto written = vt::write_json(*first);
  if (!written) fail();
  auto reread = vt::json::parse(*written);
  if (!reread || !reread->is_object()) fail();
  auto second = run(name, *reread->object());
  if (!second) fail();
  if (vt::write_json(*second) != written) fail();
  return 0;
}
