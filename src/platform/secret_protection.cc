#include "platform/secret_protection.h"

#include "platform/dpapi.h"

namespace vt {

std::expected<Bytes, std::string> protect_with_dpapi(ByteView plain) {
  auto r = platform::dpapi_protect(plain);
  if (!r) return std::unexpected(std::string(kDpapiProtectFailed));
  return std::move(*r);
}

std::expected<Bytes, std::string> unprotect_with_dpapi(ByteView blob) {
  auto r = platform::dpapi_unprotect(blob);
  if (!r) return std::unexpected(std::string(kDpapiUnprotectFailed));
  return std::move(*r);
}

}  // namespace vt
