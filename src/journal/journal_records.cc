#include "journal/journal_records.h"

namespace vt {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  if (!value) return nullptr;
  return *value;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const LocalJournalLine& line) {
  out = nlohmann::ordered_json::object();
  out["accountId"] = line.account_id;
  out["accountNumber"] = line.account_number;
  out["accountName"] = line.account_name;
  out["debitMinor"] = line.debit_minor;
  out["creditMinor"] = line.credit_minor;
}

void to_json(nlohmann::ordered_json& out, const LocalJournalEntry& entry) {
  out = nlohmann::ordered_json::object();
  out["id"] = entry.id;
  out["fiscalYearId"] = optional_text(entry.fiscal_year_id);
  out["fiscalYearAssignmentRequired"] = entry.fiscal_year_assignment_required;
  out["documentNumber"] = optional_text(entry.document_number);
  out["bookedOn"] = entry.booked_on;
  out["description"] = entry.description;
  out["displayReference"] = optional_text(entry.display_reference);
  out["referenceEditable"] = entry.reference_editable;
  out["reference"] = optional_text(entry.reference);
  out["note"] = optional_text(entry.note);
  out["status"] = entry.status;
  out["totalMinor"] = entry.total_minor;
  out["reversalOfId"] = optional_text(entry.reversal_of_id);
  out["reversedById"] = optional_text(entry.reversed_by_id);
  out["createdAt"] = entry.created_at;
  out["postedAt"] = optional_text(entry.posted_at);
  out["attachmentCount"] = entry.attachment_count;
  out["metadataCorrectionAllowed"] = entry.metadata_correction_allowed;
  auto lines = nlohmann::ordered_json::array();
  for (const auto& line : entry.lines) lines.push_back(line);
  out["lines"] = std::move(lines);
}

}  // namespace vt
