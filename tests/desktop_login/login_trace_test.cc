#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "authorization/signed_authorization.h"
#include "desktop_login/build_marker.h"
#include "config/login_settings.h"
#include "desktop_login/login_trace.h"

namespace vt {
namespace {

TEST(LoginTraceLine, OneCallIsOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"LOGIN a\nb", "LOGIN a b"},
      {"LOGIN a\r\nb", "LOGIN a  b"},
      {std::string("LOGIN \t\x01\x1b[31m\x7f", 14), "LOGIN    [31m "},
      {"LOGIN \xc2\x85next", "LOGIN  next"},        // C1 NEXT LINE
      {"LOGIN \xe2\x80\xa8sep", "LOGIN  sep"},      // LINE SEPARATOR
      {"LOGIN Grüezi", "LOGIN Grüezi"},
      {"", ""},
  };
  for (const auto& [marker, line] : cases) EXPECT_EQ(login_trace_line(marker), line);
}

TEST(LoginTraceLine, IsCutAt512BytesOnACharacterBoundary) {
  EXPECT_EQ(login_trace_line(std::string(600, 'x')), std::string(512, 'x'));
  EXPECT_EQ(login_trace_line(std::string(512, 'x')), std::string(512, 'x'));
  // 511 ASCII bytes and then a two-byte character: the character does not fit.
  EXPECT_EQ(login_trace_line(std::string(511, 'x') + "ä"), std::string(511, 'x'));
  EXPECT_EQ(login_trace_line(std::string(510, 'x') + "ää"), std::string(510, 'x') + "ä");
}

TEST(DesktopBuildLine, NamesBuildKeyAndOrigin) {
  DesktopLoginState login("https://login.example.ch");
  auto line = desktop_build_line(login, "Cql54QVJ4v18aSZW60jMxs2CAq4JN_O1jRhM6ENaQF8");
  ASSERT_TRUE(line.has_value()) << line.error().text;
  EXPECT_TRUE(std::regex_match(
      *line, std::regex("VANTORINE_DESKTOP build=\\S+ keyId=desktop-1 publicKeyFingerprint=[0-9a-f]{64} "
                        "loginOrigin=https://login\\.example\\.ch")))
      << *line;
  EXPECT_NE(line->find("build=" + std::string(desktop_build_id()) + " "), std::string::npos);
  EXPECT_NE(line->find(verifying_key_fingerprint(*parse_verifying_key("Cql54QVJ4v18aSZW60jMxs2CAq4JN_O1jRhM6ENaQF8"))),
            std::string::npos);
}

TEST(DesktopBuildLine, KeyTestFailsWithoutAUsableKey) {
  DesktopLoginState login("https://login.example.ch");
  for (const char* key : {"", "short", "Cql54QVJ4v18aSZW60jMxs2CAq4JN_O1jRhM6ENaQF8AA"}) {
    auto line = desktop_build_line(login, key);
    ASSERT_FALSE(line.has_value()) << key;
    EXPECT_EQ(line.error().text, "Der Prüfschlüssel für Desktop-Berechtigungen ist nicht konfiguriert.");
  }
  // This build (tests) embeds a key.
  EXPECT_TRUE(embedded_verifying_key().has_value());
}

}  // namespace
}  // namespace vt
