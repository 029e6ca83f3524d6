// Decoding of command arguments from strict JSON values into typed records.
//
// A record declares its fields once and decoding follows from that alone:
//
//   struct JournalLineInput {
//     std::string account_id;
//     std::int64_t debit_minor = 0;
//     std::int64_t credit_minor = 0;
//     static constexpr auto decoding() {
//       return vt::decode::record<JournalLineInput>("JournalLineInput", vt::decode::UnknownKeys::Ignore,
//           vt::decode::field("accountId", &JournalLineInput::account_id),
//           vt::decode::field("debitMinor", &JournalLineInput::debit_minor),
//           vt::decode::field("creditMinor", &JournalLineInput::credit_minor));
//     }
//   };
//
// Value types: std::string, std::int64_t ("i64"), std::int32_t ("i32"),
// std::uint8_t ("u8"), bool, std::optional<T>, std::vector<T> (a Bytes
// buffer is a std::vector<std::uint8_t>), nested records, and tagged choices
// (std::variant of records, declared with `choice`).
//
// Object form: keys are visited in ascending byte order; a key repeated in
// one object is refused ("duplicate field `K`"); missing required fields are
// tested after all keys, in declaration order. Array form: one element per
// field, in declaration order. The refusal details are English and fixed.
#pragma once

#include <algorithm>
#include <array>
#include <limits>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "shared/json_strict.h"

namespace vt::decode {

// The refusal detail ("missing field `entryId`").
template <class T>
using Result = std::expected<T, std::string>;

enum class UnknownKeys { Reject, Ignore };

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  // An optional key: it may be left out of the object, and the array form
  // may end before it; the member then keeps its default value. (A
  // std::optional member is always optional in the object form.)
  bool may_be_absent = false;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return {key, member, false};
}

// A field whose key may be left out (see Field::may_be_absent). Only
// trailing fields may be left out of the array form.
template <class T, class M>
constexpr Field<T, M> optional_field(std::string_view key, M T::*member) {
  return {key, member, true};
}

// How the array form refuses an array that is too short: at the first
// missing element after reading the ones before it, or by its length before
// reading any element.
enum class ShortArray { AtMissingElement, ByLengthFirst };

// What the array form's refusal of an array that is too long expects, after
// reading the fields: "fewer elements in array", "N elements in sequence"
// (the field count, as a sequence's own reader words it), or the record
// itself ("struct Name with N elements", as for an array that is too short).
// The length named is the array's.
enum class LongArray { FewerElements, ElementsInSequence, StructWithElements };

template <class T, class... Fields>
struct Record {
  std::string_view name;
  UnknownKeys unknown_keys;
  std::tuple<Fields...> fields;
  ShortArray short_array = ShortArray::AtMissingElement;
  LongArray long_array = LongArray::FewerElements;

  constexpr Record short_array_by_length_first() const {
    Record r = *this;
    r.short_array = ShortArray::ByLengthFirst;
    return r;
  }
  constexpr Record long_array_expecting(LongArray expected) const {
    Record r = *this;
    r.long_array = expected;
    return r;
  }
};

template <class T, class... M>
constexpr Record<T, Field<T, M>...> record(std::string_view name, UnknownKeys policy, Field<T, M>... fields) {
  return {name, policy, std::tuple<Field<T, M>...>(fields...), ShortArray::AtMissingElement, LongArray::FewerElements};
}

// One variant of a tagged choice: the tag text and the record type.
template <class V>
struct Variant {
  using type = V;
  std::string_view tag;
};

template <class V>
constexpr Variant<V> variant(std::string_view tag) {
  return {tag};
}

template <class... V>
struct Choice {
  std::string_view name;
  std::string_view tag_key;
  std::tuple<Variant<V>...> variants;
};

