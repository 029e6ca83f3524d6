#include "fiscal_years/fiscal_year_drafts.h"

#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

Outcome<TenantFiscalYear> create_fiscal_year_draft(sql::Connection& db, std::string_view tenant_id,
                                                   const CreateLocalFiscalYearDraftCommand& request,
                                                   std::string_view actor_id) {
  if (trim_unicode_white_space(actor_id).empty()) return std::unexpected(std::string(kDraftActorMissingText));
  if (auto valid = validate_fiscal_year_dates(request.starts_on, request.ends_on, kFiscalYearOpen); !valid) {
    return std::unexpected(std::move(valid.error()));
  }

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());

  // Text comparison with both bounds inclusive: a year that begins on the
  // last day of another overlaps it. The dates are the strict zero-padded
  // form (validated above), for which text order is calendar order.
  auto overlap = sql::query_int64(db,
                                  "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_years WHERE tenant_id = ?1 "
                                  "AND ?2 <= ends_on AND ?3 >= starts_on)",
                                  tenant_id, request.starts_on, request.ends_on);
  if (!overlap) return std::unexpected(overlap.error());
  if (*overlap != 0) return std::unexpected(std::string(kFiscalYearOverlapText));

  const std::string now = unix_seconds_text();
  TenantFiscalYear year{new_uuid_v4(),        std::string(tenant_id), request.starts_on, request.ends_on,
                        std::string(kFiscalYearOpen), now,             now};
  auto inserted = sql::execute(db,
                               "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, "
                               "status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                               year.fiscal_year_id, year.tenant_id, year.starts_on, year.ends_on, year.status, now);
  if (!inserted) return std::unexpected(inserted.error());

  if (auto audit = insert_fiscal_year_audit_event(
          db, {year.tenant_id, year.fiscal_year_id, std::string(actor_id), "fiscal_year_created", std::nullopt,
               std::nullopt, year.starts_on, year.ends_on, std::nullopt});
      !audit) {
    return std::unexpected(std::move(audit.error()));
  }
  if (auto done = tx->commit(); !done) return std::unexpected(done.error());
  return year;
}

}  // namespace vt
