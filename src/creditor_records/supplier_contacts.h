// Supplier contacts: the tenant's contacts with the role 'supplier', the
// supplier a creditor draft names (an existing contact or one created with
// the draft), and the supplier management the user works with.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

inline constexpr std::string_view kSupplierRole = "supplier";
inline constexpr std::string_view kCustomerRole = "customer";

// `kind` "existing": an active supplier contact of the tenant.
struct ExistingSupplier {
  std::string contact_id;
  static constexpr auto decoding() {
    return decode::record<ExistingSupplier>("ExistingSupplier", decode::UnknownKeys::Reject,
                                            decode::field("contact_id", &ExistingSupplier::contact_id));
  }
};

// `kind` "create": a supplier contact created with the document.
struct NewSupplier {
  std::string display_name;
  static constexpr auto decoding() {
    return decode::record<NewSupplier>("NewSupplier", decode::UnknownKeys::Reject,
                                       decode::field("display_name", &NewSupplier::display_name));
  }
};

using SupplierReference = std::variant<ExistingSupplier, NewSupplier>;

}  // namespace vt

template <>
inline constexpr auto vt::decode::choice_of<vt::SupplierReference> =
    vt::decode::Choice<vt::ExistingSupplier, vt::NewSupplier>{
        "SupplierReference", "kind",
        {vt::decode::variant<vt::ExistingSupplier>("existing"), vt::decode::variant<vt::NewSupplier>("create")}};

namespace vt {

// The contact carries the role 'supplier' in the tenant and is not archived;
// false or a failed query: CrossTenantReference.
Outcome<void> is_active_supplier_contact(sql::Connection& db, std::string_view tenant_id, std::string_view contact_id);

// Inside the caller's transaction (undone with it): the contact id to store.
// `existing`: the id unchanged when is_active_supplier_contact holds, else
// CrossTenantReference. `create`: the trimmed name must not be empty
// (InvalidDoubleEntry); inserts the contact, its 'supplier' role and the
// audit event "creditor.supplier_fast_created"; a failed statement:
// InvalidDoubleEntry.
Outcome<std::string> fast_create_supplier_contact(sql::Connection& db, const AccessContext& access,
                                                  const SupplierReference& supplier, std::string_view occurred_at);

// ---------------------------------------------------------------------------
// Supplier management.

struct SupplierContact {
  std::string contact_id;
  std::string display_name;
  static constexpr auto decoding() {
    using decode::field;
    using C = SupplierContact;
    return decode::record<C>("SupplierContact", decode::UnknownKeys::Reject, field("contactId", &C::contact_id),
                             field("displayName", &C::display_name));
  }  static constexpr auto columns() { return sql::columns(&SupplierContact::contact_id, &SupplierContact::display_name); }
};

// One row of the supplier management.
struct SupplierManagementRow {
  std::string contact_id;
  std::string display_name;
  std::optional<std::string> archived_at;
  std::optional<std::string> archived_by;
  bool in_use = false;  // named by a document, payment, open item or supplier credit
  static constexpr auto decoding() {
    using decode::field;
    using R = SupplierManagementRow;
    return decode::record<R>("SupplierManagementRow", decode::UnknownKeys::Reject, field("contactId", &R::contact_id),
                             field("displayName", &R::display_name), field("archivedAt", &R::archived_at),
                             field("archivedBy", &R::archived_by), field("inUse", &R::in_use));
  }  static constexpr auto columns() {
    using R = SupplierManagementRow;
    return sql::columns(&R::contact_id, &R::display_name, &R::archived_at, &R::archived_by, &R::in_use);
  }
};

// A contact created by the general creation.
struct CreatedContact {
  std::string contact_id;
  std::string display_name;
  std::vector<std::string> roles;
  std::optional<std::string> archived_at;
  static constexpr auto decoding() {
    using decode::field;
    using C = CreatedContact;
    return decode::record<C>("CreatedContact", decode::UnknownKeys::Reject, field("contactId", &C::contact_id),
                             field("displayName", &C::display_name), field("roles", &C::roles),
                             field("archivedAt", &C::archived_at));
  }
};

// The tenant's active suppliers by name, then id. "read".
Outcome<std::vector<SupplierContact>> list_active_supplier_contacts(sql::Connection& db, const AccessContext& access);
// Every supplier of the tenant: active ones first, then by name and id. "read".
Outcome<std::vector<SupplierManagementRow>> list_supplier_management(sql::Connection& db, const AccessContext& access);

// "book"; trimmed name not blank, roles not empty and each 'customer' or
// 'supplier' (else InvalidDoubleEntry); one transaction with the audit event
// "creditor.contact_created".
Outcome<CreatedContact> create_creditor_contact(sql::Connection& db, const AccessContext& access,
                                                std::string_view display_name, const std::vector<std::string>& roles);
// "book"; renames one of the tenant's suppliers (CrossTenantReference for any
// other contact); document snapshots keep the old name.
Outcome<SupplierManagementRow> rename_supplier_contact(sql::Connection& db, const AccessContext& access,
                                                       std::string_view contact_id, std::string_view display_name);
// "book"; a second archiving keeps the first time and actor.
Outcome<SupplierManagementRow> archive_supplier_contact(sql::Connection& db, const AccessContext& access,
                                                        std::string_view contact_id);
// "book"; a supplier in use is refused with SupplierContactInUse; otherwise
// its roles and the contact are deleted.
Outcome<void> delete_unused_supplier_contact(sql::Connection& db, const AccessContext& access,
                                             std::string_view contact_id);

}  // namespace vt
