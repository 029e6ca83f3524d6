// The chart and method services the fiscal-year code relies on belong to
// the chart, account and tenant subsystems; these names keep them reachable
// under vt::fiscal for callers that still include this header. No logic of
// its own: include the owning headers instead in new code.
#pragma once

#include "accounts/account_roles.h"
#include "chart_catalog_persistence/chart_adoption.h"
#include "tenant/accounting_method.h"

namespace vt::fiscal {

using vt::ensure_method_matches_chart_template;
using vt::load_resolved_chart;
using vt::required_role_for_default_key;
using vt::validate_accounting_method;

}  // namespace vt::fiscal
