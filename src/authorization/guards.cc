#include "authorization/guards.h"

#include "authorization/requirements.h"

namespace vt {
namespace {

std::expected<AccessContext, std::string> access_under(LocalStore& store, const Requirement& requirement) {
  auto session = open_session(store, requirement);
  if (!session) return std::unexpected(std::move(session.error().text));
  return std::move(session->access);
}

std::expected<AccessWithFiscalYear, std::string> access_with_year_under(LocalStore& store,
                                                                        const Requirement& requirement) {
  auto session = open_session(store, requirement);
  if (!session) return std::unexpected(std::move(session.error().text));
  return AccessWithFiscalYear{std::move(session->access), std::move(*session->fiscal_year)};
}

}  // namespace

std::expected<AccessWithFiscalYear, std::string> require_chart_configuration_access(LocalStore& store) {
  return access_with_year_under(store, requirement::kChartConfiguration);
}

std::expected<AccessWithFiscalYear, std::string> require_receipts_read_access(LocalStore& store) {
  return access_with_year_under(store, requirement::kReceiptsRead);
}

std::expected<AccessContext, std::string> require_accounting_read_access(LocalStore& store) {
  return access_under(store, requirement::kAccountingRead);
}

std::expected<AccessContext, std::string> require_accounting_review_access(LocalStore& store) {
  return access_under(store, requirement::kAccountingReview);
}

std::expected<AccessContext, std::string> require_reporting_access(LocalStore& store) {
  return access_under(store, requirement::kAccountingRead);
}

std::expected<AccessContext, std::string> require_backup_access(LocalStore& store) {
  return access_under(store, requirement::kReviewMember);
}

std::expected<AccessContext, std::string> require_year_end_access(LocalStore& store) {
  return access_under(store, requirement::kYearEnd);
}

}  // namespace vt
