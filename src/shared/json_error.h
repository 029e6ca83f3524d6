// Errors of JSON reading and writing, and their display text.
#pragma once

#include <cstddef>
#include <string>

namespace vt {

struct JsonError {
  std::string message;
  std::size_t line = 0;    // 1-based; 0 when the error has no position
  std::size_t column = 0;  // 1-based
};

// The message, followed by " at line L column C" when the error has a position.
std::string json_error_text(JsonError error);

}  // namespace vt
