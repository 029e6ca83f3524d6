// Whether a journal draft belongs to the year-end work list: its id is a
// value of the `links` of a stored workpaper of the tenant (any fiscal year).
// The journal asks through the reader registered here
// (journal/entry_providers.h).
#pragma once

#include <expected>
#include <string>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The store error's text, or the workpaper reader's text for a body that is
// not a stored workpaper.
Outcome<bool> stored_workpaper_links_draft(sql::Connection& db, const std::string& tenant_id,
                                           const std::string& entry_id);

// Registers stored_workpaper_links_draft as the journal's reader.
void register_workpaper_draft_links();

}  // namespace vt
