#include "journal/journal_records.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<std::string>& value) {
  if (!value) return nullptr;
  return *value;
}

// The keys are written once each, in order; appending to the underlying
// vector skips the ordered map's search for an existing key (the journal
// list writes tens of thousands of these).
class ObjectWriter {
 public:
  ObjectWriter(Json& out, std::size_t keys) : out_(out) {
    out_ = Json::object();
    members().reserve(keys);
  }
  template <class V>
  ObjectWriter& add(const char* key, V&& value) {
    members().emplace_back(key, Json(std::forward<V>(value)));
    return *this;
  }

 private:
  Json::object_t::Container& members() { return *out_.get_ptr<Json::object_t*>(); }
  Json& out_;
};

}  // namespace

void to_json(Json& out, const LocalJournalLine& line) {
  ObjectWriter(out, 5)
      .add("accountId", line.account_id)
      .add("accountNumber", line.account_number)
      .add("accountName", line.account_name)
      .add("debitMinor", line.debit_minor)
      .add("creditMinor", line.credit_minor);
}

void to_json(Json& out, const LocalJournalEntry& entry) {
  Json lines = Json::array();
  auto& items = *lines.get_ptr<Json::array_t*>();
  items.reserve(entry.lines.size());
  for (const auto& line : entry.lines) items.emplace_back(line);
  ObjectWriter(out, 19)
      .add("id", entry.id)
      .add("fiscalYearId", optional_text(entry.fiscal_year_id))
      .add("fiscalYearAssignmentRequired", entry.fiscal_year_assignment_required)
      .add("documentNumber", optional_text(entry.document_number))
      .add("bookedOn", entry.booked_on)
      .add("description", entry.description)
      .add("displayReference", optional_text(entry.display_reference))
      .add("referenceEditable", entry.reference_editable)
      .add("reference", optional_text(entry.reference))
      .add("note", optional_text(entry.note))
      .add("status", entry.status)
      .add("totalMinor", entry.total_minor)
      .add("reversalOfId", optional_text(entry.reversal_of_id))
      .add("reversedById", optional_text(entry.reversed_by_id))
      .add("createdAt", entry.created_at)
      .add("postedAt", optional_text(entry.posted_at))
      .add("attachmentCount", entry.attachment_count)
      .add("metadataCorrectionAllowed", entry.metadata_correction_allowed)
      .add("lines", std::move(lines));
}

}  // namespace vt
