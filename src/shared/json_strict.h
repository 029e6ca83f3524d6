// Strict JSON reading. Integers are kept apart from floating-point numbers
// (12.5 and 5.0 are floats; a whole number below the 64-bit signed range or
// above the 64-bit unsigned range is refused as out of range), nesting and the
// number of elements are capped, and
// every object keeps its members in written order, duplicates included, so
// that the record decoder can refuse a repeated key.
//
// Arrays whose leading elements are plain integers 0..255 keep those elements
// as raw bytes (`Array::leading`) instead of one node per element: a receipt
// upload of 25 MiB (about 100 MB of JSON) costs 25 MiB here, not a tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bytes.h"
#include "shared/json_error.h"

namespace vt::json {

struct Value;

struct Float {
  double value = 0;
};

// An array: first the leading byte-sized integers, then every element from
// the first one that is not such an integer.
struct Array {
  Bytes leading;
  std::vector<Value> rest;
  std::size_t size() const;
};

struct Member;

struct Object {
  std::vector<Member> members;  // in written order; a repeated key appears twice
  // The member's value for `key`, or nullptr. With a repeated key: the last one.
  const Value* find(std::string_view key) const;
  std::size_t count(std::string_view key) const;
};

struct Value {
  using Storage =
      std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, Float, std::string, Array, Object>;
  Storage v = nullptr;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v(b) {}
  Value(std::int64_t i) : v(i) {}
  Value(std::uint64_t u) : v(u) {}
  Value(Float f) : v(f) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(Array a) : v(std::move(a)) {}
  Value(Object o) : v(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
  bool is_object() const { return std::holds_alternative<Object>(v); }
  bool is_array() const { return std::holds_alternative<Array>(v); }
  bool is_string() const { return std::holds_alternative<std::string>(v); }
  const Object* object() const { return std::get_if<Object>(&v); }
  const Array* array() const { return std::get_if<Array>(&v); }
  const std::string* string() const { return std::get_if<std::string>(&v); }
};

struct Member {
  std::string key;
  Value value;
};

// Depth of nested arrays and objects accepted by `parse`.
inline constexpr std::size_t kMaxNesting = 128;
// Array elements (other than the leading bytes of a byte array) and object
// members, together, in one text accepted by `parse`.
inline constexpr std::size_t kMaxValues = 1'000'000;

// Parses one JSON text (surrounding white space allowed, nothing else after
// the value). Strings must be valid UTF-8; numbers must be finite.
std::expected<Value, JsonError> parse(std::string_view text);

// A key repeated inside one object of the value's tree, or nothing: for the
// first such object (the value itself, then its members depth first), the
// repeated key that sorts first.
std::optional<std::string> first_duplicate_key(const Value& value);

// The element at `index` of an array (byte-sized leading elements come back
// as integers).
Value array_element(const Array& array, std::size_t index);

// How a found value is named in refusal texts: "unit value", "boolean `true`",
// "integer `5`", "floating point `12.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& value);

// A floating-point number written as in refusal texts: shortest round-trip
// digits without exponent, with ".0" added to whole numbers ("5.0", "12.5").
std::string float_text(double value);

// A string in double quotes with backslash escapes for quotes, backslashes
// and control characters.
std::string quoted(std::string_view text);

// Conversion to nlohmann's value type (for writing and for code that works
// on nlohmann values). A repeated key keeps its last value.
nlohmann::ordered_json to_nlohmann(const Value& value);

// Overwrites every text of the tree (keys and string values, their whole
// buffers) and the leading bytes of its arrays, leaving them empty: a request
// that carried a secret leaves no copy of it behind once it has been served.
void wipe_texts(Value& value);
void wipe_texts(Object& object);

}  // namespace vt::json
