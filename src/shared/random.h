// The process's cryptographic random source (stands in for the platform's PRNG).
#pragma once

#include <cstdint>
#include <span>

namespace vt {

void fill_random(std::span<std::uint8_t> out);

}  // namespace vt
