#include "payments/payment_source_links.h"

namespace vt {
namespace {

// Over the whole tenant (?1) or narrowed to one source entry (?2); nothing
// from input ever enters the text.
#define VT_ALLOCATION_LINKS                                                                                  \
  "FROM local_journal_source_references source "                                                             \
  "JOIN local_payment_allocations allocation ON allocation.tenant_id = source.tenant_id "                   \
  "AND allocation.payment_allocation_id = source.source_reference AND allocation.voided_at IS NULL "         \
  "JOIN local_supplier_open_items item "                                                                     \
  "ON item.tenant_id = allocation.tenant_id AND item.open_item_id = allocation.open_item_id "
#define VT_ALLOCATION_WHERE(SCOPE) "WHERE source.tenant_id = ?1 AND source.source_kind = 'payment_allocation'" SCOPE

#define VT_PAYMENT_LINKS                                                                                     \
  "FROM local_journal_source_references source "                                                             \
  "JOIN local_payments payment "                                                                             \
  "ON payment.tenant_id = source.tenant_id AND payment.payment_id = source.source_reference "                \
  "JOIN local_payment_allocations allocation ON allocation.tenant_id = payment.tenant_id "                   \
  "AND allocation.payment_id = payment.payment_id AND allocation.voided_at IS NULL "                         \
  "JOIN local_supplier_open_items item "                                                                     \
  "ON item.tenant_id = allocation.tenant_id AND item.open_item_id = allocation.open_item_id "
#define VT_PAYMENT_WHERE(SCOPE) "WHERE source.tenant_id = ?1 AND source.source_kind = 'creditor_payment'" SCOPE

#define VT_DOCUMENT_AND_SUPPLIER                                                                             \
  "JOIN local_creditor_documents doc ON doc.tenant_id = item.tenant_id AND doc.document_id = item.document_id " \
  "LEFT JOIN local_contacts contact ON contact.tenant_id = doc.tenant_id AND contact.contact_id = doc.supplier_id "

// Allocation links (1) before payment links (2).
#define VT_DOCUMENT_ROWS(SCOPE)                                                                              \
  "SELECT source.entry_id AS entry_id, 1 AS branch, source.journal_source_reference_id AS link_id, "         \
  "doc.document_id AS doc_id, doc.invoice_number, contact.display_name "                                     \
  VT_ALLOCATION_LINKS VT_DOCUMENT_AND_SUPPLIER VT_ALLOCATION_WHERE(SCOPE)                                    \
  " UNION ALL "                                                                                              \
  "SELECT source.entry_id, 2, source.journal_source_reference_id, doc.document_id, doc.invoice_number, "     \
  "contact.display_name "                                                                                    \
  VT_PAYMENT_LINKS VT_DOCUMENT_AND_SUPPLIER VT_PAYMENT_WHERE(SCOPE)                                          \
  " ORDER BY entry_id, branch, link_id, doc_id"

#define VT_REACHED_DOCUMENTS(SCOPE)                                                                          \
  "SELECT source.entry_id, item.document_id " VT_ALLOCATION_LINKS VT_ALLOCATION_WHERE(SCOPE) " UNION "       \
  "SELECT source.entry_id, item.document_id " VT_PAYMENT_LINKS VT_PAYMENT_WHERE(SCOPE)

#define VT_ONE_SOURCE " AND source.entry_id = ?2"

constexpr const char* kDocumentRowsOfTenant = VT_DOCUMENT_ROWS("");
constexpr const char* kDocumentRowsOfEntry = VT_DOCUMENT_ROWS(VT_ONE_SOURCE);
constexpr const char* kReachedOfTenant = VT_REACHED_DOCUMENTS("");
constexpr const char* kReachedOfEntry = VT_REACHED_DOCUMENTS(VT_ONE_SOURCE);

struct DocumentRow {
  std::string entry_id;
  std::int64_t branch = 0;
  std::string link_id;
  std::string document_id;
  std::optional<std::string> invoice_number;
  std::optional<std::string> supplier_display_name;
  static constexpr auto columns() {
    return sql::columns(&DocumentRow::entry_id, &DocumentRow::branch, &DocumentRow::link_id,
                        &DocumentRow::document_id, &DocumentRow::invoice_number, &DocumentRow::supplier_display_name);
  }
};

struct ReachedRow {
  std::string entry_id;
  std::string document_id;
  static constexpr auto columns() { return sql::columns(&ReachedRow::entry_id, &ReachedRow::document_id); }
};

template <class Row, class Out, class Convert>
Outcome<std::vector<Out>> read(sql::Connection& db, const char* sql, const std::string& tenant_id,
                               const std::optional<std::string>& source_entry, Convert convert) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  if (source_entry) st->bind(2, *source_entry);
  std::vector<Out> out;
  auto done = sql::for_each_row<Row>(*st, [&](Row row) { out.push_back(convert(std::move(row))); });
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

}  // namespace

bool is_payment_link_kind(std::string_view kind) { return kind == "payment_allocation" || kind == "creditor_payment"; }

Outcome<std::vector<PaymentLinkedDocument>> documents_shown_for_payment_links(
    sql::Connection& db, const std::string& tenant_id, const std::optional<std::string>& source_entry) {
  return read<DocumentRow, PaymentLinkedDocument>(
      db, source_entry ? kDocumentRowsOfEntry : kDocumentRowsOfTenant, tenant_id, source_entry, [](DocumentRow row) {
        return PaymentLinkedDocument{std::move(row.entry_id), std::move(row.document_id),
                                     std::move(row.invoice_number), std::move(row.supplier_display_name)};
      });
}

Outcome<std::vector<PaymentLinkedDocumentId>> documents_reached_by_payment_links(
    sql::Connection& db, const std::string& tenant_id, const std::optional<std::string>& source_entry) {
  return read<ReachedRow, PaymentLinkedDocumentId>(
      db, source_entry ? kReachedOfEntry : kReachedOfTenant, tenant_id, source_entry, [](ReachedRow row) {
        return PaymentLinkedDocumentId{std::move(row.entry_id), std::move(row.document_id)};
      });
}

}  // namespace vt
