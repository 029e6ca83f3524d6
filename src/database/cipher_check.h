// The refusal to run on an SQLite engine without the SQLCipher codec.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kSqlcipherBlankVersion =
    "SQLCipher ist nicht verfügbar; die Desktop-App startet nicht mit unverschlüsseltem SQLite.";

// What "PRAGMA cipher_version" answered: an error, no row (nullopt), or the
// first column (nullopt inside when it was not text).
using CipherVersionAnswer = sql::Result<std::optional<std::optional<std::string>>>;

// Judges an answer of the version query (kept apart so that an engine
// without the codec can be judged without linking one). A failed or empty
// query is of kind Store, a blank version a refusal.
Outcome<void> judge_cipher_version(const CipherVersionAnswer& answer);

// Runs the version query on the connection and judges it.
Outcome<void> check_cipher_available(sql::Connection& db);

}  // namespace vt
