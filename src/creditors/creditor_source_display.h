// How the journal shows the entries of the creditor processes: the case
// title of a supplier invoice or payment in short with the supplier's name,
// and the invoice number as the display reference. The document is the one
// the entry links directly, or else the first one its payment links reach
// (payments/payment_source_links.h). The receipts of every document reached
// count with the entry's own.
#pragma once

#include <optional>
#include <string>

namespace vt {

// The first creditor document reached from the source entry.
struct CreditorDisplayRow {
  std::optional<std::string> invoice_number;
  std::optional<std::string> supplier_display_name;
};

struct CreditorDisplay {
  std::string text;
  std::optional<std::string> display_reference;
  bool reference_editable = true;
};

// "AC-02", "AC-03", "AC-04", "CA-03" or "CA-04", exactly.
bool is_creditor_display_code(const std::optional<std::string>& reference);

// `text` is what the providers before gave. Only called with a row lookup
// done when the reference is one of the creditor codes; `row` is ignored
// otherwise.
CreditorDisplay creditor_source_display_reference(const std::string& text, const std::optional<std::string>& reference,
                                                  const std::optional<CreditorDisplayRow>& row);

// Registers the creditor provider with the journal's source displays.
void register_creditor_source_display();

}  // namespace vt
