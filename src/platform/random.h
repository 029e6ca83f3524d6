// The process's cryptographic random source under the platform's name; it
// lives in shared/random.h, below the platform.
#pragma once

#include "shared/random.h"

namespace vt::platform {

using vt::fill_random;

}  // namespace vt::platform