// A tagged choice std::variant<V...> declares itself by specialising
// `choice_of` (variants in declaration order), e.g.
//   template <> inline constexpr auto vt::decode::choice_of<SupplierReference> =
//       vt::decode::Choice<ExistingSupplier, NewSupplier>{"SupplierReference", "kind",
//           {vt::decode::variant<ExistingSupplier>("existing"), vt::decode::variant<NewSupplier>("new")}};
template <class T>
inline constexpr bool choice_of = false;

// ---------------------------------------------------------------------------
// Texts shared by every decoder.

std::string invalid_type(const json::Value& found, std::string_view expected);
std::string invalid_value(const json::Value& found, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "there are no fields" for none.
std::string key_list(const std::vector<std::string_view>& keys);
std::string unknown_field(std::string_view key, const std::vector<std::string_view>& keys);
std::string unknown_variant(std::string_view tag, const std::vector<std::string_view>& tags);
// "struct Name with N elements" / "... with 1 element".
std::string struct_with_elements(std::string_view name, std::size_t count);
// "N elements in sequence" / "1 element in sequence".
std::string elements_in_sequence(std::size_t count);
std::string invalid_length(std::size_t length, std::string_view expected);

// The members of an object in ascending byte order of their keys (stable, so
// a repeated key stays next to itself).
std::vector<const json::Member*> sorted_members(const json::Object& object);

// ---------------------------------------------------------------------------
// Decoders by type.

template <class T>
struct Decoder;

template <class T>
Result<T> decode_value(const json::Value& value) {
  return Decoder<T>::read(value);
}

template <class T>
concept DeclaredRecord = requires { T::decoding(); };

template <>
struct Decoder<std::string> {
  static std::string_view expected() { return "a string"; }
  static Result<std::string> read(const json::Value& v) {
    if (const auto* s = v.string()) return *s;
    return std::unexpected(invalid_type(v, expected()));
  }
};

template <>
struct Decoder<bool> {
  static std::string_view expected() { return "a boolean"; }
  static Result<bool> read(const json::Value& v) {
    if (const auto* b = std::get_if<bool>(&v.v)) return *b;
    return std::unexpected(invalid_type(v, expected()));
  }
};

// Integers: the found integer outside the range is an "invalid value"; any
// other kind (floats included) is an "invalid type".
template <class I>
  requires(std::is_same_v<I, std::int64_t> || std::is_same_v<I, std::int32_t> || std::is_same_v<I, std::uint8_t>)
struct Decoder<I> {
  static std::string_view expected() {
    if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else return "u8";
  }
  static Result<I> read(const json::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v.v)) {
      if (*i >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
          *i <= static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
        return static_cast<I>(*i);
      }
      return std::unexpected(invalid_value(v, expected()));
    }
    if (std::holds_alternative<std::uint64_t>(v.v)) return std::unexpected(invalid_value(v, expected()));
    return std::unexpected(invalid_type(v, expected()));
  }
};

template <class T>
struct Decoder<std::optional<T>> {
  static constexpr bool optional = true;
  static Result<std::optional<T>> read(const json::Value& v) {
    if (v.is_null()) return std::optional<T>{};
    auto inner = Decoder<T>::read(v);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return std::optional<T>{std::move(*inner)};
  }
};

template <class T>
struct Decoder<std::vector<T>> {
  static std::string_view expected() { return "a sequence"; }
  static Result<std::vector<T>> read(const json::Value& v) {
    const auto* a = v.array();
    if (!a) return std::unexpected(invalid_type(v, expected()));
    std::vector<T> out;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      // Byte lists: the leading bytes are already a buffer.
      out = a->leading;
      out.reserve(a->size());
      for (const auto& e : a->rest) {
        auto b = Decoder<std::uint8_t>::read(e);
        if (!b) return std::unexpected(std::move(b.error()));
        out.push_back(*b);
      }
    } else {
      out.reserve(a->size());
      for (const auto b : a->leading) {
        auto e = Decoder<T>::read(json::Value(static_cast<std::int64_t>(b)));
        if (!e) return std::unexpected(std::move(e.error()));
        out.push_back(std::move(*e));
      }
      for (const auto& item : a->rest) {
        auto e = Decoder<T>::read(item);
        if (!e) return std::unexpected(std::move(e.error()));
        out.push_back(std::move(*e));
      }
    }
    return out;
  }
};

