#include "creditors/creditor_drafts.h"

#include <utility>

#include "creditor_records/draft_header.h"
#include "phase6_attachments/attachment_store_config.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

constexpr auto kInvalid = AccountingError::InvalidDoubleEntry;

struct DraftFacts {
  std::string status;
  std::int64_t legal_hold = 0;
  std::string created_by;
  std::string document_type;
  bool has_open_item = false;
  static constexpr auto columns() {
    return sql::columns(&DraftFacts::status, &DraftFacts::legal_hold, &DraftFacts::created_by,
                        &DraftFacts::document_type, &DraftFacts::has_open_item);
  }
};

Outcome<DraftFacts> load_draft_facts(sql::Connection& db, std::string_view tenant_id, std::string_view document_id) {
  auto st = db.prepare(
      "SELECT d.document_status, d.legal_hold, d.created_by, d.document_type, "
      "EXISTS (SELECT 1 FROM local_supplier_open_items o WHERE o.document_id = d.document_id) "
      "FROM local_creditor_documents d WHERE d.tenant_id = ?1 AND d.document_id = ?2");
  if (!st) return std::unexpected(kInvalid);
  st->bind_all(tenant_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(kInvalid);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto facts = sql::read_row<DraftFacts>(*st);
  if (!facts) return std::unexpected(kInvalid);
  return std::move(*facts);
}

// Queues the document's 'staged' and 'ready' receipts under one new
// 'draft_deleted' request. Receipts whose removal stopped half-way are
// already 'cleanup_pending' under a removal request that cannot finish once
// the draft is gone: their items move to the new request too.
Outcome<void> queue_receipts_for_cleanup(sql::Connection& db, const AccessContext& access, std::string_view document_id,
                                         std::string_view now) {
  const auto cleanup_id = new_uuid_v4();
  const auto& tenant = access.tenant_id;
  bool ok = sql::execute(db,
                         "INSERT INTO local_creditor_attachment_cleanup_pending "
                         "(cleanup_id, tenant_id, document_id, requested_by, requested_at, reason) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, 'draft_deleted')",
                         cleanup_id, tenant, document_id, access.user_id, now)
                .has_value();
  ok = ok && sql::execute(db,
                          "UPDATE local_creditor_attachment_cleanup_items SET cleanup_id = ?1 "
                          "WHERE tenant_id = ?2 AND document_id = ?3 AND cleanup_id <> ?1",
                          cleanup_id, tenant, document_id)
                 .has_value();
  ok = ok && sql::execute(db,
                          "DELETE FROM local_creditor_attachment_cleanup_pending "
                          "WHERE tenant_id = ?2 AND document_id = ?3 AND cleanup_id <> ?1 AND NOT EXISTS "
                          "(SELECT 1 FROM local_creditor_attachment_cleanup_items i "
                          "WHERE i.cleanup_id = local_creditor_attachment_cleanup_pending.cleanup_id)",
                          cleanup_id, tenant, document_id)
                 .has_value();
  ok = ok && sql::execute(db,
                          "INSERT INTO local_creditor_attachment_cleanup_items "
                          "(cleanup_id, tenant_id, document_id, attachment_id, blob_id) "
                          "SELECT ?1, tenant_id, document_id, attachment_id, blob_id FROM local_creditor_attachments "
                          "WHERE tenant_id = ?2 AND document_id = ?3 AND storage_status IN ('staged', 'ready')",
                          cleanup_id, tenant, document_id)
                 .has_value();
  ok = ok && sql::execute(db,
                          "UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending', updated_at = ?1 "
                          "WHERE tenant_id = ?2 AND document_id = ?3 AND storage_status IN ('staged', 'ready')",
                          attachments::rfc3339_utc_now(), tenant, document_id)
                 .has_value();
  if (!ok) return std::unexpected(kInvalid);
  return {};
}

// A supplier-credit draft's credit row goes with it, unless an allocation
// (live or voided) names the credit.
Outcome<void> delete_credit_row(sql::Connection& db, std::string_view tenant_id, std::string_view document_id) {
  auto named = sql::query_int64(db,
                                "SELECT EXISTS (SELECT 1 FROM local_supplier_credits c WHERE c.tenant_id = ?1 "
                                "AND c.document_id = ?2 AND (EXISTS (SELECT 1 FROM local_credit_allocations a "
                                "WHERE a.supplier_credit_id = c.supplier_credit_id) OR EXISTS (SELECT 1 FROM "
                                "local_credit_refund_allocations r WHERE r.supplier_credit_id = c.supplier_credit_id)))",
                                tenant_id, document_id);
  if (!named) return std::unexpected(kInvalid);
  if (*named != 0) return std::unexpected(AccountingError::PostedDocumentNotDeletable);
  if (!sql::execute(db, "DELETE FROM local_supplier_credits WHERE tenant_id = ?1 AND document_id = ?2", tenant_id,
                    document_id))
    return std::unexpected(kInvalid);
  return {};
}

std::string label_of(std::string_view type) {
  if (type == "supplier_invoice") return "Lieferantenrechnung";
  if (type == "direct_expense") return "Direkt bezahlt";
  if (type == "supplier_credit") return "Lieferantengutschrift";
  if (type == "private_expense") return "Private Auslage";
  return "Beleg";
}

}  // namespace

Outcome<void> guarded_delete_creditor_draft(sql::Connection& db, const AccessContext& access,
                                            std::string_view document_id) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return delete_creditor_draft(db, access, document_id);
}

