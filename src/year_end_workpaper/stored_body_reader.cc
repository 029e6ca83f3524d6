// The reader of stored workpaper bodies: one pass over the bytes straight
// into the records, without a tree of JSON values (a body of 1000 positions
// is read on every view, save and action).
//
// It reads its tokens with the strict JSON layer's tokenizer
// (shared/json_tokens.h) and accepts what that layer accepts (UTF-8 texts,
// integers told from floats, a key repeated in one object refused, also
// inside a value that is skipped, nesting capped), and matches each
// record's keys through the record's own declaration (shared/decode.h), so
// that the stored form and the command arguments accept the same keys,
// types and array lengths. The refusal details are the decoder's texts;
// syntax errors carry their line and column.
#include "year_end_workpaper/stored_body_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <type_traits>
#include <vector>

#include "shared/json_error.h"
#include "shared/json_strict.h"
#include "shared/json_tokens.h"

namespace vt {
namespace {

class Reader : json::Tokenizer {
 public:
  explicit Reader(std::string_view text) : Tokenizer(text) {}

  std::string error;
  // The stored input's own bytes, when they are exactly what the compact
  // writer writes for it (empty otherwise).
  std::string_view canonical_input;

  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }
  // A fault of the JSON text itself, with its position.
  bool syntax(const char* message) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return fail(json_error_text(JsonError{message, line, column}));
  }

  void skip_white_space() {
    if (Tokenizer::skip_white_space()) deviate();
  }

