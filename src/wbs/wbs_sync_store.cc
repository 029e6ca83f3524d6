#include "wbs/wbs_sync_store.h"

#include <utility>

namespace vt {
namespace {

struct SecretRow {
  std::string company_id;
  Bytes encrypted_credentials;
  Bytes nonce;
  Bytes wrapped_master_key;
  std::int64_t crypto_version = 0;
  std::int64_t key_version = 0;
  std::string wrapping_provider;
  static constexpr auto columns() {
    return sql::columns(&SecretRow::company_id, &SecretRow::encrypted_credentials, &SecretRow::nonce,
                        &SecretRow::wrapped_master_key, &SecretRow::crypto_version, &SecretRow::key_version,
                        &SecretRow::wrapping_provider);
  }
};

}  // namespace

Outcome<std::optional<WbsConnectionSecret>> load_wbs_connection_secret(sql::Connection& db, std::string_view tenant_id) {
  auto st = db.prepare(
      "SELECT c.wbs_company_id, c.encrypted_credentials, c.nonce, k.wrapped_master_key, c.crypto_version, "
      "c.key_version, k.wrapping_provider FROM local_wbs_connections c "
      "JOIN local_wbs_connection_keys k ON k.tenant_id = c.tenant_id AND k.key_version = c.key_version "
      "WHERE c.tenant_id = ?1");
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(std::move(has.error()));
  if (!*has) return std::optional<WbsConnectionSecret>{};
  // A column of another storage class is a row that fails the check.
  auto row = sql::read_row<SecretRow>(*st);
  if (!row) return std::unexpected(Failure::refused(kWbsConnectionInsecureText));
  auto secret = validate_wbs_connection_secret(std::move(row->company_id), std::move(row->encrypted_credentials),
                                               std::move(row->nonce), std::move(row->wrapped_master_key),
                                               row->crypto_version, row->key_version, row->wrapping_provider);
  if (!secret) return std::unexpected(Failure::refused(kWbsConnectionInsecureText));
  return std::optional<WbsConnectionSecret>(std::move(*secret));
}

}  // namespace vt
