// Strict reading of the backup's JSON records: a record is an object with
// every key of its declaration exactly once and no other, or an array of
// exactly its field values in declaration order. Any deviation is nothing;
// the caller turns that into its own German text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/json_strict.h"

namespace vt::backup::strict {

// The field values in declaration order, or nothing.
std::optional<std::vector<json::Value>> record_fields(const json::Value& value,
                                                      std::initializer_list<std::string_view> keys);
// The elements of an array, or nothing.
std::optional<std::vector<json::Value>> array_items(const json::Value& value);
std::optional<std::string> text(const json::Value& value);
// A non-negative JSON integer up to `max`.
std::optional<std::uint64_t> unsigned_integer(const json::Value& value, std::uint64_t max);
// A unit enumeration: the string of one of the names, or an object whose only
// key is such a name with the value null. Answers the index of the name.
std::optional<std::size_t> unit_enum(const json::Value& value, std::initializer_list<std::string_view> names);

}  // namespace vt::backup::strict
