// What the fiscal-year functions need to know about a chart version's
// stored template and the fixed role rules. Stand-ins for the chart
// subsystem's own services until that subsystem serves them; they read only
// and open no transaction.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "chart_catalog_data/chart_records.h"
#include "shared/sqlite.h"

namespace vt::fiscal {

inline constexpr const char* kAccountingMethodUnsupportedText =
    "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt.";
inline constexpr const char* kStoredChartInvalidText = "Die gespeicherte Kontenplanversion ist ungültig.";
inline constexpr const char* kMethodBoundToTemplateText =
    "Diese Buchhaltungsart ist an die gespeicherte Kontenplanvorlage gebunden. Ein Methodenwechsel erfordert eine "
    "gesonderte Konfiguration.";

// Exactly "accrual", "cash", "income_expense" or "cash_book" (no trimming,
// no case folding).
std::expected<void, std::string> validate_accounting_method(std::string_view method);

// The stored resolved chart of the tenant's chart version; nothing when the
// version carries no template. Errors: the SQLite text, or
// "Die gespeicherte Kontenplanversion ist ungültig." for an unreadable text.
std::expected<std::optional<chart::ResolvedChart>, std::string> load_resolved_chart(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view chart_version_id);

// When the year's chart context names a version with a stored template, the
// method must be that template's method byte for byte.
std::expected<void, std::string> ensure_method_matches_chart_template(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view fiscal_year_id,
                                                                      std::string_view method);

// Every default key requires the role of the same name; any other text
// (another spelling included) has none.
std::optional<std::string_view> required_role_for_default_key(std::string_view default_key);

}  // namespace vt::fiscal
