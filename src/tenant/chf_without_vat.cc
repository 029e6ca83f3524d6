#include "tenant/chf_without_vat.h"

namespace vt {

Outcome<bool> tenant_books_chf_without_vat(sql::Connection& db, std::string_view tenant_id) {
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_tenant_profiles AS profile "
                                "JOIN local_tenant_setup AS setup ON setup.tenant_id = profile.tenant_id "
                                "WHERE profile.tenant_id = ?1 AND profile.base_currency = 'CHF' "
                                "AND setup.vat_status = 'not_liable')",
                                tenant_id);
  if (!found) return std::unexpected(found.error());
  return *found != 0;
}

Outcome<void> tenant_is_chf_not_vat_liable(sql::Connection& db, std::string_view tenant_id) {
  auto allowed = tenant_books_chf_without_vat(db, tenant_id);
  if (!allowed || !*allowed) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return {};
}

Outcome<void> is_chf_tenant_without_vat(sql::Connection& db, std::string_view tenant_id) {
  auto allowed = tenant_books_chf_without_vat(db, tenant_id);
  if (!allowed) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  if (!*allowed) return std::unexpected(AccountingError::VatProcessingNotConfigured);
  return {};
}

}  // namespace vt
