#include "wbs/wbs_invoice_reversal.h"

#include "shared/accounting_error.h"
#include "journal/journal_arguments.h"

namespace vt {

Outcome<std::vector<std::string>> list_wbs_invoice_payment_entries(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view entry_id) {
  auto st = db.prepare(
      "SELECT e.id FROM local_accounting_journal_entries e "
      "WHERE e.tenant_id = ?1 AND e.status = 'posted' AND e.reversal_of_id IS NULL "
      "AND EXISTS (SELECT 1 FROM local_journal_source_references pl "
      "  JOIN local_wbs_payments p ON p.tenant_id = ?1 AND p.payment_id = pl.source_reference "
      "   AND p.reversal_payment_id IS NULL "
      "  JOIN local_journal_source_references il ON il.tenant_id = ?1 AND il.entry_id = ?2 "
      "   AND il.source_kind = 'wbs_sales_document' AND il.source_reference = p.sales_document_id "
      "  WHERE pl.tenant_id = ?1 AND pl.entry_id = e.id AND pl.source_kind = 'wbs_sales_payment') "
      "ORDER BY e.booked_on, e.created_at, e.id");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, entry_id);
  auto ids = sql::read_column<std::string>(*st);
  if (!ids) return std::unexpected(ids.error());
  return std::move(*ids);
}

}  // namespace vt
