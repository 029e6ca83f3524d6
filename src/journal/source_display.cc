#include "journal/source_display.h"

#include <algorithm>

namespace vt::journal {
namespace {

std::vector<SourceDisplayProvider>& providers() {
  static std::vector<SourceDisplayProvider> registered;
  return registered;
}

}  // namespace

void register_source_display(const SourceDisplayProvider& provider) {
  auto& all = providers();
  if (std::ranges::any_of(all, [&](const SourceDisplayProvider& p) { return p.name == provider.name; })) return;
  all.push_back(provider);
}

const std::vector<SourceDisplayProvider>& source_display_providers() { return providers(); }

}  // namespace vt::journal
