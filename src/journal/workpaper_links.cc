#include "journal/workpaper_links.h"

#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/json_strict.h"

namespace vt::journal {
namespace {

// The `links` of one stored body: an object of texts. The other keys of the
// workpaper are not looked at here.
Outcome<bool> body_links(const std::string& body, const std::string& entry_id) {
  auto parsed = json::parse(body);
  if (!parsed) return std::unexpected(json_error_text(parsed.error()));
  const auto* object = parsed->object();
  if (!object) return std::unexpected(decode::invalid_type(*parsed, "struct StoredWorkpaper"));
  if (auto dup = json::first_duplicate_key(*parsed)) return std::unexpected(decode::duplicate_field(*dup));
  const json::Value* links = object->find("links");
  if (!links) return std::unexpected(decode::missing_field("links"));
  const auto* map = links->object();
  if (!map) return std::unexpected(decode::invalid_type(*links, "a map"));
  bool found = false;
  for (const auto& member : map->members) {
    const auto* id = member.value.string();
    if (!id) return std::unexpected(decode::invalid_type(member.value, "a string"));
    if (*id == entry_id) found = true;
  }
  return found;
}

}  // namespace

Outcome<bool> workpaper_links_draft(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id) {
  auto st = db.prepare("SELECT body FROM local_year_end_workpapers WHERE tenant_id=?1");
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id);
  bool linked = false;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) break;
    auto body = sql::text_column(*st, 0);
    if (!body) return std::unexpected(body.error());
    auto r = body_links(*body, entry_id);
    if (!r) return r;
    linked = linked || *r;
  }
  return linked;
}

}  // namespace vt::journal
