// Linked into every test binary: the process starts as the application's
// do, with each subsystem's display of the journal entries it books
// registered before the first test runs.
#include "main/register_commands.h"

namespace {

[[maybe_unused]] const bool registered = [] {
  vt::register_source_displays();
  return true;
}();

}  // namespace
