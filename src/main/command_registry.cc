#include "main/app.h"
#include "main/register_commands.h"

namespace vt {

const CommandRegistry& command_registry() {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    register_commands(r);
    return r;
  }();
  return registry;
}

}  // namespace vt
