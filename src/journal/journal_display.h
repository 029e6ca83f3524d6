// Display text and display reference of automatic postings. Automatic
// postings store a case title and the case code; WBS bookings store generated
// texts. The list shows them with a shorter text and the counterparty's
// reference instead. These are the decisions alone, on rows already read.
#pragma once

#include <optional>
#include <string>

namespace vt::journal {

// The first WBS row linked to the source entry: the label by its kind
// ("WBS Rechnung" or "WBS Zahlung") and the sales document's number and
// customer as stored.
struct WbsDisplayRow {
  std::string label;
  std::string document_number;
  std::string customer_name;
};

// The first creditor document reached from the source entry.
struct CreditorDisplayRow {
  std::optional<std::string> invoice_number;
  std::optional<std::string> supplier_display_name;
};

struct WbsDisplay {
  std::string text;
  std::optional<std::string> display_reference;
};

struct CreditorDisplay {
  std::string text;
  std::optional<std::string> display_reference;
  bool reference_editable = true;
};

// "AC-02", "AC-03", "AC-04", "CA-03" or "CA-04", exactly.
bool is_creditor_display_code(const std::optional<std::string>& reference);

WbsDisplay wbs_source_display_reference(const std::string& description, bool is_reversal,
                                        const std::optional<WbsDisplayRow>& row);

// `text` is what the WBS step gave. Only called with a row lookup done when
// the reference is one of the creditor codes; `row` is ignored otherwise.
CreditorDisplay creditor_source_display_reference(const std::string& text, const std::optional<std::string>& reference,
                                                  const std::optional<CreditorDisplayRow>& row);

// label + " Nr. " + trimmed number, or the label when the trimmed number is empty.
std::string numbered_description(const std::string& label, const std::string& number);

}  // namespace vt::journal
