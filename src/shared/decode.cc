#include "shared/decode.h"

namespace vt::decode {

std::string invalid_type(const json::Value& found, std::string_view expected) {
  return "invalid type: " + json::describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const json::Value& found, std::string_view expected) {
  return "invalid value: " + json::describe(found) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string key_list(const std::vector<std::string_view>& keys) {
  if (keys.empty()) return "there are no fields";
  if (keys.size() == 1) return "`" + std::string(keys[0]) + "`";
  if (keys.size() == 2) return "`" + std::string(keys[0]) + "` or `" + std::string(keys[1]) + "`";
  std::string out = "one of ";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(keys[i]) + "`";
  }
  return out;
}

std::string unknown_field(std::string_view key, const std::vector<std::string_view>& keys) {
  return "unknown field `" + std::string(key) + "`, expected " + key_list(keys);
}

std::string unknown_variant(std::string_view tag, const std::vector<std::string_view>& tags) {
  return "unknown variant `" + std::string(tag) + "`, expected " + key_list(tags);
}

std::string struct_with_elements(std::string_view name, std::size_t count) {
  return "struct " + std::string(name) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::vector<const json::Member*> sorted_members(const json::Object& object) {
  std::vector<const json::Member*> out;
  out.reserve(object.members.size());
  for (const auto& m : object.members) out.push_back(&m);
  std::stable_sort(out.begin(), out.end(), [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
  return out;
}

}  // namespace vt::decode