template <class T>
constexpr bool is_optional_field() {
  if constexpr (requires { Decoder<T>::optional; }) return Decoder<T>::optional;
  return false;
}

// Object and array forms of a declared record.
template <DeclaredRecord T>
struct Decoder<T> {
  static constexpr auto spec = T::decoding();
  static constexpr std::size_t kCount = std::tuple_size_v<decltype(spec.fields)>;

  static std::string expected() { return "struct " + std::string(spec.name); }

  static std::vector<std::string_view> keys() {
    std::vector<std::string_view> out;
    std::apply([&](const auto&... f) { (out.push_back(f.key), ...); }, spec.fields);
    return out;
  }

  static Result<T> read(const json::Value& v) {
    if (const auto* o = v.object()) return read_object(*o, spec.unknown_keys, {});
    if (const auto* a = v.array()) return read_array(*a);
    return std::unexpected(invalid_type(v, expected()));
  }

  // `skip_key` is a key that is not a field and is passed over silently (the
  // tag of a tagged choice).
  static Result<T> read_object(const json::Object& o, UnknownKeys policy, std::string_view skip_key) {
    T out{};
    std::array<bool, kCount == 0 ? 1 : kCount> seen{};
    const auto members = sorted_members(o);
    for (std::size_t m = 0; m < members.size(); ++m) {
      const auto& key = members[m]->key;
      if (m > 0 && members[m - 1]->key == key) return std::unexpected(duplicate_field(key));
      if (!skip_key.empty() && key == skip_key) continue;
      std::optional<std::string> failure;
      bool matched = false;
      std::size_t index = 0;
      std::apply(
          [&](const auto&... f) {
            (
                [&] {
                  if (!matched && f.key == key) {
                    matched = true;
                    seen[index] = true;
                    using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                    auto r = Decoder<M>::read(members[m]->value);
                    if (r) out.*(f.member) = std::move(*r);
                    else failure = std::move(r.error());
                  }
                  ++index;
                }(),
                ...);
          },
          spec.fields);
      if (failure) return std::unexpected(std::move(*failure));
      if (!matched) {
        if (policy == UnknownKeys::Reject) return std::unexpected(unknown_field(key, keys()));
        if (auto dup = json::first_duplicate_key(members[m]->value)) return std::unexpected(duplicate_field(*dup));
      }
    }
    std::optional<std::string> missing;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                if (!missing && !seen[index] && !is_optional_field<M>() && !f.may_be_absent)
                  missing = missing_field(f.key);
                ++index;
              }(),
              ...);
        },
        spec.fields);
    if (missing) return std::unexpected(std::move(*missing));
    return out;
  }

  // The number of leading fields the array form cannot leave out.
  static constexpr std::size_t required_elements() {
    std::size_t required = 0;
    std::size_t index = 0;
    std::apply([&](const auto&... f) { ((++index, required = f.may_be_absent ? required : index), ...); }, spec.fields);
    return required;
  }

  static Result<T> read_array(const json::Array& a) {
    T out{};
    if (spec.short_array == ShortArray::ByLengthFirst && a.size() < required_elements())
      return std::unexpected(invalid_length(a.size(), struct_with_elements(spec.name, kCount)));
    std::optional<std::string> failure;
    bool ended = false;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                if (failure || ended) return;
                if (index >= a.size()) {
                  // The array may stop before the trailing optional keys.
                  if (index >= required_elements()) ended = true;
                  else failure = invalid_length(index, struct_with_elements(spec.name, kCount));
                  return;
                }
                using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                // Elements after the leading bytes are read in place, not copied.
                auto r = index < a.leading.size()
                             ? Decoder<M>::read(json::Value(static_cast<std::int64_t>(a.leading[index])))
                             : Decoder<M>::read(a.rest[index - a.leading.size()]);
                if (r) out.*(f.member) = std::move(*r);
                else failure = std::move(r.error());
                ++index;
              }(),
              ...);
        },
        spec.fields);
    if (failure) return std::unexpected(std::move(*failure));
    if (a.size() > kCount) {
      switch (spec.long_array) {
        case LongArray::FewerElements:
          return std::unexpected(invalid_length(a.size(), "fewer elements in array"));
        case LongArray::ElementsInSequence:
          return std::unexpected(invalid_length(a.size(), elements_in_sequence(kCount)));
        case LongArray::StructWithElements:
          return std::unexpected(invalid_length(a.size(), struct_with_elements(spec.name, kCount)));
      }
    }
    return out;
  }
};

