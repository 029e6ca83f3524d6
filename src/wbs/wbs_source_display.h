// How the journal shows the entries that WBS bookings made: the numbered
// text of the sales document and its customer as the display reference.
#pragma once

#include <optional>
#include <string>

namespace vt {

// The first WBS row linked to the source entry: the label by its kind
// ("WBS Rechnung" or "WBS Zahlung") and the sales document's number and
// customer as stored.
struct WbsDisplayRow {
  std::string label;
  std::string document_number;
  std::string customer_name;
};

struct WbsDisplay {
  std::string text;
  std::optional<std::string> display_reference;
};

// The generated texts ("WBS Rechnung", with number and customer, or
// numbered; "Storno: " before each on a counter-entry) are shown numbered,
// with the customer as the display reference; any other text stays.
WbsDisplay wbs_source_display_reference(const std::string& description, bool is_reversal,
                                        const std::optional<WbsDisplayRow>& row);

// label + " Nr. " + trimmed number, or the label when the trimmed number is empty.
std::string numbered_description(const std::string& label, const std::string& number);

// Registers the WBS provider with the journal's source displays.
void register_wbs_source_display();

}  // namespace vt
