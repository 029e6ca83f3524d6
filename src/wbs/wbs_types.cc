#include "wbs/wbs_types.h"

#include <array>

#include "shared/text_rules.h"
#include "shared/uuid.h"

namespace vt {
namespace {

struct ErrorTexts {
  std::string_view code;
  std::string_view user;
};

constexpr std::array<ErrorTexts, 7> kErrorTexts = {{
    {"connection_missing", "WBS-Verbindung ist nicht eingerichtet."},
    {"credentials_unavailable", "WBS-Verbindung ist auf diesem Gerät nicht verfügbar."},
    {"authentication_failed", "WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen."},
    {"remote_read_failed", "WBS-Dokumente konnten nicht gelesen werden."},
    {"unexpected_response", "WBS hat keine gültigen Dokumentdaten geliefert."},
    {"sync_busy", kWbsSyncBusyText},
    {"local_storage_failed", kWbsLocalStorageFailedText},
}};

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view wbs_error_code_text(WbsSyncErrorCode code) { return kErrorTexts[static_cast<std::size_t>(code)].code; }

std::string_view wbs_error_user_text(WbsSyncErrorCode code) { return kErrorTexts[static_cast<std::size_t>(code)].user; }

std::expected<std::string, AccountingError> insert_wbs_sales_audit_event(sql::Connection& db, std::string_view tenant_id,
                                                                  const std::optional<std::string>& sales_document_id,
                                                                  std::string_view actor_id,
                                                                  std::string_view event_type,
                                                                  std::string_view metadata_json,
                                                                  std::string_view occurred_at) {
  std::string audit_event_id = new_uuid_v4();
  auto inserted = sql::execute(db,
                               "INSERT INTO local_wbs_sales_audit_events (audit_event_id, tenant_id, sales_document_id, "
                               "actor_id, event_type, metadata_json, occurred_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                               audit_event_id, tenant_id, sales_document_id, actor_id, event_type, metadata_json,
                               occurred_at);
  if (!inserted) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return audit_event_id;
}

sql::Result<void> insert_wbs_audit_event(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                         std::string_view event_type, std::string_view metadata_json,
                                         std::string_view occurred_at) {
  auto inserted = sql::execute(db,
                               "INSERT INTO local_wbs_audit_events (audit_event_id, tenant_id, actor_id, event_type, "
                               "metadata_json, occurred_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                               new_uuid_v4(), tenant_id, actor_id, event_type, metadata_json, occurred_at);
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  return {};
}

std::string_view wbs_trim(std::string_view text) { return trim_unicode_white_space(text); }

bool is_wbs_invoice_type(std::string_view document_type) {
  const auto type = wbs_trim(document_type);
  return equals_ascii_upper(type, "D") || equals_ascii_upper(type, "INVOICE");
}

}  // namespace vt
