// Reading a year's workpaper and the view every workpaper command answers
// with: each item's proposal and status, the accounts a draft may book on,
// and whether the workpaper is complete, as the close requires. Also the two
// permission guards and the fiscal-year lookup every workpaper operation
// starts with. Nothing here writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {

inline constexpr const char* kWorkpaperPermissionText =
    "Für diese Abschluss-Arbeitsliste fehlt die erforderliche Berechtigung.";
inline constexpr const char* kWorkpaperBookPermissionText =
    "Für den Buchungsentwurf ist die Berechtigung «Buchen» erforderlich.";
inline constexpr const char* kWorkpaperYearNotFoundText = "Geschäftsjahr wurde für diesen Mandanten nicht gefunden.";
inline constexpr const char* kWorkpaperYearLockedText = "Dieses Geschäftsjahr ist für Änderungen gesperrt.";
inline constexpr const char* kStoredWorkpaperInvalidText = "Der gespeicherte Arbeitsstand ist ungültig.";
inline constexpr const char* kLinkedEntryMissingText = "Die verknüpfte Buchung fehlt; bitte den Arbeitsstand prüfen.";
inline constexpr const char* kWorkpaperRevisionChangedText =
    "Der Arbeitsstand wurde inzwischen geändert. Bitte neu laden.";

// A year's stored row as read: the empty workpaper at revision 0 when none.
struct LoadedWorkpaper {
  StoredWorkpaper stored;
  std::int64_t revision = 0;
  std::string updated_at;
  // The stored bytes of `stored.input` when they are its compact form.
  std::string input_json;
};

// The literal permission texts "read" and "close" (neither implied by another).
Outcome<void> check_workpaper_close_permission(const AccessContext& access);
// The same, then the literal "book": what a booking draft needs.
Outcome<void> check_workpaper_permission(const AccessContext& access);

// The tenant's year with exactly this id (after the close permission); with
// `require_open` it must be "open".
Outcome<TenantFiscalYear> resolve_workpaper_fiscal_year(sql::Connection& db, const AccessContext& access,
                                                        const std::string& fiscal_year_id, bool require_open);

Outcome<LoadedWorkpaper> load_stored_workpaper(sql::Connection& db, const std::string& tenant_id,
                                               const std::string& fiscal_year_id);

// The statuses of every linked entry of the tenant, by entry id, read at
// once; an entry that does not exist has none.
Outcome<std::unordered_map<std::string, std::string>> linked_entry_statuses(sql::Connection& db,
                                                                            const std::string& tenant_id,
                                                                            const WorkpaperLinks& links);

Outcome<YearEndWorkpaperView> load_year_end_workpaper_view(sql::Connection& db, const AccessContext& access,
                                                           const std::string& fiscal_year_id);

}  // namespace vt
