// The tenant section of the settings: profile and accounting method of a
// set-up tenant, read and edited. The legal form stays as set up, because
// the stored chart template was chosen for it.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/session.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kTenantNotSetUpText = "Der Mandant ist noch nicht eingerichtet.";
inline constexpr const char* kMethodFixedByBookingsText =
    "Die Buchhaltungsart kann nach den ersten Buchungen des Geschäftsjahres nicht mehr geändert werden.";

struct UpdateLocalTenantProfileInput {
  std::string display_name;
  std::optional<std::string> address;
  std::optional<std::string> postal_code;
  std::optional<std::string> locality;
  std::optional<std::string> country;

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<UpdateLocalTenantProfileInput>(
        "UpdateLocalTenantProfileInput", decode::UnknownKeys::Reject,
        field("displayName", &UpdateLocalTenantProfileInput::display_name),
        field("address", &UpdateLocalTenantProfileInput::address),
        field("postalCode", &UpdateLocalTenantProfileInput::postal_code),
        field("locality", &UpdateLocalTenantProfileInput::locality),
        field("country", &UpdateLocalTenantProfileInput::country));
  }
};

struct UpdateLocalTenantAccountingSetupInput {
  std::string accounting_method;

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<UpdateLocalTenantAccountingSetupInput>(
        "UpdateLocalTenantAccountingSetupInput", decode::UnknownKeys::Reject,
        field("accountingMethod", &UpdateLocalTenantAccountingSetupInput::accounting_method));
  }
};

// {"tenantId","displayName","organizationForm","address","postalCode",
//  "locality","country","baseCurrency","vatStatus","chartTemplateId",
//  "openingRoute","setupStatus","fiscalYearId","accountingMethod","canEdit"}.
// Without a profile row the name is the authorization's tenant name and the
// stored fields are null. Reads only.
Outcome<nlohmann::ordered_json> load_tenant_settings(const Session& session);

// Review required. Texts trimmed, blank optionals stored as NULL; one
// "tenant_profile_updated" audit row on the active year. Answers the
// settings record.
Outcome<nlohmann::ordered_json> update_tenant_profile(const Session& session,
                                                      const UpdateLocalTenantProfileInput& input);

// Review required; the active year must be open, the method one of the four
// and fit the year's stored chart template, and the year must hold no
// bookings yet (journal entries posted or reversed, method records, open
// items): a change would reinterpret what is booked. The unchanged method
// writes nothing. Answers the settings record.
Outcome<nlohmann::ordered_json> update_tenant_accounting_setup(const Session& session,
                                                               const UpdateLocalTenantAccountingSetupInput& input);

// Whether the tenant's year holds anything booked (see above). Reads only.
Outcome<bool> fiscal_year_holds_bookings(sql::Connection& db, std::string_view tenant_id,
                                         std::string_view fiscal_year_id);

}  // namespace vt
