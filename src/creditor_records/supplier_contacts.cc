#include "creditor_records/supplier_contacts.h"

#include <algorithm>
#include <utility>

#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

constexpr auto kInvalid = AccountingError::InvalidDoubleEntry;

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

Outcome<void> require(const AccessContext& access, std::string_view action) {
  return check_accounting_permission(access, action);
}

// Contact row and its role in the caller's transaction.
Outcome<void> insert_contact(sql::Connection& db, const AccessContext& access, const std::string& contact_id,
                             const std::string& name, std::string_view now) {
  if (!sql::execute(db,
                    "INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, "
                    "updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?4, ?5)",
                    contact_id, access.tenant_id, name, access.user_id, now))
    return std::unexpected(kInvalid);
  return {};
}

Outcome<void> insert_role(sql::Connection& db, const AccessContext& access, const std::string& contact_id,
                          std::string_view role, std::string_view now, bool or_ignore) {
  const char* sql = or_ignore
                        ? "INSERT OR IGNORE INTO local_contact_roles (tenant_id, contact_id, role_key, created_by, "
                          "created_at) VALUES (?1, ?2, ?3, ?4, ?5)"
                        : "INSERT INTO local_contact_roles (tenant_id, contact_id, role_key, created_by, created_at) "
                          "VALUES (?1, ?2, ?3, ?4, ?5)";
  if (!sql::execute(db, sql, access.tenant_id, contact_id, role, access.user_id, now))
    return std::unexpected(kInvalid);
  return {};
}

constexpr const char* kInUse =
    "(EXISTS (SELECT 1 FROM local_creditor_documents d WHERE d.supplier_id = c.contact_id) "
    "OR EXISTS (SELECT 1 FROM local_payments p WHERE p.supplier_contact_id = c.contact_id) "
    "OR EXISTS (SELECT 1 FROM local_supplier_open_items o WHERE o.supplier_contact_id = c.contact_id) "
    "OR EXISTS (SELECT 1 FROM local_supplier_credits s WHERE s.supplier_id = c.contact_id))";

std::string management_select(std::string_view where) {
  return std::string("SELECT c.contact_id, c.display_name, c.archived_at, c.archived_by, ") + kInUse +
         " FROM local_contacts c WHERE c.tenant_id = ?1 AND EXISTS (SELECT 1 FROM local_contact_roles r "
         "WHERE r.tenant_id = c.tenant_id AND r.contact_id = c.contact_id AND r.role_key = 'supplier')" +
         std::string(where);
}

Outcome<std::vector<SupplierManagementRow>> query_management(sql::Connection& db, const std::string& sql,
                                                             std::string_view tenant_id,
                                                             std::optional<std::string_view> contact_id) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(kInvalid);
  st->bind(1, tenant_id);
  if (contact_id) st->bind(2, *contact_id);
  auto rows = sql::read_rows<SupplierManagementRow>(*st);
  if (!rows) return std::unexpected(kInvalid);
  return std::move(*rows);
}

// The tenant's supplier `contact_id` as a management row; CrossTenantReference
// for any other contact.
Outcome<SupplierManagementRow> load_management_row(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view contact_id) {
  auto rows = query_management(db, management_select(" AND c.contact_id = ?2"), tenant_id, contact_id);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(AccountingError::CrossTenantReference);
  return std::move(rows->front());
}

// Runs `change` in one transaction, then reads the changed supplier back.
template <class Change>
Outcome<SupplierManagementRow> change_supplier(sql::Connection& db, const AccessContext& access,
                                               std::string_view contact_id, Change change) {
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(kInvalid);
  if (auto row = load_management_row(db, access.tenant_id, contact_id); !row) return std::unexpected(row.error());
  if (auto ok = change(); !ok) return std::unexpected(ok.error());
  auto row = load_management_row(db, access.tenant_id, contact_id);
  if (!row) return std::unexpected(kInvalid);
  if (!tx->commit()) return std::unexpected(kInvalid);
  return row;
}

}  // namespace

Outcome<void> is_active_supplier_contact(sql::Connection& db, std::string_view tenant_id, std::string_view contact_id) {
  auto active = sql::query_int64(db,
                                 "SELECT EXISTS (SELECT 1 FROM local_contact_roles r JOIN local_contacts c "
                                 "ON c.contact_id = r.contact_id AND c.tenant_id = r.tenant_id "
                                 "WHERE r.tenant_id = ?1 AND r.contact_id = ?2 AND r.role_key = 'supplier' "
                                 "AND c.archived_at IS NULL)",
                                 tenant_id, contact_id);
  if (!active || *active == 0) return std::unexpected(AccountingError::CrossTenantReference);
  return {};
}

Outcome<std::string> fast_create_supplier_contact(sql::Connection& db, const AccessContext& access,
                                                  const SupplierReference& supplier, std::string_view occurred_at) {
  if (const auto* existing = std::get_if<ExistingSupplier>(&supplier)) {
    if (auto ok = is_active_supplier_contact(db, access.tenant_id, existing->contact_id); !ok)
      return std::unexpected(ok.error());
    return existing->contact_id;
  }
  const auto name = trimmed(std::get<NewSupplier>(supplier).display_name);
  if (name.empty()) return std::unexpected(kInvalid);
  const auto contact_id = new_uuid_v4();
  if (auto ok = insert_contact(db, access, contact_id, name, occurred_at); !ok) return std::unexpected(ok.error());
  if (auto ok = insert_role(db, access, contact_id, kSupplierRole, occurred_at, false); !ok)
    return std::unexpected(ok.error());
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                            "creditor.supplier_fast_created", std::nullopt, occurred_at);
      !ok)
    return std::unexpected(ok.error());
  return contact_id;
}

