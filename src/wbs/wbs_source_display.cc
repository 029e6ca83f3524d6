#include "wbs/wbs_source_display.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "shared/text_rules.h"
#include "journal/source_display.h"
#include "shared/failure.h"

namespace vt {
namespace {

constexpr std::string_view kSeparator = " \xE2\x80\x93 ";  // blank, en dash, blank
constexpr std::string_view kReversalPrefix = "Storno: ";

// The first row per source entry counts: document links (also the one a
// reversed invoice entry kept when its document was posted again, whose
// reference is the document id, ":" and the entry id) before payment links,
// then by link id, so "the first" is always the same row. Over the whole
// tenant (?1) or narrowed to one source entry (?2); nothing from input ever
// enters the text.
#define VT_WBS_ROWS(SCOPE)                                                                                   \
  "SELECT source.entry_id AS entry_id, 0 AS branch, source.journal_source_reference_id AS link_id, "         \
  "doc.sales_document_id AS doc_id, doc.document_number, doc.customer_name "                                 \
  "FROM local_journal_source_references source "                                                             \
  "JOIN local_wbs_sales_documents doc "                                                                      \
  "ON doc.tenant_id = source.tenant_id AND doc.sales_document_id = source.source_reference "                 \
  "WHERE source.tenant_id = ?1 AND source.source_kind = 'wbs_sales_document'" SCOPE                          \
  " UNION ALL "                                                                                              \
  "SELECT source.entry_id, 0, source.journal_source_reference_id, doc.sales_document_id, "                   \
  "doc.document_number, doc.customer_name "                                                                  \
  "FROM local_journal_source_references source "                                                             \
  "JOIN local_wbs_sales_documents doc ON doc.tenant_id = source.tenant_id AND doc.sales_document_id = "      \
  "substr(source.source_reference, 1, length(source.source_reference) - length(source.entry_id) - 1) "       \
  "WHERE source.tenant_id = ?1 AND source.source_kind = 'wbs_sales_document_reversed' "                      \
  "AND source.source_reference = doc.sales_document_id || ':' || source.entry_id" SCOPE                      \
  " UNION ALL "                                                                                              \
  "SELECT source.entry_id, 1, source.journal_source_reference_id, doc.sales_document_id, "                   \
  "doc.document_number, doc.customer_name "                                                                  \
  "FROM local_journal_source_references source "                                                             \
  "JOIN local_wbs_payments payment "                                                                         \
  "ON payment.tenant_id = source.tenant_id AND payment.payment_id = source.source_reference "                \
  "JOIN local_wbs_sales_documents doc "                                                                      \
  "ON doc.tenant_id = payment.tenant_id AND doc.sales_document_id = payment.sales_document_id "              \
  "WHERE source.tenant_id = ?1 AND source.source_kind = 'wbs_sales_payment'" SCOPE                           \
  " ORDER BY entry_id, branch, link_id, doc_id"

constexpr const char* kWbsRowsOfTenant = VT_WBS_ROWS("");
constexpr const char* kWbsRowsOfEntry = VT_WBS_ROWS(" AND source.entry_id = ?2");

struct LinkedRow {
  std::string entry_id;
  std::int64_t branch = 0;
  std::string link_id;
  std::string document_id;
  std::string document_number;
  std::string customer_name;
  static constexpr auto columns() {
    return sql::columns(&LinkedRow::entry_id, &LinkedRow::branch, &LinkedRow::link_id, &LinkedRow::document_id,
                        &LinkedRow::document_number, &LinkedRow::customer_name);
  }
};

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

class WbsRows final : public journal::SourceDisplayRows {
 public:
  std::unordered_map<std::string, WbsDisplayRow> first;

  void apply(const std::string& source_entry, journal::SourceDisplay& display) const override {
    auto it = first.find(source_entry);
    if (it == first.end()) return;
    auto shown = wbs_source_display_reference(display.text, display.entry.reversal_of_id.has_value(), it->second);
    display.text = std::move(shown.text);
    if (shown.display_reference) display.display_reference = std::move(shown.display_reference);
  }
};

Outcome<std::unique_ptr<journal::SourceDisplayRows>> read_wbs_rows(sql::Connection& db,
                                                                   const journal::SourceDisplayScope& scope) {
  // Every row comes from a source reference of the entry.
  if (scope.unreferenced) return std::make_unique<WbsRows>();
  auto st = db.prepare(scope.source_entry ? kWbsRowsOfEntry : kWbsRowsOfTenant);
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, scope.tenant_id);
  if (scope.source_entry) st->bind(2, *scope.source_entry);
  auto rows = std::make_unique<WbsRows>();
  auto read = sql::for_each_row<LinkedRow>(*st, [&](LinkedRow row) {
    if (rows->first.contains(row.entry_id)) return;
    rows->first.emplace(std::move(row.entry_id),
                        WbsDisplayRow{row.branch == 0 ? "WBS Rechnung" : "WBS Zahlung", std::move(row.document_number),
                                      std::move(row.customer_name)});
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return rows;
}

}  // namespace

std::string numbered_description(const std::string& label, const std::string& number) {
  const auto trimmed = trim_unicode_white_space(number);
  if (trimmed.empty()) return label;
  return label + " Nr. " + std::string(trimmed);
}

WbsDisplay wbs_source_display_reference(const std::string& description, bool is_reversal,
                                        const std::optional<WbsDisplayRow>& row) {
  if (!row) return {description, std::nullopt};
  const auto number = trim_unicode_white_space(row->document_number);
  const auto customer = trim_unicode_white_space(row->customer_name);
  const std::string full = full_text(row->label, number, customer);
  const std::string numbered = numbered_description(row->label, row->document_number);
  const std::string prefix = is_reversal ? std::string(kReversalPrefix) : std::string();
  const bool matches = description == prefix + row->label || description == prefix + full ||
                       description == prefix + numbered;
  if (!matches) return {description, std::nullopt};
  return {prefix + numbered, row->customer_name};
}

void register_wbs_source_display() { journal::register_source_display({"wbs", read_wbs_rows}); }

}  // namespace vt
