// Text that holds a secret: a WBS credential, a login token, the credential
// plaintext or a request address that carries them. It never leaves a copy
// behind: growing copies into a new buffer and wipes the old one, a move
// wipes the buffer it leaves, and release wipes the whole buffer (its
// capacity, not only its length).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// Overwrites the whole buffer of `text` (its capacity) and leaves it empty.
void wipe_string(std::string& text);

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text);
  // Takes the text over and wipes `text`'s buffer.
  static SecretText take(std::string& text);
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText();

  // Room for `capacity` bytes without another allocation.
  void reserve(std::size_t capacity);
  void append(std::string_view text);
  void push_back(char c);
  void clear();

  std::string_view view() const { return text_; }
  // NUL-terminated, for the transport.
  const char* c_str() const { return text_.c_str(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

 private:
  void grow(std::size_t needed);
  std::string text_;
};

}  // namespace vt
