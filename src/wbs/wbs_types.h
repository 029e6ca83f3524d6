// What the WBS connection, the sync and the WBS bookings share: the seven
// error kinds of the connection and the sync with their code and user texts,
// the credentials in memory, the writer of the WBS sales audit table and the
// test whether a WBS document type denotes an invoice. (The numbered
// description of WBS postings is in wbs/wbs_source_display.h.)
//
// The access guard of the WBS commands is their declared requirement: the
// accounting read rule (authorization/requirements.h `kAccountingRead`, read
// or review), applied by the command layer before each body runs; bodies that
// book or review test their further right themselves.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "wbs/wbs_secret.h"

namespace vt {

enum class WbsSyncErrorCode : std::uint8_t {
  ConnectionMissing,
  CredentialsUnavailable,
  AuthenticationFailed,
  RemoteReadFailed,
  UnexpectedResponse,
  SyncBusy,
  LocalStorageFailed,
};

// "connection_missing", ... : traced and stored in `last_error_code`.
std::string_view wbs_error_code_text(WbsSyncErrorCode code);
// The German sentence the commands answer and `last_error_message` keeps.
std::string_view wbs_error_user_text(WbsSyncErrorCode code);

inline constexpr std::string_view kWbsSyncBusyText = "Eine WBS-Synchronisation läuft bereits.";
inline constexpr std::string_view kWbsLocalStorageFailedText = "WBS-Dokumente konnten nicht sicher gespeichert werden.";

// The five credential texts, in this order; each holds at least one
// non-white character and keeps its surrounding blanks (only
// build_wbs_credentials makes one). Wiped when released.
struct WbsCredentials {
  SecretText company_id;
  SecretText app_key;
  SecretText app_secret;
  SecretText username;
  SecretText password;
};

// One row of `local_wbs_sales_audit_events` with a fresh id, inside the
// caller's transaction, giving that id; any failure is InvalidDoubleEntry
// (the engine's text is dropped).
std::expected<std::string, AccountingError> insert_wbs_sales_audit_event(sql::Connection& db, std::string_view tenant_id,
                                                                  const std::optional<std::string>& sales_document_id,
                                                                  std::string_view actor_id,
                                                                  std::string_view event_type,
                                                                  std::string_view metadata_json,
                                                                  std::string_view occurred_at);

// One row of `local_wbs_audit_events` (connection, sync and historical
// events) with a fresh id, inside the caller's transaction.
sql::Result<void> insert_wbs_audit_event(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                         std::string_view event_type, std::string_view metadata_json,
                                         std::string_view occurred_at);

// The type, trimmed of Unicode white space, is "D" or "INVOICE" in any ASCII
// letter case.
bool is_wbs_invoice_type(std::string_view document_type);

// The text without surrounding Unicode white space, and whether it holds a
// non-white character.
std::string_view wbs_trim(std::string_view text);
inline bool is_wbs_blank(std::string_view text) { return wbs_trim(text).empty(); }

}  // namespace vt
