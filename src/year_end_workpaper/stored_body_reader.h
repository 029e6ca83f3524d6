// The one-pass reader behind parse_stored_workpaper (workpaper_records.h).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "year_end_workpaper/workpaper_records.h"

namespace vt {

struct StoredBody {
  StoredWorkpaper stored;
  // The bytes of the body's `input` when they are exactly its compact form
  // (a view into the body read), else empty.
  std::string_view canonical_input;
};

std::expected<StoredBody, std::string> read_stored_workpaper_body(std::string_view body);

}  // namespace vt
