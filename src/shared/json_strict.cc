#include "shared/json_strict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace vt::json {

std::size_t Array::size() const { return leading.size() + rest.size(); }

const Value* Object::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

std::size_t Object::count(std::string_view key) const {
  std::size_t n = 0;
  for (const auto& m : members) n += m.key == key ? 1 : 0;
  return n;
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<Value, JsonError> run() {
    skip_ws();
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    auto value = parse_value(0);
    if (!value) return std::unexpected(value.error());
    skip_ws();
    if (pos_ != text_.size()) return fail("trailing characters");
    return value;
  }

 private:
  std::unexpected<JsonError> fail(std::string message) const {
    // Position of the offending character (1-based line and column).
    std::size_t line = 1, column = 0;
    const std::size_t end = pos_ < text_.size() ? pos_ + 1 : text_.size();
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return std::unexpected(JsonError{std::move(message), line, column});
  }

  void skip_ws() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  bool consume_literal(std::string_view lit) {
    if (text_.substr(pos_, lit.size()) == lit) {
      pos_ += lit.size();
      return true;
    }
    return false;
  }

  std::expected<Value, JsonError> parse_value(std::size_t depth) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    const char c = text_[pos_];
    switch (c) {
      case 'n':
        if (consume_literal("null")) return Value(nullptr);
        return fail("expected value");
      case 't':
        if (consume_literal("true")) return Value(true);
        return fail("expected value");
      case 'f':
        if (consume_literal("false")) return Value(false);
        return fail("expected value");
      case '"': {
        auto s = parse_string();
        if (!s) return std::unexpected(s.error());
        return Value(std::move(*s));
      }
      case '[':
        if (depth + 1 > kMaxNesting) return fail("recursion limit exceeded");
        return parse_array(depth + 1);
      case '{':
        if (depth + 1 > kMaxNesting) return fail("recursion limit exceeded");
        return parse_object(depth + 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
        return fail("expected value");
    }
  }

  // A plain integer literal 0..255 followed by a delimiter, read without
  // building a node. Leaves the position unchanged when it is not one.
  bool try_small_byte(std::uint8_t& out) {
    std::size_t p = pos_;
    unsigned v = 0;
    std::size_t digits = 0;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9' && digits < 4) {
      v = v * 10 + static_cast<unsigned>(text_[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || digits > 3 || v > 255) return false;
    if (digits > 1 && text_[pos_] == '0') return false;  // leading zero: let the number reader refuse it
    if (p < text_.size()) {
      const char d = text_[p];
      if (d == '.' || d == 'e' || d == 'E' || (d >= '0' && d <= '9')) return false;
    }
    out = static_cast<std::uint8_t>(v);
    pos_ = p;
    return true;
  }

  // Every array element past the leading bytes and every object member costs
  // a node; their number is capped so that memory follows the text's length
  // at a small factor whatever its shape.
  bool take_value_slot() { return ++values_ <= kMaxValues; }

  std::expected<Value, JsonError> parse_array(std::size_t depth) {
    ++pos_;  // '['
    Array array;
    skip_ws();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return Value(std::move(array));
    }
    bool in_leading = true;
    while (true) {
      skip_ws();
      if (pos_ >= text_.size()) return fail("EOF while parsing a list");
      std::uint8_t byte = 0;
      if (in_leading && try_small_byte(byte)) {
        array.leading.push_back(byte);
      } else {
        if (text_[pos_] == ']') return fail("trailing comma");
        in_leading = false;
        if (!take_value_slot()) return fail("too many elements");
        auto v = parse_value(depth);
        if (!v) return std::unexpected(v.error());
        array.rest.push_back(std::move(*v));
      }
      skip_ws();
      if (pos_ >= text_.size()) return fail("EOF while parsing a list");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        return Value(std::move(array));
      }
      return fail("expected `,` or `]`");
    }
  }

  std::expected<Value, JsonError> parse_object(std::size_t depth) {
    ++pos_;  // '{'
    Object object;
    skip_ws();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return Value(std::move(object));
    }
    while (true) {
      skip_ws();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object");
      if (text_[pos_] == '}') return fail("trailing comma");
      if (text_[pos_] != '"') return fail("key must be a string");
      if (!take_value_slot()) return fail("too many elements");
      auto key = parse_string();
      if (!key) return std::unexpected(key.error());
      skip_ws();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object");
      if (text_[pos_] != ':') return fail("expected `:`");
      ++pos_;
      skip_ws();
      auto v = parse_value(depth);
      if (!v) return std::unexpected(v.error());
      object.members.push_back(Member{std::move(*key), std::move(*v)});
      skip_ws();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        return Value(std::move(object));
      }
      return fail("expected `,` or `}`");
    }
  }

  std::expected<Value, JsonError> parse_number() {
    const std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') return fail("invalid number");
    } else if (text_[pos_] >= '1' && text_[pos_] <= '9') {
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    } else {
      return fail("invalid number");
    }
    const std::size_t int_end = pos_;
    bool is_float = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      is_float = true;
      ++pos_;
      if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') return fail("invalid number");
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      is_float = true;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') return fail("invalid number");
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    }
    const std::string_view digits = text_.substr(negative ? start + 1 : start, int_end - (negative ? start + 1 : start));
    if (!is_float) {
      std::uint64_t magnitude = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      // A whole number beyond 64 bits is no floating-point number in disguise.
      if (ec == std::errc::result_out_of_range) return fail("integer out of range");
      if (ec == std::errc() && p == digits.data() + digits.size()) {
        if (!negative) {
          if (magnitude <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(magnitude));
          return Value(magnitude);
        }
        // "-0" is a float, as is any negative number below the 64-bit range.
        if (magnitude != 0 && magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
          if (magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1) return Value(INT64_MIN);
          return Value(-static_cast<std::int64_t>(magnitude));
        }
        if (magnitude != 0) return fail("integer out of range");
      }
    }
    const std::string_view all = text_.substr(start, pos_ - start);
    double d = 0;
    auto [p, ec] = std::from_chars(all.data(), all.data() + all.size(), d);
    if (ec == std::errc::result_out_of_range) {
      // Underflow to zero is fine; overflow is not.
      bool exp_negative = false;
      const auto e = all.find_first_of("eE");
      if (e != std::string_view::npos && e + 1 < all.size() && all[e + 1] == '-') exp_negative = true;
      if (!exp_negative) return fail("number out of range");
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || p != all.data() + all.size() || !std::isfinite(d)) {
      return fail("number out of range");
    }
    return Value(Float{d});
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool read_hex4(std::uint32_t& out) {
    if (pos_ + 4 > text_.size()) return false;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_ + i];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    pos_ += 4;
    out = v;
    return true;
  }

  // Length of a valid UTF-8 sequence starting at p, or 0.
  std::size_t utf8_length(std::size_t p) const {
    const auto b0 = static_cast<unsigned char>(text_[p]);
    auto cont = [&](std::size_t i) {
      return p + i < text_.size() && (static_cast<unsigned char>(text_[p + i]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      const auto b1 = static_cast<unsigned char>(text_[p + 1]);
      if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
      if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
      return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      const auto b1 = static_cast<unsigned char>(text_[p + 1]);
      if (b0 == 0xF0 && b1 < 0x90) return 0;
      if (b0 == 0xF4 && b1 >= 0x90) return 0;
      return 4;
    }
    return 0;
  }

  std::expected<std::string, JsonError> parse_string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      // Copy the run of plain characters at once.
      std::size_t run = pos_;
      while (run < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      out.append(text_.data() + pos_, run - pos_);
      pos_ = run;
      if (pos_ >= text_.size()) return fail("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) {
        const std::size_t n = utf8_length(pos_);
        if (n == 0) return fail("invalid unicode code point");
        out.append(text_.data() + pos_, n);
        pos_ += n;
        continue;
      }
      // Backslash escape.
      ++pos_;
      if (pos_ >= text_.size()) return fail("EOF while parsing a string");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!read_hex4(cp)) return fail("invalid escape");
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
              return fail("unexpected end of hex escape");
            }
            pos_ += 2;
            if (!read_hex4(low)) return fail("invalid escape");
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          --pos_;
          return fail("invalid escape");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
};

}  // namespace

