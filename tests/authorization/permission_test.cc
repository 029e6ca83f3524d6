#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "authorization/access.h"

namespace vt {
namespace {

AccessContext with(std::vector<std::string> permissions) {
  AccessContext c{"tenant-1", "user-1", {}};
  for (auto& p : permissions) c.accounting_permissions.insert(p);
  return c;
}

struct Case {
  std::vector<std::string> granted;
  std::string action;
  std::optional<AccountingError> refusal;  // nothing: allowed
};

TEST(CheckAccountingPermission, FollowsTheTableOfTheFourActions) {
  using E = AccountingError;
  const std::vector<Case> cases = {
      {{}, "read", E::PermissionReadRequired},
      {{"read"}, "read", std::nullopt},
      {{"review"}, "read", std::nullopt},
      {{"book"}, "read", E::PermissionReadRequired},
      {{"close"}, "read", E::PermissionReadRequired},
      // book: the read rule first, then book or review
      {{"book"}, "book", E::PermissionReadRequired},
      {{"read"}, "book", E::PermissionBookRequired},
      {{"read", "book"}, "book", std::nullopt},
      {{"review"}, "book", std::nullopt},
      {{"read", "close"}, "book", E::PermissionBookRequired},
      // review needs review itself
      {{"read", "book"}, "review", E::PermissionReviewRequired},
      {{"review"}, "review", std::nullopt},
      {{"read", "book", "close"}, "review", E::PermissionReviewRequired},
      // close needs close, nothing else implies it
      {{"close"}, "close", std::nullopt},
      {{"read", "book", "review"}, "close", E::PermissionCloseRequired},
      // any other action text is refused as a missing read permission
      {{"read"}, "delete", E::PermissionReadRequired},
      {{"read", "book", "review", "close"}, "", E::PermissionReadRequired},
      {{"read", "book", "review", "close"}, "READ", E::PermissionReadRequired},
  };
  for (const auto& c : cases) {
    const auto r = check_accounting_permission(with(c.granted), c.action);
    std::string granted;
    for (const auto& g : c.granted) granted += g + " ";
    SCOPED_TRACE("granted {" + granted + "} action \"" + c.action + "\"");
    if (c.refusal) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(accounting_error_name(r.error()), accounting_error_name(*c.refusal));
    } else {
      EXPECT_TRUE(r.has_value());
    }
  }
}

TEST(HasAccountingPermission, TestsExactMembership) {
  EXPECT_TRUE(has_accounting_permission(with({"review"}), "review"));
  EXPECT_FALSE(has_accounting_permission(with({"review"}), "read"));
  EXPECT_FALSE(has_accounting_permission(with({"review"}), "book"));
  EXPECT_FALSE(has_accounting_permission(with({}), "review"));
}

}  // namespace
}  // namespace vt
