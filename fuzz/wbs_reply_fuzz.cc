// The readers of what the WBS service answers: the reply reader and the
// token rules of the login replies. Beyond not crashing: a value the reader
// accepts is nested no deeper than the cap and survives a write/read round
// trip unchanged; a token, when one is taken, is a string of the reply that
// holds a non-white character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/json_strict.h"
#include "wbs/wbs_api.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

std::size_t depth(const nlohmann::json& v) {
  if (!v.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const auto& e : v) deepest = std::max(deepest, depth(e));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto reply = vt::parse_wbs_reply(body);
  if (!reply) return 0;
  if (depth(*reply) > vt::json::kMaxNesting) fail();
  const std::string text = reply->dump();
  auto again = vt::parse_wbs_reply(text);
  if (!again || *again != *reply) fail();
  for (const char* member : {"app_token", "token"}) {
    auto token = vt::extract_wbs_response_token(*reply, member);
    if (token && vt::is_wbs_blank(token->view())) fail();
  }
  vt::wipe_wbs_json(*reply);
  return 0;
}
