#include <gtest/gtest.h>

#include "shared/sqlite.h"

namespace vt {
namespace {

struct TextTextIntegerText {
  std::string a, b;
  std::int64_t c = 0;
  std::string d;
  static constexpr auto columns() {
    return sql::columns(&TextTextIntegerText::a, &TextTextIntegerText::b, &TextTextIntegerText::c,
                        &TextTextIntegerText::d);
  }
  bool operator==(const TextTextIntegerText&) const = default;
};
struct TextIntegerText {
  std::string a;
  std::int64_t c = 0;
  std::string d;
  static constexpr auto columns() {
    return sql::columns(&TextIntegerText::a, &TextIntegerText::c, &TextIntegerText::d);
  }
  bool operator==(const TextIntegerText&) const = default;
};
struct TextPair {
  std::string a, b;
  static constexpr auto columns() { return sql::columns(&TextPair::a, &TextPair::b); }
};
struct TextTriple {
  std::string a, b, c;
  static constexpr auto columns() { return sql::columns(&TextTriple::a, &TextTriple::b, &TextTriple::c); }
};
struct TextQuad {
  std::string a, b, c, d;
  static constexpr auto columns() { return sql::columns(&TextQuad::a, &TextQuad::b, &TextQuad::c, &TextQuad::d); }
};
struct OneText {
  std::string a;
  static constexpr auto columns() { return sql::columns(&OneText::a); }
};
struct MaybeText {
  std::string a;
  std::optional<std::string> b;
  static constexpr auto columns() { return sql::columns(&MaybeText::a, &MaybeText::b); }
};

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
  auto rows = sql::read_rows<TextTextIntegerText>(st);
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<TextTextIntegerText>{{"x1", "y1", 5, "z1"}, {"x2", "y2", 6, "z2"}}));

  auto st2 = prepare("SELECT a, c, d FROM t ORDER BY a DESC");
  EXPECT_EQ(sql::read_rows<TextIntegerText>(st2).value(), (std::vector<TextIntegerText>{{"x2", 6, "z2"}, {"x1", 5, "z1"}}));
  auto st3 = prepare("SELECT a, b FROM t ORDER BY a");
  EXPECT_EQ(sql::read_rows<TextPair>(st3).value().size(), 2u);
  auto st4 = prepare("SELECT a, b, d, a FROM t ORDER BY a");
  EXPECT_EQ(sql::read_rows<TextQuad>(st4).value()[1].d, "x2");

  auto st5 = prepare("SELECT a FROM t ORDER BY a");
  std::vector<std::string> seen;
  ASSERT_TRUE(sql::for_each_row<OneText>(st5, [&](OneText row) { seen.push_back(row.a); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"x1", "x2"}));
}

TEST_F(RowSteps, WrongStorageClassFailsTheWholeList) {
  ASSERT_TRUE(db_.exec("INSERT INTO t VALUES ('x3', NULL, 7, 'z3')"));
  auto st = prepare("SELECT a, b, c FROM t ORDER BY a");
  auto rows = sql::read_rows<TextTriple>(st);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message, "Invalid column type Integer at index: 2, name: c");

  auto st2 = prepare("SELECT a, b FROM t ORDER BY a");
  auto pairs = sql::read_rows<TextPair>(st2);
  ASSERT_FALSE(pairs);
  EXPECT_EQ(pairs.error().message, "Invalid column type Null at index: 1, name: b");

  auto st3 = prepare("SELECT a, d, b FROM t ORDER BY a");
  EXPECT_EQ(sql::read_rows<TextIntegerText>(st3).error().message, "Invalid column type Text at index: 1, name: d");

  // An optional field takes NULL; a failure the callback returns ends the walk.
  auto st4 = prepare("SELECT a, b FROM t ORDER BY a");
  auto maybe = sql::read_rows<MaybeText>(st4);
  ASSERT_TRUE(maybe);
  EXPECT_FALSE((*maybe)[2].b.has_value());
  auto st5 = prepare("SELECT a FROM t ORDER BY a");
  int calls = 0;
  auto stopped = sql::for_each_row<OneText>(st5, [&](OneText) -> sql::Result<void> {
    ++calls;
    return std::unexpected(sql::Error{1, "stop"});
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "stop");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vt
