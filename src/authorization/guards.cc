#include "authorization/guards.h"

#include "authorization/active_workspace.h"

namespace vt {

namespace {

std::expected<AccessContext, std::string> context_with(LocalStore& store, std::string_view action) {
  auto context = load_access_context(store.db);
  if (!context) return context;
  if (auto allowed = check_accounting_permission(*context, action); !allowed) {
    return std::unexpected(accounting_error_text(allowed.error()));
  }
  return context;
}

std::expected<AccessContext, std::string> require_review_member(std::expected<AccessContext, std::string> context) {
  if (!context) return context;
  if (!has_accounting_permission(*context, kPermissionReview)) {
    return std::unexpected(accounting_error_text(AccountingError::PermissionReviewRequired));
  }
  return context;
}

std::expected<AccessWithFiscalYear, std::string> with_open_year(std::expected<AccessContext, std::string> context,
                                                                sql::Connection& db) {
  if (!context) return std::unexpected(std::move(context.error()));
  auto year = load_active_fiscal_year(db, context->tenant_id);
  if (!year || !*year || (*year)->tenant_id != context->tenant_id || (*year)->status != kFiscalYearOpen) {
    return std::unexpected(std::string(kNoValidFiscalYearText));
  }
  return AccessWithFiscalYear{std::move(*context), std::move(**year)};
}

}  // namespace

std::expected<AccessWithFiscalYear, std::string> require_chart_configuration_access(LocalStore& store) {
  return with_open_year(require_review_member(load_access_context(store.db)), store.db);
}

std::expected<AccessWithFiscalYear, std::string> require_receipts_read_access(LocalStore& store) {
  return with_open_year(context_with(store, kPermissionRead), store.db);
}

std::expected<AccessContext, std::string> require_accounting_read_access(LocalStore& store) {
  return context_with(store, kPermissionRead);
}

std::expected<AccessContext, std::string> require_accounting_review_access(LocalStore& store) {
  return require_review_member(context_with(store, kPermissionRead));
}

std::expected<AccessContext, std::string> require_reporting_access(LocalStore& store) {
  return context_with(store, kPermissionRead);
}

std::expected<AccessContext, std::string> require_backup_access(LocalStore& store) {
  return require_review_member(load_access_context(store.db));
}

std::expected<AccessContext, std::string> require_year_end_access(LocalStore& store) {
  auto workspace = verify_active_workspace(store.db);
  if (!workspace) return std::unexpected(std::move(workspace.error()));
  if (workspace->tenant().role != "admin") return std::unexpected(std::string(kYearEndAdminRequiredText));
  auto context = context_with(store, kPermissionRead);
  if (!context) return context;
  if (auto allowed = check_accounting_permission(*context, kPermissionClose); !allowed) {
    return std::unexpected(accounting_error_text(allowed.error()));
  }
  return context;
}

}  // namespace vt
