// Serves the embedded asset table to the web view under our own URI scheme,
// every answer with the window's content-security policy.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "config/asset_table.h"

namespace vt::gtk {

// The start page's address: "vantorine://app/index.html".
std::string start_page_uri();
// True for an address on our scheme.
bool is_asset_uri(const char* uri);

// Registers the scheme on `context`. The table and policy must outlive it.
void register_asset_scheme(WebKitWebContext* context, const config::AssetTable& table, const std::string& policy);

}  // namespace vt::gtk
