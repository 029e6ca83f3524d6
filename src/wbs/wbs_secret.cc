#include "wbs/wbs_secret.h"

#include <algorithm>
#include <utility>

#include "shared/bytes.h"

namespace vt {

void wipe_string(std::string& text) {
  // The buffer holds capacity() characters (the terminator's byte beyond).
  wipe(text.data(), text.capacity());
  text.clear();
}

SecretText::SecretText(std::string_view text) {
  text_.reserve(text.size());
  text_.append(text);
}

SecretText SecretText::take(std::string& text) {
  SecretText out(text);
  wipe_string(text);
  return out;
}

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe_string(other.text_); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe_string(text_);
    text_ = std::move(other.text_);
    wipe_string(other.text_);
  }
  return *this;
}

SecretText::~SecretText() { wipe_string(text_); }

void SecretText::grow(std::size_t needed) {
  if (needed <= text_.capacity()) return;
  std::string larger;
  larger.reserve(std::max(needed, text_.capacity() * 2));
  larger.append(text_);
  wipe_string(text_);
  text_.swap(larger);
  // `larger` now holds the old, wiped buffer (or the small inline one).
  wipe_string(larger);
}

void SecretText::reserve(std::size_t capacity) { grow(capacity); }

void SecretText::append(std::string_view text) {
  grow(text_.size() + text.size());
  text_.append(text);
}

void SecretText::push_back(char c) {
  grow(text_.size() + 1);
  text_.push_back(c);
}

void SecretText::clear() { wipe_string(text_); }

}  // namespace vt
