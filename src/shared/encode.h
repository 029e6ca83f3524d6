// Writing decoded command arguments back as JSON, in the object form the
// decoder reads: the inverse of shared/decode.h for every type declared
// there. Used to check that whatever the decoder accepts it also reads back
// unchanged (argument fuzzing, record tests). A type with a hand-written
// decoder opts in by specialising Encoder<T>; without one it has no encoding
// (`has_encoder<T>` is false).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/decode.h"

namespace vt::decode {

template <class T>
struct Encoder;

template <class T>
concept Encodable = requires(const T& v) {
  { Encoder<T>::write(v) } -> std::same_as<nlohmann::ordered_json>;
};

template <class T>
inline constexpr bool has_encoder = Encodable<T>;

template <>
struct Encoder<std::string> {
  static nlohmann::ordered_json write(const std::string& v) { return v; }
};
template <>
struct Encoder<bool> {
  static nlohmann::ordered_json write(bool v) { return v; }
};
template <class I>
  requires(std::is_same_v<I, std::int64_t> || std::is_same_v<I, std::int32_t> || std::is_same_v<I, std::uint8_t>)
struct Encoder<I> {
  static nlohmann::ordered_json write(I v) { return static_cast<std::int64_t>(v); }
};

template <Encodable T>
struct Encoder<std::optional<T>> {
  static nlohmann::ordered_json write(const std::optional<T>& v) {
    if (!v) return nullptr;
    return Encoder<T>::write(*v);
  }
};

template <Encodable T>
struct Encoder<std::vector<T>> {
  static nlohmann::ordered_json write(const std::vector<T>& v) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& e : v) out.push_back(Encoder<T>::write(e));
    return out;
  }
};

namespace detail {
template <class T>
constexpr bool record_fields_encodable() {
  constexpr auto spec = T::decoding();
  return std::apply(
      [](const auto&... f) {
        return (Encodable<std::remove_cvref_t<decltype(std::declval<T>().*(f.member))>> && ...);
      },
      spec.fields);
}
}  // namespace detail

template <DeclaredRecord T>
  requires(detail::record_fields_encodable<T>())
struct Encoder<T> {
  static void write_fields(const T& v, nlohmann::ordered_json& out) {
    constexpr auto spec = T::decoding();
    std::apply(
        [&](const auto&... f) {
          ((out[std::string(f.key)] =
                Encoder<std::remove_cvref_t<decltype(v.*(f.member))>>::write(v.*(f.member))),
           ...);
        },
        spec.fields);
  }
  static nlohmann::ordered_json write(const T& v) {
    auto out = nlohmann::ordered_json::object();
    write_fields(v, out);
    return out;
  }
};

template <class... V>
  requires(!std::is_same_v<decltype(choice_of<std::variant<V...>>), const bool> && (Encodable<V> && ...))
struct Encoder<std::variant<V...>> {
  static nlohmann::ordered_json write(const std::variant<V...>& v) {
    constexpr auto spec = choice_of<std::variant<V...>>;
    auto out = nlohmann::ordered_json::object();
    std::apply(
        [&](const auto&... variant) {
          (
              [&] {
                using R = typename std::remove_cvref_t<decltype(variant)>::type;
                if (const auto* r = std::get_if<R>(&v)) {
                  out[std::string(spec.tag_key)] = std::string(variant.tag);
                  Encoder<R>::write_fields(*r, out);
                }
              }(),
              ...);
        },
        spec.variants);
    return out;
  }
};

}  // namespace vt::decode
