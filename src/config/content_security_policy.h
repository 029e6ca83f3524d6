// The content-security policy of the window's pages.
#pragma once

#include <string>
#include <string_view>

#include "config/asset_table.h"

namespace vt::config {

inline constexpr std::string_view kAssetScheme = "vantorine";

// Scripts only from our scheme (and the bundles' recorded hashes), no
// plug-ins, images from our scheme, data: and blob:, frames only from blob:
// (receipt previews), connections to our scheme and `connect_sources`
// (space-separated sources, e.g. the login service's origin).
std::string content_security_policy(const AssetTable& table, std::string_view connect_sources);

// The policy of this build (connect sources from the build settings).
std::string content_security_policy(const AssetTable& table);

}  // namespace vt::config
