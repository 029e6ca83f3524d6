// The workpaper's three commands: `get_local_year_end_workpaper` (the view),
// `save_local_year_end_workpaper` (the whole input under its revision) and
// `apply_local_year_end_workpaper_action` ("draft", "note", "discard"). Each
// runs under the year-end requirement (the tenant's administrator with read
// and close) and answers with the view in its compact form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command.h"
#include "shared/decode.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {

// `input` is read as the stored form reads it, without links and notes:
// those change only through the item actions.
struct SaveYearEndWorkpaperCommand {
  std::string fiscal_year_id;
  std::int64_t expected_revision = 0;
  WorkpaperInput input;

  static constexpr auto decoding() {
    using decode::field;
    using S = SaveYearEndWorkpaperCommand;
    return decode::record<S>("SaveYearEndWorkpaperCommand", decode::UnknownKeys::Reject,
                             field("fiscalYearId", &S::fiscal_year_id),
                             field("expectedRevision", &S::expected_revision), field("input", &S::input));
  }
};

struct YearEndWorkpaperActionCommand {
  std::string fiscal_year_id;
  std::int64_t expected_revision = 0;
  std::string item_id;
  std::string action;  // "draft", "note", "discard", compared byte for byte
  std::optional<std::string> note;  // may be left out of the object form

  static constexpr auto decoding() {
    using decode::field;
    using A = YearEndWorkpaperActionCommand;
    return decode::record<A>("YearEndWorkpaperActionCommand", decode::UnknownKeys::Reject,
                             field("fiscalYearId", &A::fiscal_year_id),
                             field("expectedRevision", &A::expected_revision), field("itemId", &A::item_id),
                             field("action", &A::action), field("note", &A::note));
  }
};

void register_year_end_workpaper_commands(CommandRegistry& registry);

}  // namespace vt
