// Small rules shared by the journal's manual operations.
#pragma once

#include <optional>
#include <string>

#include "chart_catalog_data/text_rules.h"

namespace vt::journal {

inline std::string trimmed(const std::string& text) { return std::string(chart::trim_unicode_white_space(text)); }

// Optional texts are stored trimmed, and as NULL when nothing remains.
inline std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto t = chart::trim_unicode_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace vt::journal
