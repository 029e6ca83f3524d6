// Configuration drafts: further fiscal years of a tenant, created open and
// inactive with nothing but their period. Method, chart context, roles and
// default accounts are added afterwards; activation makes a complete draft
// the working year.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "fiscal_years/fiscal_year.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kDraftActorMissingText = "Der Akteur für das Geschäftsjahr fehlt.";
inline constexpr const char* kFiscalYearOverlapText =
    "Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.";

struct CreateLocalFiscalYearDraftCommand {
  std::string starts_on;  // "YYYY-MM-DD", first day
  std::string ends_on;    // "YYYY-MM-DD", last day, inclusive
  static constexpr auto decoding() {
    return decode::record<CreateLocalFiscalYearDraftCommand>(
        "CreateLocalFiscalYearDraftCommand", decode::UnknownKeys::Reject,
        decode::field("startsOn", &CreateLocalFiscalYearDraftCommand::starts_on),
        decode::field("endsOn", &CreateLocalFiscalYearDraftCommand::ends_on));
  }
};

// Inserts an open year (new UUID, the request's dates unchanged) with its
// "fiscal_year_created" audit row in one transaction. Refuses a blank actor
// and an invalid period before the transaction, and any period that shares
// a day with another year of the tenant, whatever that year's status.
// Database failures are their SQLite text alone.
Outcome<TenantFiscalYear> create_fiscal_year_draft(sql::Connection& db, std::string_view tenant_id,
                                                   const CreateLocalFiscalYearDraftCommand& request,
                                                   std::string_view actor_id);

}  // namespace vt
