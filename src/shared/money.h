// Money is int64 minor units (hundredths of CHF). Every sum is checked: an
// overflow is an error the caller reports, never a wrapped amount.
#pragma once

#include <cstdint>
#include <optional>

namespace vt {

// The bound of every amount that enters the books (a command's input, a WBS
// peer's document, a restored backup): |amount| <= 10^15 minor units (ten
// trillion francs). The sums of a year of such amounts, and their
// differences, stay far inside int64, so a report or the year-end close never
// meets an overflow of amounts the store accepted.
inline constexpr std::int64_t kMaxAmountMinor = 1'000'000'000'000'000;

inline constexpr bool amount_within_bound(std::int64_t amount) {
  return amount >= -kMaxAmountMinor && amount <= kMaxAmountMinor;
}
// An amount that must be positive: 1 to the bound.
inline constexpr bool positive_amount(std::int64_t amount) { return amount >= 1 && amount <= kMaxAmountMinor; }
template <class... A>
inline constexpr bool amounts_within_bound(A... amounts) {
  return (amount_within_bound(amounts) && ...);
}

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
