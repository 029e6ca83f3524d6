// Writing declared records straight into compact JSON text, in one pass and
// without a tree of JSON values: the same bytes that shared/encode.h's value
// gives through the shell's writer (keys in field order, null for absent
// values, strings and integers as the JSON library writes them). Used for
// the large results (the journal list writes tens of thousands of records).
//
// TextEncoder<T>::write appends the value and is false, with `out` in an
// unspecified state, when a text is not well-formed UTF-8: the caller then
// falls back to the value form, whose writer reports the library's error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "shared/decode.h"
#include "shared/json_text.h"

namespace vt::decode {

template <class T>
struct TextEncoder;

template <class T>
concept TextEncodable = requires(std::string& out, const T& v) {
  { TextEncoder<T>::write(out, v) } -> std::same_as<bool>;
};

template <>
struct TextEncoder<std::string> {
  static bool write(std::string& out, const std::string& v) { return json_text::append_string(out, v); }
};
template <>
struct TextEncoder<bool> {
  static bool write(std::string& out, bool v) {
    out += v ? "true" : "false";
    return true;
  }
};
template <class I>
  requires(std::is_same_v<I, std::int64_t> || std::is_same_v<I, std::int32_t> || std::is_same_v<I, std::uint8_t>)
struct TextEncoder<I> {
  static bool write(std::string& out, I v) {
    json_text::append_integer(out, static_cast<std::int64_t>(v));
    return true;
  }
};

template <TextEncodable T>
struct TextEncoder<std::optional<T>> {
  static bool write(std::string& out, const std::optional<T>& v) {
    if (!v) {
      out += "null";
      return true;
    }
    return TextEncoder<T>::write(out, *v);
  }
};

template <TextEncodable T>
struct TextEncoder<std::vector<T>> {
  static bool write(std::string& out, const std::vector<T>& v) {
    out.push_back('[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out.push_back(',');
      if (!TextEncoder<T>::write(out, v[i])) return false;
    }
    out.push_back(']');
    return true;
  }
};

namespace detail {
template <class T>
constexpr bool record_fields_text_encodable() {
  constexpr auto spec = T::decoding();
  return std::apply(
      [](const auto&... f) {
        return (TextEncodable<std::remove_cvref_t<decltype(std::declval<T>().*(f.member))>> && ...);
      },
      spec.fields);
}
}  // namespace detail

template <DeclaredRecord T>
  requires(detail::record_fields_text_encodable<T>())
struct TextEncoder<T> {
  static bool write(std::string& out, const T& v) {
    constexpr auto spec = T::decoding();
    bool ok = true;
    bool first = true;
    out.push_back('{');
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                if (!ok) return;
                if (!first) out.push_back(',');
                first = false;
                ok = json_text::append_string(out, f.key);
                out.push_back(':');
                ok = ok && TextEncoder<std::remove_cvref_t<decltype(v.*(f.member))>>::write(out, v.*(f.member));
              }(),
              ...);
        },
        spec.fields);
    out.push_back('}');
    return ok;
  }
};

// Results whose command answers are written in one pass (opted in by
// specialising this for the record); a list of them follows its element.
template <class T>
inline constexpr bool answer_written_in_one_pass = false;
template <class T>
inline constexpr bool answer_written_in_one_pass<std::vector<T>> = answer_written_in_one_pass<T>;

}  // namespace vt::decode