  // Anything the compact writer would write otherwise (white space, another
  // escape, another key order, a left-out key, the array form of a record)
  // counts as one deviation; a stretch without any is written as it stands.
  void deviate() { ++deviations_; }
  std::size_t deviations() const { return deviations_; }
  std::size_t position() const { return pos_; }
  std::string_view slice(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }
  std::size_t depth() const { return depth_; }
  std::size_t remaining() const { return text_.size() - pos_; }
  // The next byte after white space, or 0 at the end.
  char peek() {
    skip_white_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  bool at_end() {
    skip_white_space();
    return pos_ == text_.size();
  }
  void advance() { ++pos_; }

  bool count_value() {
    if (++values_ > json::kMaxValues) return syntax("too many values");
    return true;
  }
  bool enter() {
    if (++depth_ > json::kMaxNesting) return syntax("recursion limit exceeded");
    return true;
  }
  void leave() { --depth_; }

  // After an element or member: true with `more` set, or a syntax error.
  bool next_in(char close, bool& more) {
    const char c = peek();
    if (c == ',') {
      ++pos_;
      more = true;
      return true;
    }
    if (c == close) {
      ++pos_;
      more = false;
      return true;
    }
    return syntax(close == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
  }

  bool literal(std::string_view word) {
    if (!take_literal(word)) return syntax("expected value");
    return true;
  }

  // A string at the current position (after white space), escapes decoded;
  // an escape the compact writer would not write is a deviation.
  bool string(std::string& out) {
    if (peek() != '"') return syntax("expected a string");
    if (const char* fault = read_string(out, &deviations_)) return syntax(fault);
    return true;
  }

  // One number at the current position, as the strict JSON layer reads it.
  bool number(json::Value& out) {
    if (const char* fault = read_number(out)) return syntax(fault);
    return true;
  }

  // An integer of the signed 64-bit range, refused as the decoder refuses others.
  bool integer(std::int64_t& out) {
    // The common case first: a plain integer of the signed range, ended by
    // a delimiter (everything else is read as the strict layer reads it).
    {
      std::size_t end = pos_;
      if (end < text_.size() && text_[end] == '-') ++end;
      const std::size_t digits_from = end;
      while (end < text_.size() && digit(text_[end])) ++end;
      const std::size_t count = end - digits_from;
      const bool plain = count > 0 && count < 19 && (text_[digits_from] != '0' || count == 1) &&
                         (end == text_.size() || (text_[end] != '.' && text_[end] != 'e' && text_[end] != 'E'));
      if (plain && !(count == 1 && text_[digits_from] == '0' && digits_from != pos_)) {
        std::int64_t v = 0;
        std::from_chars(text_.data() + pos_, text_.data() + end, v);
        out = v;
        pos_ = end;
        return true;
      }
    }
    json::Value value;
    if (!number(value)) return false;
    if (const auto* i = std::get_if<std::int64_t>(&value.v)) {
      out = *i;
      return true;
    }
    if (std::holds_alternative<std::uint64_t>(value.v)) return fail(decode::invalid_value(value, "i64"));
    return fail(decode::invalid_type(value, "i64"));
  }

  // Reads the value at the current position only to name it in a refusal
  // ("invalid type: <found>, expected <expected>").
  bool wrong_type(std::string_view expected) {
    const char c = peek();
    switch (c) {
      case 'n':
        if (!literal("null")) return false;
        return fail(decode::invalid_type(json::Value(nullptr), expected));
      case 't':
        if (!literal("true")) return false;
        return fail(decode::invalid_type(json::Value(true), expected));
      case 'f':
        if (!literal("false")) return false;
        return fail(decode::invalid_type(json::Value(false), expected));
      case '"': {
        std::string s;
        if (!string(s)) return false;
        return fail(decode::invalid_type(json::Value(std::move(s)), expected));
      }
      case '[':
        return fail(decode::invalid_type(json::Value(json::Array{}), expected));
      case '{':
        return fail(decode::invalid_type(json::Value(json::Object{}), expected));
      default: {
        if (c != '-' && !digit(c)) return syntax("expected value");
        json::Value value;
        if (!number(value)) return false;
        return fail(decode::invalid_type(value, expected));
      }
    }
  }

  // Any value, checked as strictly as one that is read, and dropped.
  bool skip() {
    if (!count_value()) return false;
    const char c = peek();
    switch (c) {
      case 'n': return literal("null");
      case 't': return literal("true");
      case 'f': return literal("false");
      case '"': return string(scratch_);
      case '[': {
        if (!enter()) return false;
        ++pos_;
        if (peek() == ']') {
          ++pos_;
          leave();
          return true;
        }
        for (bool more = true; more;) {
          if (!skip() || !next_in(']', more)) return false;
        }
        leave();
        return true;
      }
      case '{': {
        if (!enter()) return false;
        ++pos_;
        std::vector<std::string> keys;
        if (peek() == '}') {
          ++pos_;
          leave();
          return true;
        }
        for (bool more = true; more;) {
          std::string key;
          if (!string(key)) return false;
          if (peek() != ':') return syntax("expected `:`");
          ++pos_;
          for (const auto& k : keys)
            if (k == key) return fail(decode::duplicate_field(key));
          keys.push_back(std::move(key));
          if (!skip() || !next_in('}', more)) return false;
        }
        leave();
        return true;
      }
      default: {
        if (c != '-' && !digit(c)) return syntax("expected value");
        json::Value value;
        return number(value);
      }
    }
  }

 private:
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  std::size_t deviations_ = 0;
  std::string scratch_;
};

// ---------------------------------------------------------------------------
// Values by type, each at the reader's position.

template <class T>
struct Read;

template <class T>
bool read(Reader& r, T& out) {
  if (!r.count_value()) return false;
  return Read<T>::value(r, out);
}

template <>
struct Read<std::string> {
  static bool value(Reader& r, std::string& out) {
    if (r.peek() != '"') return r.wrong_type("a string");
    return r.string(out);
  }
};

template <>
struct Read<bool> {
  static bool value(Reader& r, bool& out) {
    const char c = r.peek();
    if (c == 't') {
      out = true;
      return r.literal("true");
    }
    if (c == 'f') {
      out = false;
      return r.literal("false");
    }
    return r.wrong_type("a boolean");
  }
};

template <>
struct Read<std::int64_t> {
  static bool value(Reader& r, std::int64_t& out) {
    const char c = r.peek();
    if (c != '-' && (c < '0' || c > '9')) return r.wrong_type("i64");
    return r.integer(out);
  }
};

template <class T>
struct Read<std::optional<T>> {
  static constexpr bool optional = true;
  static bool value(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      out.reset();
      return r.literal("null");
    }
    T inner{};
    if (!Read<T>::value(r, inner)) return false;
    out = std::move(inner);
    return true;
  }
};

template <class T>
struct Read<std::vector<T>> {
  static bool value(Reader& r, std::vector<T>& out) {
    out.clear();
    if (r.peek() != '[') return r.wrong_type("a sequence");
    // The positions fill most of a body: room for as many as its remaining
    // bytes could hold is taken at once (pages that stay unused cost nothing).
    if constexpr (std::is_same_v<T, WorkItemInput>) out.reserve(std::min<std::size_t>(r.remaining() / 160, 4096));
    if (!r.enter()) return false;
    r.advance();
    if (r.peek() == ']') {
      r.advance();
      r.leave();
      return true;
    }
    for (bool more = true; more;) {
      out.emplace_back();
      if (!read(r, out.back()) || !r.next_in(']', more)) return false;
    }
    r.leave();
    return true;
  }
};

// Links and notes: item ids, each at most once.
template <class V>
struct Read<std::map<std::string, V>> {
  static bool value(Reader& r, std::map<std::string, V>& out) {
    out.clear();
    if (r.peek() != '{') return r.wrong_type("a map");
    if (!r.enter()) return false;
    r.advance();
    if (r.peek() == '}') {
      r.advance();
      r.leave();
      return true;
    }
    for (bool more = true; more;) {
      std::string key;
      if (!r.string(key)) return false;
      if (r.peek() != ':') return r.syntax("expected `:`");
      r.advance();
      V value{};
      if (!read(r, value)) return false;
      if (!out.emplace(key, std::move(value)).second) return r.fail(decode::duplicate_field(key));
      if (!r.next_in('}', more)) return false;
    }
    r.leave();
    return true;
  }
};

template <class M>
constexpr bool absent_reads_as_default() {
  if constexpr (requires { Read<M>::optional; }) return Read<M>::optional;
  return false;
}

// A declared record, in its object or its exact-length array form.
template <decode::DeclaredRecord T>
struct Read<T> {
  static constexpr auto spec = T::decoding();
  static constexpr std::size_t kCount = std::tuple_size_v<decltype(spec.fields)>;
  static constexpr auto kKeys =
      std::apply([](const auto&... f) { return std::array<std::string_view, kCount>{f.key...}; }, spec.fields);

