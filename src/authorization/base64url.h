// Unpadded base64url (RFC 4648 section 5), the only form signed
// authorizations and PKCE values use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/bytes.h"

namespace vt {

std::string base64url_encode(ByteView bytes);

// Nothing for any character outside the alphabet, padding, or a length
// that no byte string encodes to.
std::optional<Bytes> base64url_decode(std::string_view text);

}  // namespace vt