// Tagged choices: an object whose tag key names the variant; the other keys
// are the variant's fields, and every variant rejects unknown keys. Or an
// array: the tag first, then the variant's fields in declaration order (as
// the array form of its record).
template <class... V>
  requires(!std::is_same_v<decltype(choice_of<std::variant<V...>>), const bool>)
struct Decoder<std::variant<V...>> {
  using T = std::variant<V...>;
  static constexpr auto spec = choice_of<T>;

  static std::string expected() { return "internally tagged enum " + std::string(spec.name); }

  static Result<T> read(const json::Value& v) {
    if (const auto* a = v.array()) return read_array(*a);
    const auto* o = v.object();
    if (!o) return std::unexpected(invalid_type(v, expected()));
    const auto members = sorted_members(*o);
    const json::Value* tag = nullptr;
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (m > 0 && members[m - 1]->key == members[m]->key) return std::unexpected(duplicate_field(members[m]->key));
      if (members[m]->key == spec.tag_key) tag = &members[m]->value;
    }
    if (!tag) return std::unexpected(missing_field(spec.tag_key));
    return read_variant(*tag, [&]<class R>() { return Decoder<R>::read_object(*o, UnknownKeys::Reject, spec.tag_key); });
  }

  static Result<T> read_array(const json::Array& a) {
    if (a.size() == 0) return std::unexpected(missing_field(spec.tag_key));
    // A leading byte-sized integer is never a tag.
    if (!a.leading.empty())
      return std::unexpected(invalid_type(json::Value(static_cast<std::int64_t>(a.leading.front())), "variant identifier"));
    json::Array values;
    values.rest.assign(a.rest.begin() + 1, a.rest.end());
    return read_variant(a.rest.front(), [&]<class R>() { return Decoder<R>::read_array(values); });
  }

  // The variant the tag names, its fields read by `read_fields<R>()`.
  template <class ReadFields>
  static Result<T> read_variant(const json::Value& tag, ReadFields read_fields) {
    const auto* tag_text = tag.string();
    if (!tag_text) return std::unexpected(invalid_type(tag, "variant identifier"));
    std::optional<Result<T>> result;
    std::vector<std::string_view> tags;
    std::apply(
        [&](const auto&... variant) {
          (
              [&] {
                using R = typename std::remove_cvref_t<decltype(variant)>::type;
                tags.push_back(variant.tag);
                if (!result && variant.tag == *tag_text) {
                  auto r = read_fields.template operator()<R>();
                  if (r) result = Result<T>(T(std::in_place_type<R>, std::move(*r)));
                  else result = Result<T>(std::unexpected(std::move(r.error())));
                }
              }(),
              ...);
        },
        spec.variants);
    if (!result) return std::unexpected(unknown_variant(*tag_text, tags));
    return std::move(*result);
  }
};

// Parses a JSON text (stored bodies, token payloads) and decodes it as T;
// the parser's error comes back as json_error_text.
template <class T>
Result<T> decode_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(json_error_text(value.error()));
  return decode_value<T>(*value);
}

}  // namespace vt::decode
