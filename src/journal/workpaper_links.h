// Whether a journal draft belongs to the year-end work list: its id is a
// value of the `links` of a stored workpaper of the tenant (any fiscal year).
#pragma once

#include <expected>
#include <string>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::journal {

// The store error's text, or the workpaper reader's text for a body that is
// not a stored workpaper.
Outcome<bool> workpaper_links_draft(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id);

}  // namespace vt::journal
