#include <gtest/gtest.h>

#include "database/store.h"
#include "fixtures/store_fixture.h"

namespace vt {
namespace {

TEST(StoreOpen, FreshDirectoryGetsKeyFileAndDatabase) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  auto store = open_and_migrate_store(dir);
  ASSERT_TRUE(store) << store.error();
  EXPECT_TRUE(std::filesystem::exists(dir / "vantorine.db"));
  EXPECT_TRUE(std::filesystem::exists(dir / "vantorine.db.key.dpapi"));
  EXPECT_EQ(store->data_dir, dir);
  EXPECT_EQ(*sql::query_int64(store->db, "PRAGMA foreign_keys"), 1);
}

}  // namespace
}  // namespace vt
