// The tokens of strict JSON text at a position: white space, the literal
// words, strings (UTF-8 checked, escapes decoded) and numbers (integers of
// 64 bits told from finite floats). The strict parser (json_strict.cc) and
// the workpaper's one-pass body reader both read their text through it, so
// that both accept exactly the same tokens; each builds values of its own
// and words the position of a fault in its own way. The definitions are
// inline: both readers call them for every token.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "shared/json_strict.h"

namespace vt::json {

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

 protected:
  // True when at least one white-space byte was passed over.
  bool skip_white_space();

  // The word at the position, passed over; false (the position unchanged)
  // for anything else.
  bool take_literal(std::string_view word);

  // At the opening quote: the string to its closing quote, escapes decoded,
  // into `out` (which is cleared). Nothing, or the fault's message with the
  // position at the fault. Each escape the compact writer would not write
  // (an escaped solidus, a \u escape other than its own) adds one to
  // `*irregular`.
  const char* read_string(std::string& out, std::size_t* irregular = nullptr);

  // At '-' or a digit: one number, as an integer of 64 bits (signed, or
  // unsigned above the signed range) or a finite float ("-0" and any
  // fraction or exponent are floats). Nothing, or the fault's message.
  const char* read_number(Value& out);

  // Length of the well-formed UTF-8 sequence at p (a byte of 0x80 or
  // above), or 0.
  std::size_t utf8_length(std::size_t p) const;

  std::string_view text_;
  std::size_t pos_ = 0;

 private:
  bool read_hex4(std::uint32_t& out);
};

// Defined here so that each reader's loop inlines them; `tokens` holds the
// tokenizer's own helpers.

namespace tokens {

// Bytes a string may hold as they stand: not the quotation mark, the
// reverse solidus, a control character or the start of a multi-byte
// sequence (checked on its own).
inline constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

inline bool digit(char c) { return c >= '0' && c <= '9'; }

inline void append_utf8(std::string& out, std::uint32_t cp) {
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

// The compact writer escapes only the control characters without a short
// escape, as \u00xx in lower-case hexadecimal.
inline bool written_as_escape(std::uint32_t cp, std::string_view hex) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (cp >= 0x20 || cp == '\b' || cp == '\f' || cp == '\n' || cp == '\r' || cp == '\t') return false;
  const char own[4] = {'0', '0', kHex[(cp >> 4) & 0xF], kHex[cp & 0xF]};
  return hex == std::string_view(own, 4);
}

}  // namespace tokens

inline bool Tokenizer::skip_white_space() {
  const std::size_t start = pos_;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
  return pos_ != start;
}

inline bool Tokenizer::take_literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

inline bool Tokenizer::read_hex4(std::uint32_t& out) {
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

inline std::size_t Tokenizer::utf8_length(std::size_t p) const {
  const auto b0 = static_cast<unsigned char>(text_[p]);
  const auto cont = [&](std::size_t i) {
    return p + i < text_.size() && (static_cast<unsigned char>(text_[p + i]) & 0xC0) == 0x80;
  };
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

inline const char* Tokenizer::read_string(std::string& out, std::size_t* irregular) {
  out.clear();
  ++pos_;  // the opening quote
  while (true) {
    // The run of plain bytes at once.
    std::size_t run = pos_;
    while (run < text_.size() && tokens::kPlain[static_cast<unsigned char>(text_[run])]) ++run;
    out.append(text_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ >= text_.size()) return "EOF while parsing a string";
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return nullptr;
    }
    if (c < 0x20) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (c >= 0x80) {
      const std::size_t n = utf8_length(pos_);
      if (n == 0) return "invalid unicode code point";
      out.append(text_.data() + pos_, n);
      pos_ += n;
      continue;
    }
    // A backslash escape.
    ++pos_;
    if (pos_ >= text_.size()) return "EOF while parsing a string";
    switch (text_[pos_++]) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/':
        out.push_back('/');
        if (irregular) ++*irregular;
        break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        std::uint32_t cp = 0;
        if (!read_hex4(cp)) return "invalid escape";
        if (cp >= 0xDC00 && cp <= 0xDFFF) return "lone leading surrogate in hex escape";
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t low = 0;
          if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
            return "unexpected end of hex escape";
          pos_ += 2;
          if (!read_hex4(low)) return "invalid escape";
          if (low < 0xDC00 || low > 0xDFFF) return "lone leading surrogate in hex escape";
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (irregular && !tokens::written_as_escape(cp, text_.substr(pos_ - 4, 4))) ++*irregular;
        tokens::append_utf8(out, cp);
        break;
      }
      default:
        --pos_;
        return "invalid escape";
    }
  }
}

inline const char* Tokenizer::read_number(Value& out) {
  const std::size_t start = pos_;
  bool negative = false;
  if (pos_ < text_.size() && text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size()) return "EOF while parsing a value";
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && tokens::digit(text_[pos_])) return "invalid number";
  } else if (text_[pos_] >= '1' && text_[pos_] <= '9') {
    while (pos_ < text_.size() && tokens::digit(text_[pos_])) ++pos_;
  } else {
    return "invalid number";
  }
  const std::size_t int_end = pos_;
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= text_.size() || !tokens::digit(text_[pos_])) return "invalid number";
    while (pos_ < text_.size() && tokens::digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !tokens::digit(text_[pos_])) return "invalid number";
    while (pos_ < text_.size() && tokens::digit(text_[pos_])) ++pos_;
  }
  const std::size_t digits_start = negative ? start + 1 : start;
  const std::string_view digits = text_.substr(digits_start, int_end - digits_start);
  if (!is_float) {
    std::uint64_t magnitude = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // A whole number beyond 64 bits is no floating-point number in disguise.
    if (ec == std::errc::result_out_of_range) return "integer out of range";
    if (ec == std::errc() && p == digits.data() + digits.size()) {
      constexpr auto kSignedMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (!negative) {
        if (magnitude <= kSignedMax) out = Value(static_cast<std::int64_t>(magnitude));
        else out = Value(magnitude);
        return nullptr;
      }
      // "-0" is a float, as is any negative number below the 64-bit range.
      if (magnitude != 0 && magnitude <= kSignedMax + 1) {
        out = Value(magnitude == kSignedMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                                : -static_cast<std::int64_t>(magnitude));
        return nullptr;
      }
      if (magnitude != 0) return "integer out of range";
    }
  }
  const std::string_view all = text_.substr(start, pos_ - start);
  double d = 0;
  const auto [p, ec] = std::from_chars(all.data(), all.data() + all.size(), d);
  if (ec == std::errc::result_out_of_range) {
    // Underflow to zero is fine; overflow is not.
    const auto e = all.find_first_of("eE");
    const bool exp_negative = e != std::string_view::npos && e + 1 < all.size() && all[e + 1] == '-';
    if (!exp_negative) return "number out of range";
    d = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || p != all.data() + all.size() || !std::isfinite(d)) {
    return "number out of range";
  }
  out = Value(Float{d});
  return nullptr;
}


}  // namespace vt::json
