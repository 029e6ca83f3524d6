#include <gtest/gtest.h>

#include "commands/row_steps.h"

namespace vt {
namespace {

class RowSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = sql::Connection::open_memory();
    ASSERT_TRUE(db);
    db_ = std::move(*db);
    ASSERT_TRUE(db_.exec("CREATE TABLE t (a, b, c, d); "
                         "INSERT INTO t VALUES ('x1', 'y1', 5, 'z1'); "
                         "INSERT INTO t VALUES ('x2', 'y2', 6, 'z2');"));
  }
  sql::Statement prepare(const char* sql) {
    auto st = db_.prepare(sql);
    EXPECT_TRUE(st);
    return std::move(*st);
  }
  sql::Connection db_;
};

TEST_F(RowSteps, ReadTuplesInQueryOrder) {
  auto st = prepare("SELECT a, b, c, d FROM t ORDER BY a");
  auto rows = read_text_text_integer_text_rows(st);
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<TextTextIntegerText>{{"x1", "y1", 5, "z1"}, {"x2", "y2", 6, "z2"}}));

  auto st2 = prepare("SELECT a, c, d FROM t ORDER BY a DESC");
  EXPECT_EQ(read_text_integer_text_rows(st2).value(), (std::vector<TextIntegerText>{{"x2", 6, "z2"}, {"x1", 5, "z1"}}));
  auto st3 = prepare("SELECT a, b FROM t ORDER BY a");
  EXPECT_EQ(read_text_pair_rows(st3).value().size(), 2u);
  auto st4 = prepare("SELECT a, b, d, a FROM t ORDER BY a");
  EXPECT_EQ(std::get<3>(read_text_quad_rows(st4).value()[1]), "x2");

  auto st5 = prepare("SELECT a FROM t ORDER BY a");
  EXPECT_EQ(next_text_row(st5).value(), "x1");
  EXPECT_EQ(next_text_row(st5).value(), "x2");
  EXPECT_EQ(next_text_row(st5).value(), std::nullopt);
}

TEST_F(RowSteps, WrongStorageClassFailsTheWholeList) {
  ASSERT_TRUE(db_.exec("INSERT INTO t VALUES ('x3', NULL, 7, 'z3')"));
  auto st = prepare("SELECT a, b, c FROM t ORDER BY a");
  auto rows = read_text_triple_rows(st);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message, "Invalid column type Integer at index: 2, name: c");

  auto st2 = prepare("SELECT a, b FROM t ORDER BY a");
  auto pairs = read_text_pair_rows(st2);
  ASSERT_FALSE(pairs);
  EXPECT_EQ(pairs.error().message, "Invalid column type Null at index: 1, name: b");

  auto st3 = prepare("SELECT a, d, b FROM t ORDER BY a");
  EXPECT_EQ(read_text_integer_text_rows(st3).error().message, "Invalid column type Text at index: 1, name: d");
}

}  // namespace
}  // namespace vt
