// Money is int64 minor units (hundredths of CHF). Every sum is checked: an
// overflow is an error the caller reports, never a wrapped amount.
#pragma once

#include <cstdint>
#include <optional>

namespace vt {

inline std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<std::int64_t> checked_neg(std::int64_t a) { return checked_sub(0, a); }

// Sum of a range of amounts, or nullopt on overflow.
template <class Range>
std::optional<std::int64_t> checked_sum(const Range& values) {
  std::int64_t total = 0;
  for (std::int64_t v : values) {
    auto next = checked_add(total, v);
    if (!next) return std::nullopt;
    total = *next;
  }
  return total;
}

}  // namespace vt
