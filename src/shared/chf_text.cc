#include "shared/chf_text.h"

namespace vt {

std::string chf_amount_text(std::int64_t minor) {
  // The magnitude as unsigned, so the smallest value has one too.
  const bool negative = minor < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(minor + 1)) + 1u : static_cast<std::uint64_t>(minor);
  const std::string francs = std::to_string(magnitude / 100u);
  const std::uint64_t rappen = magnitude % 100u;
  std::string text;
  if (negative) text += '-';
  for (std::size_t i = 0; i < francs.size(); ++i) {
    if (i > 0 && (francs.size() - i) % 3 == 0) text += "\u2019";
    text += francs[i];
  }
  text += '.';
  text += static_cast<char>('0' + rappen / 10u);
  text += static_cast<char>('0' + rappen % 10u);
  return text;
}

std::string chf_text(std::int64_t minor) { return "CHF " + chf_amount_text(minor); }

}  // namespace vt
