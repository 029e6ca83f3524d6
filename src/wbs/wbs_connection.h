// What the settings show of a tenant's WBS connection: whether it exists,
// when it was last proved by a login, and how the last sync went. It never
// carries any part of the credentials; the label is a fixed mask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/bytes.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Five U+2022 BULLET characters.
inline constexpr std::string_view kWbsCredentialsLabel = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

struct WbsConnectionStatus {
  bool configured = false;
  std::string credentials_label;
  std::optional<std::string> verified_at;
  std::optional<std::string> last_synced_at;
  std::optional<std::string> last_error_code;
  std::optional<std::string> last_error_message;

  static constexpr auto decoding() {
    return decode::record<WbsConnectionStatus>(
        "WbsConnectionStatus", decode::UnknownKeys::Reject,
        decode::field("configured", &WbsConnectionStatus::configured),
        decode::field("credentialsLabel", &WbsConnectionStatus::credentials_label),
        decode::field("verifiedAt", &WbsConnectionStatus::verified_at),
        decode::field("lastSyncedAt", &WbsConnectionStatus::last_synced_at),
        decode::field("lastErrorCode", &WbsConnectionStatus::last_error_code),
        decode::field("lastErrorMessage", &WbsConnectionStatus::last_error_message));
  }
};

// The tenant's row, or `configured` false with an empty label and nulls.
// Error: the engine's text.
Outcome<WbsConnectionStatus> load_wbs_connection_status(sql::Connection& db, std::string_view tenant_id);

// The request of `save_local_wbs_connection`: five strings, nothing else.
struct SaveLocalWbsConnectionCommand {
  std::string company_id;
  std::string app_key;
  std::string app_secret;
  std::string username;
  std::string password;

  SaveLocalWbsConnectionCommand() = default;
  SaveLocalWbsConnectionCommand(const SaveLocalWbsConnectionCommand&) = default;
  SaveLocalWbsConnectionCommand(SaveLocalWbsConnectionCommand&&) noexcept = default;
  SaveLocalWbsConnectionCommand& operator=(const SaveLocalWbsConnectionCommand&) = default;
  // A moved-into string hands its old buffer to the source, whose
  // destructor wipes it.
  SaveLocalWbsConnectionCommand& operator=(SaveLocalWbsConnectionCommand&&) noexcept = default;
  // The typed texts are wiped wherever a copy ends: also when the call is
  // refused before its body (the session, a later field of the request).
  ~SaveLocalWbsConnectionCommand() {
    for (std::string* text : {&company_id, &app_key, &app_secret, &username, &password}) {
      wipe(text->data(), text->capacity());
    }
  }

  static constexpr auto decoding() {
    return decode::record<SaveLocalWbsConnectionCommand>(
        "SaveLocalWbsConnectionCommand", decode::UnknownKeys::Reject,
        decode::field("companyId", &SaveLocalWbsConnectionCommand::company_id),
        decode::field("appKey", &SaveLocalWbsConnectionCommand::app_key),
        decode::field("appSecret", &SaveLocalWbsConnectionCommand::app_secret),
        decode::field("username", &SaveLocalWbsConnectionCommand::username),
        decode::field("password", &SaveLocalWbsConnectionCommand::password));
  }
};

inline constexpr std::string_view kWbsFieldsIncompleteText = "Bitte alle WBS-Verbindungsdaten vollständig eingeben.";
inline constexpr std::string_view kWbsStatusUnavailableText = "WBS-Verbindungsstatus konnte nicht geladen werden.";

}  // namespace vt
