#include "shared/json_strict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "shared/json_tokens.h"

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

class Parser : Tokenizer {
 public:
  explicit Parser(std::string_view text) : Tokenizer(text) {}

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

  void skip_ws() { skip_white_space(); }

  std::expected<std::string, JsonError> parse_string() {
    std::string out;
    if (const char* fault = read_string(out)) return fail(fault);
    return out;
  }

  std::expected<Value, JsonError> parse_number() {
    Value out;
    if (const char* fault = read_number(out)) return fail(fault);
    return out;
  }

  std::expected<Value, JsonError> parse_value(std::size_t depth) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    const char c = text_[pos_];
    switch (c) {
      case 'n':
        if (take_literal("null")) return Value(nullptr);
        return fail("expected value");
      case 't':
        if (take_literal("true")) return Value(true);
        return fail("expected value");
      case 'f':
        if (take_literal("false")) return Value(false);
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
