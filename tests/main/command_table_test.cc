#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "command_names.h"
#include "main/app.h"

namespace vt {
namespace {

TEST(CommandTable, NamesAreUniqueAndFitTheLengthGroups) {
  std::set<std::string_view> unique(testing::kCommandNames.begin(), testing::kCommandNames.end());
  EXPECT_EQ(unique.size(), 168u);
  std::array<int, 61> per_length{};
  for (auto name : testing::kCommandNames) {
    ASSERT_GE(name.size(), 17u) << name;
    ASSERT_LE(name.size(), 60u) << name;
    ++per_length[name.size()];
  }
  EXPECT_LE(*std::max_element(per_length.begin(), per_length.end()), 18);
}

TEST(CommandTable, EveryRegisteredCommandIsATableName) {
  const std::set<std::string_view> table(testing::kCommandNames.begin(), testing::kCommandNames.end());
  for (const auto& name : command_registry().names()) EXPECT_TRUE(table.contains(name)) << name;
}

TEST(CommandTable, RegisteredNamesAreFoundAndOnlyExactly) {
  for (const auto& name : command_registry().names()) {
    EXPECT_NE(command_registry().find(name), nullptr) << name;
    std::string upper = name;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(command_registry().find(upper), nullptr) << upper;
    EXPECT_EQ(command_registry().find(name + " "), nullptr);
  }
}

}  // namespace
}  // namespace vt