Outcome<void> delete_creditor_draft(sql::Connection& db, const AccessContext& access, std::string_view document_id) {
  const auto now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(kInvalid);
  auto facts = load_draft_facts(db, access.tenant_id, document_id);
  if (!facts) return std::unexpected(facts.error());
  if (facts->status != kDocumentDraft || facts->has_open_item)
    return std::unexpected(AccountingError::PostedDocumentNotDeletable);
  if (facts->legal_hold != 0) return std::unexpected(AccountingError::DocumentRetentionProtected);
  if (auto ok = load_creditor_document_fiscal_year_status(db, access.tenant_id, document_id); !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_draft_author(access, facts->created_by); !ok) return ok;
  if (facts->document_type == "supplier_credit") {
    if (auto ok = delete_credit_row(db, access.tenant_id, document_id); !ok) return ok;
  }
  if (auto ok = queue_receipts_for_cleanup(db, access, document_id, now); !ok) return ok;
  if (facts->document_type == "direct_expense" &&
      !sql::execute(db,
                    "DELETE FROM local_payments WHERE tenant_id = ?1 AND source = 'direct_expense' "
                    "AND external_source_id = ?2 AND posting_status = 'draft' AND NOT EXISTS "
                    "(SELECT 1 FROM local_payment_allocations a WHERE a.payment_id = local_payments.payment_id "
                    "AND a.voided_at IS NULL)",
                    access.tenant_id, document_id))
    return std::unexpected(kInvalid);
  if (!sql::execute(db, "DELETE FROM local_creditor_document_lines WHERE tenant_id = ?1 AND document_id = ?2",
                    access.tenant_id, document_id))
    return std::unexpected(kInvalid);
  auto deleted = sql::execute(db,
                              "DELETE FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2 "
                              "AND document_status = 'draft'",
                              access.tenant_id, document_id);
  if (!deleted || *deleted != 1) return std::unexpected(kInvalid);
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                            "creditor.draft_deleted", std::nullopt, now);
      !ok)
    return ok;
  if (!tx->commit()) return std::unexpected(kInvalid);
  return {};
}

Outcome<std::vector<CreditorDraftSummary>> list_creditor_drafts(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT d.document_id, d.document_type, d.supplier_id, "
      "COALESCE(d.supplier_display_name, (SELECT c.display_name FROM local_contacts c "
      "WHERE c.tenant_id = d.tenant_id AND c.contact_id = d.supplier_id)), "
      "d.invoice_number, d.description, d.note, d.invoice_date, d.total_minor, d.clearing_account_id, "
      "(SELECT p.payment_account_id FROM local_payments p WHERE p.tenant_id = d.tenant_id "
      "AND p.source = 'direct_expense' AND p.external_source_id = d.document_id "
      "ORDER BY p.created_at, p.payment_id LIMIT 1) "
      "FROM local_creditor_documents d WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 "
      "AND d.document_status = 'draft' "
      "AND d.document_type IN ('supplier_invoice', 'direct_expense', 'private_expense', 'supplier_credit') "
      "AND NOT EXISTS (SELECT 1 FROM local_supplier_open_items o WHERE o.document_id = d.document_id) "
      "ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(kInvalid);
  st->bind_all(tenant_id, fiscal_year_id);
  auto read = sql::read_rows<CreditorDraftSummary>(*st);
  if (!read) return std::unexpected(kInvalid);
  std::vector<CreditorDraftSummary> drafts = std::move(*read);
  for (auto& d : drafts) {
    auto lines = load_creditor_document_lines(db, tenant_id, d.document_id);
    if (!lines) return std::unexpected(lines.error());
    for (auto& l : *lines) d.lines.push_back({std::move(l.account_id), l.amount_minor});
  }
  return drafts;
}

std::string creditor_document_title(std::string_view document_type, std::string_view invoice_number,
                                    std::string_view description) {
  std::string_view name = !invoice_number.empty() ? invoice_number : !description.empty() ? description : "Beleg";
  return label_of(document_type) + " \u2013 " + std::string(name);
}

Outcome<std::vector<FinalizedAttachmentOwner>> list_finalized_creditor_attachment_owners(
    sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT d.document_id, d.document_type, d.invoice_number, d.description, d.invoice_date, d.document_status, "
      "d.archived_at FROM local_creditor_documents d WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 "
      "AND d.document_type IN ('supplier_invoice', 'direct_expense', 'supplier_credit', 'private_expense') "
      "AND d.document_status IN ('posted', 'reversed') "
      "AND EXISTS (SELECT 1 FROM local_creditor_attachments a WHERE a.tenant_id = d.tenant_id "
      "AND a.document_id = d.document_id AND a.storage_status = 'ready') "
      "ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id);
  struct OwnerRow {
    std::string document_id;
    std::string document_type;
    std::string invoice_number;
    std::optional<std::string> description;
    std::string invoice_date;
    std::string document_status;
    std::optional<std::string> archived_at;
    static constexpr auto columns() {
      return sql::columns(&OwnerRow::document_id, &OwnerRow::document_type, &OwnerRow::invoice_number,
                          &OwnerRow::description, &OwnerRow::invoice_date, &OwnerRow::document_status,
                          &OwnerRow::archived_at);
    }
  };
  std::vector<FinalizedAttachmentOwner> owners;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) break;
    auto row = sql::read_row<OwnerRow>(*st);
    if (!row) return std::unexpected(std::string("Invalid column type"));
    owners.push_back({std::move(row->document_id),
                      creditor_document_title(row->document_type, row->invoice_number, row->description.value_or("")),
                      std::move(row->invoice_date), std::move(row->document_status), std::move(row->archived_at)});
  }
  return owners;
}

}  // namespace vt
