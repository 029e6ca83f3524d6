#include "shared/json_error.h"

namespace vt {

std::string json_error_text(JsonError error) {
  if (error.line == 0) return std::move(error.message);
  return std::move(error.message) + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

}  // namespace vt
