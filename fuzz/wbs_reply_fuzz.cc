// The readers of what the WBS service answers: the reply reader, the token
// rules of the login replies, the list page reader, the detail value, the
// normalisation of a detail and the trace summaries. Beyond not crashing: a
// value the reader accepts is nested no deeper than the cap and survives a
// write/read round trip unchanged; a token, when one is taken, holds a
// non-white character; a list page never has more ids than its total; a
// normalised document is valid, carries no sensitive member name, and its
// hash is that of its stored text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/bytes.h"
#include "shared/json_strict.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_fetch.h"
#include "wbs/wbs_normalize.h"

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
  (void)vt::summarize_wbs_list_page(*reply);
  (void)vt::summarize_wbs_detail_reply(*reply);
  if (auto page = vt::read_wbs_list_page(*reply); page && page->ids.size() > page->total) fail();
  if (reply->is_object()) {
    auto document = vt::normalize_wbs_document(vt::wbs_detail_of_reply(*reply), "17", {});
    if (document) {
      const auto& r = document->revision;
      if (!vt::validate_wbs_document_revision(r)) fail();
      if (r.content_sha256 != vt::sha256_hex(r.sanitized_detail_json)) fail();
      auto stored = vt::parse_wbs_reply(r.sanitized_detail_json);
      if (!stored || vt::contains_sensitive_wbs_key(*stored)) fail();
    }
  }
  vt::wipe_wbs_json(*reply);
  return 0;
}