std::expected<Value, JsonError> parse(std::string_view text) { return Parser(text).run(); }

std::optional<std::string> first_duplicate_key(const Value& value) {
  if (const auto* o = value.object()) {
    std::vector<std::string_view> keys;
    keys.reserve(o->members.size());
    for (const auto& m : o->members) keys.push_back(m.key);
    std::sort(keys.begin(), keys.end());
    const auto dup = std::adjacent_find(keys.begin(), keys.end());
    if (dup != keys.end()) return std::string(*dup);
    for (const auto& m : o->members) {
      if (auto d = first_duplicate_key(m.value)) return d;
    }
  } else if (const auto* a = value.array()) {
    for (const auto& v : a->rest) {
      if (auto d = first_duplicate_key(v)) return d;
    }
  }
  return std::nullopt;
}

Value array_element(const Array& array, std::size_t index) {
  if (index < array.leading.size()) return Value(static_cast<std::int64_t>(array.leading[index]));
  return array.rest.at(index - array.leading.size());
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "0.0";
  std::string sci(buf, p);
  // sci: [-]d[.ddd]e[+-]XX
  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  const auto epos = sci.find('e');
  std::string digits;
  for (std::size_t k = i; k < epos; ++k) {
    if (sci[k] != '.') digits.push_back(sci[k]);
  }
  const int exponent = std::stoi(sci.substr(epos + 1));
  // The value is 0.digits * 10^(exponent + 1).
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          out += "}";
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string describe(const Value& value) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return "unit value"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(std::int64_t i) const { return "integer `" + std::to_string(i) + "`"; }
    std::string operator()(std::uint64_t u) const { return "integer `" + std::to_string(u) + "`"; }
    std::string operator()(Float f) const { return "floating point `" + float_text(f.value) + "`"; }
    std::string operator()(const std::string& s) const { return "string " + json::quoted(s); }
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Object&) const { return "map"; }
  };
  return std::visit(Visitor{}, value.v);
}

