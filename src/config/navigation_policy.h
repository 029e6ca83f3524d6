// Where the window may go. It stays on our own pages (and the documents of
// receipt-preview frames); links to the web open in the system browser when
// the user followed them; everything else (a dropped file, another scheme, a
// script-driven jump away, a new window) goes nowhere.
#pragma once

#include <string>
#include <string_view>

namespace vt::config {

// "vantorine://app/index.html": the start page of the embedded assets.
std::string start_page_address();
// True for an address on our own scheme and host.
bool is_own_page_address(std::string_view uri);

enum class NavigationKind { Navigate, NewWindow };
enum class NavigationChoice { Load, OpenInBrowser, Ignore };

// `dev_server` is the development server's address in a development build,
// empty otherwise.
NavigationChoice choose_navigation(std::string_view uri, NavigationKind kind, bool user_gesture,
                                   std::string_view dev_server);

}  // namespace vt::config
