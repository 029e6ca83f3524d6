#include "journal/starter_chart_call.h"

#if __has_include("accounts/starter_chart.h")
#include "accounts/starter_chart.h"
#define VT_HAS_STARTER_CHART 1
#endif

namespace vt::journal {

std::expected<void, std::string> ensure_booking_chart(LocalStore& store, const std::string& tenant_id) {
#ifdef VT_HAS_STARTER_CHART
  return ensure_starter_chart(store, tenant_id);
#else
  (void)store;
  (void)tenant_id;
  return {};
#endif
}

}  // namespace vt::journal
