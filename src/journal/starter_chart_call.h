// The chart that manual bookings need: a tenant without an adopted chart
// template receives the starter chart before its first draft or posting.
#pragma once

#include <expected>
#include <string>

#include "database/store.h"

namespace vt::journal {

// Commits its own transaction; call it before the booking's transaction begins.
std::expected<void, std::string> ensure_booking_chart(LocalStore& store, const std::string& tenant_id);

}  // namespace vt::journal
