// Row steps shared by the store's list queries: each advances a prepared
// query by one row and reads its columns by position into a tuple. A text
// column must hold text and an integer column an integer; NULL or any other
// storage class fails the step with the store's error. The collectors read
// rows in query order and stop at the first failing step (no partial list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "shared/sqlite.h"

namespace vt {

using TextPair = std::tuple<std::string, std::string>;
using TextTriple = std::tuple<std::string, std::string, std::string>;
using TextQuad = std::tuple<std::string, std::string, std::string, std::string>;
using TextIntegerText = std::tuple<std::string, std::int64_t, std::string>;
using TextTextIntegerText = std::tuple<std::string, std::string, std::int64_t, std::string>;

// The next row's first column as text; nothing when the query is done.
sql::Result<std::optional<std::string>> next_text_row(sql::Statement& st);

sql::Result<std::vector<TextPair>> read_text_pair_rows(sql::Statement& st);
sql::Result<std::vector<TextTriple>> read_text_triple_rows(sql::Statement& st);
sql::Result<std::vector<TextQuad>> read_text_quad_rows(sql::Statement& st);
sql::Result<std::vector<TextIntegerText>> read_text_integer_text_rows(sql::Statement& st);
sql::Result<std::vector<TextTextIntegerText>> read_text_text_integer_text_rows(sql::Statement& st);

// Column readers with the storage-class test.
sql::Result<std::string> text_column(const sql::Statement& st, int col);
sql::Result<std::int64_t> integer_column(const sql::Statement& st, int col);

}  // namespace vt
