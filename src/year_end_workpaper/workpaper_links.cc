#include "year_end_workpaper/workpaper_links.h"

#include "journal/entry_providers.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {

Outcome<bool> stored_workpaper_links_draft(sql::Connection& db, const std::string& tenant_id,
                                           const std::string& entry_id) {
  auto st = db.prepare("SELECT body FROM local_year_end_workpapers WHERE tenant_id=?1");
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id);
  bool linked = false;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) break;
    auto body = sql::text_view_column(*st, 0);
    if (!body) return std::unexpected(body.error());
    // The workpaper's own reader: a body it refuses refuses the update with
    // the reader's text.
    auto stored = parse_stored_workpaper(*body);
    if (!stored) return std::unexpected(Failure::refused(stored.error()));
    for (const auto& [item_id, linked_entry] : stored->links) linked = linked || linked_entry == entry_id;
  }
  return linked;
}

void register_workpaper_draft_links() { journal::register_workpaper_draft_reader(stored_workpaper_links_draft); }

}  // namespace vt
