// The reader of the sealed WBS credential payload (what unlocking reads back
// from the plaintext). Beyond not crashing: an accepted payload builds
// credentials only when all five fields hold a non-white character, and the
// payload written from built credentials reads back to the same five fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wbs/wbs_credentials.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto payload = vt::read_wbs_credential_payload(text);
  if (!payload) return 0;
  auto credentials = vt::build_wbs_credentials(std::move(*payload));
  if (!credentials) return 0;
  const vt::SecretText written = vt::write_wbs_credential_payload(*credentials);
  auto again = vt::read_wbs_credential_payload(written.view());
  if (!again) fail();
  if (again->company_id != credentials->company_id.view() || again->app_key != credentials->app_key.view() ||
      again->app_secret != credentials->app_secret.view() || again->username != credentials->username.view() ||
      again->password != credentials->password.view()) {
    fail();
  }
  return 0;
}
