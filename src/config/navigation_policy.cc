#include "config/navigation_policy.h"

#include "config/asset_table.h"
#include "config/content_security_policy.h"

namespace vt::config {
namespace {

constexpr std::string_view kHost = "app";

std::string own_prefix() { return std::string(kAssetScheme) + "://" + std::string(kHost) + "/"; }

}  // namespace

std::string start_page_address() {
  return std::string(kAssetScheme) + "://" + std::string(kHost) + std::string(kStartPagePath);
}

bool is_own_page_address(std::string_view uri) { return uri.starts_with(own_prefix()); }

NavigationChoice choose_navigation(std::string_view uri, NavigationKind kind, bool user_gesture,
                                   std::string_view dev_server) {
  const bool own = is_own_page_address(uri) || (!dev_server.empty() && uri.starts_with(dev_server));
  if (kind == NavigationKind::Navigate) {
    // Receipt previews are frames of blob: documents made by our own page.
    if (own || uri.starts_with("blob:") || uri == "about:blank" || uri == "about:srcdoc") {
      return NavigationChoice::Load;
    }
  }
  const bool web = uri.starts_with("https://") || uri.starts_with("http://");
  if (web && !own && (kind == NavigationKind::NewWindow || user_gesture)) return NavigationChoice::OpenInBrowser;
  return NavigationChoice::Ignore;
}

}  // namespace vt::config
