#include "shared/accounting_error.h"

#include <array>
#include <utility>

namespace vt {
namespace {

const AccountingErrorInfo* find(AccountingError kind) {
  const auto index = static_cast<std::size_t>(kind);
  if (index < kAccountingErrors.size() && kAccountingErrors[index].kind == kind) return &kAccountingErrors[index];
  return nullptr;
}

}  // namespace

std::string accounting_error_text(AccountingError kind) {
  const AccountingErrorInfo* info = find(kind);
  if (info == nullptr || info->text.empty()) return std::string(kAccountingFallbackText);
  return std::string(info->text);
}

std::string_view accounting_error_name(AccountingError kind) {
  const AccountingErrorInfo* info = find(kind);
  return info != nullptr ? info->name : std::string_view{};
}

std::optional<AccountingError> accounting_error_from_name(std::string_view name) {
  for (const auto& k : kAccountingErrors)
    if (k.name == name) return k.kind;
  return std::nullopt;
}

std::string sqlite_error_text(sql::Error error) { return std::move(error.message); }

}  // namespace vt
