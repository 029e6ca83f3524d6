#include "journal/journal_display.h"

#include <array>
#include <string_view>
#include <utility>

#include "chart_catalog_data/text_rules.h"

namespace vt::journal {
namespace {

constexpr std::string_view kSeparator = " \xE2\x80\x93 ";  // blank, en dash, blank
constexpr std::string_view kReversalPrefix = "Storno: ";

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kCaseTitles{{
    {"AC-02 Lieferantenrechnung / offener Posten", "Lieferantenrechnung"},
    {"AC-03 Zahlung einer Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"AC-03 Teilzahlung einer Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"AC-04 Sammelzahlung mehrerer Lieferantenrechnungen", "Sammelzahlung Lieferantenrechnungen"},
    {"CA-03 Zahlung einer administrativen Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"CA-03 Teilzahlung einer administrativen Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"CA-04 Sammelzahlung administrativer Lieferantenrechnungen", "Sammelzahlung Lieferantenrechnungen"},
}};

std::string full_text(const std::string& label, std::string_view number, std::string_view customer) {
  std::string out = label;
  if (!number.empty()) {
    out += ' ';
    out += number;
  }
  if (!customer.empty()) {
    out += kSeparator;
    out += customer;
  }
  return out;
}

}  // namespace

std::string numbered_description(const std::string& label, const std::string& number) {
  const auto trimmed = chart::trim_unicode_white_space(number);
  if (trimmed.empty()) return label;
  return label + " Nr. " + std::string(trimmed);
}

bool is_creditor_display_code(const std::optional<std::string>& reference) {
  if (!reference) return false;
  return *reference == "AC-02" || *reference == "AC-03" || *reference == "AC-04" || *reference == "CA-03" ||
         *reference == "CA-04";
}

WbsDisplay wbs_source_display_reference(const std::string& description, bool is_reversal,
                                        const std::optional<WbsDisplayRow>& row) {
  if (!row) return {description, std::nullopt};
  const auto number = chart::trim_unicode_white_space(row->document_number);
  const auto customer = chart::trim_unicode_white_space(row->customer_name);
  const std::string full = full_text(row->label, number, customer);
  const std::string numbered = numbered_description(row->label, row->document_number);
  const std::string prefix = is_reversal ? std::string(kReversalPrefix) : std::string();
  const bool matches = description == prefix + row->label || description == prefix + full ||
                       description == prefix + numbered;
  if (!matches) return {description, std::nullopt};
  return {prefix + numbered, row->customer_name};
}

CreditorDisplay creditor_source_display_reference(const std::string& text, const std::optional<std::string>& reference,
                                                  const std::optional<CreditorDisplayRow>& row) {
  if (!is_creditor_display_code(reference)) return {text, std::nullopt, true};
  if (!row) return {text, std::nullopt, false};
  CreditorDisplay out{text, row->invoice_number, false};
  for (const auto& [title, label] : kCaseTitles) {
    if (text != title) continue;
    std::string shown(label);
    if (row->supplier_display_name) {
      const auto name = chart::trim_unicode_white_space(*row->supplier_display_name);
      if (!name.empty()) {
        shown += kSeparator;
        shown += name;
      }
    }
    out.text = std::move(shown);
    break;
  }
  return out;
}

}  // namespace vt::journal
