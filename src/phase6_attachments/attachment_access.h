// Who acts on receipts: the signed-in user, the active tenant and the
// accounting permissions granted for it.
#pragma once

#include <string>
#include <string_view>

#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

struct AttachmentAccess {
  std::string tenant_id;
  std::string user_id;
  bool read = false;
  bool book = false;
  bool review = false;
  bool close = false;
};

// "read": read or review; "book": the read rule, then book or review;
// "review": review; "close": close. Any other action is refused as "review".
Result<void> require_attachment_permission(const AttachmentAccess& access, std::string_view action);

}  // namespace vt::attachments