Outcome<std::vector<SupplierContact>> list_active_supplier_contacts(sql::Connection& db, const AccessContext& access) {
  if (auto ok = require(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto st = db.prepare(
      "SELECT c.contact_id, c.display_name FROM local_contacts c WHERE c.tenant_id = ?1 AND c.archived_at IS NULL "
      "AND EXISTS (SELECT 1 FROM local_contact_roles r WHERE r.tenant_id = c.tenant_id "
      "AND r.contact_id = c.contact_id AND r.role_key = 'supplier') ORDER BY c.display_name, c.contact_id");
  if (!st) return std::unexpected(kInvalid);
  st->bind(1, access.tenant_id);
  auto contacts = sql::read_rows<SupplierContact>(*st);
  if (!contacts) return std::unexpected(kInvalid);
  return std::move(*contacts);
}

Outcome<std::vector<SupplierManagementRow>> list_supplier_management(sql::Connection& db, const AccessContext& access) {
  if (auto ok = require(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  return query_management(
      db, management_select(" ORDER BY c.archived_at IS NOT NULL, c.archived_at, c.display_name, c.contact_id"),
      access.tenant_id, std::nullopt);
}

Outcome<CreatedContact> create_creditor_contact(sql::Connection& db, const AccessContext& access,
                                                std::string_view display_name, const std::vector<std::string>& roles) {
  if (auto ok = require(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  const auto name = trimmed(display_name);
  if (name.empty() || roles.empty()) return std::unexpected(kInvalid);
  for (const auto& role : roles) {
    if (role != kSupplierRole && role != kCustomerRole) return std::unexpected(kInvalid);
  }
  const auto now = unix_seconds_text();
  CreatedContact created{new_uuid_v4(), name, {}, std::nullopt};
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(kInvalid);
  if (auto ok = insert_contact(db, access, created.contact_id, name, now); !ok) return std::unexpected(ok.error());
  for (const auto& role : roles) {
    if (auto ok = insert_role(db, access, created.contact_id, role, now, true); !ok)
      return std::unexpected(ok.error());
    if (std::find(created.roles.begin(), created.roles.end(), role) == created.roles.end())
      created.roles.push_back(role);
  }
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                            "creditor.contact_created", created.contact_id, now);
      !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(kInvalid);
  return created;
}

Outcome<SupplierManagementRow> rename_supplier_contact(sql::Connection& db, const AccessContext& access,
                                                       std::string_view contact_id, std::string_view display_name) {
  if (auto ok = require(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  const auto name = trimmed(display_name);
  if (name.empty()) return std::unexpected(kInvalid);
  const auto now = unix_seconds_text();
  return change_supplier(db, access, contact_id, [&]() -> Outcome<void> {
    auto changed = sql::execute(db,
                                "UPDATE local_contacts SET display_name = ?1, updated_by = ?2, updated_at = ?3 "
                                "WHERE tenant_id = ?4 AND contact_id = ?5",
                                name, access.user_id, now, access.tenant_id, contact_id);
    if (!changed || *changed != 1) return std::unexpected(kInvalid);
    return insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                       "creditor.supplier_updated", contact_id, now);
  });
}

Outcome<SupplierManagementRow> archive_supplier_contact(sql::Connection& db, const AccessContext& access,
                                                        std::string_view contact_id) {
  if (auto ok = require(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  const auto now = unix_seconds_text();
  return change_supplier(db, access, contact_id, [&]() -> Outcome<void> {
    auto changed = sql::execute(db,
                                "UPDATE local_contacts SET archived_at = COALESCE(archived_at, ?1), "
                                "archived_by = COALESCE(archived_by, ?2), updated_by = ?2, updated_at = ?1 "
                                "WHERE tenant_id = ?3 AND contact_id = ?4",
                                now, access.user_id, access.tenant_id, contact_id);
    if (!changed || *changed != 1) return std::unexpected(kInvalid);
    return insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                       "creditor.supplier_archived", contact_id, now);
  });
}

Outcome<void> delete_unused_supplier_contact(sql::Connection& db, const AccessContext& access,
                                             std::string_view contact_id) {
  if (auto ok = require(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  const auto now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(kInvalid);
  auto row = load_management_row(db, access.tenant_id, contact_id);
  if (!row) return std::unexpected(row.error());
  if (row->in_use) return std::unexpected(AccountingError::SupplierContactInUse);
  if (!sql::execute(db, "DELETE FROM local_contact_roles WHERE tenant_id = ?1 AND contact_id = ?2", access.tenant_id,
                    contact_id))
    return std::unexpected(kInvalid);
  auto deleted =
      sql::execute(db, "DELETE FROM local_contacts WHERE tenant_id = ?1 AND contact_id = ?2", access.tenant_id, contact_id);
  if (!deleted || *deleted != 1) return std::unexpected(kInvalid);
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                            "creditor.supplier_deleted", contact_id, now);
      !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(kInvalid);
  return {};
}

}  // namespace vt
