#include <gtest/gtest.h>

#include "config/navigation_policy.h"

namespace vt::config {
namespace {

TEST(NavigationPolicy, StaysOnOurPagesAndSendsFollowedWebLinksToTheBrowser) {
  using K = NavigationKind;
  using C = NavigationChoice;
  struct Case {
    std::string_view uri;
    K kind;
    bool gesture;
    std::string_view dev;
    C choice;
  } cases[] = {
      {"vantorine://app/index.html", K::Navigate, false, "", C::Load},
      {"vantorine://app/", K::Navigate, true, "", C::Load},
      {"vantorine://other/index.html", K::Navigate, false, "", C::Ignore},
      {"vantorine://app/index.html", K::NewWindow, true, "", C::Ignore},  // no second window
      {"blob:vantorine://app/0f3c", K::Navigate, false, "", C::Load},     // receipt preview frame
      {"about:blank", K::Navigate, false, "", C::Load},
      {"about:blank#x", K::Navigate, false, "", C::Ignore},
      {"file:///home/user/beleg.pdf", K::Navigate, true, "", C::Ignore},  // a dropped file
      {"file:///etc/passwd", K::Navigate, false, "", C::Ignore},
      {"https://www.vantorine.ch/hilfe", K::Navigate, true, "", C::OpenInBrowser},
      {"https://www.vantorine.ch/hilfe", K::Navigate, false, "", C::Ignore},  // script-driven
      {"https://www.vantorine.ch/hilfe", K::NewWindow, false, "", C::OpenInBrowser},
      {"http://example.ch/", K::Navigate, true, "", C::OpenInBrowser},
      {"javascript:alert(1)", K::Navigate, true, "", C::Ignore},
      {"data:text/html,<p>x</p>", K::Navigate, true, "", C::Ignore},
      {"mailto:info@vantorine.ch", K::Navigate, true, "", C::Ignore},
      {"http://localhost:1420/", K::Navigate, false, "", C::Ignore},  // not a development build
      {"http://localhost:1420/", K::Navigate, false, "http://localhost:1420/", C::Load},
      {"http://localhost:1420/src/main.tsx", K::Navigate, false, "http://localhost:1420/", C::Load},
      {"http://localhost:1420/", K::NewWindow, true, "http://localhost:1420/", C::Ignore},
      {"", K::Navigate, false, "", C::Ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_navigation(c.uri, c.kind, c.gesture, c.dev), c.choice)
        << c.uri << (c.kind == K::NewWindow ? " (new window)" : "") << (c.gesture ? " (followed)" : "");
  }
}

TEST(NavigationPolicy, StartPageIsOurOwnPage) {
  EXPECT_EQ(start_page_address(), "vantorine://app/index.html");
  EXPECT_TRUE(is_own_page_address(start_page_address()));
  EXPECT_FALSE(is_own_page_address("vantorine://app"));
  EXPECT_FALSE(is_own_page_address("vantorine://apps/index.html"));
  EXPECT_FALSE(is_own_page_address("https://app/index.html"));
}

}  // namespace
}  // namespace vt::config
