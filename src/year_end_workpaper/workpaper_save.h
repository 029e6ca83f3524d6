// Saving a year's whole workpaper input under optimistic revision control,
// and `store_workpaper_revision`, the one writer of local_year_end_workpapers
// (the item actions write through it too). Items linked to a journal entry
// are frozen: they must stay and may not change, except the decision of an
// item whose entry was reversed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {

// Exactly 2 MiB of compact JSON is still stored.
inline constexpr std::size_t kMaxWorkpaperBodyBytes = 2'097'152;
inline constexpr std::size_t kMaxWorkpaperItems = 1000;

Outcome<YearEndWorkpaperView> save_year_end_workpaper(sql::Connection& db, const AccessContext& access,
                                                      const std::string& fiscal_year_id,
                                                      std::int64_t expected_revision, WorkpaperInput input);

// Writes `stored` as revision expected + 1 (an INSERT of revision 1 when 0 is
// expected, else an UPDATE guarded by the expected revision) and one
// fiscal-year audit event with `action` and "revision=<new>", inside the
// caller's open transaction, which the caller commits or rolls back.
Outcome<void> store_workpaper_revision(sql::Connection& db, const sql::Transaction& open, const AccessContext& access,
                                       const std::string& fiscal_year_id, std::int64_t expected_revision,
                                       const StoredWorkpaper& stored, std::string_view action);

// The first item with this id, or nullptr.
const WorkItemInput* find_work_item(const std::vector<WorkItemInput>& items, std::string_view id);

}  // namespace vt
