#include "payments/row_steps.h"

namespace vt {

namespace {


template <class Tuple, class Read>
sql::Result<std::vector<Tuple>> collect(sql::Statement& st, Read read) {
  std::vector<Tuple> rows;
  while (true) {
    auto has = st.step();
    if (!has) return std::unexpected(has.error());
    if (!*has) return rows;
    auto row = read(st);
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
}

}  // namespace

sql::Result<std::string> text_column(const sql::Statement& st, int col) {
  if (st.column_type(col) != SQLITE_TEXT) return std::unexpected(sql::column_type_error(st, col));
  return st.text(col);
}

sql::Result<std::int64_t> integer_column(const sql::Statement& st, int col) {
  if (st.column_type(col) != SQLITE_INTEGER) return std::unexpected(sql::column_type_error(st, col));
  return st.int64(col);
}

sql::Result<std::optional<std::string>> next_text_row(sql::Statement& st) {
  auto has = st.step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<std::string>{};
  auto text = text_column(st, 0);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>{std::move(*text)};
}

sql::Result<std::vector<TextPair>> read_text_pair_rows(sql::Statement& st) {
  return collect<TextPair>(st, [](const sql::Statement& s) -> sql::Result<TextPair> {
    auto a = text_column(s, 0);
    if (!a) return std::unexpected(a.error());
    auto b = text_column(s, 1);
    if (!b) return std::unexpected(b.error());
    return TextPair{std::move(*a), std::move(*b)};
  });
}

sql::Result<std::vector<TextTriple>> read_text_triple_rows(sql::Statement& st) {
  return collect<TextTriple>(st, [](const sql::Statement& s) -> sql::Result<TextTriple> {
    std::string v[3];
    for (int i = 0; i < 3; ++i) {
      auto t = text_column(s, i);
      if (!t) return std::unexpected(t.error());
      v[i] = std::move(*t);
    }
    return TextTriple{std::move(v[0]), std::move(v[1]), std::move(v[2])};
  });
}

sql::Result<std::vector<TextQuad>> read_text_quad_rows(sql::Statement& st) {
  return collect<TextQuad>(st, [](const sql::Statement& s) -> sql::Result<TextQuad> {
    std::string v[4];
    for (int i = 0; i < 4; ++i) {
      auto t = text_column(s, i);
      if (!t) return std::unexpected(t.error());
      v[i] = std::move(*t);
    }
    return TextQuad{std::move(v[0]), std::move(v[1]), std::move(v[2]), std::move(v[3])};
  });
}

sql::Result<std::vector<TextIntegerText>> read_text_integer_text_rows(sql::Statement& st) {
  return collect<TextIntegerText>(st, [](const sql::Statement& s) -> sql::Result<TextIntegerText> {
    auto a = text_column(s, 0);
    if (!a) return std::unexpected(a.error());
    auto b = integer_column(s, 1);
    if (!b) return std::unexpected(b.error());
    auto c = text_column(s, 2);
    if (!c) return std::unexpected(c.error());
    return TextIntegerText{std::move(*a), *b, std::move(*c)};
  });
}

sql::Result<std::vector<TextTextIntegerText>> read_text_text_integer_text_rows(sql::Statement& st) {
  return collect<TextTextIntegerText>(st, [](const sql::Statement& s) -> sql::Result<TextTextIntegerText> {
    auto a = text_column(s, 0);
    if (!a) return std::unexpected(a.error());
    auto b = text_column(s, 1);
    if (!b) return std::unexpected(b.error());
    auto c = integer_column(s, 2);
    if (!c) return std::unexpected(c.error());
    auto d = text_column(s, 3);
    if (!d) return std::unexpected(d.error());
    return TextTextIntegerText{std::move(*a), std::move(*b), *c, std::move(*d)};
  });
}

}  // namespace vt
