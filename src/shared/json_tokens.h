// The tokens of strict JSON text at a position: white space, the literal
// words, strings (UTF-8 checked, escapes decoded) and numbers (integers of
// 64 bits told from finite floats). The strict parser (json_strict.cc) and
// the workpaper's one-pass body reader both read their text through it, so
// that both accept exactly the same tokens; each builds values of its own
// and words the position of a fault in its own way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace vt::json
