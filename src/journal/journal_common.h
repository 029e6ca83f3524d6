// Small rules shared by the journal's manual operations.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "authorization/access.h"
#include "chart_catalog_data/text_rules.h"

namespace vt::journal {

// The journal's writers test the book code alone: review does not stand in for it.
inline bool may_book(const WorkspaceAccess& access) {
  return std::ranges::find(access.accounting_permissions, kPermissionCodeBook) != access.accounting_permissions.end();
}

inline std::string trimmed(const std::string& text) { return std::string(chart::trim_unicode_white_space(text)); }

// Optional texts are stored trimmed, and as NULL when nothing remains.
inline std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto t = chart::trim_unicode_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace vt::journal
