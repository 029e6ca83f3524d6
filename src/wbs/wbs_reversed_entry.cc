#include "wbs/wbs_reversed_entry.h"

#include "journal/entry_providers.h"

namespace vt {

Outcome<void> release_wbs_records_of_reversed_entry(sql::Connection& db, const AccessContext& access,
                                                   const std::string& entry_id, const std::string& counter_id,
                                                   const std::string& stamp) {
  if (auto r = sql::execute(db,
                            "UPDATE local_wbs_payments SET reversal_payment_id = ?3 "
                            "WHERE tenant_id = ?1 AND reversal_payment_id IS NULL AND payment_id IN ("
                            "SELECT source_reference FROM local_journal_source_references "
                            "WHERE tenant_id = ?1 AND entry_id = ?2 AND source_kind = 'wbs_sales_payment')",
                            access.tenant_id, entry_id, counter_id);
      !r)
    return std::unexpected(r.error());
  if (auto r = sql::execute(db,
                            "UPDATE local_wbs_sales_documents SET lifecycle_status = 'booking_draft', posted_at = NULL, "
                            "reversed_at = ?3, updated_by = ?4, updated_at = ?3 "
                            "WHERE tenant_id = ?1 AND lifecycle_status = 'posted' AND sales_document_id IN ("
                            "SELECT source_reference FROM local_journal_source_references "
                            "WHERE tenant_id = ?1 AND entry_id = ?2 AND source_kind = 'wbs_sales_document')",
                            access.tenant_id, entry_id, stamp, access.user_id);
      !r)
    return std::unexpected(r.error());
  if (auto r = sql::execute(db,
                            "UPDATE local_wbs_revenue_drafts SET draft_status = 'draft', updated_by = ?4, "
                            "updated_at = ?3 "
                            "WHERE tenant_id = ?1 AND draft_status = 'posted' AND sales_document_id IN ("
                            "SELECT source_reference FROM local_journal_source_references "
                            "WHERE tenant_id = ?1 AND entry_id = ?2 AND source_kind = 'wbs_sales_document')",
                            access.tenant_id, entry_id, stamp, access.user_id);
      !r)
    return std::unexpected(r.error());
  // An open payment draft of an invoice put back can never be booked (a
  // payment is booked only on a posted invoice) and no screen offers it
  // while the invoice waits as a draft: it is given up with the invoice, so
  // it neither reserves the invoice's amount nor holds up the year's close.
  if (auto r = sql::execute(db,
                            "UPDATE local_wbs_payment_drafts SET draft_status = 'discarded', updated_by = ?4, "
                            "updated_at = ?3 "
                            "WHERE tenant_id = ?1 AND draft_status = 'draft' AND sales_document_id IN ("
                            "SELECT source_reference FROM local_journal_source_references "
                            "WHERE tenant_id = ?1 AND entry_id = ?2 AND source_kind = 'wbs_sales_document')",
                            access.tenant_id, entry_id, stamp, access.user_id);
      !r)
    return std::unexpected(r.error());
  return {};
}

void register_wbs_reversal_follower() {
  journal::register_reversal_follower({"wbs", release_wbs_records_of_reversed_entry});
}

}  // namespace vt
