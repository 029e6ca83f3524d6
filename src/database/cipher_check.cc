#include "database/cipher_check.h"

#include "shared/accounting_error.h"

namespace vt {
namespace {

bool is_blank(const std::string& s) {
  for (unsigned char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

}  // namespace

Outcome<void> judge_cipher_version(const CipherVersionAnswer& answer) {
  const std::string prefix = "SQLCipher ist nicht verfügbar: ";
  if (!answer) return std::unexpected(Failure::store(prefix + sqlite_error_text(answer.error())));
  if (!answer->has_value()) return std::unexpected(Failure::store(prefix + sqlite_error_text(sql::no_rows_error())));
  const auto& value = **answer;
  if (!value) return std::unexpected(Failure::store(prefix + "Invalid column type"));
  if (is_blank(*value)) return std::unexpected(Failure::refused(kSqlcipherBlankVersion));
  return {};
}

Outcome<void> check_cipher_available(sql::Connection& db) {
  auto answer = [&]() -> CipherVersionAnswer {
    auto st = db.prepare("PRAGMA cipher_version");
    if (!st) return std::unexpected(st.error());
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) return std::optional<std::optional<std::string>>{};
    auto version = sql::text_column(*st, 0);
    if (!version) return std::optional<std::optional<std::string>>{std::optional<std::string>{}};
    return std::optional<std::optional<std::string>>{std::move(*version)};
  }();
  return judge_cipher_version(answer);
}

}  // namespace vt
