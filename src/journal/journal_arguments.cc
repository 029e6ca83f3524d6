#include "journal/journal_arguments.h"

namespace vt::decode {

Result<PostNewLocalJournalEntryInput> Decoder<PostNewLocalJournalEntryInput>::read(const json::Value& v) {
  using Attachments = std::vector<NewLocalJournalAttachmentInput>;
  PostNewLocalJournalEntryInput out;
  if (const auto* object = v.object()) {
    bool has_input = false;
    const auto members = sorted_members(*object);
    for (std::size_t m = 0; m < members.size(); ++m) {
      const auto& key = members[m]->key;
      if (m > 0 && members[m - 1]->key == key) return std::unexpected(duplicate_field(key));
      if (key == "input") {
        auto r = Decoder<JournalDraftInput>::read(members[m]->value);
        if (!r) return std::unexpected(std::move(r.error()));
        out.input = std::move(*r);
        has_input = true;
      } else if (key == "attachments") {
        auto r = Decoder<Attachments>::read(members[m]->value);
        if (!r) return std::unexpected(std::move(r.error()));
        out.attachments = std::move(*r);
      } else {
        return std::unexpected(unknown_field(key, {"input", "attachments"}));
      }
    }
    if (!has_input) return std::unexpected(missing_field("input"));
    return out;
  }
  if (const auto* array = v.array()) {
    if (array->size() == 0)
      return std::unexpected(invalid_length(0, struct_with_elements("PostNewLocalJournalEntryInput", 2)));
    auto input = Decoder<JournalDraftInput>::read(json::array_element(*array, 0));
    if (!input) return std::unexpected(std::move(input.error()));
    out.input = std::move(*input);
    if (array->size() >= 2) {
      auto attachments = Decoder<Attachments>::read(json::array_element(*array, 1));
      if (!attachments) return std::unexpected(std::move(attachments.error()));
      out.attachments = std::move(*attachments);
    }
    if (array->size() > 2) return std::unexpected(invalid_length(array->size(), "fewer elements in array"));
    return out;
  }
  return std::unexpected(invalid_type(v, expected()));
}

}  // namespace vt::decode