  static std::vector<std::string_view> keys() {
    std::vector<std::string_view> out;
    std::apply([&](const auto&... f) { (out.push_back(f.key), ...); }, spec.fields);
    return out;
  }

  static bool value(Reader& r, T& out) {
    const char c = r.peek();
    if (c == '{') return object(r, out);
    if (c == '[') return array(r, out);
    return r.wrong_type("struct " + std::string(spec.name));
  }

  static bool object(Reader& r, T& out) {
    if (!r.enter()) return false;
    r.advance();
    std::array<bool, kCount> seen{};
    std::vector<std::string> skipped;
    std::size_t next_in_order = 0;
    if (r.peek() == '}') {
      r.advance();
    } else {
      std::string key;
      for (bool more = true; more;) {
        if (!r.string(key)) return false;
        if (r.peek() != ':') return r.syntax("expected `:`");
        r.advance();
        bool matched = false;
        bool ok = true;
        // Keys mostly come in declaration order: the next one is tried first.
        const std::size_t expected = next_in_order < kCount ? next_in_order : kCount;
        const bool in_order = expected < kCount && kKeys[expected] == key;
        std::size_t index = 0;
        std::apply(
            [&](const auto&... f) {
              (
                  [&] {
                    if (!matched && (in_order ? index == expected : f.key == key)) {
                      matched = true;
                      if (index != next_in_order) r.deviate();
                      next_in_order = index + 1;
                      if (seen[index]) {
                        ok = r.fail(decode::duplicate_field(key));
                      } else {
                        seen[index] = true;
                        // The top-level input: its stretch of bytes is noted.
                        const bool input = std::is_same_v<T, StoredWorkpaper> && f.key == "input" && r.depth() == 1;
                        (void)r.peek();
                        const std::size_t from = r.position();
                        const std::size_t before = r.deviations();
                        ok = read(r, out.*(f.member));
                        if (input && ok && r.deviations() == before) r.canonical_input = r.slice(from, r.position());
                      }
                    }
                    ++index;
                  }(),
                  ...);
            },
            spec.fields);
        if (!matched) {
          if (spec.unknown_keys == decode::UnknownKeys::Reject) return r.fail(decode::unknown_field(key, keys()));
          r.deviate();
          for (const auto& k : skipped)
            if (k == key) return r.fail(decode::duplicate_field(key));
          skipped.push_back(key);
          ok = r.skip();
        }
        if (!ok || !r.next_in('}', more)) return false;
      }
    }
    r.leave();
    bool complete = true;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                if (!seen[index]) r.deviate();
                if (complete && !seen[index] && !absent_reads_as_default<M>() && !f.may_be_absent)
                  complete = r.fail(decode::missing_field(f.key));
                ++index;
              }(),
              ...);
        },
        spec.fields);
    return complete;
  }

  static bool array(Reader& r, T& out) {
    r.deviate();
    if (!r.enter()) return false;
    r.advance();
    std::size_t index = 0;
    bool ok = true;
    bool closed = false;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                if (!ok || closed) return;
                if (r.peek() == ']') {
                  closed = true;
                  ok = r.fail(decode::invalid_length(index, decode::struct_with_elements(spec.name, kCount)));
                  return;
                }
                if (index > 0) {
                  if (r.peek() != ',') {
                    ok = r.syntax("expected `,` or `]`");
                    return;
                  }
                  r.advance();
                }
                ok = read(r, out.*(f.member));
                ++index;
              }(),
              ...);
        },
        spec.fields);
    if (!ok) return false;
    if constexpr (kCount == 0) {
      if (r.peek() == ']') {
        r.advance();
        r.leave();
        return true;
      }
    }
    // More values than the record has: counted for the refusal.
    std::size_t length = kCount;
    while (r.peek() == ',') {
      r.advance();
      if (!r.skip()) return false;
      ++length;
    }
    if (r.peek() != ']') return r.syntax("expected `,` or `]`");
    r.advance();
    r.leave();
    if (length > kCount) return r.fail(decode::invalid_length(length, "fewer elements in array"));
    return true;
  }
};

}  // namespace

std::expected<StoredBody, std::string> read_stored_workpaper_body(std::string_view body) {
  Reader reader(body);
  StoredBody out;
  if (!read(reader, out.stored)) return std::unexpected(std::move(reader.error));
  if (!reader.at_end()) {
    reader.syntax("trailing characters");
    return std::unexpected(std::move(reader.error));
  }
  out.canonical_input = reader.canonical_input;
  return out;
}

}  // namespace vt
