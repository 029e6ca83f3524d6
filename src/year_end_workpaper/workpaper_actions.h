// The three item actions of a workpaper: turning a judged item into a
// journal draft, discarding that draft while it is unposted, and adding a
// note. Each reads the stored workpaper, checks the revision the user acted
// on, writes its journal rows (for drafts) and the next revision in one
// transaction, and answers with the fresh view.
#pragma once

#include <cstdint>
#include <string>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {

// The crash points of the two actions that write journal rows, just before
// their COMMIT.
inline constexpr const char* kWorkpaperDraftCrashPoint = "year-end-workpaper-draft-before-commit";
inline constexpr const char* kWorkpaperDiscardCrashPoint = "year-end-workpaper-discard-before-commit";

// On an item that already has a link: the unchanged view, whatever the
// expected revision (a repeated "draft" is harmless).
Outcome<YearEndWorkpaperView> draft_workpaper_item_entry(sql::Connection& db, const AccessContext& access,
                                                         const std::string& fiscal_year_id,
                                                         std::int64_t expected_revision, const std::string& item_id);

// Any item, whatever its decision or link; the note is stored trimmed.
Outcome<YearEndWorkpaperView> add_workpaper_note(sql::Connection& db, const AccessContext& access,
                                                 const std::string& fiscal_year_id, std::int64_t expected_revision,
                                                 const std::string& item_id, const std::string& note);

// Only an unposted draft without receipts. Its rows and journal audit events
// go; the fiscal year's audit trail keeps a snapshot of the entry.
Outcome<YearEndWorkpaperView> discard_workpaper_item_draft(sql::Connection& db, const AccessContext& access,
                                                           const std::string& fiscal_year_id,
                                                           std::int64_t expected_revision, const std::string& item_id);

// Receipt rows of the entry, whatever their storage status.
Outcome<std::int64_t> count_journal_entry_attachments(sql::Connection& db, const std::string& tenant_id,
                                                      const std::string& entry_id);

}  // namespace vt
