#include "tenant/setup_status.h"

#include "shared/accounting_error.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/accounting_method.h"

namespace vt::tenant {

namespace {

bool is_setup_state(std::string_view text) {
  return text == kSetupNotStarted || text == kSetupInProgress || text == kSetupOpeningBookingRequired ||
         text == kSetupReady;
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const TenantSetupStatus& status) {
  out = nlohmann::ordered_json::object();
  out["setupStatus"] = status.setup_status;
  out["chartTemplateId"] = text_or_null(status.chart_template_id);
  out["accountingMethod"] = text_or_null(status.accounting_method);
  out["openingRoute"] = text_or_null(status.opening_route);
  out["startsOn"] = text_or_null(status.starts_on);
  out["endsOn"] = text_or_null(status.ends_on);
}

Outcome<TenantSetupStatus> load_tenant_setup_status(sql::Connection& db, std::string_view tenant_id) {
  TenantSetupStatus status;

  std::optional<std::string> profile_state;
  bool has_profile = false;
  {
    auto st = db.prepare("SELECT setup_status FROM local_tenant_profiles WHERE tenant_id = ?1");
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id);
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      has_profile = true;
      auto stored = sql::nullable_text_column(*st, 0);
      if (!stored) return std::unexpected(stored.error());
      profile_state = std::move(*stored);
    }
  }

  std::optional<std::string> setup_state;
  bool has_setup = false;
  {
    auto st = db.prepare(
        "SELECT setup_status, chart_template_id, opening_route FROM local_tenant_setup WHERE tenant_id = ?1");
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id);
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      struct Setup {
        std::optional<std::string> setup_status;
        std::optional<std::string> chart_template_id;
        std::optional<std::string> opening_route;
        static constexpr auto columns() {
          return sql::columns(&Setup::setup_status, &Setup::chart_template_id, &Setup::opening_route);
        }
      };
      auto stored = sql::read_row<Setup>(*st);
      if (!stored) return std::unexpected(stored.error());
      has_setup = true;
      setup_state = std::move(stored->setup_status);
      status.chart_template_id = std::move(stored->chart_template_id);
      status.opening_route = std::move(stored->opening_route);
    }
  }

  if (!has_profile) {
    status.setup_status = std::string(kSetupNotStarted);
  } else {
    const auto& stored = has_setup ? setup_state : profile_state;
    if (stored && is_setup_state(*stored)) status.setup_status = *stored;
    else status.setup_status = std::string(has_setup ? kSetupInProgress : kSetupNotStarted);
  }

  auto year = load_active_fiscal_year(db, tenant_id);
  if (!year) return std::unexpected(std::move(year.error()));
  if (*year) {
    status.starts_on = (*year)->starts_on;
    status.ends_on = (*year)->ends_on;
    auto method = read_fiscal_year_accounting_method(db, tenant_id, (*year)->fiscal_year_id);
    if (!method) return std::unexpected(std::move(method.error()));
    status.accounting_method = method->text();
  }
  return status;
}

}  // namespace vt::tenant
