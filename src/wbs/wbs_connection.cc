#include "wbs/wbs_connection.h"

namespace vt {
namespace {

struct StatusRow {
  std::string verified_at;
  std::optional<std::string> last_synced_at;
  std::optional<std::string> last_error_code;
  std::optional<std::string> last_error_message;
  static constexpr auto columns() {
    return sql::columns(&StatusRow::verified_at, &StatusRow::last_synced_at, &StatusRow::last_error_code,
                        &StatusRow::last_error_message);
  }
};

}  // namespace

Outcome<WbsConnectionStatus> load_wbs_connection_status(sql::Connection& db, std::string_view tenant_id) {
  auto st = db.prepare(
      "SELECT verified_at, last_synced_at, last_error_code, last_error_message FROM local_wbs_connections "
      "WHERE tenant_id = ?1");
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(std::move(has.error()));
  WbsConnectionStatus status;
  if (!*has) return status;
  auto row = sql::read_row<StatusRow>(*st);
  if (!row) return std::unexpected(std::move(row.error()));
  status.configured = true;
  status.credentials_label = std::string(kWbsCredentialsLabel);
  status.verified_at = std::move(row->verified_at);
  status.last_synced_at = std::move(row->last_synced_at);
  status.last_error_code = std::move(row->last_error_code);
  status.last_error_message = std::move(row->last_error_message);
  return status;
}

}  // namespace vt
