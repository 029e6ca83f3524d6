// An amount of minor units as the user reads it in a sentence: "CHF", the
// francs grouped by three with U+2019 (as the de-CH interface groups them),
// a point and the two Rappen digits ("CHF 1’234.50", "CHF -0.05"). Exact for
// every int64 value.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

std::string chf_text(std::int64_t minor);

// The same without the "CHF " in front ("1’234.50").
std::string chf_amount_text(std::int64_t minor);

}  // namespace vt
