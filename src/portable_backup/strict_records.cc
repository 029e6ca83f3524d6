#include "portable_backup/strict_records.h"

#include <limits>

namespace vt::backup::strict {

std::optional<std::vector<json::Value>> array_items(const json::Value& value) {
  const auto* a = value.array();
  if (!a) return std::nullopt;
  std::vector<json::Value> items;
  items.reserve(a->size());
  for (std::size_t i = 0; i < a->size(); ++i) items.push_back(json::array_element(*a, i));
  return items;
}

std::optional<std::vector<json::Value>> record_fields(const json::Value& value,
                                                      std::initializer_list<std::string_view> keys) {
  if (const auto* o = value.object()) {
    if (o->members.size() != keys.size()) return std::nullopt;
    std::vector<json::Value> fields;
    fields.reserve(keys.size());
    for (std::string_view key : keys) {
      if (o->count(key) != 1) return std::nullopt;
      fields.push_back(*o->find(key));
    }
    return fields;
  }
  if (value.is_array()) {
    auto items = array_items(value);
    if (!items || items->size() != keys.size()) return std::nullopt;
    return items;
  }
  return std::nullopt;
}

std::optional<std::string> text(const json::Value& value) {
  if (const auto* s = value.string()) return *s;
  return std::nullopt;
}

std::optional<std::uint64_t> unsigned_integer(const json::Value& value, std::uint64_t max) {
  if (const auto* i = std::get_if<std::int64_t>(&value.v)) {
    if (*i < 0 || static_cast<std::uint64_t>(*i) > max) return std::nullopt;
    return static_cast<std::uint64_t>(*i);
  }
  if (const auto* u = std::get_if<std::uint64_t>(&value.v)) {
    if (*u > max) return std::nullopt;
    return *u;
  }
  return std::nullopt;
}

std::optional<std::size_t> unit_enum(const json::Value& value, std::initializer_list<std::string_view> names) {
  std::string_view name;
  if (const auto* s = value.string()) {
    name = *s;
  } else if (const auto* o = value.object()) {
    if (o->members.size() != 1 || !o->members[0].value.is_null()) return std::nullopt;
    name = o->members[0].key;
  } else {
    return std::nullopt;
  }
  std::size_t index = 0;
  for (std::string_view candidate : names) {
    if (candidate == name) return index;
    ++index;
  }
  return std::nullopt;
}

}  // namespace vt::backup::strict
