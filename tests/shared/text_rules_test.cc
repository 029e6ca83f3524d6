#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/text_rules.h"

namespace vt::chart {
namespace {

TEST(ChartTextRules, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text, trimmed;
  };
  const std::vector<Case> cases{
      {"  1000\t\r\n", "1000"},
      {"\u00A0\u2003Kasse\u3000\u2029", "Kasse"},
      {"\xC2\x85" "A B\x0B\x0C", "A B"},  // NEL, vertical tab and form feed are white space
      {"\u200BA\u200B", "\u200BA\u200B"},  // zero-width space is not
      {std::string("\0A", 2), std::string("\0A", 2)},
      {" \xFF ", "\xFF"},  // an invalid byte is kept as a character
      {" \t ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_unicode_white_space(c.text), c.trimmed);
  }
}

TEST(ChartTextRules, CountsScalarValuesAndFindsControls) {
  EXPECT_EQ(unicode_length("äöü"), 3u);
  EXPECT_EQ(unicode_length("\U0001F600x"), 2u);
  EXPECT_EQ(unicode_length("a\xFF" "b"), 3u);
  EXPECT_EQ(unicode_length(""), 0u);

  EXPECT_TRUE(contains_control_character(std::string("a\0", 2)));
  EXPECT_TRUE(contains_control_character("a\x1F"));
  EXPECT_TRUE(contains_control_character("a\x7F"));
  EXPECT_TRUE(contains_control_character("a\xC2\x80"));
  EXPECT_TRUE(contains_control_character("a\xC2\x9F"));
  EXPECT_FALSE(contains_control_character("a\xC2\xA0 ä\u2028"));

  EXPECT_TRUE(contains_unicode_white_space("1\u20280"));
  EXPECT_FALSE(contains_unicode_white_space("10\u200B00"));
}

}  // namespace
}  // namespace vt::chart
