// The proposed amount of a workpaper item: pure computation, no store and
// no clock. Four methods (fixed, linear over the useful life, a percentage
// of a base, down to a target book value), each capped at the book value
// above the residual value, with a German one-line formula and the key of
// everything the proposal was computed from. An item accepts a proposal by
// storing its key; a change of any input, of the item's kind or of the
// fiscal year's month count changes the key and the acceptance lapses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {

// The largest value a calculation reads (2^53 - 1): what the web interface
// carries exactly.
inline constexpr std::int64_t kWorkpaperMaxValue = 9'007'199'254'740'991;

// The same inputs always give the same result; results are kept by the
// text of their key (bounded), as every read of a workpaper recomputes them.
Outcome<WorkpaperCalculation> calculate_workpaper_item(const CalculationInput& input, std::string_view kind,
                                                       std::int64_t fiscal_year_months);

// The calendar months the year touches, both ends included; the days play
// no part. A stored date that is not a real day: the fiscal years' own
// "Das Geschäftsjahr ist ungültig.".
Outcome<std::int64_t> fiscal_year_month_count(const TenantFiscalYear& year);

// Whether the item accepts exactly this calculation: its key, a non-zero
// target amount, a confirmed amount above zero and within the limit, and
// either the proposal itself or a reason for the difference.
bool is_calculation_accepted(const WorkItemInput& item, const WorkpaperCalculation& calculation);

// (numerator + floor(divisor / 2)) / divisor: an exact half rounds up.
Outcome<std::int64_t> divide_rounding_half_up(__int128 numerator, __int128 divisor);

// Present and within 0 .. kWorkpaperMaxValue, else "<label>: Bitte einen
// gültigen, nicht negativen Wert eingeben.".
Outcome<std::int64_t> require_non_negative_value(const std::optional<std::int64_t>& value, std::string_view label);

// sha256_hex of [<the input's compact JSON>,<kind as a JSON string>,<months>].
std::string calculation_key(const CalculationInput& input, std::string_view kind, std::int64_t fiscal_year_months);

}  // namespace vt
