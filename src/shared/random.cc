#include "shared/random.h"

#include <sodium.h>

#include <cstdlib>

namespace vt {

void fill_random(std::span<std::uint8_t> out) {
  static const bool ready = [] { return sodium_init() >= 0; }();
  if (!ready) std::abort();  // no safe randomness: never continue with weak keys
  randombytes_buf(out.data(), out.size());
}

}  // namespace vt