nlohmann::ordered_json to_nlohmann(const Value& value) {
  struct Visitor {
    nlohmann::ordered_json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::ordered_json operator()(bool b) const { return b; }
    nlohmann::ordered_json operator()(std::int64_t i) const { return i; }
    nlohmann::ordered_json operator()(std::uint64_t u) const { return u; }
    nlohmann::ordered_json operator()(Float f) const { return f.value; }
    nlohmann::ordered_json operator()(const std::string& s) const { return s; }
    nlohmann::ordered_json operator()(const Array& a) const {
      auto out = nlohmann::ordered_json::array();
      for (const auto b : a.leading) out.push_back(static_cast<std::int64_t>(b));
      for (const auto& v : a.rest) out.push_back(to_nlohmann(v));
      return out;
    }
    nlohmann::ordered_json operator()(const Object& o) const {
      auto out = nlohmann::ordered_json::object();
      for (const auto& m : o.members) out[m.key] = to_nlohmann(m.value);
      return out;
    }
  };
  return std::visit(Visitor{}, value.v);
}

namespace {

void wipe_text(std::string& text) {
  // The buffer holds capacity() characters (the terminator's byte beyond).
  wipe(text.data(), text.capacity());
  text.clear();
}

}  // namespace

void wipe_texts(Object& object) {
  for (auto& m : object.members) {
    wipe_text(m.key);
    wipe_texts(m.value);
  }
}

void wipe_texts(Value& value) {
  if (auto* s = std::get_if<std::string>(&value.v)) {
    wipe_text(*s);
  } else if (auto* a = std::get_if<Array>(&value.v)) {
    if (!a->leading.empty()) wipe(a->leading.data(), a->leading.size());
    for (auto& e : a->rest) wipe_texts(e);
  } else if (auto* o = std::get_if<Object>(&value.v)) {
    wipe_texts(*o);
  }
}

}  // namespace vt::json
