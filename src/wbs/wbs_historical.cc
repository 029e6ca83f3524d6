#include "wbs/wbs_historical.h"

#include <string>

#include "database/fiscal_year_row.h"
#include "shared/time.h"
#include "wbs/wbs_observations.h"
#include "wbs/wbs_types.h"

namespace vt {

std::expected<void, AccountingError> set_wbs_document_historical(sql::Connection& db, const AccessContext& access,
                                                                 std::string_view document_id, bool historical) {
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return std::unexpected(allowed.error());
  const std::string id(wbs_trim(document_id));
  if (id.empty()) return std::unexpected(AccountingError::InvalidDoubleEntry);
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto type = sql::query_text(db, wbs_current_revision_select("r.document_type"), access.tenant_id, id);
  if (!type) return std::unexpected(AccountingError::CrossTenantReference);
  if (!is_wbs_invoice_type(*type)) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto changed =
      historical
          ? sql::execute(db,
                         "INSERT INTO local_wbs_document_local_statuses (tenant_id, wbs_document_id, local_status, "
                         "changed_by, changed_at) VALUES (?1, ?2, 'historical', ?3, ?4) "
                         "ON CONFLICT (tenant_id, wbs_document_id) DO UPDATE SET local_status = excluded.local_status, "
                         "changed_by = excluded.changed_by, changed_at = excluded.changed_at",
                         access.tenant_id, id, access.user_id, now)
          : sql::execute(db, "DELETE FROM local_wbs_document_local_statuses WHERE tenant_id = ?1 AND wbs_document_id = ?2",
                         access.tenant_id, id);
  if (!changed) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!insert_wbs_audit_event(db, access.tenant_id, access.user_id,
                              historical ? "wbs_document_marked_historical" : "wbs_document_reactivated",
                              historical ? R"({"local_status":"historical"})" : R"({"local_status":"active"})", now)) {
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  if (!tx->commit()) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return {};
}

std::expected<std::int64_t, AccountingError> mark_wbs_invoices_historical(sql::Connection& db,
                                                                          const AccessContext& access) {
  if (auto allowed = check_accounting_permission(access, "book"); !allowed) return std::unexpected(allowed.error());
  auto year = load_active_fiscal_year(db, access.tenant_id);
  if (!year || !*year || (*year)->status != "open") return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  const std::string starts_on = (*year)->starts_on;
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(AccountingError::InvalidDoubleEntry);
  // Each id once (after a company change two current rows may share it), and
  // only a real day written YYYY-MM-DD: other texts sort below the year's
  // start as text without being earlier.
  auto marked = sql::execute(
      db,
      "INSERT INTO local_wbs_document_local_statuses (tenant_id, wbs_document_id, local_status, changed_by, changed_at) "
      "SELECT DISTINCT r.tenant_id, r.wbs_document_id, 'historical', ?2, ?3 FROM local_wbs_document_revisions r "
      "WHERE r.tenant_id = ?1 AND r.is_current = 1 AND upper(r.document_type) IN ('D', 'INVOICE') "
      "AND r.document_date IS NOT NULL AND r.document_date < ?4 "
      "AND r.document_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' "
      "AND date(julianday(r.document_date)) IS r.document_date "
      "AND NOT EXISTS (SELECT 1 FROM local_wbs_document_local_statuses s "
      "WHERE s.tenant_id = r.tenant_id AND s.wbs_document_id = r.wbs_document_id)",
      access.tenant_id, access.user_id, now, starts_on);
  if (!marked) return std::unexpected(AccountingError::InvalidDoubleEntry);
  const std::int64_t count = *marked;
  if (!insert_wbs_audit_event(db, access.tenant_id, access.user_id, "wbs_documents_marked_historical",
                              "{\"marked_count\":" + std::to_string(count) + "}", now)) {
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  if (!tx->commit()) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return count;
}

}  // namespace vt
